#include "engine/platform/GameSuspend.h"

#include "sys/os/os.h"
#include "sys/steam/steam.h"

namespace {

uint8_t g_suspendFlags[kEngineSuspendFlagCount] = {};

} // namespace

bool IsGameSuspended() {
    if (sys::steam::SteamOverlayActive()) return true;
    for (const uint8_t& flag : g_suspendFlags)
        if (sys::AtomicLoad(flag)) return true;
    return false;
}

void SetEngineSuspendFlag(uint32_t which, bool set) {
    if (which < kEngineSuspendFlagCount) sys::AtomicStore(g_suspendFlags[which], uint8_t(set));
}

void ClearEngineSuspendFlags() {
    for (uint8_t& flag : g_suspendFlags) sys::AtomicStore(flag, uint8_t(0));
}
