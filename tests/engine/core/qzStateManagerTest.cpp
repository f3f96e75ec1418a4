/*
 * Checks when the state manager runs its update hooks and how it holds the state table's resource.
 * The manager is used through static calls, so its state outlives a test, and each test begins
 * with Init.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/qzResourceManager.h"
#include "engine/core/qzServices.h"
#include "engine/core/qzStateManager.h"
#include "tests/support/LogCapture.h"

namespace {

// Global so that hooks without captures can record their order in it.
std::vector<int> g_hooks;

} // namespace

TEST(qzStateManager, UpdateRunsTheHooksOnlyWhileActive) {
    qzStateManager::Init();
    g_hooks.clear();
    qzStateManager::SetPreUpdateHook([] { g_hooks.push_back(1); });
    qzStateManager::SetPostUpdateHook([] { g_hooks.push_back(2); });
    qzStateManager::Update();
    EXPECT_TRUE(g_hooks.empty());
    qzStateManager::SetActive(true);
    qzStateManager::Update();
    EXPECT_EQ(g_hooks, (std::vector<int>{1, 2}));
    // A fresh Init puts an end to the hooks running, so the count stays at 2 after another update.
    qzStateManager::Init();
    qzStateManager::Update();
    EXPECT_EQ(g_hooks.size(), 2u);
}

TEST(qzStateManager, LoadingTheTableTwiceKeepsOneHandle) {
    LogCapture log;
    qzStateManager::Init();
    EXPECT_FALSE(qzStateManager::LoadStateTable()); // no resource manager
    EXPECT_TRUE(log.Contains("qzStateManager::LoadStateTable(ERROR)"));

    qzResourceManager resources;
    uint8_t table[16] = {};
    // The test's own reference keeps the table alive and findable by name, and makes the count 1
    // before any load.
    qzResourceHandle* held = resources.Acquire(qzStateManager::kStateTableName, table, sizeof table);
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    ASSERT_TRUE(qzStateManager::LoadStateTable());
    ASSERT_TRUE(qzStateManager::LoadStateTable());
    EXPECT_EQ(qzStateManager::StateTable(), held);
    // One reference is the test's and one the manager's; a second load that took another would
    // give 3.
    EXPECT_EQ(held->RefCount(), 2);
    // Until the table is read, no state is known.
    EXPECT_EQ(qzStateManager::FindState("Dev Init"), -1);
    qzStateManager::ReleaseStateTable();
    EXPECT_EQ(held->RefCount(), 1);
    // resources is a local object, so the slot must stop pointing at it before it goes out of
    // scope.
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    resources.Release(held);
}
