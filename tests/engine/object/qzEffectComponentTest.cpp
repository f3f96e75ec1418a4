// Effect components coming off a combat object when finished (pooled ones back to their pool, at
// most eight looked at per update, all of them when the object goes), and the hit listener being
// told of applied hits.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/object/qzCombatObject.h"
#include "engine/object/qzEffectComponent.h"
#include "engine/object/qzHitListenerComponent.h"
#include "engine/physics/qzPhysicsWorldSet.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr float kEffectStep = 0.1f;

// An effect wider than the base, to fill a block.
struct WideEffect : qzEffectComponent {
    explicit WideEffect(float duration) : qzEffectComponent(duration) {}
    float extra[16] = {};
};

TEST(qzEffectComponentPoolTest, BlocksAreHandedOutUntilFullAndTakenBackInPlace) {
    LogCapture log;
    qzEffectComponentPool pool(sizeof(WideEffect), 2);
    EXPECT_EQ(pool.Capacity(), 2u);
    WideEffect* a = pool.Make<WideEffect>(1.0f);
    qzEffectComponent* b = pool.Make<qzEffectComponent>(1.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetPool(), &pool);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % qzEffectComponentPool::kAlignment, 0u);
    EXPECT_EQ(pool.LiveCount(), 2u);
    EXPECT_EQ(pool.Make<qzEffectComponent>(1.0f), nullptr);
    EXPECT_TRUE(log.Contains("all 2 blocks in use"));

    qzEffectComponentPool small(sizeof(qzEffectComponent), 1);
    EXPECT_EQ(small.Make<WideEffect>(1.0f), nullptr);
    EXPECT_TRUE(log.Contains("does not fit"));
    EXPECT_FALSE(small.Release(a)); // not its block
    EXPECT_EQ(small.LiveCount(), 0u);

    EXPECT_TRUE(pool.Release(a));
    EXPECT_EQ(pool.LiveCount(), 1u);
    qzEffectComponent* again = pool.Make<qzEffectComponent>(2.0f);
    EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(a)); // the freed block
    EXPECT_TRUE(pool.Release(again));
    EXPECT_TRUE(pool.Release(b));
    EXPECT_EQ(pool.LiveCount(), 0u);
}

TEST(qzCombatEffectsTest, FinishedEffectsComeOffPooledOnesGoBackAndUnfinishedStay) {
    qzPhysicsCurrent = {};
    qzEffectComponentPool pool(sizeof(qzEffectComponent), 4);
    qzCombatObject fighter;
    fighter.Start();
    qzEffectComponent* shortPooled = pool.Make<qzEffectComponent>(0.15f);
    qzEffectComponent* longPooled = pool.Make<qzEffectComponent>(10.0f);
    auto heap = std::make_unique<qzEffectComponent>(0.05f);
    ASSERT_TRUE(fighter.AddComponent(shortPooled));
    ASSERT_TRUE(fighter.AddComponent(longPooled));
    ASSERT_TRUE(fighter.AddComponent(heap.get()));

    fighter.Update(kEffectStep); // components update after the removal: times are 0.1 now
    EXPECT_EQ(pool.LiveCount(), 2u);
    EXPECT_TRUE(heap->IsAttached());
    fighter.Update(kEffectStep); // the heap effect (0.1 of 0.05) comes off, still the maker's
    EXPECT_FALSE(heap->IsAttached());
    EXPECT_EQ(heap->GetOwner(), nullptr);
    EXPECT_EQ(fighter.FindComponent(qzClassId::qzEffectComponent), shortPooled);
    fighter.Update(kEffectStep); // the short pooled one (0.2 of 0.15) goes back to its pool
    EXPECT_EQ(pool.LiveCount(), 1u);
    EXPECT_EQ(fighter.FindComponent(qzClassId::qzEffectComponent), longPooled);
}

TEST(qzCombatEffectsTest, AtMostEightAreLookedAtPerUpdateAndAllGoWithTheObject) {
    qzPhysicsCurrent = {};
    qzEffectComponentPool pool(sizeof(qzEffectComponent), 12);
    {
        qzCombatObject fighter;
        fighter.Start();
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(fighter.AddComponent(pool.Make<qzEffectComponent>(0.0f)));
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(fighter.AddComponent(pool.Make<qzEffectComponent>(10.0f)));
        fighter.Update(kEffectStep);
        EXPECT_EQ(pool.LiveCount(), 4u); // eight of the ten finished ones
        fighter.Update(kEffectStep);
        EXPECT_EQ(pool.LiveCount(), 2u);
        std::vector<qzComponent*> left(4);
        EXPECT_EQ(fighter.FindComponents(left.data(), 4, qzClassId::qzEffectComponent), 2u);
    }
    EXPECT_EQ(pool.LiveCount(), 0u); // the unfinished ones too, destroyed in place, not deleted
}

struct Heard {
    std::vector<int> results;
    std::vector<uint32_t> ids;
};
void Hear(void* context, int result, const qzHitRecord& hit, uint32_t) {
    auto* heard = static_cast<Heard*>(context);
    heard->results.push_back(result);
    heard->ids.push_back(hit.id);
}

TEST(qzCombatEffectsTest, HitListenerIsToldOfEveryAppliedHitAndNotOfRefusedOnes) {
    qzPhysicsCurrent = {};
    Heard heard;
    qzCombatObject target;
    target.health = target.maxHealth = 10;
    auto* listener = new qzHitListenerComponent(&Hear, &heard);
    ASSERT_TRUE(target.AddComponent(listener));

    qzHitRecord plain(1.0f, 1.0f, 0.0f), refusable(1.0f, 1.0f, 0.0f), guarded(1.0f, 1.0f, 0.0f);
    refusable.flags = qzHitRecord::kFlag_Refusable;
    EXPECT_EQ(target.ReceiveHit(plain), qzCombatObject::kHit);
    EXPECT_EQ(target.ReceiveHit(refusable), qzCombatObject::kUnguarded);
    target.guarding = 1;
    guarded.flags = qzHitRecord::kFlag_Refusable;
    EXPECT_EQ(target.ReceiveHit(guarded), qzCombatObject::kRefused);
    target.protection[0] = 1;
    EXPECT_EQ(target.ReceiveHit(qzHitRecord(1.0f, 1.0f, 0.0f)), qzCombatObject::kProtected);
    EXPECT_EQ(heard.results, (std::vector<int>{qzCombatObject::kHit, qzCombatObject::kUnguarded,
                                               qzCombatObject::kProtected}));
    EXPECT_EQ(heard.ids[0], plain.id);
    EXPECT_EQ(listener->HitCount(), 3u);
    EXPECT_EQ(listener->LastResult(), qzCombatObject::kProtected);

    // Taken off and deleted: the next hit calls nothing.
    ASSERT_TRUE(target.RemoveComponent(listener));
    delete listener;
    target.protection[0] = 0;
    EXPECT_EQ(target.ReceiveHit(qzHitRecord(1.0f, 1.0f, 0.0f)), qzCombatObject::kHit);
    EXPECT_EQ(heard.results.size(), 3u);
}

} // namespace
