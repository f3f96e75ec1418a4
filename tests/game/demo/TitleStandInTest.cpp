#include "game/demo/TitleStandIn.h"

#include <gtest/gtest.h>

#include "game/gfx/ScreenFade.h"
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
    static int RunUntilStarted(TitleStandIn& title, int pressAt) {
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
        int startedAt;
    } cases[] = {{40, 40}, {1, 1}, {0, int(TitleStandIn::kAutoStartTicks)}};
    for (const auto& c : cases) {
        SetUp();
        TitleStandIn title;
        EXPECT_EQ(RunUntilStarted(title, c.pressAt), c.startedAt) << c.pressAt;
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

} // namespace
