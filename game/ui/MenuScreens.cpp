/*
 * Gathers the Install calls of three screens so that callers need one.
 */
#include "game/ui/MenuScreens.h"

#include "game/ui/FileMenu.h"
#include "game/ui/ModeSelectScreen.h"

namespace MenuScreens {

void InstallTitleFlow() {
    FileMenu::Install();
    ModeSelectScreen::Install();
    MagicModeScreen::Install();
}

} // namespace MenuScreens
