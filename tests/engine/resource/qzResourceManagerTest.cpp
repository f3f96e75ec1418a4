/*
 * Exercises a cache of resources keyed by name: acquiring a name again returns the same counted
 * handle, and the last release removes it. The tests mostly hand in their own bytes, so loading
 * completes without a reader, and a handle then points straight into the caller's string. On that
 * basis they check hash collisions, name rules, loader callbacks chosen by extension, and use from
 * several threads. The callbacks are plain functions that report through globals, which the tests
 * set before triggering them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/LogCapture.h"

namespace resource_manager_test {

// The collision tests pick their names with this hash. They exercise shared buckets only as long
// as the manager hashes names the same way; with a different hash they would still pass but prove
// little.
uint32_t Hash(const std::string& name) {
    return HashString(name.data(), name.size());
}

// Gives access to the string's own buffer without copying, so the string must outlive the handle
// and must not be resized meanwhile.
uint8_t* Bytes(std::string& text) {
    return reinterpret_cast<uint8_t*>(text.data());
}


TEST(qzResourceManager, CallerDataIsLoadedAtOnceAndCounted) {
    qzResourceManager manager;
    std::string text = "hello";
    qzResourceHandle* a = manager.Acquire("notes.txt", Bytes(text), 5);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_TRUE(a->flags & kResourceCallerOwned);
    EXPECT_EQ(a->data, Bytes(text));
    EXPECT_EQ(a->size, 5u);
    EXPECT_STREQ(a->name, "notes.txt");
    EXPECT_EQ(a->extension, qzResourceManager::ExtensionOf("x.txt"));

    // Without data, the call joins the handle that already exists under this name. Both variables
    // then hold the same pointer, and each acquire needs its own release.
    qzResourceHandle* b = manager.Acquire("notes.txt");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(manager.Release(a), 1);
    EXPECT_EQ(manager.HandleCount(), 1u);
    EXPECT_EQ(manager.Release(b), 0);
    EXPECT_EQ(manager.HandleCount(), 0u);
    EXPECT_EQ(text, "hello"); // caller data is not freed
}

TEST(qzResourceManager, ExtensionIsTextAfterLastDotUpToSevenCharacters) {
    struct Case {
        const char* name;
        const char* extension;
    };
    const Case cases[] = {{"global.pak", "pak"}, {"autoload:gamestates.gsb", "gsb"}, {"a.b.anm", "anm"},
                          {"noextension", ""},   {"x.longextension", "longext"},     {"trailing.", ""}};
    for (const Case& c : cases) {
        // The expected value has the characters in its first bytes and zeros after them.
        // "longextension" is cut to the seven characters "longext", which leaves the eighth byte
        // zero; a name with no dot or a trailing dot gives 0.
        uint64_t expected = 0;
        std::memcpy(&expected, c.extension, std::strlen(c.extension));
        EXPECT_EQ(qzResourceManager::ExtensionOf(c.name), expected) << c.name;
    }
}

TEST(qzResourceManager, NamesInTheSameBucketKeepSeparateHandles) {
    // Two names whose hashes share the low 8 bits land in the same bucket.
    std::unordered_map<uint32_t, std::string> byBucket;
    std::string first, second;
    // This ends after at most 257 names, since there are only 256 different values for the low 8
    // bits.
    for (int i = 0; second.empty(); ++i) {
        std::string name = "bucket" + std::to_string(i) + ".bin";
        auto [it, inserted] = byBucket.emplace(Hash(name) & 0xFF, name);
        // A failed emplace keeps the older entry and returns it, so the earlier name becomes first
        // and the current one second.
        if (!inserted) first = it->second, second = name;
    }
    ASSERT_NE(Hash(first), Hash(second));

    qzResourceManager manager;
    std::string one = "one", two = "two";
    qzResourceHandle* a = manager.Acquire(first.c_str(), Bytes(one), 3);
    qzResourceHandle* b = manager.Acquire(second.c_str(), Bytes(two), 3);
    ASSERT_NE(a, b);
    // Removing one handle from the bucket must leave the other one reachable, which the lookup
    // that follows confirms.
    EXPECT_EQ(manager.Release(a), 0);
    qzResourceHandle* again = manager.Acquire(second.c_str());
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->data, Bytes(two));
    manager.Release(again);
    manager.Release(b);
    EXPECT_EQ(manager.HandleCount(), 0u);
}

TEST(qzResourceManager, NamesWithEqualHashesKeepSeparateHandles) {
    // Search generated names for a real 32-bit collision (the birthday bound makes one likely within a
    // few hundred thousand names; the search is deterministic).
    std::unordered_map<uint32_t, std::string> seen;
    std::string first, second;
    for (uint32_t i = 0; i < 2000000 && second.empty(); ++i) {
        std::string name = "c" + std::to_string(i);
        auto [it, inserted] = seen.emplace(Hash(name), name);
        if (!inserted) first = it->second, second = name;
    }
    ASSERT_FALSE(second.empty());
    ASSERT_EQ(Hash(first), Hash(second));
    ASSERT_NE(first, second);

    qzResourceManager manager;
    std::string one = "one", two = "two";
    qzResourceHandle* a = manager.Acquire(first.c_str(), Bytes(one), 3);
    qzResourceHandle* b = manager.Acquire(second.c_str(), Bytes(two), 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->data, Bytes(one));
    EXPECT_EQ(b->data, Bytes(two));
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 1);
    manager.Release(b);
    // The two names have equal hashes, so finding the right handle here depends on comparing the
    // names themselves.
    qzResourceHandle* stillFirst = manager.Acquire(first.c_str());
    EXPECT_EQ(stillFirst, a);
    manager.Release(stillFirst);
    manager.Release(a);
    EXPECT_EQ(manager.HandleCount(), 0u);
}

TEST(qzResourceManager, NamesLeavingTheDataFolderAreRefused) {
    // A ".." is refused when it forms a whole part between slashes, backslashes or colons. The
    // accepted names further down contain dots only within longer parts, such as "a..b" or "...".
    const char* refused[] = {"/etc/passwd", "\\windows\\x", "../secret", "a/../../b",   "a\\..\\b",
                             "pak:../x",    "..",           "dir/..",    "global:..\\x"};
    qzResourceManager manager;
    std::string bytes = "x";
    for (const char* name : refused) {
        LogCapture log;
        EXPECT_FALSE(qzResourceManager::IsSafeName(name)) << name;
        EXPECT_EQ(manager.Acquire(name), nullptr) << name;
        // The name rule applies even when the caller brings the data and no file would have to be
        // opened.
        EXPECT_EQ(manager.Acquire(name, Bytes(bytes), 1), nullptr) << name;
        EXPECT_TRUE(log.Contains("leaves the data folder")) << name;
    }
    EXPECT_EQ(manager.HandleCount(), 0u);

    const char* accepted[] = {"a..b", "..a", "pak:file.bin", "dir/file", "x/.../y"};
    for (const char* name : accepted) EXPECT_TRUE(qzResourceManager::IsSafeName(name)) << name;
}

TEST(qzResourceManager, EmptyOrOverlongNamesAreRefused) {
    qzResourceManager manager;
    LogCapture log;
    EXPECT_EQ(manager.Acquire(""), nullptr);
    EXPECT_EQ(manager.Acquire(std::string(128, 'a').c_str()), nullptr);
    EXPECT_EQ(manager.HandleCount(), 0u);
    EXPECT_TRUE(log.Contains("qzResourceManager::Acquire(ERROR)"));
    std::string bytes = "x";
    // 127 characters is the longest accepted name; the 128 tried above is one too many.
    qzResourceHandle* longest = manager.Acquire(std::string(127, 'a').c_str(), Bytes(bytes), 1);
    ASSERT_NE(longest, nullptr);
    manager.Release(longest);
}

TEST(qzResourceManager, WithoutReaderAPlainNameCompletesAsMissing) {
    qzResourceManager manager;
    LogCapture log;
    qzResourceHandle* handle = manager.Acquire("loose.bin");
    ASSERT_NE(handle, nullptr);
    // A missing resource still counts as loaded, so users have to test the data pointer as well.
    // The handle carries a reference and must be released like any other.
    EXPECT_TRUE(handle->IsLoaded());
    EXPECT_EQ(handle->data, nullptr);
    EXPECT_EQ(handle->size, 0u);
    EXPECT_EQ(handle->RefCount(), 1);
    EXPECT_TRUE(log.Contains("no reader for loose.bin"));
    manager.Release(handle);
}


int g_loadedCalls = 0;
// Starts as true so that the test expecting false also fails when the callback never runs.
bool g_loadedFlagSeenInCallback = true;
int g_releaseCalls = 0;

void RefuseName(char* name, uint8_t**, uint32_t*) {
    // Loaders may rewrite the name in place, and leaving it empty is how one turns the request
    // down.
    name[0] = 0;
}

void CountLoaded(qzResourceManager*, qzResourceHandle* handle) {
    ++g_loadedCalls;
    g_loadedFlagSeenInCallback = handle->IsLoaded();
}

void CountRelease(qzResourceManager*, qzResourceHandle*) {
    ++g_releaseCalls;
}


TEST(qzResourceManager, LoaderCallbacksRunAtLoadAndLastRelease) {
    qzResourceManager manager;
    g_loadedCalls = 0;
    g_releaseCalls = 0;
    g_loadedFlagSeenInCallback = true;
    ASSERT_TRUE(manager.RegisterLoader("dat", nullptr, CountLoaded, CountRelease));
    std::string bytes = "abc";
    qzResourceHandle* a = manager.Acquire("x.dat", Bytes(bytes), 3);
    qzResourceHandle* b = manager.Acquire("x.dat");
    // The second acquire found a finished handle, so the loaded callback did not run again.
    EXPECT_EQ(g_loadedCalls, 1);
    EXPECT_FALSE(g_loadedFlagSeenInCallback); // the flag is set after the callback
    EXPECT_TRUE(a->IsLoaded());
    manager.Release(b);
    EXPECT_EQ(g_releaseCalls, 0);
    manager.Release(a);
    EXPECT_EQ(g_releaseCalls, 1);
}

TEST(qzResourceManager, RewriteThatEmptiesTheNameRefusesTheRequest) {
    qzResourceManager manager;
    ASSERT_TRUE(manager.RegisterLoader("nope", RefuseName, nullptr, nullptr));
    std::string bytes = "abc";
    EXPECT_EQ(manager.Acquire("x.nope", Bytes(bytes), 3), nullptr);
    EXPECT_EQ(manager.Acquire("x.nope"), nullptr);
    // Both refused requests, with and without data, must leave no handle behind.
    EXPECT_EQ(manager.HandleCount(), 0u);
}

TEST(qzResourceManager, RegistryHoldsEightExtensionsAndReplacesOnReRegistration) {
    qzResourceManager manager; // "pak" is the first
    // Seven more registrations fill the eight places.
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(manager.RegisterLoader(("e" + std::to_string(i)).c_str(), nullptr, nullptr, nullptr));
    LogCapture log;
    EXPECT_FALSE(manager.RegisterLoader("ninth", nullptr, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("no room for extension ninth"));
    g_loadedCalls = 0;
    // This succeeds although the registry is full, because a known extension reuses its place. The
    // count below shows that the new callback took effect.
    EXPECT_TRUE(manager.RegisterLoader("e3", nullptr, CountLoaded, nullptr));
    std::string bytes = "abc";
    manager.Release(manager.Acquire("x.e3", Bytes(bytes), 3));
    EXPECT_EQ(g_loadedCalls, 1);
}


// Points to a future on the test's stack, so it must be set before the callback can run and
// cleared before that future goes away.
std::future<qzResourceHandle*>* g_pending = nullptr;

// Acquires another name from a second thread while the callback runs: this only finishes when the
// manager's lock is free.
void AcquireFromAnotherThread(qzResourceManager* manager, qzResourceHandle*) {
    *g_pending = std::async(std::launch::async, [manager] {
        // Static, because the handle keeps pointing at these bytes after the lambda has returned.
        static std::string bytes = "inner";
        return manager->Acquire("inner.bin", reinterpret_cast<uint8_t*>(bytes.data()), 5);
    });
    // The wait is limited so that a lock held during the callback leads to a failed check in the
    // test instead of a permanent deadlock.
    g_pending->wait_for(std::chrono::seconds(30));
}


TEST(qzResourceManager, LoadedCallbackRunsOutsideTheLock) {
    qzResourceManager manager;
    std::future<qzResourceHandle*> pending;
    g_pending = &pending;
    ASSERT_TRUE(manager.RegisterLoader("outer", nullptr, AcquireFromAnotherThread, nullptr));
    std::string bytes = "outer";
    qzResourceHandle* outer = manager.Acquire("x.outer", Bytes(bytes), 5);
    // A zero wait only polls: the inner acquire must have finished while the callback was still
    // running.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    qzResourceHandle* inner = pending.get();
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->IsLoaded());
    manager.Release(inner);
    manager.Release(outer);
    g_pending = nullptr;
}

TEST(qzResourceManager, ConcurrentAcquireAndReleaseKeepCountsExact) {
    qzResourceManager manager;
    // The vector keeps its size while the threads run, so the payload addresses stay valid.
    std::vector<std::string> payloads(8, "payload");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&manager, &payloads, t] {
            for (int i = 0; i < 5000; ++i) {
                // Each thread starts one name further on, so the threads keep meeting on the same
                // eight names. A count can reach zero while another thread is acquiring that name,
                // which tests removal against lookup.
                const int n = (i + t) % 8;
                const std::string name = "shared" + std::to_string(n) + ".bin";
                qzResourceHandle* h =
                    manager.Acquire(name.c_str(), reinterpret_cast<uint8_t*>(payloads[n].data()), 7);
                ASSERT_NE(h, nullptr);
                while (!h->IsLoaded()) sys::YieldThread(); // another thread may still be completing it
                ASSERT_EQ(h->data, reinterpret_cast<uint8_t*>(payloads[n].data()));
                manager.Release(h);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Each thread released what it acquired, so a handle left over here would mean a lost or
    // doubled count.
    EXPECT_EQ(manager.HandleCount(), 0u);
}

} // namespace resource_manager_test
