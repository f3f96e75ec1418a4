/*
 * Runs the mode choice screen and the magic mode screen frame by frame, from slide-in to the state
 * each one requests. Input goes in through the recorder, GameTick or a direct button press;
 * results are read back from the game data block, the state stack and the recorder's lists. A
 * choice takes effect at once on the slot and the sound, while the state request follows only
 * after the slide-out, so the tests check these at different moments.
 */
#include "game/ui/ModeSelectScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "game/gfx/GuiText.h"
#include "tests/game/ui/MenuFakes.h"

namespace {

uint8_t ModeByte(uint8_t slot) {
    return GameData::Get().Block()[GameData::kModeOffset + slot];
}
uint32_t CostumeWord(uint8_t slot) {
    uint32_t word = 0;
    // Slots lie 80 bytes apart, so slot 1's word starts at kCostumeOffset + 80. The copy avoids
    // reading a word through a byte pointer that may not be aligned for it.
    std::memcpy(&word, GameData::Get().Block() + GameData::kCostumeOffset + 80 * slot, sizeof word);
    return word;
}

class ModeSelectScreenTest : public menu_test::MenuFixture {
protected:
    void TearDown() override {
        // The screen must go while the UI kit is still up: the base TearDown shuts the kit down,
        // and the fixture's members are destroyed only after that.
        screen.reset();
        MenuFixture::TearDown();
    }
    void Open() {
        screen = std::make_unique<ModeSelectScreen>();
        // More frames than the slide-in may take, so the tests begin with the screen at rest.
        for (int frame = 0; frame < 40; ++frame) Frame();
        ASSERT_TRUE(
            AllMenuSlidesIn(screen->Slides(), ModeSelectScreen::kSlideCount, MenuSlideRecord::kState_On));
    }
    void Frame() { Step(*screen); }

