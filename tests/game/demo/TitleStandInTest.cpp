#include "game/demo/TitleStandIn.h"

#include <gtest/gtest.h>

#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScreenFade.h"
#include "game/ui/MenuEngine.h"
#include "game/progress/GameData.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace {

class TitleStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::Get().MakeFresh();
        GameData::Get().SetCurrentSlot(2);
        GameStateStack::Get().Reset();
        GameStateStack::Get().ClearAndPush(3, false);
        GameTick::Get().newlyPressed = 0;
    }
    void TearDown() override {
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        GameTick::Get().newlyPressed = 0;
    }
    // Ticks until the title asks for a level; the tick it asked on, or -1.
    static int RunUntilStarted(TitleStandIn& title, int pressAt, bool input = true) {
        title.inputEnabled = input ? 1 : 0;
        for (int tick = 1; tick <= 200; ++tick) {
            GameTick::Get().newlyPressed = tick == pressAt ? kButton_Interact : 0;
            title.Update();
            if (title.Started()) return tick;
        }
        return -1;
    }
};

TEST_F(TitleStandInTest, InteractOrTheWaitStartsSlotZeroAtTheFirstLevel) {
    const struct {
        int pressAt;
        bool input;
        int startedAt;
    } cases[] = {{40, true, 40},
                 {1, true, 1},
                 {0, true, int(TitleStandIn::kAutoStartTicks)},
                 // Before its transition-in ends the screen takes no press: only the wait starts it.
                 {40, false, int(TitleStandIn::kAutoStartTicks)}};
    for (const auto& c : cases) {
        SetUp();
        TitleStandIn title;
        EXPECT_EQ(RunUntilStarted(title, c.pressAt, c.input), c.startedAt) << c.pressAt << " " << c.input;
        EXPECT_EQ(GameData::Get().CurrentSlot(), 0);
        // The fresh block's slot 0 was not in use: it starts as a new file, with the health the
        // heroine's pit and spikes take from.
        EXPECT_EQ(GameData::Get().HeartHolders(), 3);
        EXPECT_EQ(GameData::Get().Health(), 12);
        EXPECT_EQ(GameData::Get().Magic(), 100);
        const GameLocation l = GameData::Get().Location();
        EXPECT_EQ(l.levelIndex, TitleStandIn::kFirstLevel);
        EXPECT_EQ(l.room, 0);
        EXPECT_EQ(l.playfield, 1);
        EXPECT_EQ(l.stateNumber, TitleStandIn::kFirstLevelState);
        EXPECT_EQ(GameStateStack::Get().Top(), TitleStandIn::kFirstLevelState);
        EXPECT_EQ(GameStateStack::Get().Count(), 3u); // the title was replaced, not pushed over
        EXPECT_TRUE(GameStateStack::Get().fadeOutPending);
        TearDown();
    }
}

TEST_F(TitleStandInTest, WaitsForARunningSwitchAndKeepsAChosenLevelOfASlotInUse) {
    GameData& data = GameData::Get();
    data.SetCurrentSlot(0);
    GameLocation l = data.Location();
    l.levelIndex = 198;
    l.room = 4;
    data.SetLocation(l);
    data.Block()[GameData::kHealthOffset] = 5;
    data.MarkSlotStarted();
    EXPECT_FALSE(data.SlotInUse()) << "started but never played";
    data.AddPlayTimeFrame();
    EXPECT_TRUE(data.SlotInUse());
    GameStateStack::Get().busy = true;
    TitleStandIn title;
    EXPECT_EQ(RunUntilStarted(title, 5), -1);
    GameStateStack::Get().busy = false;
    title.Update();
    ASSERT_TRUE(title.Started());
    l = GameData::Get().Location();
    EXPECT_EQ(l.levelIndex, 198);
    EXPECT_EQ(l.room, 4);
    EXPECT_EQ(l.stateNumber, TitleStandIn::kFirstLevelState);
    EXPECT_EQ(data.Health(), 5); // not a new file
}

// The screen shows its picture and a line in each atlas font, the first with a highlighted word, in a
// GUI manager of its own that is current while the screen lives; the 2-D layer knows a menu is up.
TEST_F(TitleStandInTest, ShowsAPictureAndALinePerFontInItsOwnCurrentManager) {
    GuiFontRegistry::Create();
    {
        TitleStandIn title;
        GuiManager* gui = title.Gui();
        ASSERT_NE(gui, nullptr);
        EXPECT_EQ(GuiManager::Current(), gui);
        EXPECT_TRUE(Layer2DState::Get().menuActive);
        EXPECT_EQ(title.subState, 2);
        EXPECT_EQ(gui->ElementCount(), 4u);
        auto* picture = dynamic_cast<GuiImage*>(gui->Element(TitleStandIn::kPictureId));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->textureName, TitleStandIn::kPictureName);
        for (int32_t font = 0; font < 3; ++font) {
            auto* text = dynamic_cast<GuiText*>(gui->Element(TitleStandIn::kFirstTextId + font));
            ASSERT_NE(text, nullptr) << font;
            EXPECT_EQ(text->fontId, int32_t(GuiFontRegistry::StandardFontId(uint32_t(font)))) << font;
            EXPECT_EQ(text->Text().find('%') != std::string::npos, font == 0) << font;
        }
    }
    EXPECT_EQ(GuiManager::Current(), nullptr);
    EXPECT_FALSE(Layer2DState::Get().menuActive);
    GuiFontRegistry::Destroy();
}

// Installed, it is what the menu engine of the title state builds; the engine starts the scripted
// input's count on that first frame.
TEST_F(TitleStandInTest, InstalledItIsTheTitleStatesScreen) {
    TitleStandIn::Install();
    MenuEngine engine(TitleStandIn::kScreenType);
    engine.Update();
    EXPECT_NE(dynamic_cast<TitleStandIn*>(engine.Screen()), nullptr);
    EXPECT_EQ(MenuEngine::CurrentScreen(), engine.Screen());
    MenuEngine::RegisterScreen(TitleStandIn::kScreenType, nullptr);
}

} // namespace
