/*
 * Drives the game's init, frame and shutdown callbacks by direct calls, with no engine loop
 * running, and checks what they leave in the state manager, the pending request lists, the sound
 * system and the save hooks. Those objects outlive a single test, so each test resets the state
 * manager before GameInit and again after GameShutdown. Counters at namespace scope record what
 * plain function and lambda callbacks saw.
 */
#include <gtest/gtest.h>

#include "engine/app/qzApplication.h"
#include "engine/app/qzGameCallbacks.h"
#include "engine/core/PendingRequestList.h"
#include "engine/core/qzSystemEvents.h"
#include "engine/platform/qzProfile.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/sound/qzSoundSystem.h"
#include "engine/state/qzStateManager.h"

namespace {

int g_completions = 0;

void CountCompletion(void*, const uint8_t*, uint32_t, int32_t) {
    ++g_completions;
}

// Built already completed, so the next GameFrame has its completion to call without any real work
// being started. The test never deletes the request after handing it to a list.
PendingRequest* CompletedRequest() {
    auto* request = new PendingRequest;
    request->kind = 1;
    request->state = PendingRequest::kCompleted;
    request->completion = &CountCompletion;
    return request;
}

} // namespace

TEST(qzGameCallbacks, InitFrameAndShutdown) {
    qzStateManager::Init();
    GameInit();
    EXPECT_TRUE(qzStateManager::IsActive());
    EXPECT_TRUE(HasSystemEventListener(3, &OnQuitRequest));
    // State switches play through the screen transition in the fade layer.
    ASSERT_NE(qzStateManager::Transition(), nullptr);
    EXPECT_EQ(qzStateManager::FadeLayer(), qzRenderList::Layer(qzRenderLayer::kBit_Fade));
    // The first states are asked for; without a state table none of them is known.
    EXPECT_EQ(StartStateAfterDevInit(), -1);
    EXPECT_EQ(qzStateManager::RequestedState(), -1);

    // Both lists get the same kind of finished request, and one GameFrame runs both completions (0
    // to 2). List 0 still holds its entry afterwards, while list 1 has let go of its own.
    PendingRequestList* kept = PendingRequests(0);
    PendingRequestList* dropped = PendingRequests(1);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(PendingRequests(2), nullptr);
    g_completions = 0;
    ASSERT_TRUE(kept->Add(CompletedRequest()));
    ASSERT_TRUE(dropped->Add(CompletedRequest()));
    GameFrame();
    EXPECT_EQ(g_completions, 2);
    EXPECT_EQ(kept->Count(), 1u);
    EXPECT_EQ(dropped->Count(), 0u);

    // The state manager's hooks: every one the init installs is there, and the post-update one keeps
    // the sound system's channel list while it is asked for.
    struct Hook {
        const char* name;
        bool set;
    };
    for (const Hook& hook : {Hook{"pre-update", qzStateManager::PreUpdateHook() != nullptr},
                             Hook{"on-request", qzStateManager::OnRequestHook() != nullptr},
                             Hook{"post-update", qzStateManager::PostUpdateHook() != nullptr},
                             Hook{"after-destroy", qzStateManager::AfterDestroyHook() != nullptr}})
        EXPECT_TRUE(hook.set) << hook.name;
    qzSoundSystem* sound = GetSoundSystem();
    // Emptied first, so that text found after an Update can only have been written by that Update.
    sound->channelList.clear();
    qzStateManager::Update();
    EXPECT_EQ(sound->channelList, "") << "not asked for";
    sound->showChannelList = true;
    qzStateManager::Update();
    EXPECT_EQ(sound->channelList, sound->ActiveChannelList());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(sound->channelList.rfind("Active Channels: ", 0), 0u);
    sound->showChannelList = false;

    GameShutdown();
    EXPECT_FALSE(HasSystemEventListener(3, &OnQuitRequest));
    // The entry that outlived the frame is gone only after shutdown.
    EXPECT_EQ(kept->Count(), 0u);
    EXPECT_EQ(qzStateManager::Transition(), nullptr);
    qzStateManager::Init();
}

namespace {

struct SaveHookCalls {
    int init = 0;
    int requests = 0;
    int frames = 0;
    int shutdowns = 0;
    bool loaded = false;
};
SaveHookCalls g_save;

} // namespace

// The save data's hooks run where the callbacks say, and readiness waits for the load once the profile
// is ready.
TEST(qzGameCallbacks, SaveHooksStartTheLoadAndHoldTheStartUpUntilItIsHandled) {
    g_save = {};
    GameSaveHooks hooks;
    hooks.init = [] { ++g_save.init; };
    hooks.requestLoad = [] { ++g_save.requests; };
    hooks.loaded = [] { return g_save.loaded; };
    hooks.frame = [] { ++g_save.frames; };
    hooks.shutdown = [] { ++g_save.shutdowns; };
    SetGameSaveHooks(hooks);
    qzStateManager::Init();
    GameInit();
    EXPECT_EQ(g_save.init, 1);
    GameFrame();
    EXPECT_EQ(g_save.frames, 1);

    qzProfile* profile = qzProfileManager::Profile();
    ASSERT_NE(profile, nullptr);
    // Readiness is walked through in order: profile not ready gives no request; profile ready
    // gives one request but still false; loaded gives true with the count still 1, so polling
    // again does not start a second load.
    profile->ready = 0;
    EXPECT_FALSE(IsGameDataReady(1));
    EXPECT_EQ(g_save.requests, 0) << "no load before the profile is ready";
    profile->ready = 1;
    EXPECT_FALSE(IsGameDataReady(1));
    EXPECT_EQ(g_save.requests, 1);
    EXPECT_FALSE(IsGameDataReady(0));
    g_save.loaded = true;
    EXPECT_TRUE(IsGameDataReady(0));
    EXPECT_EQ(g_save.requests, 1);

    GameShutdown();
    EXPECT_EQ(g_save.shutdowns, 1);
    // Empty hooks go back in so that later tests in this process don't call these lambdas.
    SetGameSaveHooks(GameSaveHooks{});
    qzProfileManager::Shutdown();
    qzStateManager::Init();
}
