// The game's side of the engine: the callbacks main installs in the engine object, and what they set
// up. All run on the engine thread.
#pragma once

#include <cstdint>

#include "engine/state/qzProfileActivationState.h"

class PendingRequestList;

// The init callback, at the end of the engine boot.
void GameInit();
// The frame callback, once per frame unless the game is suspended.
void GameFrame();
// The shutdown callback, first in the engine's shutdown.
void GameShutdown();
// Asks for the first game states (called last by GameInit).
void PushFirstStates();
// The start states' readiness callback (the profile-activation state's profile hook): true when there
// is no profile or the profile is ready.
bool IsGameDataReady(int32_t starting);

// The game's save data, which lives above this layer: made in the init callback, its load started by
// the readiness callback and polled every frame, dropped at shutdown. Entries left none are skipped;
// without a loaded hook the profile alone decides readiness.
struct GameSaveHooks {
    void (*init)() = nullptr;
    void (*requestLoad)() = nullptr;
    bool (*loaded)() = nullptr;
    void (*frame)() = nullptr;
    void (*shutdown)() = nullptr;
};
void SetGameSaveHooks(const GameSaveHooks& hooks);
const GameSaveHooks& InstalledGameSaveHooks();

// The two pending-request lists (index 0 or 1); none before GameInit built them.
PendingRequestList* PendingRequests(uint32_t index);
