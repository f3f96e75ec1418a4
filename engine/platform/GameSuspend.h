// Whether the game must not run its frame logic: the Steam overlay is shown, or one of the two engine
// suspend flags is set (nothing in the game sets them; they are cleared at start-up).
#pragma once

#include <cstdint>

bool IsGameSuspended();

constexpr uint32_t kEngineSuspendFlagCount = 2;
void SetEngineSuspendFlag(uint32_t which, bool set);
// Clears both suspend flags and the overlay flag.
void ClearEngineSuspendFlags();

// The overlay flag follows the overlay-activated callback once it is registered (the first call
// registers it, later calls do nothing; it stays registered until UnregisterOverlayCallback).
void RegisterOverlayCallback();
void UnregisterOverlayCallback();
bool SteamOverlayActive();
