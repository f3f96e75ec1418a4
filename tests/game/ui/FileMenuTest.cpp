/*
 * Drives the file select screen frame by frame through its buttons, message boxes, pad and
 * keyboard, and checks what it leaves in the game data, the state stack and the recorder. A test
 * writes slot bytes straight into the GameData block, opens the screen, lets it slide in and then
 * presses buttons. Slots must be prepared before opening, since the labels and the dimming of Copy
 * and Erase are expected to be right at once. Leaving the screen is a request to the state stack,
 * due 65 frames after the press, and starting a slot writes and saves its state only then. Tests
 * that loop over cases set the shared data back first and destroy the screen at the end of a pass.
 */
#include "game/ui/FileMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/core/PlayerGlobals.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/MenuScreens.h"
#include "game/ui/ModeSelectScreen.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tests/game/ui/MenuFakes.h"

namespace {

// Play time is counted in frames: 3600 make a minute on the labels, so 60 times that make an hour.
constexpr uint32_t kHour = 216000;

// Where one field lies in the block: slot n's copy starts at offset + n * stride and is size bytes
// long. For the location, slot 2 is 32 bytes past slot 0.
struct SlotBytes {
    size_t offset, stride, size;
};
// Per-slot fields a copy carries: gem word, counters, item set, play time, location, health, marker.
constexpr SlotBytes kSlotFields[] = {
    {GameData::kGemWordOffset, 2, 2},   {GameData::kCounterOffset, 1, 1},    {GameData::kList6Offset, 8, 8},
    {GameData::kPlayTimeOffset, 4, 4},  {GameData::kLocationOffset, 16, 16}, {GameData::kHealthOffset, 1, 1},
    {GameData::kMapMarkerOffset, 8, 8},
};

class FileMenuTest : public menu_test::MenuFixture {
protected:
    // The screen goes first, while what the base fixture set up is still in place for its
    // destructor.
    void TearDown() override {
        screen.reset();
        MenuFixture::TearDown();
    }

    // Writes the two things that decide whether a slot is in use: bit 0x4000 of its gem word
    // (started) and its play time in frames. The word is read, changed and written back so that
    // its other bits survive. memcpy avoids assuming that the byte offsets are aligned.
    static void SetSlot(uint8_t slot, uint32_t frames, bool started) {
        uint8_t* block = GameData::Get().Block();
        uint16_t word = 0;
        std::memcpy(&word, block + GameData::kGemWordOffset + 2 * slot, 2);
        word = uint16_t(started ? (word | 0x4000) : (word & ~0x4000));
        std::memcpy(block + GameData::kGemWordOffset + 2 * slot, &word, 2);
        std::memcpy(block + GameData::kPlayTimeOffset + 4 * slot, &frames, 4);
    }
    static uint16_t GemWord(uint8_t slot) {
        uint16_t word = 0;
        std::memcpy(&word, GameData::Get().Block() + GameData::kGemWordOffset + 2 * slot, 2);
        return word;
    }

    // make_unique builds the new screen before the assignment destroys an old one, so a test that
    // opens several must reset the pointer in between or two would be alive together.
    void Open() { screen = std::make_unique<FileMenu>(); }
    void Frame() { Step(*screen); }
    // Frames until every slide record is on.
    int32_t SlideIn() {
        int32_t frames = 0;
        // The cap ends the loop if a slide record never settles; the caller then sees 400 rather
        // than a hung test.
        while (!AllMenuSlidesIn(screen->Slides(), FileMenu::kSlideCount, MenuSlideRecord::kState_On) &&
               frames < 400) {
            Frame();
            ++frames;
        }
        return frames;
    }
    // Presses the button and runs the one frame in which the screen reacts, so callers can check
    // the result right away. Frame counts taken afterwards start after this frame. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void Press(int32_t index) {
        qzUIButton* button = screen->Button(index);
        ASSERT_NE(button, nullptr) << index;
        button->Press(5);
        Frame();
    }
    void Answer(int32_t result) { MenuFixture::Answer(*screen, result); }
    int32_t FramesUntilRequest() { return MenuFixture::FramesUntilRequest(*screen); }
    // Looks the button up without a null check, so the index must name a button that exists.
    bool Enabled(int32_t index) const { return screen->Button(index)->flags & qzUINode::kFlagEnabled; }

