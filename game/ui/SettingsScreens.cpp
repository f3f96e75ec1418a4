/*
 * Hands the menu engine one maker function for each of three screens; no screen is built here.
 */
#include "game/ui/SettingsScreens.h"

#include <new>

#include "game/ui/ConfigMenu.h"
#include "game/ui/GameOverMenu.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/OptionsMenu.h"

namespace SettingsScreens {

void Install() {
    // A maker returns null when memory runs out, otherwise a new heap object for its caller to
    // own.
    MenuEngine::RegisterScreen(GameOverMenu::kScreenType,
                               []() -> MenuScreen* { return new (std::nothrow) GameOverMenu(); });
    MenuEngine::RegisterScreen(OptionsMenu::kScreenType,
                               []() -> MenuScreen* { return new (std::nothrow) OptionsMenu(); });
    MenuEngine::RegisterScreen(ConfigMenu::kScreenType,
                               []() -> MenuScreen* { return new (std::nothrow) ConfigMenu(); });
}

} // namespace SettingsScreens
