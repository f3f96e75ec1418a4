// The demo data's menu banks hold every picture the screens ask for: each screen built on them finds
// each of its nodes' animations, in every visual state, with a "world_collision" box to click on.
#include "tools/qzDemoMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimBankCache.h"
#include "engine/ui/qzUINode.h"
#include "engine/ui/qzUIRoot.h"
#include "engine/ui/NineSliceNode.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUISlider.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/FileMenu.h"
#include "game/ui/GameOverMenu.h"
#include "game/ui/ModeSelectScreen.h"
#include "game/ui/OptionsMenu.h"
#include "game/ui/TitleScreen.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/game/ui/MenuFakes.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoUiBanks.h"

namespace {

class MenuArtTest : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        for (const auto& [name, bytes] : demo_menus::Files()) {
            // A bank another test of this process left in the cache is not these bytes.
            if (!qzAnimBankCache::Find(("global:" + name).c_str())) menuBanks.insert("global:" + name);
            resources.Add("global:" + name, bytes);
        }
        resources.Add("global:messagebox.anb", MakeDemoPanelBank());
        resources.Add("global:slider_background.anb", MakeDemoSliderTrackBank());
        resources.Add("global:slider_arrow.anb", MakeDemoSliderThumbBank());
    }
    void TearDown() override {
        MenuFixture::TearDown();
        qzAnimBank::WaitForPageLoads();
    }

    // Every node under the UI root drawn from one of the menu banks.
    template <class Visit> void EachMenuNode(Visit visit) {
        std::function<void(qzGameObject*)> walk = [&](qzGameObject* object) {
            for (qzGameObject* child = object->FirstChild(); child; child = child->NextSibling()) {
                auto* node = dynamic_cast<qzUINode*>(child);
                if (node && node->bankName && menuBanks.count(node->bankName)) visit(*node);
                walk(child);
            }
        };
        walk(&qzUIRoot::Get());
    }

    sprite_test::ResourceService resources;
    std::set<std::string> menuBanks;
};

