/*
 * Exercises TimedEventList together with the qzListNodePool its nodes come from: stable sorting
 * through a comparator, refusal of wrong calls, and a pool that grows and shrinks in blocks of 64.
 * Lists may share a pool, and freeing a node of one can move live nodes of both, so a walk has to
 * continue from the pointer FreeNode returns. The pool is declared before its lists and so is
 * destroyed after them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/TimedEventList.h"
#include "tests/support/LogCapture.h"

namespace {

std::vector<uintptr_t> Values(const TimedEventList& list) {
    std::vector<uintptr_t> out;
    for (qzListNode* n = list.First(); n; n = list.Next(n)) out.push_back(n->value);
    return out;
}

bool Less(void*, uintptr_t a, uintptr_t b) {
    return a < b;
}

struct Effect {
    int strength;
    int id;
};

// Strongest first, as the rumble manager orders its effects.
bool Stronger(void* context, uintptr_t a, uintptr_t b) {
    // The context is the test's call counter, which shows that Sort hands it through to the
    // comparator.
    ++*static_cast<int*>(context);
    return reinterpret_cast<Effect*>(a)->strength > reinterpret_cast<Effect*>(b)->strength;
}

} // namespace

TEST(TimedEventList, SortOrdersTheValues) {
    qzListNodePool pool;
    TimedEventList list(&Less, nullptr, pool);
    for (uintptr_t v : {3, 1, 2}) list.Insert(v);
    list.Sort();
    EXPECT_EQ(Values(list), (std::vector<uintptr_t>{1, 2, 3}));
}

TEST(TimedEventList, SortIsStableAndPassesTheContext) {
    qzListNodePool pool;
    Effect effects[] = {{1, 0}, {5, 1}, {1, 2}, {5, 3}, {3, 4}};
    int calls = 0;
    TimedEventList list(&Stronger, &calls, pool);
    for (Effect& e : effects) list.Insert(reinterpret_cast<uintptr_t>(&e));
    list.Sort();
    std::vector<int> ids;
    for (qzListNode* n = list.First(); n; n = list.Next(n))
        ids.push_back(reinterpret_cast<Effect*>(n->value)->id);
    // The strengths come out as 5, 5, 3, 1, 1; equal ones keep their insertion order, so id 1
    // stays before 3 and 0 before 2.
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 0, 2}));
    EXPECT_GT(calls, 0);
}

TEST(TimedEventList, SortWithoutComparatorLeavesTheListAlone) {
    LogCapture log;
    qzListNodePool pool;
    TimedEventList list(nullptr, nullptr, pool);
    for (uintptr_t v : {3, 1, 2}) list.Insert(v);
    list.Sort();
    EXPECT_EQ(Values(list), (std::vector<uintptr_t>{3, 1, 2}));
    EXPECT_TRUE(log.Contains("TimedEventList::Sort(ERROR)"));
}

TEST(TimedEventList, PoolGrowsByBlocksOfSixtyFour) {
    qzListNodePool pool;
    TimedEventList list(&Less, nullptr, pool);
    // The first block is there before the first insert; the 65th value then needs a second one.
    EXPECT_EQ(pool.Allocated(), 64u);
    for (uintptr_t v = 0; v < 65; ++v) list.Insert(v);
    EXPECT_EQ(pool.Allocated(), 128u);
    EXPECT_EQ(pool.InUse(), 65u);
    EXPECT_EQ(list.Count(), 65u);
}

// Two lists share the pool, interleaved, so both hold nodes in the second block when it goes.
TEST(TimedEventList, FreeingPastNinetySixFreeNodesGivesBackTheLastBlock) {
    for (bool noShrink : {false, true}) {
        SCOPED_TRACE(noShrink ? "no-shrink" : "shrink");
        qzListNodePool pool;
        pool.SetNoShrink(noShrink);
        TimedEventList a(&Less, nullptr, pool), b(&Less, nullptr, pool);
        // 64 rounds with one insert per list make 128 nodes, which fill two blocks of 64 exactly.
        for (uintptr_t v = 0; v < 64; ++v) {
            a.Insert(v);
            b.Insert(v < 63 ? 1000 + v : 0); // a value of 0 is a value like any other
        }
        ASSERT_EQ(pool.Allocated(), 128u);

        // Frees the values 0 to 47, which is 48 nodes. The loop has no step of its own because
        // FreeNode returns the following node.
        for (qzListNode* n = a.First(); n && n->value < 48;) n = a.FreeNode(n);
        // Another 48 nodes go from b, 1000 to 1047, which makes 96 free. The value 1048 is still
        // in b, so the loop stops before n could become null.
        qzListNode* n = b.First();
        while (n->value < 1048) n = b.FreeNode(n);
        EXPECT_EQ(pool.FreeCount(), 96u);
        EXPECT_EQ(pool.Allocated(), 128u);

        // The 97th free node. The walk goes on at the following node, wherever it now lives.
        n = b.FreeNode(n);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->value, 1049u);
        EXPECT_EQ(n, b.First());
        // The 31 nodes left fit into one block, so the second is given back unless shrinking is
        // switched off.
        EXPECT_EQ(pool.Allocated(), noShrink ? 128u : 64u);
        // These are 16 nodes of a (48 to 63) and 15 of b (1049 to 1062 and the final 0).
        EXPECT_EQ(pool.InUse(), 31u);

        std::vector<uintptr_t> aWant, bWant;
        for (uintptr_t v = 48; v < 64; ++v) aWant.push_back(v);
        for (uintptr_t v = 1049; v < 1063; ++v) bWant.push_back(v);
        bWant.push_back(0);
        EXPECT_EQ(Values(a), aWant);
        EXPECT_EQ(Values(b), bWant);
        EXPECT_EQ(a.Count(), aWant.size());
        EXPECT_EQ(b.Count(), bWant.size());

        // The moved nodes still link both ways.
        b.Sort();
        EXPECT_EQ(b.First()->value, 0u);
        a.Insert(7);
        EXPECT_EQ(Values(a).back(), 7u);
    }
}

TEST(TimedEventList, ClearReturnsEveryNodeAndShrinks) {
    qzListNodePool pool;
    TimedEventList list(&Less, nullptr, pool);
    for (uintptr_t v = 0; v < 200; ++v) list.Insert(v);
    // 200 nodes need four blocks, 4 * 64 = 256.
    EXPECT_EQ(pool.Allocated(), 256u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(pool.InUse(), 0u);
    // Clearing shrinks the pool to one block; Release, tested below, gives up that one too.
    EXPECT_EQ(pool.Allocated(), 64u);
    list.Insert(5);
    EXPECT_EQ(Values(list), (std::vector<uintptr_t>{5}));
}

TEST(TimedEventList, ReleaseIsRefusedWhileNodesAreInUse) {
    LogCapture log;
    qzListNodePool pool;
    TimedEventList list(&Less, nullptr, pool);
    list.Insert(1);
    EXPECT_FALSE(pool.Release());
    EXPECT_TRUE(log.Contains("qzListNodePool::Release(ERROR)"));
    EXPECT_EQ(Values(list), (std::vector<uintptr_t>{1}));

    list.Clear();
    EXPECT_TRUE(pool.Release());
    EXPECT_EQ(pool.Allocated(), 0u);
    // The pool grows again on demand.
    list.Insert(2);
    EXPECT_EQ(pool.Allocated(), 64u);
    EXPECT_EQ(Values(list), (std::vector<uintptr_t>{2}));
}

TEST(TimedEventList, FreeingANodeOfAnotherListIsRefused) {
    LogCapture log;
    qzListNodePool pool;
    TimedEventList a(&Less, nullptr, pool), b(&Less, nullptr, pool);
    qzListNode* node = a.Insert(1);
    b.Insert(2);
    // The node belongs to a, so b returns null and both lists keep their node.
    EXPECT_EQ(b.FreeNode(node), nullptr);
    EXPECT_TRUE(log.Contains("TimedEventList::FreeNode(ERROR)"));
    EXPECT_EQ(a.Count(), 1u);
    EXPECT_EQ(b.Count(), 1u);
    EXPECT_EQ(pool.InUse(), 2u);
}
