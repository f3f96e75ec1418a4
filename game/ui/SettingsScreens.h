// Registers the settings and game over screens with the menu engine: game over (type 5), options
// (type 6) and controls (type 9).
#pragma once

namespace SettingsScreens {
void Install();
}