TEST_F(MenuArtTest, EveryScreenFindsEveryAnimationAndClickBoxItNames) {
    struct Case {
        const char* screen;
        std::function<std::unique_ptr<MenuScreen>()> make;
        const char* bank;
    } cases[] = {
        {"title", [] { return std::make_unique<TitleScreen>(); }, TitleScreen::kBank},
        {"file select", [] { return std::make_unique<FileMenu>(); }, FileMenu::kBank},
        {"mode select", [] { return std::make_unique<ModeSelectScreen>(); }, ModeSelectScreen::kBank},
        {"controls", [] { return std::make_unique<ConfigMenu>(); }, "global:config_menu.anb"},
        {"options", [] { return std::make_unique<OptionsMenu>(); }, "global:options_menu.anb"},
        {"game over", [] { return std::make_unique<GameOverMenu>(); }, "global:gameover.anb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        std::unique_ptr<MenuScreen> screen = c.make();
        int nodes = 0, ofItsBank = 0;
        EachMenuNode([&](qzUINode& node) {
            ++nodes;
            ofItsBank += std::strcmp(node.bankName, c.bank) == 0;
            ASSERT_NE(node.sprite, nullptr);
            // A state still named after itself falls back to the default look; any other is asked for.
            qzUINode plain;
            for (int32_t i = 0; i < kUIState_Count; ++i) {
                const qzUIStateEntry& state = node.states[i];
                if (!state.animation || std::strcmp(state.animation, plain.states[i].animation) == 0) continue;
                EXPECT_TRUE(node.sprite->HasAnimation(state.animation)) << node.bankName << " " << state.animation;
            }
            // Found only in the frame of an animation that was found.
            EXPECT_NE(node.sprite->FindNamedEntryByName("world_collision"), nullptr) << node.bankName;
        });
        // Run on its own (as ctest runs each test) every bank is fresh and this always checks.
        if (menuBanks.count(c.bank)) {
            EXPECT_GE(ofItsBank, 3) << "the screen draws from its own bank";
        }
        EXPECT_GE(nodes, ofItsBank);
    }
}

// The settings screens' buttons and the sliders' thumbs show where the focus is: each one's selected look is
// a picture of its bank other than its resting one (a look the bank lacks falls back to the resting picture,
// or to none).
TEST_F(MenuArtTest, TheSettingsScreensButtonsEachHaveALitLookForTheFocus) {
    OptionsMenu options;
    ConfigMenu controls;
    std::vector<std::pair<std::string, const qzUINode*>> buttons;
    for (const int32_t node : {OptionsMenu::kResolution, OptionsMenu::kMode, OptionsMenu::kApply,
                               OptionsMenu::kControls, OptionsMenu::kBack})
        buttons.emplace_back("options " + std::to_string(node), options.Node(node));
    for (const int32_t node : {OptionsMenu::kMusic, OptionsMenu::kEffects}) {
        const auto* slider = dynamic_cast<const qzUISlider*>(options.Node(node));
        const qzUIDynamicButton* thumb = slider ? slider->thumb : nullptr;
        buttons.emplace_back("slider thumb " + std::to_string(node), thumb ? thumb->background : nullptr);
    }
    for (int32_t id = 0; id <= ConfigMenu::kBack; ++id)
        buttons.emplace_back("controls " + std::to_string(id), controls.Button(id));
    for (uint32_t row = 0; row < ConfigMenu::kActions; ++row)
        buttons.emplace_back("pad row " + std::to_string(row), controls.PadRow(row));
    for (const auto& [name, node] : buttons) {
        SCOPED_TRACE(name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->sprite, nullptr);
        const char* resting = node->states[kUIState_Default].animation;
        const char* lit = node->states[kUIState_Selected].animation;
        ASSERT_NE(lit, nullptr);
        EXPECT_TRUE(node->sprite->HasAnimation(resting)) << resting;
        EXPECT_TRUE(node->sprite->HasAnimation(lit)) << lit;
        EXPECT_STRNE(lit, resting);
    }
}

// A screen's Yes/No box draws over all of the screen it asks over: every picture and text of the box
// lies nearer than every one of the screen's groups, however many nodes those hold.
TEST_F(MenuArtTest, EachScreensBoxDrawsInFrontOfTheWholeScreen) {
    struct Case {
        const char* screen;
        std::function<std::unique_ptr<MenuScreen>()> make;
        const char* box;
    } cases[] = {
        {"options", [] { return std::make_unique<OptionsMenu>(); }, "OptionsMessageBox"},
        {"controls", [] { return std::make_unique<ConfigMenu>(); }, "ConfigMessageBox"},
        {"file select", [] { return std::make_unique<FileMenu>(); }, FileMenu::kBoxName},
        {"title", [] { return std::make_unique<TitleScreen>(); }, TitleScreen::kBoxName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        std::unique_ptr<MenuScreen> screen = c.make();
        screen->ShowMessageBox("Sure?");
        auto* box = dynamic_cast<qzUIMessageBox*>(qzUI::FindGroup(c.box));
        ASSERT_NE(box, nullptr);
        // The pages load and the nine-slice builds within a few frames.
        for (int frame = 0; frame < 10; ++frame) {
            qzAnimBank::WaitForPageLoads();
            qzUIRoot::Get().Update(1.0f / 60.0f);
        }
        ASSERT_NE(box->background, nullptr);
        ASSERT_TRUE(box->background->GeometryReady());
        std::vector<float> boxDepths, screenDepths;
        ui_test::DrawnDepths(box, boxDepths);
        for (const qzGameObject* group = qzUIRoot::Get().FirstChild(); group; group = group->NextSibling())
            if (group != box) ui_test::DrawnDepths(group, screenDepths);
        // The background, Yes, No and the message, and the buttons' labels where they have them.
        EXPECT_GE(boxDepths.size(), 4u);
        EXPECT_GE(screenDepths.size(), 5u);
        for (const float depth : boxDepths)
            EXPECT_LT(depth, *std::min_element(screenDepths.begin(), screenDepths.end()));
    }
}

// Each bank's animations have names of their own and pictures with a lighter rim round the fill.
TEST(MenuArtPicturesTest, NamesAreUniqueAndPlatesHaveARim) {
    std::set<std::string> files;
    for (const demo_menus::MenuBank& bank : demo_menus::Banks()) {
        SCOPED_TRACE(bank.file);
        EXPECT_TRUE(files.insert(bank.file).second);
        std::set<std::string> names;
        for (const demo_menus::MenuPicture& picture : bank.pictures) {
            EXPECT_TRUE(names.insert(picture.name).second) << picture.name;
            const std::vector<uint32_t> pixels = demo_menus::PlatePixels(picture);
            ASSERT_EQ(pixels.size(), size_t(picture.width) * picture.height);
            const uint32_t corner = pixels.front(), middle = pixels[size_t(picture.height / 2) * picture.width +
                                                                     picture.width / 2];
            EXPECT_EQ(middle, picture.fill) << picture.name;
            EXPECT_NE(corner, middle) << picture.name;
            EXPECT_EQ(corner >> 24, 0xFFu) << picture.name;
        }
    }
    EXPECT_EQ(files.size(), 8u);
}

} // namespace
