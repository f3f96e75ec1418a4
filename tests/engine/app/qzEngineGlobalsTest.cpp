// The engine's globals as a new process finds them, and their teardown after main. Both run in a child
// that starts the test program afresh, so nothing an earlier test did is seen, and the child's exit runs
// the real exit-time teardown (under the sanitizers, a use of anything already gone ends it with an
// error).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/app/qzApplication.h"
#include "engine/app/qzEngineGlobals.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzCommandLine.h"
#include "engine/core/qzSystemEvents.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderContext.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "not as built: %s\n", what);
    ++g_failures;
}

void CheckStartState() {
    qzQuitState& quit = QuitState();
    Check(quit.quitSemaphore.Count() == 0, "quit semaphore count 0");
    Check(quit.launcherRunning == 0 && quit.shutdownRunning == 0 && quit.restart == 0, "quit flags clear");
    Check(quit.engineThreadId == 0xFFFFFFFFu, "no engine thread id");
    Check(quit.quitSemaphore.Release(100000), "quit semaphore takes 100000");
    Check(!quit.quitSemaphore.Release(1), "quit semaphore refuses more than 100000");

    Check(qzCommandLine::Count() == 0, "command-line table empty");
    for (uint32_t event = 1; event <= kSystemEventCount; ++event)
        Check(SystemEventListenerCount(event) == 0, "listener lists empty");
    Check(FreeListenerNodeCount() == kListenerNodeCount, "every listener node free");
    Check(qzStateManager::StateTable() == nullptr && qzStateManager::CurrentState() == -1,
          "state manager without table or state");

    for (uint32_t i = 0; i < 2; ++i) {
        Check(qzRenderContext::Get(i).Used() == 0, "render context empty");
        Check(qzRenderContext::Get(i).Capacity() == qzRenderContext::kDefaultCapacity, "render context size");
        Check(qzGpuReleaseList::Get(i).Used() == 0, "release list empty");
    }
    Check(qzRenderContext::Get(0).Start() != qzRenderContext::Get(1).Start(),
          "one command block per context");
    std::exit(g_failures);
}

// What only a process's exit can show: after main, each slot releases through a manager that still
// lives and leaves alone one that is already gone, and the allocator records leave the registry
// before it goes.
qzResourceManager* g_liveResources = nullptr;

void OnTableReleased(qzResourceManager*, qzResourceHandle* handle) {
    std::fprintf(stderr, "released at exit: %s\n", handle->name);
}

void LeaveHeldHandlesAndExit() {
    // A teardown that reaches a manager that is gone can block on its freed lock instead of faulting:
    // the child then ends by this alarm and the test fails.
    alarm(60);
    InitMemoryPools();
    CreateGameAllocators();
    CreateRenderAllocator();

    // Lives on past the exit teardown (reachable from a global, so not a leak).
    g_liveResources = new qzResourceManager();
    g_liveResources->RegisterLoader("gsb", nullptr, nullptr, &OnTableReleased);
    static uint8_t bytes[16] = {};
    qzEngineGlobals::Get().stateTable.Hold(
        g_liveResources, g_liveResources->Acquire(qzStateManager::kStateTableName, bytes, sizeof bytes));

    // Goes away before main ends, as the file reader's manager does in the shutdown.
    auto* gone = new qzResourceManager();
    qzEngineGlobals::Get().engineText.Hold(gone,
                                           gone->Acquire("_engine:enginetext.ltb", bytes, sizeof bytes));
    qzEngineGlobals::Get().entityTypes.Hold(
        gone, gone->Acquire("autoload:entitytypesdescdef.edb", bytes, sizeof bytes));
    delete gone;
    std::exit(0);
}

} // namespace

TEST(qzEngineGlobals, ANewProcessFindsEveryGlobalBuiltAndEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckStartState(), testing::ExitedWithCode(0), "");
}

TEST(qzEngineGlobals, TheTeardownAfterMainReleasesOnlyThroughLiveManagers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LeaveHeldHandlesAndExit(), testing::ExitedWithCode(0),
                "released at exit: autoload:gamestates.gsb");
}
