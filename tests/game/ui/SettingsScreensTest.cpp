/*
 * Installs the settings screens, then checks that the maker registered for each of three screen
 * types builds the class that belongs to it. Each screen built is updated for three frames, first
 * without the UI kit and then between its Init and Shutdown, so a screen that relied on the kit or
 * its banks would break here.
 */
#include "game/ui/SettingsScreens.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/qzUIRoot.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/GameOverMenu.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/OptionsMenu.h"
#include "sys/os/DisplayModes.h"

namespace {

class NoDisplay : public sys::DisplayModes {
public:
    bool Mode(uint32_t, sys::DisplayMode&) override { return false; }
};

TEST(SettingsScreensTest, EachTypeBuildsItsScreen) {
    NoDisplay display;
    OptionsMenu::SetDisplayModes(&display);
    SettingsScreens::Install();
    struct Case {
        uint8_t type;
        bool (*is)(MenuScreen*);
    };
    const Case cases[] = {
        {GameOverMenu::kScreenType, [](MenuScreen* s) { return dynamic_cast<GameOverMenu*>(s) != nullptr; }},
        {OptionsMenu::kScreenType, [](MenuScreen* s) { return dynamic_cast<OptionsMenu*>(s) != nullptr; }},
        {ConfigMenu::kScreenType, [](MenuScreen* s) { return dynamic_cast<ConfigMenu*>(s) != nullptr; }},
    };
    // Without the UI kit, and with it but without the screens' banks: nothing can be drawn, and
    // nothing breaks.
    for (const bool kit : {false, true}) {
        if (kit) qzUI::Init(1920.0f, 1080.0f, 1280.0f, 720.0f);
        for (const Case& c : cases) {
            MenuEngine::ScreenMaker maker = MenuEngine::ScreenMakerOf(c.type);
            ASSERT_NE(maker, nullptr) << int(c.type);
            // The screen is destroyed at the end of this pass, so it is gone before Shutdown takes
            // the UI kit away.
            std::unique_ptr<MenuScreen> screen(maker());
            EXPECT_TRUE(c.is(screen.get())) << int(c.type);
            for (int frame = 0; frame < 3; ++frame) screen->Update();
        }
        if (kit) qzUI::Shutdown();
    }
    // The makers and the display pointer outlast the test. The display is a local, so its address
    // has to be withdrawn before the test returns.
    for (const Case& c : cases) MenuEngine::RegisterScreen(c.type, nullptr);
    OptionsMenu::SetDisplayModes(nullptr);
}

} // namespace
