#include "sys/steam/steam.h"

namespace sys::steam {

// Without a client there is no connection to make and nothing ever arrives.
bool Init() {
    return false;
}

void Shutdown() {}

void RunCallbacks() {}

bool SteamOverlayActive() {
    return false;
}

} // namespace sys::steam
