/*
 * Covers the allocator registry and the global allocator records. A qzAllocator enters the
 * registry when constructed and leaves it when destroyed; counts are compared with their value
 * beforehand, since the global allocators may be registered in the same process. The start-up
 * tests follow the order InitMemoryPools, CreateRenderAllocator, CreateGameAllocators. Those
 * records are process-wide and the tests do not tear them down, so repeated calls must return what
 * already exists.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/qzAllocator.h"
#include "engine/core/qzBlockPool.h"
#include "engine/text/TextTagRegistry.h"

TEST(qzAllocator, ConstructionRegistersAndDestructionUnregisters) {
    uint32_t before = qzRegisteredLock::RegisteredCount();
    // Keeps the child's address past the block, to look it up in the registry once the object is
    // gone.
    const qzAllocator* seen;
    {
        qzAllocator parent;
        qzAllocator child(&parent);
        seen = &child;
        EXPECT_EQ(child.GetParent(), &parent);
        EXPECT_EQ(parent.GetParent(), nullptr);
        EXPECT_TRUE(qzRegisteredLock::IsRegistered(&parent));
        EXPECT_TRUE(qzRegisteredLock::IsRegistered(&child));
        EXPECT_EQ(qzRegisteredLock::RegisteredCount(), before + 2);

        child.Unregister();
        child.Unregister(); // a second call finds nothing to do
        EXPECT_FALSE(qzRegisteredLock::IsRegistered(&child));
        EXPECT_TRUE(qzRegisteredLock::IsRegistered(&parent));
        EXPECT_EQ(qzRegisteredLock::RegisteredCount(), before + 1);
    }
    EXPECT_FALSE(qzRegisteredLock::IsRegistered(seen));
    EXPECT_EQ(qzRegisteredLock::RegisteredCount(), before);
}

TEST(qzAllocator, RegistryStaysConsistentUnderConcurrentUse) {
    uint32_t before = qzRegisteredLock::RegisteredCount();
    std::vector<std::thread> threads;
    // Four threads make 500 pairs each, so 4000 allocators come and go; a lost or leftover entry
    // would change the final count.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                qzAllocator a;
                qzAllocator b(&a);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(qzRegisteredLock::RegisteredCount(), before);
}

TEST(qzAllocator, StartUpMakesSevenRootsThenRenderAndGameAllocators) {
    InitMemoryPools();
    qzAllocator* first[kGlobalAllocatorCount];
    for (uint32_t i = 0; i < kGlobalAllocatorCount; ++i) {
        first[i] = GetGlobalAllocator(i);
        // The render record stays empty until CreateRenderAllocator fills it further down, so this
        // check has to come before that call.
        if (i == kAllocator_Render) {
            EXPECT_EQ(first[i], nullptr);
            continue;
        }
        ASSERT_NE(first[i], nullptr) << "record " << i;
        EXPECT_EQ(first[i]->GetParent(), nullptr);
        EXPECT_TRUE(qzRegisteredLock::IsRegistered(first[i]));
    }
    EXPECT_EQ(DefaultAllocator(), first[kAllocator_Default]);
    // An index one past the last record gives null.
    EXPECT_EQ(GetGlobalAllocator(kGlobalAllocatorCount), nullptr);
    ASSERT_NE(GetBlockPool(kBlockClass_Names), nullptr);
    EXPECT_EQ(GetBlockPool(kBlockClass_Names)->BlockSize(), 128u);

    // A second start-up keeps the records it already made.
    InitMemoryPools();
    for (uint32_t i = 0; i < kGlobalAllocatorCount; ++i) EXPECT_EQ(GetGlobalAllocator(i), first[i]);

    qzAllocator* render = CreateRenderAllocator();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(RenderAllocator(), render);
    EXPECT_EQ(CreateRenderAllocator(), render);
    EXPECT_TRUE(qzRegisteredLock::IsRegistered(render));

    ASSERT_TRUE(CreateGameAllocators());
    qzAllocator* game = GameAllocator();
    qzAllocator* state = StateAllocator();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(game, state);
    // Unlike the roots above, these two have the default allocator as parent.
    EXPECT_EQ(game->GetParent(), DefaultAllocator());
    EXPECT_EQ(state->GetParent(), DefaultAllocator());
    ASSERT_TRUE(CreateGameAllocators());
    EXPECT_EQ(StateAllocator(), state);
}

TEST(qzAllocator, GameAllocatorsInstallTheMarkupTags) {
    // An earlier test may have created the game allocators and with them the tags, so they are
    // removed first. The count of -1 means that no registry is installed, which differs from an
    // empty one.
    TextTagRegistry::Uninstall();
    EXPECT_EQ(TextTagRegistry::Count(), -1);
    InitMemoryPools();
    ASSERT_TRUE(CreateGameAllocators());
    EXPECT_EQ(TextTagRegistry::Count(), 6);
    EXPECT_EQ(TextTagRegistry::Find("wave", 4), 2);
}
