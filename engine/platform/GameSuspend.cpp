/*
 * Combines the Steam overlay's state and the engine's own flags into one answer to whether the
 * game is suspended. Each flag is stored and loaded atomically on its own without a lock, so the
 * answer is not a snapshot of all of them at one moment.
 */
#include "engine/platform/GameSuspend.h"

#include "sys/os/os.h"
#include "sys/steam/steam.h"

namespace {

uint8_t g_suspendFlags[kEngineSuspendFlagCount] = {};
uint8_t g_overlayActive = 0;
sys::steam::Callback g_overlayCallback;

void OnOverlayActivated(void*, const void* parameter) {
    const auto* p = static_cast<const sys::steam::OverlayActivated*>(parameter);
    sys::AtomicStore(g_overlayActive, uint8_t(p->active != 0));
}

} // namespace

bool IsGameSuspended() {
    if (SteamOverlayActive()) return true;
    for (const uint8_t& flag : g_suspendFlags)
        if (sys::AtomicLoad(flag)) return true;
    return false;
}

void SetEngineSuspendFlag(uint32_t which, bool set) {
    // An index of 2 or more is ignored.
    if (which < kEngineSuspendFlagCount) sys::AtomicStore(g_suspendFlags[which], uint8_t(set));
}

void ClearEngineSuspendFlags() {
    for (uint8_t& flag : g_suspendFlags) sys::AtomicStore(flag, uint8_t(0));
    sys::AtomicStore(g_overlayActive, uint8_t(0));
}

void RegisterOverlayCallback() {
    if (g_overlayCallback.registered) return;
    // The handler is set before registration, so it is in place when the first callback arrives.
    g_overlayCallback.handler = &OnOverlayActivated;
    sys::steam::RegisterCallback(&g_overlayCallback, sys::steam::kCallback_OverlayActivated);
}

void UnregisterOverlayCallback() {
    sys::steam::UnregisterCallback(&g_overlayCallback);
}

bool SteamOverlayActive() {
    return sys::AtomicLoad(g_overlayActive) != 0;
}