    std::unique_ptr<FileMenu> screen;
};

// The cases sit on the rounding edges: 3599 frames are still minute 0, and one frame short of an
// hour reads 00:59. Part minutes are dropped, two digits are a minimum, and hours run on past 99.
TEST(FileMenuTimeTest, PlayTimesReadAsHoursAndMinutes) {
    struct Case {
        uint32_t frames;
        const char* text;
    } cases[] = {
        {0, "00:00"},
        {3599, "00:00"},
        {3600, "00:01"},
        {kHour - 1, "00:59"},
        {kHour, "01:00"},
        {kHour * 123, "123:00"},
        {kHour * 99 + 3600 * 59, "99:59"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileMenu::FormatPlayTime(c.frames), c.text) << c.frames;
}

// A started slot with no play time counts as new, and opening the screen also clears its started
// bit in the block, though nothing is saved for it.
TEST_F(FileMenuTest, SlotsReadTheirTimesAndAnUnplayedSlotIsANewFile) {
    SetSlot(0, kHour * 123, true);
    SetSlot(1, kHour - 1, true);
    SetSlot(2, 0, true); // started but never played
    Open();
    EXPECT_EQ(screen->Label(0), "123:00");
    EXPECT_EQ(screen->Label(1), "00:59");
    EXPECT_EQ(screen->Label(2), "NEW");
    EXPECT_FALSE(GemWord(2) & 0x4000) << "an unplayed slot is given new-file defaults";
    EXPECT_TRUE(GemWord(0) & 0x4000);
    EXPECT_TRUE(Enabled(FileMenu::kButton_Copy));
    EXPECT_TRUE(Enabled(FileMenu::kButton_Erase));
    EXPECT_EQ(rec.progressSaves, 0) << "opening saves nothing";
}

// The opposite half of the rule: play time without the started bit is not a used slot either. Copy
// and Erase need at least one used slot, while Options does not depend on them.
TEST_F(FileMenuTest, WithNoSlotInUseCopyAndEraseAreDimmed) {
    SetSlot(0, 500, false); // played, never started
    Open();
    for (uint32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(screen->Label(slot), "NEW") << slot;
    EXPECT_FALSE(Enabled(FileMenu::kButton_Copy));
    EXPECT_FALSE(Enabled(FileMenu::kButton_Erase));
    EXPECT_TRUE(Enabled(FileMenu::kButton_Options));
}

TEST_F(FileMenuTest, TheScreenSlidesInAndTheMusicStartsOnce) {
    Open();
    EXPECT_EQ(SlideIn(), 65);
    // Comparing the whole list proves both the track and that it was started a single time during
    // the slide.
    EXPECT_EQ(rec.music, std::vector<int32_t>{FileMenu::kMusic});
}

// Only a new file with magic mode unlocked goes to mode select; a played slot goes to the first
// area even with the unlock set. Whichever state is chosen must appear both in the slot's location
// and on the state stack.
TEST_F(FileMenuTest, StartingASlotSavesOnceAndAsksForItsStateOnThe65thFrame) {
    struct Case {
        const char* what;
        uint32_t playTime;
        bool magicUnlocked;
        uint8_t state;
    } cases[] = {
        {"played", 21, true, FileMenu::kFirstAreaState},
        {"new, magic locked", 0, false, FileMenu::kFirstAreaState},
        {"new, magic unlocked", 0, true, FileMenu::kModeSelectState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass begins from fresh data, an idle stack and an empty record, because the pass
        // before has saved, moved the slot's location and made a request. SetSlot has to come
        // after this or its bytes would be wiped.
        GameData::Get().MakeFresh();
        GameStateStack::Get().Reset();
        rec.progressSaves = 0;
        rec.cursor.clear();
        SetSlot(1, c.playTime, c.playTime != 0);
        SaveGame::Data()->magicModeUnlocked = c.magicUnlocked ? 1 : 0;
        Open();
        SlideIn();
        Press(FileMenu::kButton_FileB);
        EXPECT_EQ(FramesUntilRequest(), 65);
        const GameLocation location = GameData::Get().SlotLocation(1);
        EXPECT_EQ(GameData::Get().CurrentSlot(), 1);
        EXPECT_EQ(location.stateNumber, c.state);
        EXPECT_EQ(GameStateStack::Get().stateNumber, c.state);
        EXPECT_EQ(location.levelIndex, FileMenu::kFirstLevel) << "a slot naming no level starts at the first";
        EXPECT_EQ(location.room, 0);
        EXPECT_EQ(location.playfield, 1);
        EXPECT_TRUE(GemWord(1) & 0x4000);
        // Further frames after the request would show a start that saves again on every frame.
        for (int frame = 0; frame < 5; ++frame) Frame();
        EXPECT_EQ(rec.progressSaves, 1);
        // Going to the first area records one cursor change, to false; going on to mode select
        // records none, as that is another menu.
        EXPECT_EQ(rec.cursor,
                  c.state == FileMenu::kFirstAreaState ? std::vector<bool>{false} : std::vector<bool>{});
        screen.reset();
    }
}

// StartSlot is static and is called here without a screen. For a slot in use it must only choose
// the state, leaving the saved place and health as they are.
TEST_F(FileMenuTest, AStartedSlotInUseKeepsItsLevelRoomAndHealth) {
    GameData& data = GameData::Get();
    SetSlot(2, 900, true);
    // Location and SetLocation work on the current slot, so slot 2 has to be made current before
    // they are used to fill it in.
    data.SetCurrentSlot(2);
    GameLocation location = data.Location();
    location.levelIndex = 198;
    location.room = 4;
    data.SetLocation(location);
    // Health takes one byte per slot, so slot 2's is two bytes past the field's start.
    data.Block()[GameData::kHealthOffset + 2] = 5;
    EXPECT_EQ(FileMenu::StartSlot(2), FileMenu::kFirstAreaState);
    location = data.SlotLocation(2);
    EXPECT_EQ(location.levelIndex, 198);
    EXPECT_EQ(location.room, 4);
    EXPECT_EQ(data.CurrentSlot(), 2);
    EXPECT_EQ(data.Health(), 5) << "not a new file";
}

// The file select forgets the health and the entry code the last file played left behind: the next
// file's heroine takes her health from its own slot and her start from its saved place.
TEST_F(FileMenuTest, OpeningForgetsTheLastFilesHealthAndEntryCode) {
    // Both start out nonzero, so the zeros below can come only from opening the screen.
    PlayerSharedHealth = 8;
    PlayerEntryCode = 44;
    Open();
    EXPECT_EQ(PlayerSharedHealth, 0);
    EXPECT_EQ(PlayerEntryCode, 0);
}

// The stack is checked twice: when the button is pressed, where a busy stack drops the press, and
// when the slide out ends, where a busy stack only delays the start.
TEST_F(FileMenuTest, AStartWaitsForABusyStackBeforeWritingItsState) {
    Open();
    SlideIn();
    GameStateStack::Get().busy = true;
    Press(FileMenu::kButton_FileA);
    // 3 is the choice of a screen on which nothing has been chosen yet.
    EXPECT_EQ(screen->choice, 3) << "a press while the stack is busy is ignored";
    GameStateStack::Get().busy = false;
    Press(FileMenu::kButton_FileA);
    // The request is due on the 65th frame after Press, so 64 frames stop just short of it.
    for (int frame = 0; frame < 64; ++frame) Frame();
    const uint8_t before = GameData::Get().SlotLocation(0).stateNumber;
    // Makes sure the slot does not hold the target state already, or the checks below could not
    // tell a write from no write.
    ASSERT_NE(before, FileMenu::kFirstAreaState);
    GameStateStack::Get().busy = true;
    Frame();
    EXPECT_EQ(GameData::Get().SlotLocation(0).stateNumber, before)
        << "nothing written while the stack is busy";
    EXPECT_EQ(rec.progressSaves, 0);
    GameStateStack::Get().busy = false;
    // One free frame is enough: the pending start is tried again without another press, and
    // writing the state and saving happen together.
    Frame();
    EXPECT_EQ(GameData::Get().SlotLocation(0).stateNumber, FileMenu::kFirstAreaState);
    EXPECT_EQ(rec.progressSaves, 1);
}

// Follows an erase through its modes: choosing Erase, picking a slot, answering the box and
// returning to play. Slot C is the only one in use, so erasing it also takes away the reason for
// Copy and Erase to be enabled.
TEST_F(FileMenuTest, ErasingTheLastUsedSlotSavesAndDisablesCopyAndErase) {
    SetSlot(2, 7200, true);
    Open();
    SlideIn();
    Press(FileMenu::kButton_Erase);
    EXPECT_EQ(screen->mode, FileMenu::kMode_Erase);
    EXPECT_FALSE(Enabled(FileMenu::kButton_FileA)) << "an empty slot cannot be erased";
    EXPECT_TRUE(Enabled(FileMenu::kButton_FileC));
    // Focus skips the dimmed slots A and B and lands on the one that can be erased.
    EXPECT_EQ(screen->Group()->GetFocus(), screen->Button(FileMenu::kButton_FileC));
    const MenuProbeFields probe = screen->Probe();
    EXPECT_EQ(probe.mode, FileMenu::kMode_Erase);
    EXPECT_EQ(probe.choice, FileMenu::kChoiceEraseNeutral);
    EXPECT_EQ(probe.focusedTag, FileMenu::kButton_FileC);
    EXPECT_EQ(probe.capture, -1);
    Press(FileMenu::kButton_FileC);
    EXPECT_EQ(screen->mode, FileMenu::kMode_EraseBox);
    EXPECT_STREQ(screen->Box()->Message(), FileMenu::kEraseText);
    // The buttons behind the box are disabled as a group while it is up, so input reaches the box
    // alone; the answer enables them again.
    EXPECT_FALSE(screen->Group()->flags & qzUINode::kFlagEnabled);
    Answer(qzUIMessageBox::kResult_Yes);
    EXPECT_EQ(screen->mode, FileMenu::kMode_Play);
    EXPECT_EQ(rec.progressSaves, 1);
    EXPECT_EQ(rec.Count(174), 1);
    EXPECT_EQ(screen->Label(2), "NEW");
    EXPECT_FALSE(FileMenu::SlotInUse(GameData::Get(), 2));
    EXPECT_FALSE(Enabled(FileMenu::kButton_Copy));
    EXPECT_FALSE(Enabled(FileMenu::kButton_Erase));
    EXPECT_TRUE(screen->Group()->flags & qzUINode::kFlagEnabled);
}

// No leads back to play mode without a save, with the focus on Erase, where the player came from.
TEST_F(FileMenuTest, EraseAnsweredNoKeepsTheSlot) {
    SetSlot(0, 7200, true);
    Open();
    SlideIn();
    Press(FileMenu::kButton_Erase);
    Press(FileMenu::kButton_FileA);
    Answer(qzUIMessageBox::kResult_No);
    EXPECT_EQ(screen->mode, FileMenu::kMode_Play);
    EXPECT_EQ(rec.progressSaves, 0);
    EXPECT_TRUE(FileMenu::SlotInUse(GameData::Get(), 0));
    EXPECT_EQ(screen->Group()->GetFocus(), screen->Button(FileMenu::kButton_Erase));
    EXPECT_TRUE(Enabled(FileMenu::kButton_Erase));
}

TEST_F(FileMenuTest, CopyingAToCCopiesEveryFieldAndSaves) {
    // Two hours and five minutes, 450000 frames, which the copied slot must show as 02:05.
    SetSlot(0, kHour * 2 + 3600 * 5, true);
    uint8_t* block = GameData::Get().Block();
    // Fills slot A's remaining fields with bytes that depend on their offset and position, so
    // bytes taken in the wrong order would show. The gem word and play time are left out because
    // they are what makes the slot count as used.
    for (const SlotBytes& field : kSlotFields)
        if (field.offset != GameData::kGemWordOffset && field.offset != GameData::kPlayTimeOffset)
            for (size_t i = 0; i < field.size; ++i)
                block[field.offset + i] = uint8_t(0x30 + i + field.offset);
    Open();
    SlideIn();
    Press(FileMenu::kButton_Copy);
    EXPECT_EQ(screen->mode, FileMenu::kMode_CopyFrom);
    Press(FileMenu::kButton_FileA);
    EXPECT_EQ(screen->mode, FileMenu::kMode_CopyTo);
    EXPECT_FALSE(Enabled(FileMenu::kButton_FileA)) << "the source cannot be its own target";
    EXPECT_TRUE(Enabled(FileMenu::kButton_FileC));
    Press(FileMenu::kButton_FileC);
    EXPECT_STREQ(screen->Box()->Message(), FileMenu::kCopyText);
    Answer(qzUIMessageBox::kResult_Yes);
    block = GameData::Get().Block();
    // Slot C lies two strides past slot A in each field, so the stride must be right as well as
    // the size.
    for (const SlotBytes& field : kSlotFields)
        EXPECT_EQ(std::memcmp(block + field.offset, block + field.offset + 2 * field.stride, field.size), 0)
            << "field at " << field.offset;
    EXPECT_EQ(rec.progressSaves, 1);
    EXPECT_EQ(rec.Count(109), 1);
    EXPECT_EQ(screen->Label(2), "02:05");
    // The target of the copy becomes the current slot, not its source.
    EXPECT_EQ(GameData::Get().CurrentSlot(), 2);
    EXPECT_EQ(screen->mode, FileMenu::kMode_Play);
}

// Slot B is in use here, so the box asks with the overwrite text; an empty target gets the plain
// copy text instead.
TEST_F(FileMenuTest, CopyingOntoAUsedSlotAsksToOverwrite) {
    SetSlot(0, 7200, true);
    SetSlot(1, 3600, true);
    Open();
    SlideIn();
    Press(FileMenu::kButton_Copy);
    Press(FileMenu::kButton_FileA);
    Press(FileMenu::kButton_FileB);
    EXPECT_STREQ(screen->Box()->Message(), FileMenu::kOverwriteText);
}

// In play mode back leaves for the title; in the erase and copy modes it only cancels, straight to
// play mode even from the second step of a copy.
TEST_F(FileMenuTest, TheBackButtonOfThePadActsByMode) {
    struct Case {
        const char* what;
        std::vector<int32_t> presses;
        int32_t modeAfterBack;
        uint8_t choiceAfterBack;
        int32_t sound;
    } cases[] = {
        {"play: leaves for the title", {}, FileMenu::kMode_Play, FileMenu::kChoiceBack, 91},
        {"erase: cancels it",
         {FileMenu::kButton_Erase},
         FileMenu::kMode_Play,
         FileMenu::kChoiceEraseNeutral,
         93},
        {"copy from: cancels it",
         {FileMenu::kButton_Copy},
         FileMenu::kMode_Play,
         FileMenu::kChoiceCopyNeutral,
         93},
        {"copy to: cancels it",
         {FileMenu::kButton_Copy, FileMenu::kButton_FileA},
         FileMenu::kMode_Play,
         FileMenu::kChoiceCopyNeutral,
         93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameData::Get().MakeFresh();
        // One used slot is needed, or Erase and Copy would be dimmed and the presses below could
        // not enter their modes.
        SetSlot(0, 7200, true);
        GameStateStack::Get().Reset();
        Open();
        SlideIn();
        for (int32_t index : c.presses) Press(index);
        // The presses above may have recorded sounds; clearing them leaves just the one that back
        // makes.
        rec.sounds.clear();
        GameTick::Get().newlyPressed = kButton_Cancel;
        Frame();
        EXPECT_EQ(screen->mode, c.modeAfterBack);
        EXPECT_EQ(screen->choice, c.choiceAfterBack);
        EXPECT_EQ(rec.sounds, std::vector<int32_t>{c.sound});
        if (c.choiceAfterBack == FileMenu::kChoiceBack) {
            // Leaving for the title takes the same 65 frames as starting a slot, but saves
            // nothing.
            EXPECT_EQ(FramesUntilRequest(), 65);
            EXPECT_EQ(GameStateStack::Get().stateNumber, FileMenu::kTitleState);
            EXPECT_EQ(rec.progressSaves, 0);
        } else {
            EXPECT_TRUE(Enabled(FileMenu::kButton_Copy));
            EXPECT_TRUE(Enabled(FileMenu::kButton_Erase));
        }
        screen.reset();
    }
}

// Cancel counts as back only when neither Interact nor Pause is pressed in the same frame;
// otherwise the choice stays at its untouched value of 3.
TEST_F(FileMenuTest, BackWithConfirmOrPauseInTheSameFrameIsNotBack) {
    Open();
    SlideIn();
    GameTick::Get().newlyPressed = kButton_Cancel | kButton_Interact;
    Frame();
    EXPECT_EQ(screen->choice, 3);
    GameTick::Get().newlyPressed = kButton_Cancel | kButton_Pause;
    Frame();
    EXPECT_EQ(screen->choice, 3);
}

TEST_F(FileMenuTest, EscapeOpensTheQuitBoxOnceAndYesQuitsOnce) {
    Open();
    SlideIn();
    // 27 is the key code of Escape. Held and pressed are set together, as on the first frame of a
    // real press.
    rec.input.keyHeld[27] = rec.input.keyPressed[27] = true;
    Frame();
    EXPECT_EQ(screen->mode, FileMenu::kMode_QuitBox);
    EXPECT_STREQ(screen->Box()->Message(), FileMenu::kQuitText);
    // The box opens with the focus on No, so a stray confirm does not quit.
    EXPECT_EQ(screen->Box()->GetFocus(), static_cast<qzUIButton*>(screen->Box()->noButton));
    // Held on: no second box, no back.
    Frame();
    Frame();
    EXPECT_EQ(screen->mode, FileMenu::kMode_QuitBox);
    // "No" with Escape still held: the box stays closed until a new press.
    Answer(qzUIMessageBox::kResult_No);
    EXPECT_EQ(screen->mode, FileMenu::kMode_Play);
    Frame();
    Frame();
    EXPECT_EQ(screen->mode, FileMenu::kMode_Play);
    rec.input.keyHeld[27] = false;
    EXPECT_EQ(screen->Group()->GetFocus(), screen->Button(FileMenu::kButton_FileA));
    EXPECT_TRUE(rec.quits.empty());

    Press(FileMenu::kButton_Quit);
    EXPECT_EQ(screen->mode, FileMenu::kMode_QuitBox);
    Answer(qzUIMessageBox::kResult_Yes);
    Frame();
    // A second frame has run since the answer, so a single entry shows that the quit is not
    // repeated.
    EXPECT_EQ(rec.quits, std::vector<int32_t>{3});
}

// Escape or back (Backspace) on any of the boxes answers it No: the box closes with the focus where its
// No puts it, nothing is quit, erased or copied, and the press goes no further (back on the buttons
// would leave for the title).
TEST_F(FileMenuTest, EscapeOrBackOnABoxAnswersItNo) {
    // A way of closing the box from outside its buttons, as a plain function pointer so that the
    // lambdas can sit in a table.
    struct Key {
        const char* name;
        void (*press)(menu_test::MenuRecorder&);
    };
    const Key keys[] = {
        {"escape", [](menu_test::MenuRecorder& r) { r.input.keyPressed[27] = true; }},
        {"back", [](menu_test::MenuRecorder&) { GameTick::Get().newlyPressed = kButton_Cancel; }},
    };
    // The presses that bring a box up, the mode it puts the screen in and the button that must
    // have the focus after No.
    struct Box {
        const char* name;
        std::vector<int32_t> presses;
        int32_t mode, focus;
    };
    const Box boxes[] = {
        {"quit", {FileMenu::kButton_Quit}, FileMenu::kMode_QuitBox, FileMenu::kButton_FileA},
        {"erase",
         {FileMenu::kButton_Erase, FileMenu::kButton_FileA},
         FileMenu::kMode_EraseBox,
         FileMenu::kButton_Erase},
        {"copy",
         {FileMenu::kButton_Copy, FileMenu::kButton_FileA, FileMenu::kButton_FileB},
         FileMenu::kMode_CopyBox,
         FileMenu::kButton_Copy},
    };
    for (const Key& key : keys)
        for (const Box& box : boxes) {
            SCOPED_TRACE(std::string(key.name) + " on " + box.name);
            GameData::Get().MakeFresh();
            SetSlot(0, 7200, true);
            GameStateStack::Get().Reset();
            Open();
            SlideIn();
            for (int32_t index : box.presses) Press(index);
            ASSERT_EQ(screen->mode, box.mode);
            // A few frames with the box up and no key: it stays.
            Frame();
            Frame();
            ASSERT_EQ(screen->mode, box.mode);
            rec.sounds.clear();
            key.press(rec);
            Frame();
            EXPECT_EQ(screen->mode, FileMenu::kMode_Play);
            EXPECT_EQ(rec.sounds, std::vector<int32_t>{94});
            EXPECT_EQ(screen->Group()->GetFocus(), screen->Button(box.focus));
            EXPECT_TRUE(screen->Group()->flags & qzUINode::kFlagEnabled);
            EXPECT_FALSE(screen->Box()->flags & qzUINode::kFlagEnabled);
            EXPECT_NE(screen->choice, FileMenu::kChoiceBack) << "the press left for the title";
            // Leaving takes 65 frames, so 80 are enough for a wrongly started exit to reach the
            // state stack.
            for (int frame = 0; frame < 80; ++frame) Frame();
            EXPECT_FALSE(GameStateStack::Get().busy) << "nothing was asked for";
            EXPECT_TRUE(rec.quits.empty());
            EXPECT_EQ(rec.progressSaves, 0);
            // Slot A still in use means nothing was erased; slot B still unused means nothing was
            // copied.
            EXPECT_TRUE(FileMenu::SlotInUse(GameData::Get(), 0));
            EXPECT_FALSE(FileMenu::SlotInUse(GameData::Get(), 1));
            screen.reset();
        }
}

// The options state is written to the current slot's location as well as to the stack, but without
// a save.
TEST_F(FileMenuTest, OptionsLeavesForTheOptionsState) {
    Open();
    SlideIn();
    Press(FileMenu::kButton_Options);
    EXPECT_EQ(FramesUntilRequest(), 65);
    EXPECT_EQ(GameStateStack::Get().stateNumber, FileMenu::kOptionsState);
    EXPECT_EQ(GameData::Get().Location().stateNumber, FileMenu::kOptionsState);
    EXPECT_EQ(rec.progressSaves, 0);
}

} // namespace

namespace {

// Checks the registry by building a screen from each maker and testing its real type, so two
// makers swapped by mistake would be caught.
TEST_F(FileMenuTest, TheTitleFlowRegistersTheFileSelectModeSelectAndMagicModeScreens) {
    MenuScreens::InstallTitleFlow();
    struct Case {
        uint8_t type;
        bool (*is)(MenuScreen*);
    } cases[] = {
        {FileMenu::kScreenType, [](MenuScreen* s) { return dynamic_cast<FileMenu*>(s) != nullptr; }},
        {ModeSelectScreen::kScreenType,
         [](MenuScreen* s) { return dynamic_cast<ModeSelectScreen*>(s) != nullptr; }},
        {MagicModeScreen::kScreenType,
         [](MenuScreen* s) { return dynamic_cast<MagicModeScreen*>(s) != nullptr; }},
    };
    for (const Case& c : cases) {
        MenuEngine::ScreenMaker maker = MenuEngine::ScreenMakerOf(c.type);
        ASSERT_NE(maker, nullptr) << int(c.type);
        // The maker hands back a raw pointer, which the caller has to delete.
        std::unique_ptr<MenuScreen> made(maker());
        EXPECT_TRUE(c.is(made.get())) << int(c.type);
        made.reset();
        // Registrations are made through static functions and would outlast this test, so the
        // maker is replaced with null.
        MenuEngine::RegisterScreen(c.type, nullptr);
    }
}

} // namespace