    std::unique_ptr<ModeSelectScreen> screen;
};

TEST_F(ModeSelectScreenTest, EachChoiceLeavesForItsStateAndOnlyAModeTouchesTheSlot) {
    struct Case {
        const char* what;
        int32_t tag;       // -1: the cancel button
        int32_t modeAfter; // -1: untouched
        uint8_t state;
        int32_t sound;
        bool cursorHidden;
    } cases[] = {
        {"dancer", ModeSelectScreen::kTag_Dancer, 1, ModeSelectScreen::kFirstAreaState, 94, true},
        {"heroine", ModeSelectScreen::kTag_Heroine, 0, ModeSelectScreen::kFirstAreaState, 94, true},
        {"back button", ModeSelectScreen::kTag_Back, -1, ModeSelectScreen::kFileSelectState, 91, false},
        {"cancel", -1, -1, ModeSelectScreen::kFileSelectState, 91, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameData::Get().MakeFresh();
        GameData::Get().SetCurrentSlot(1);
        // 7 is neither mode value (0 or 1), so a slot left alone can be told from one that was
        // written.
        GameData::Get().Block()[GameData::kModeOffset + 1] = 7;
        // Sets the second byte of slot 1's word. Choosing the dancer must give 1; writing only the
        // low byte would leave 0x701.
        GameData::Get().Block()[GameData::kCostumeOffset + 80 + 1] = 7; // the costume word 0x700
        // The previous case left the stack busy with its request. A busy stack makes the screen
        // ignore choices, and FramesUntilRequest would return 0.
        GameStateStack::Get().Reset();
        rec.sounds.clear();
        rec.cursor.clear();
        rec.musicFades.clear();
        Open();
        EXPECT_EQ(screen->Probe().choice, -1);
        EXPECT_EQ(screen->Probe().mode, 7) << "the slot's byte as it stands";
        if (c.tag >= 0)
            screen->Button(c.tag)->Press(5);
        else
            GameTick::Get().newlyPressed = kButton_Cancel;
        Frame();
        EXPECT_EQ(rec.sounds, std::vector<int32_t>{c.sound});
        EXPECT_EQ(ModeByte(1), c.modeAfter < 0 ? 7 : c.modeAfter);
        // The mode word: the whole costume word, not its low byte.
        EXPECT_EQ(CostumeWord(1), c.modeAfter < 0 ? 0x700u : uint32_t(c.modeAfter));
        EXPECT_EQ(CostumeWord(0), 0u);
        EXPECT_EQ(screen->Probe().mode, ModeByte(1));
        // Cancel has no tag of its own and is reported as the back button.
        EXPECT_EQ(screen->Probe().choice, c.tag < 0 ? ModeSelectScreen::kTag_Back : c.tag);
        EXPECT_EQ(ModeByte(0), 0);
        // The frame that carried the choice has already run and is not in this count.
        const int32_t frames = FramesUntilRequest(*screen);
        EXPECT_GE(frames, 25);
        EXPECT_LE(frames, 35) << "about 30 frames";
        EXPECT_EQ(GameStateStack::Get().stateNumber, c.state);
        EXPECT_EQ(GameData::Get().SlotLocation(1).stateNumber, c.state);
        // A mode makes one call that hides the cursor and one music fade; going back makes
        // neither.
        EXPECT_EQ(rec.cursor, c.cursorHidden ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(rec.musicFades.size(), c.cursorHidden ? 1u : 0u);
        // Destroyed before the next case opens its own. Assigning over it would build the new
        // screen first and destroy the old one after, and a menu screen's destruction leaves no
        // current GuiManager.
        screen.reset();
    }
}

TEST_F(ModeSelectScreenTest, NothingIsChosenOnceTheSlideOutHasBegun) {
    Open();
    screen->Choose(ModeSelectScreen::kTag_Dancer);
    Frame();
    GameTick::Get().newlyPressed = kButton_Cancel;
    Frame();
    screen->Choose(ModeSelectScreen::kTag_Heroine);
    EXPECT_FALSE(screen->BackChosen());
    EXPECT_EQ(ModeByte(0), 1);
    EXPECT_EQ(rec.sounds, std::vector<int32_t>{94});
    FramesUntilRequest(*screen);
    EXPECT_EQ(GameStateStack::Get().stateNumber, ModeSelectScreen::kFirstAreaState);
}

TEST_F(ModeSelectScreenTest, AChoiceWhileTheStackIsBusyIsIgnored) {
    Open();
    GameStateStack::Get().busy = true;
    // The dancer writes 1, while a fresh slot already holds 0; with the heroine a wrongly accepted
    // choice would not show in the mode byte.
    screen->Choose(ModeSelectScreen::kTag_Dancer);
    EXPECT_EQ(ModeByte(0), 0);
    EXPECT_TRUE(rec.sounds.empty());
}

TEST_F(ModeSelectScreenTest, OnePushOfTheStickPlaysOneSound) {
    Open();
    rec.input.stick[0] = -0.8f;
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_EQ(rec.Count(119), 1);
    rec.input.stick[0] = -0.3f; // inside the gate: released
    Frame();
    rec.input.stick[0] = -0.8f;
    Frame();
    EXPECT_EQ(rec.Count(119), 2);
    // A vertical push while the horizontal latch is held plays nothing.
    rec.input.stick[1] = 0.8f;
    Frame();
    EXPECT_EQ(rec.Count(119), 2);
    // Both axes go back to rest for a frame so that the latch is released before the key is tried.
    rec.input.stick[0] = 0.0f;
    rec.input.stick[1] = 0.0f;
    Frame();
    rec.input.actionPressed[10] = true; // right, by key
    Frame();
    EXPECT_EQ(rec.Count(119), 3);
}

TEST_F(ModeSelectScreenTest, TheSelectedModeButtonComesToTheFrontAndTheOtherMirrorsIt) {
    Open();
    qzUIButton* heroine = screen->Button(ModeSelectScreen::kTag_Heroine);
    qzUIButton* dancer = screen->Button(ModeSelectScreen::kTag_Dancer);
    EXPECT_EQ(screen->Group()->GetFocus(), heroine);
    Frame();
    EXPECT_FLOAT_EQ(dancer->Position().x, -heroine->Position().x);
    // The smaller z is in front: the focused heroine button lies below 0 and the other stays at 0.
    EXPECT_LT(heroine->Position().z, dancer->Position().z);
    EXPECT_FLOAT_EQ(dancer->Position().z, 0.0f);
}

class MagicModeScreenTest : public menu_test::MenuFixture {
protected:
    void TearDown() override {
        screen.reset();
        MenuFixture::TearDown();
    }
    void Frame() { Step(*screen); }
    std::unique_ptr<MagicModeScreen> screen;
};

// Runs the screen twice. The first run, without input, measures the frame on which the text
// arrives; the second presses on each frame before that one, so the test does not depend on a
// fixed slide length.
TEST_F(MagicModeScreenTest, PressesWhileSlidingInAreIgnoredThenOnePressSavesOnceAndLeavesForTheTitle) {
    // The frame the text arrives on, untouched.
    screen = std::make_unique<MagicModeScreen>();
    int32_t arrival = 0;
    while (screen->Slide().state != MenuSlideRecord::kState_On && arrival < 100) {
        Frame();
        ++arrival;
    }
    ASSERT_LT(arrival, 100);
    screen.reset();

    screen = std::make_unique<MagicModeScreen>();
    ASSERT_NE(screen->Text(), nullptr);
    EXPECT_EQ(screen->Text()->y, 300) << "the text starts off screen";
    for (int32_t frame = 1; frame < arrival; ++frame) {
        GameTick::Get().newlyPressed = kButton_Interact;
        Frame();
    }
    // The arrival frame itself gets no press. Had an earlier press been taken, the slide would not
    // be On here and a music fade would have been recorded.
    Frame();
    EXPECT_EQ(screen->Slide().state, MenuSlideRecord::kState_On);
    EXPECT_EQ(screen->Text()->y, 0);
    EXPECT_EQ(screen->Text()->x, -24);
    EXPECT_TRUE(rec.musicFades.empty());
    GameTick::Get().newlyPressed = kButton_Cancel;
    Frame();
    EXPECT_EQ(screen->Slide().state, MenuSlideRecord::kState_SlidingOut);
    EXPECT_EQ(rec.musicFades, std::vector<int32_t>{90});
    // Stops at the request, but the screen stays alive, so the later frames can show whether it
    // saves again.
    FramesUntilRequest(*screen);
    EXPECT_EQ(GameStateStack::Get().stateNumber, MagicModeScreen::kTitleState);
    EXPECT_EQ(SaveGame::Data()->magicModeUnlocked, 1);
    // The fade-out goes on for frames; the unlock is saved once.
    for (int frame = 0; frame < 20; ++frame) Frame();
    EXPECT_EQ(rec.fullSaves, std::vector<bool>{true});
}

} // namespace
