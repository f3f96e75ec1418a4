// The Steam client services the game starts and steps. No Steam client runs on this system: start-up
// reports failure and the game takes its offline paths (profiles and saves in the user folder).
#pragma once

namespace sys::steam {

// Connects to a running Steam client; false when there is none (always, here).
bool Init();
// Disconnects; harmless when Init failed.
void Shutdown();
// Delivers the client's pending callbacks; once per engine frame.
void RunCallbacks();
// True while the Steam overlay is shown over the game (never, without a client).
bool SteamOverlayActive();

} // namespace sys::steam
