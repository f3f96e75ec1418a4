#include "engine/core/qzGameCallbacks.h"

#include <optional>

#include "engine/core/PendingRequestList.h"
#include "engine/core/qzApplication.h"
#include "engine/core/qzCommandLine.h"
#include "engine/core/qzEngine.h"
#include "engine/core/qzInputManager.h"
#include "engine/core/qzRumbleManager.h"
#include "engine/core/qzSystemEvents.h"
#include "engine/object/qzStateManager.h"
#include "engine/render/qzRenderList.h"

namespace {

constexpr uint32_t kQuitRequestEvent = 3;

struct PendingRequestLists {
    PendingRequestList::Pool pool;
    PendingRequestList lists[2]{PendingRequestList(pool), PendingRequestList(pool)};
};
std::optional<PendingRequestLists> g_pending;

int32_t g_startAfterDevInit = -1;

qzRumbleManager* g_rumble = nullptr;

void EmptyUpdateHook() {}
void EmptyRequestHook(int32_t, int32_t) {}

} // namespace

PendingRequestList* PendingRequests(uint32_t index) {
    return g_pending && index < 2 ? &g_pending->lists[index] : nullptr;
}

int32_t StartStateAfterDevInit() {
    return g_startAfterDevInit;
}

// Not yet here, each with its own part of the game: the profile services, the achievement count and
// queue, the save game, the sound system and its console command, the screen-transition world, the
// sound hooks of the state manager and the window icon.
void GameInit() {
    qzRenderList::Init();
    if (!g_rumble) g_rumble = new qzRumbleManager();
    // Player 0 is the one player whose effects run.
    qzEngine* engine = qzEngine::Instance();
    if (engine && engine->InputManager()) qzRumbleManager::SetPlayerMap(0, &engine->InputManager()->Map(0));
    if (!g_pending) g_pending.emplace();
    qzStateManager::SetActive(true);
    qzStateManager::SetPreUpdateHook(&EmptyUpdateHook);
    qzStateManager::SetOnRequestHook(&EmptyRequestHook);
    AddSystemEventListener(kQuitRequestEvent, &OnQuitRequest);
    PushFirstStates();
}

// Not yet here: the save game's polls.
void GameFrame() {
    if (g_rumble) {
        qzEngine* engine = qzEngine::Instance();
        g_rumble->Update(engine ? engine->GetFrameStep() : 0.0f);
    }
    if (!g_pending) return;
    g_pending->lists[0].CompletionPass(false);
    g_pending->lists[1].CompletionPass(true);
}

// Not yet here: the sound system's and the achievement queue's shutdown.
void GameShutdown() {
    RemoveSystemEventListener(kQuitRequestEvent, &OnQuitRequest);
    if (g_pending) {
        g_pending->lists[0].Clear();
        g_pending->lists[1].Clear();
    }
    delete g_rumble;
    g_rumble = nullptr;
    qzRumbleManager::SetPlayerMap(0, nullptr);
}

// The readiness callback of the start states, the three start fades and the transition come with the
// game states; the request itself goes to the state manager now.
void PushFirstStates() {
    g_startAfterDevInit =
        qzStateManager::FindState(qzCommandLine::HasWord("preview") ? "Preview" : "QZSplash");
    qzStateManager::RequestState(qzStateManager::FindState("Dev Init"));
}
