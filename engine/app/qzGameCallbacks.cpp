#include "engine/app/qzGameCallbacks.h"

#include <optional>

#include "engine/app/qzApplication.h"
#include "engine/app/qzEngine.h"
#include "engine/core/PendingRequestList.h"
#include "engine/core/qzCommandLine.h"
#include "engine/core/qzSystemEvents.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzRumbleManager.h"
#include "engine/platform/AchievementUnlockJob.h"
#include "engine/platform/qzProfile.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/sound/qzSoundSystem.h"
#include "engine/state/qzProfileActivationState.h"
#include "engine/state/qzScreenTransition.h"
#include "engine/state/qzStateManager.h"
#include "engine/text/qzFont.h"

namespace {

constexpr uint32_t kQuitRequestEvent = 3;

struct PendingRequestLists {
    PendingRequestList::Pool pool;
    PendingRequestList lists[2]{PendingRequestList(pool), PendingRequestList(pool)};
};
std::optional<PendingRequestLists> g_pending;

qzRumbleManager* g_rumble = nullptr;

GameSaveHooks g_saveHooks;

// Plays the fades of every state switch; made once by GameInit, deleted by GameShutdown.
qzScreenTransition* g_transition = nullptr;

void EmptyUpdateHook() {}
void EmptyRequestHook(int32_t, int32_t) {}
// After the old states of a switch are gone: fonts no text holds any more are freed (the sound groups
// join here with the sound system).
void StopAllSoundsHook() {
    qzSoundSystem* sound = GetSoundSystem();
    for (int32_t g = 0; g < qzSoundSystem::kGroupCount; ++g)
        if (SoundGroup* group = sound->Group(g)) group->StopAll();
    if (SoundGroup* effects = sound->Group(0)) effects->FlushPending();
    qzFont::ReleaseUnused();
}

// Each frame after the states: the sound system's channel list, while it is asked for.
void DrawActiveChannelsHook() {
    qzSoundSystem* sound = GetSoundSystem();
    if (sound->showChannelList) sound->channelList = sound->ActiveChannelList();
}

} // namespace

void SetGameSaveHooks(const GameSaveHooks& hooks) {
    g_saveHooks = hooks;
}

const GameSaveHooks& InstalledGameSaveHooks() {
    return g_saveHooks;
}

PendingRequestList* PendingRequests(uint32_t index) {
    return g_pending && index < 2 ? &g_pending->lists[index] : nullptr;
}

// Not yet here, each with its own part of the game: the sound console command and the window icon.
void GameInit() {
    SetAchievementSettings(kGameAchievementCount, &GetAchievementName);
    qzProfileManager::Init();
    qzSoundSystem* sound = GetSoundSystem();
    sound->Init();
    sound->LoadProject();
    sound->masterVolume = 1.0f;
    sound->ApplyCategoryVolumes();
    qzRenderList::Init();
    if (!g_rumble) g_rumble = new qzRumbleManager();
    // Player 0 is the one player whose effects run.
    qzEngine* engine = qzEngine::Instance();
    if (engine && engine->InputManager()) qzRumbleManager::SetPlayerMap(0, &engine->InputManager()->Map(0));
    if (!g_pending) g_pending.emplace();
    if (g_saveHooks.init) g_saveHooks.init();
    // State switches fade through the transition layer from here on.
    if (!g_transition) {
        qzRenderLayer* fadeLayer = qzRenderList::Layer(qzRenderLayer::kBit_Fade);
        g_transition = new qzScreenTransition(fadeLayer);
        g_transition->StartTree();
        qzStateManager::SetFadeLayer(fadeLayer);
        qzStateManager::SetTransition(g_transition);
    }
    qzStateManager::SetActive(true);
    qzStateManager::SetPreUpdateHook(&EmptyUpdateHook);
    qzStateManager::SetOnRequestHook(&EmptyRequestHook);
    qzStateManager::SetPostUpdateHook(&DrawActiveChannelsHook);
    qzStateManager::SetAfterDestroyHook(&StopAllSoundsHook);
    AddSystemEventListener(kQuitRequestEvent, &OnQuitRequest);
    PushFirstStates();
}

void GameFrame() {
    if (g_saveHooks.frame) g_saveHooks.frame();
    if (g_rumble) {
        qzEngine* engine = qzEngine::Instance();
        g_rumble->Update(engine ? engine->GetFrameStep() : 0.0f);
    }
    if (!g_pending) return;
    g_pending->lists[0].CompletionPass(false);
    g_pending->lists[1].CompletionPass(true);
}

void GameShutdown() {
    RemoveSystemEventListener(kQuitRequestEvent, &OnQuitRequest);
    if (g_saveHooks.shutdown) g_saveHooks.shutdown();
    GetSoundSystem()->Shutdown();
    if (g_pending) {
        g_pending->lists[0].Clear();
        g_pending->lists[1].Clear();
    }
    delete g_rumble;
    g_rumble = nullptr;
    qzRumbleManager::SetPlayerMap(0, nullptr);
    // Before the engine frees the render layers: the fades leave the fade layer and it gets its default
    // camera back. Nothing follows at quit, so a pending state is dropped rather than requested.
    if (g_transition) {
        qzStateManager::SetTransition(nullptr);
        qzStateManager::SetFadeLayer(nullptr);
        g_transition->SetPendingState(-1);
        delete g_transition;
        g_transition = nullptr;
    }
}

// The request goes to the state manager, whose default fades (0.5 s out to black, hold, 0.5 s in) the
// transition plays.
void PushFirstStates() {
    qzProfileActivationState::SetProfileHook(&IsGameDataReady);
    SetStartStateAfterDevInit(
        qzStateManager::FindState(qzCommandLine::HasWord("preview") ? "Preview" : "QZSplash"));
    qzStateManager::RequestState(qzStateManager::FindState("Dev Init"));
}

// Asked once when the profile is up (starting 1), then each frame until it answers true: the save
// data's load starts on the first call and the game is ready once it has been handled.
bool IsGameDataReady(int32_t starting) {
    const qzProfile* profile = qzProfileManager::Profile();
    if (!profile) return true;
    if (!profile->ready) return false;
    if (starting && g_saveHooks.requestLoad) g_saveHooks.requestLoad();
    return !g_saveHooks.loaded || g_saveHooks.loaded();
}
