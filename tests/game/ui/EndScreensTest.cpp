// The credits, the completion page and the ending page on a game-data fixture: credit lines from a
// string table written in memory, player 0's actions from an installed input source.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/AnalyticsQueue.h"
#include "engine/render/qzAnimBank.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIRoot.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/ui/CreditsScreen.h"
#include "game/ui/EndingPage.h"
#include "game/ui/LocTable.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/ModeSelectScreen.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tests/game/ui/MenuFakes.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzLocTextWriter.h"

namespace {

// The two actions index the held and pressed arrays of ButtonInput.
constexpr uint32_t kActionInteract = 5;
constexpr uint32_t kActionSkip = 11;

// Global because the input source is installed as a plain function pointer and cannot carry a
// fixture with it. What a test puts here stays in force for later frames until the test clears it
// or the next SetUp does.
ButtonInput g_input;

bool ReadTestInput(ButtonInput& out) {
    out = g_input;
    return true;
}

// The current slot as a test sets it up.
struct Slot {
    // Tests fill this struct by position, as in {3, 0, {}, 223380}, so the field order is part of
    // its use. Swapping holders and jams would still compile, since both are uint8_t. Three
    // holders is the starting value because it adds nothing to the item count.
    uint8_t holders = 3;
    uint8_t jams = 0;
    std::vector<uint8_t> items;
    uint32_t playFrames = 0;
};

// Clears slot 0 first, so that items set for an earlier case in the same test do not linger: the
// loop at the end only sets bits. Achievements are kept elsewhere and survive this call, which the
// ending tests rely on.
void WriteSlot(const Slot& slot) {
    GameData& data = GameData::Get();
    data.ClearSlot(0);
    uint8_t* block = data.Block();
    uint16_t word;
    std::memcpy(&word, block + GameData::kGemWordOffset, 2);
    // The holder count sits in bits 10 to 12 of the word, which mask 0x1C00 clears while leaving
    // the other bits alone. Three bits hold 0 to 7; an 8 would spill into bit 13.
    word = uint16_t((word & ~0x1C00u) | uint32_t(slot.holders) << 10);
    std::memcpy(block + GameData::kGemWordOffset, &word, 2);
    std::memcpy(block + GameData::kPlayTimeOffset, &slot.playFrames, 4);
    data.SetMagicJams(slot.jams);
    for (uint8_t item : slot.items) data.SetItemBit(item, true);
}

// Every bit the count weighs, with six holders and a jam: 35.
Slot FullSlot(uint32_t playFrames) {
    Slot slot;
    slot.holders = 6;
    slot.jams = 1;
    // The sum is 1 for item 3, 6 for each of the triples 4-6, 7-9 and 10-12, 2 each for 20 and 21,
    // and 4 each for 22 and 23: 1 + 18 + 4 + 8 = 31. Three holders beyond the first three and one
    // jam bring it to 35, one more than the 34 the completion page prints as its total.
    slot.items = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23};
    slot.playFrames = playFrames;
    return slot;
}

// The screens work on process-wide singletons, so the fixture puts these back to a known state
// before and after each test. The credits and ending members are owned here so that TearDown can
// destroy them at a chosen point, also when a test stops early on a failed ASSERT.
class EndScreensTest : public ::testing::Test {
protected:
    // Queued analytics hits are drained at the end, so the hit a test takes later is one it caused
    // itself. Take hands over an array that the caller must free with delete[].
    void SetUp() override {
        GameData::Get().MakeFresh();
        AchievementTable::Init(nullptr, 0);
        GuiFontRegistry::Create();
        Layer2DState::Get() = Layer2DState{};
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        g_input = ButtonInput{};
        GameTick::Get().SetInputSource(&ReadTestInput);
        while (char* hit = Analytics().Take()) delete[] hit;
    }
    void TearDown() override {
        // The screens go first, while the font registry, the string table resources and the GUI
        // singletons they were built on still exist.
        credits.reset();
        ending.reset();
        // The picture's bank, which only the cache holds now, goes before the resources it came from.
        qzAnimBank::PumpPageLoads();
        for (qzResourceHandle* handle : handles) resources.manager.Release(handle);
        GameTick::Get().SetInputSource(nullptr);
        GuiManager::SetCurrent(nullptr);
        GuiFontRegistry::Destroy();
        AchievementTable::Shutdown();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        Layer2DState::Get() = Layer2DState{};
        while (char* hit = Analytics().Take()) delete[] hit;
    }

    // The credits over a table of these lines (credits0, credits1, ...) in English.
    void MakeCredits(const std::vector<std::string>& lines) {
        // Ids and lines are parallel lists: line i is stored under the key "credits" followed by
        // i, counting from 0 without gaps.
        qzLocTextSource source;
        source.languages.push_back({"English", lines});
        for (size_t i = 0; i < lines.size(); ++i) source.ids.push_back("credits" + std::to_string(i));
        // The table is added before the screen is made, and its handle is kept because TearDown
        // releases whatever is in handles.
        handles.push_back(resources.Add(CreditsScreen::kTableName, WriteLocText(source)));
        credits = std::make_unique<CreditsScreen>();
    }
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) credits->Update();
    }
    // Frames until the sub-state is reached; -1 when it is not within limit.
    int32_t FramesUntil(int8_t subState, int32_t limit) {
        // The count covers the updates made by this call, including the one that reaches the
        // sub-state. After an earlier Frames(1), a result of 338 therefore means the 339th frame
        // of the screen.
        for (int32_t i = 1; i <= limit; ++i) {
            credits->Update();
            if (credits->subState == subState) return i;
        }
        return -1;
    }

    // Declared before the screens, so it would outlive them even if they were left to the
    // fixture's destructor.
    sprite_test::ResourceService resources;
    std::vector<qzResourceHandle*> handles;
    std::unique_ptr<CreditsScreen> credits;
    std::unique_ptr<EndingPage> ending;
};

// ---- the special items ----

TEST_F(EndScreensTest, SpecialItemsWeighHeartsJamsTheMapSpellsAndTheBestOfEachTriple) {
    // The members of a triple weigh 1, 3 and 6 in rising bit order, and the best one held counts
    // alone. The mix adds 1 holder, 2 jams, 1 for item 3, 2 for item 21, 4 for item 22, then 3, 6
    // and 1 for items 5, 9 and 10 as the best of their triples: 20 in all.
    const struct {
        Slot slot;
        uint32_t expected;
        const char* what;
    } cases[] = {
        {{3, 0, {}}, 0, "a new file"},
        {{2, 0, {}}, 0, "fewer than three holders stays at 0"},
        {{1, 1, {3}}, 0, "and does not wrap round"},
        {{5, 4, {}}, 6, "holders beyond three and jams"},
        {{3, 0, {3}}, 1, "the map"},
        {{3, 0, {20, 21}}, 4, "two each"},
        {{3, 0, {22, 23}}, 8, "four each"},
        {{3, 0, {4, 5, 6}}, 6, "a whole triple counts its best"},
        {{3, 0, {4, 5}}, 3, "second of a triple"},
        {{3, 0, {7}}, 1, "third of a triple"},
        {{3, 0, {12, 10}}, 6, "first and third"},
        {{4, 2, {3, 21, 22, 5, 9, 10}}, 20, "a mix"},
        {FullSlot(0), 35, "everything"},
    };
    for (const auto& c : cases) {
        WriteSlot(c.slot);
        EXPECT_EQ(CountSpecialItems(), c.expected) << c.what;
    }
}

// ---- the credits ----

TEST_F(EndScreensTest, PrefixesChooseColourAndAlignmentAndAreNotShown) {
    // The place of a mark decides its meaning. The first gives the colour, white for marks such as
    // '~' or '&'; the second gives the alignment flags; a third is skipped without effect. So '$'
    // is 0x00FF00FF in first place but flags 0x14 in second. No more than three are taken: "&@(!x"
    // skips 3 and leaves "!x" to be shown.
    const struct {
        const char* text;
        uint32_t colour;
        int32_t flags;
        uint32_t skip;
    } cases[] = {
        {"#$Name", 0xFF0000FFu, 0x14, 2},  {"~~Name", 0xFFFFFFFFu, 0, 2},   {"Name", 0xFFFFFFFFu, 0, 0},
        {"$Name", 0x00FF00FFu, 0, 1},      {"!!!Name", 0xFFFF00FFu, 0x11, 3}, {"(*~x", 0xFFFFFFFFu, 0x22, 3},
        {")%@x", 0xFFFFFFFFu, 0x0C, 3},    {"@&x", 0xFF00FFFFu, 0x0A, 2},   {"%^x", 0x0000FFFFu, 0x24, 2},
        {"~#x", 0xFFFFFFFFu, 0x21, 2},     {"*!", 0xFFFFFFFFu, 0x11, 2},    {"#", 0xFF0000FFu, 0, 1},
        {"", 0xFFFFFFFFu, 0, 0},           {"&@(!x", 0xFFFFFFFFu, 0x09, 3},
    };
    for (const auto& c : cases) {
        const CreditsScreen::Prefix prefix = CreditsScreen::ParsePrefix(c.text);
        EXPECT_EQ(prefix.colour, c.colour) << c.text;
        EXPECT_EQ(prefix.flags, c.flags) << c.text;
        EXPECT_EQ(prefix.skip, c.skip) << c.text;
    }
}

TEST_F(EndScreensTest, LinesOfOneTwoAndOneLaidOutLinesLastThreeHundredAndThirtyNineFrames) {
    MakeCredits({"First", "#$Second\nthird", "~~Last"});
    Frames(1);
    EXPECT_EQ(credits->subState, CreditsScreen::kSub_Scrolling);
    ASSERT_EQ(credits->Lines().size(), 3u);
    // Each laid-out line takes 17 units, and 250 more are added for the run-out. Four laid-out
    // lines give 4 x 17 + 250 = 318, and at 15/16 of a unit per frame that is 318 x 16 / 15 =
    // 339.2, cut to 339.
    EXPECT_EQ(credits->TotalLength(), 339);
    const struct {
        const char* text;
        uint32_t colour;
        int32_t flags;
        int32_t lines;
    } expected[] = {{"First", 0xFFFFFFFFu, 0, 1}, {"Second\nthird", 0xFF0000FFu, 0x14, 2}, {"Last", 0xFFFFFFFFu, 0, 1}};
    for (size_t i = 0; i < 3; ++i) {
        const GuiText* line = credits->Lines()[i];
        EXPECT_EQ(line->Text(), expected[i].text);
        EXPECT_EQ(line->colour, expected[i].colour) << i;
        EXPECT_EQ(line->flags, expected[i].flags) << i;
        EXPECT_EQ(line->measuredLines, expected[i].lines) << i;
        // Line ids run on from kFirstLineId in list order, and the manager must return the very
        // same object for each id.
        EXPECT_EQ(line->id, CreditsScreen::kFirstLineId + int32_t(i));
        EXPECT_EQ(credits->Gui()->Element(line->id), line) << "filed in the screen's manager";
    }
    EXPECT_TRUE(Layer2DState::Get().popupBlocking);
    EXPECT_EQ(FramesUntil(CreditsScreen::kSub_LastScreen, 400), 338) << "on the 339th frame";
}

TEST_F(EndScreensTest, OnlyTheKeysFoundFromCreditsZeroBecomeLines) {
    qzLocTextSource source;
    // The number of ids in the table, four here, sets how many keys are tried, so "other" counts
    // towards it although it is not a credits key, and credits5 lies past the keys tried.
    source.ids = {"credits0", "other", "credits1", "credits5"};
    source.languages.push_back({"English", {"a", "b", "c", "d"}});
    handles.push_back(resources.Add(CreditsScreen::kTableName, WriteLocText(source)));
    credits = std::make_unique<CreditsScreen>();
    Frames(1);
    // Keys credits0..credits3 are looked for: two are found, so credits0 and credits1 are the lines.
    ASSERT_EQ(credits->Lines().size(), 2u);
    // credits1 is the third id, so its text is the third string of the language, "c" and not "b".
    EXPECT_EQ(credits->Lines()[1]->Text(), "c");
    EXPECT_EQ(credits->TotalLength(), (34 + 250) * 16 / 15);
}

TEST_F(EndScreensTest, LinesAreShownOnlyWhileSomeOfThemIsAboveThreeHundredAndTwenty) {
    MakeCredits({"one", "two\nlines", "three"});
    // On frame n the first line stands at 350 - (n - 1) x 15/16. Later lines follow 17 units below
    // for each laid-out line before them, so the third is 51 below the first. On frame 55 that
    // gives 299.375, 316.375 and 350.375: the first two are shown, cut to 299 and 316, and the
    // third is still too low.
    const struct {
        int32_t frames;
        bool shown[3];
        int32_t y[3]; // of the shown lines
    } cases[] = {
        {1, {false, false, false}, {}},          // at 350: below the window
        {33, {false, false, false}, {}},         // at exactly 320 still below
        {34, {true, false, false}, {319, 0, 0}}, // 320 - 15/16, truncated
        {55, {true, true, false}, {299, 316, 0}},
        {338, {true, true, true}, {34, 51, 85}},
    };
    int32_t done = 0;
    for (const auto& c : cases) {
        // The frame numbers in the table count from the start of the screen, so each step runs
        // only the difference from the one before.
        Frames(c.frames - done);
        done = c.frames;
        for (size_t i = 0; i < 3; ++i) {
            const GuiText* line = credits->Lines()[i];
            EXPECT_EQ(line->visible != 0, c.shown[i]) << c.frames << " line " << i;
            if (c.shown[i]) {
                EXPECT_EQ(line->y, c.y[i]) << c.frames << " line " << i;
            }
        }
    }
}

TEST_F(EndScreensTest, HoldingSkipFromTheStartWaitsForTheEndAndSixSeconds) {
    // 223380 frames at 60 a second are 3723 seconds, which the completion page must later show as
    // 01:02:03. Three holders and nothing else make the item count 0.
    WriteSlot({3, 0, {}, 223380});
    MakeCredits({"a", "b", "c"});
    // Never cleared in this test, so skip counts as held through each stage below. The credits
    // still take their full TotalLength frames.
    g_input.held[kActionSkip] = true;
    const int32_t toLast = FramesUntil(CreditsScreen::kSub_LastScreen, 1000);
    ASSERT_GT(toLast, 0);
    EXPECT_EQ(toLast, credits->TotalLength());
    // Sixtieths of a second: the timer starts again on the next frame's entry and passes six seconds
    // on its 360th frame.
    Frames(359);
    EXPECT_EQ(credits->subState, CreditsScreen::kSub_LastScreen) << "not before six seconds";
    EXPECT_EQ(FramesUntil(CreditsScreen::kSub_FadingLast, 5), 1);

    // The last line fades out over a second, then hides.
    Frames(31);
    // A one-second fade changes alpha by 1/60, about 0.017, on each frame, so the tolerance of
    // 0.02 allows for one frame's difference around the middle.
    EXPECT_NEAR(credits->Lines().back()->alpha, 0.5f, 0.02f);
    EXPECT_EQ(FramesUntil(CreditsScreen::kSub_Completion, 40) > 0, true);
    EXPECT_EQ(credits->Lines().back()->visible, 0);

    // The completion page: 1 hour, 2 minutes and 3 seconds; no special items.
    Frames(1);
    EXPECT_STREQ(credits->TimeText(), "Time: \n\n\nSpecial Items\n");
    EXPECT_STREQ(credits->ValueText(), "\n01:02:03\n\n\n00/34");
    // Element finds elements by id, and the cast relies on the one under kValueTextId being a
    // GuiText.
    const auto* value = static_cast<const GuiText*>(credits->Gui()->Element(CreditsScreen::kValueTextId));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->colour, 0xFFFF00FFu);
    EXPECT_EQ(value->Text(), credits->ValueText());
    ASSERT_NE(credits->Gui()->Element(CreditsScreen::kTimeTextId), nullptr);
    char* hit = Analytics().Take();
    ASSERT_NE(hit, nullptr);
    // Copied into a string before the array is freed, so the checks below and their failure
    // messages can still use the text.
    const std::string sent = hit;
    delete[] hit;
    EXPECT_NE(sent.find("ec=Game&ea=GameCompletionTime"), std::string::npos) << sent;
    // The value sent is the raw frame count, not seconds.
    EXPECT_NE(sent.find("ev=223380"), std::string::npos) << sent;

    // Six more seconds on the page, then the hand-over counts 120 frames down to the ending page.
    Frames(358);
    // With the frame that built the page, 359 have passed. The 360th passes six seconds and the
    // one after it does the hand-over, hence the 2 on the next line.
    EXPECT_EQ(credits->subState, CreditsScreen::kSub_Completion);
    EXPECT_EQ(FramesUntil(CreditsScreen::kSub_CountDown, 5), 2) << "the hand-over takes a frame";
    EXPECT_EQ(credits->FrameCounter(), 120);
    EXPECT_TRUE(Layer2DState::Get().popupBlocking);
    // The counter starts at 120, so popups are still blocked after 119 frames and are let back on
    // the 120th.
    Frames(119);
    EXPECT_TRUE(Layer2DState::Get().popupBlocking);
    Frames(1);
    EXPECT_FALSE(Layer2DState::Get().popupBlocking);
}

TEST_F(EndScreensTest, PlayTimesShowAsHoursMinutesAndSecondsWithTheItemCount) {
    // Part seconds are dropped: 59 frames show as 00:00:00. In the last case 3599 seconds are
    // 59:59, and 59 hours plus 12 hours of 216000 frames make up the rest: 71:59:59, which also
    // shows that hours do not roll over at 24.
    const struct {
        uint32_t frames;
        const char* shown;
    } cases[] = {
        {0, "\n00:00:00\n\n\n20/34"},
        {223380, "\n01:02:03\n\n\n20/34"},
        {59, "\n00:00:00\n\n\n20/34"},
        {3599 * 60 + 59 * 3600 * 60 + 12 * 216000, "\n71:59:59\n\n\n20/34"},
    };
    for (const auto& c : cases) {
        WriteSlot({4, 2, {3, 21, 22, 5, 9, 10}, c.frames});
        // The old screen is destroyed before the table it was built on is released. The handle
        // list is then cleared, or TearDown would release the same handles a second time.
        credits.reset();
        for (qzResourceHandle* handle : handles) resources.manager.Release(handle);
        handles.clear();
        MakeCredits({"only"});
        // Set by hand to pass over the scrolling and waiting. One update in this sub-state is
        // enough to build the page's texts.
        credits->subState = CreditsScreen::kSub_Completion;
        Frames(1);
        EXPECT_STREQ(credits->ValueText(), c.shown) << c.frames;
    }
}

TEST_F(EndScreensTest, WithoutATableThereAreNoLinesAndThePopupsComeBackWithTheScreen) {
    credits = std::make_unique<CreditsScreen>();
    // Checked before any Update: the constructor itself blocks the popups. Destroying the screen
    // must lift the block even though the countdown that normally does so was not reached.
    EXPECT_TRUE(Layer2DState::Get().popupBlocking);
    Frames(2);
    EXPECT_TRUE(credits->Lines().empty());
    EXPECT_EQ(credits->subState, CreditsScreen::kSub_LastScreen);
    credits.reset();
    EXPECT_FALSE(Layer2DState::Get().popupBlocking);
    EXPECT_EQ(GuiManager::Current(), nullptr);
}

// ---- the ending ----

TEST_F(EndScreensTest, EndingsFollowThePlayTimeThenTheItems) {
    // An hour is 216000 frames, so the limits are two hours (432000) and four hours (864000), and
    // a time exactly on a limit belongs to the slower side. Under two hours gives ending 3
    // whatever the items. Otherwise fewer than 34 items give 0, and 34 or more give 2 below four
    // hours and 1 from there on.
    const struct {
        uint32_t frames, items;
        int32_t ending;
    } cases[] = {
        {431999, 0, 3},  {431999, 34, 3}, {432000, 33, 0}, {863999, 33, 0}, {900000, 0, 0},
        {432000, 34, 2}, {863999, 34, 2}, {864000, 34, 1}, {864000, 40, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(EndingOf(c.frames, c.items), c.ending) << c.frames << " " << c.items;
}

TEST_F(EndScreensTest, EachEndingAwardsItsAchievementAndTheFourthCompletesTheSet) {
    // A quick run with nothing collected: 100 frames, three holders and no items. The jam from
    // FullSlot stays, but below two hours the item count does not matter.
    Slot fast = FullSlot(100);
    fast.holders = 3;
    fast.items = {};
    // The achievement is the ending's number plus 7. Unlocks pile up over the runs because nothing
    // resets the table between them, so achievement 11 appears with the fourth different ending
    // and is still there when ending 3 comes round again.
    const struct {
        Slot slot;
        int32_t ending;
        uint32_t achievement;
        bool allFour;
    } runs[] = {
        {fast, 3, 10, false},
        {Slot{6, 0, {}, 500000}, 0, 7, false},
        {FullSlot(500000), 2, 9, false},
        {FullSlot(900000), 1, 8, true},
        {FullSlot(100), 3, 10, true},
    };
    for (const auto& run : runs) {
        WriteSlot(run.slot);
        // ChooseEnding works out the ending from the slot, stores it in ChosenEnding and awards
        // the achievements, so one call per run is enough for the checks below.
        EXPECT_EQ(ChooseEnding(), run.ending);
        EXPECT_EQ(ChosenEnding, run.ending);
        EXPECT_TRUE(IsAchievementUnlocked(run.achievement)) << run.achievement;
        const AchievementRecord* record = GetAchievementRecord(run.achievement);
        ASSERT_NE(record, nullptr);
        EXPECT_FLOAT_EQ(record->percent, 100.0f);
        EXPECT_EQ(IsAchievementUnlocked(11), run.allFour) << "after ending " << run.ending;
    }
    // Only the first run ended with three holders.
    EXPECT_TRUE(IsAchievementUnlocked(12));
}

TEST_F(EndScreensTest, ThreeHoldersAwardTheHeartAchievementAndMoreDoNot) {
    // The counts that must not award it come first, because an unlocked achievement stays unlocked
    // for the rest of the test. 7 is the largest count the slot's three bits hold, and 2 shows
    // that the rule is exactly three rather than at most three.
    for (uint8_t holders : {4, 7, 2}) {
        WriteSlot({holders, 0, {}, 500000});
        ChooseEnding();
        EXPECT_FALSE(IsAchievementUnlocked(12)) << int(holders);
    }
    WriteSlot({3, 0, {}, 500000});
    ChooseEnding();
    EXPECT_TRUE(IsAchievementUnlocked(12));
}

TEST_F(EndScreensTest, ThePageShowsTheChosenPictureWithoutBarsAndFadesInFromBlack) {
    // Set up before the page is made, since the page's group is looked up in qzUI below, and shut
    // down after the page is gone.
    qzUI::Init(1920.0f, 1080.0f, 1280.0f, 720.0f);
    WriteSlot(FullSlot(500000));
    // The test does not call ChooseEnding: making the page chooses the ending from the slot.
    // 500000 frames lie between two and four hours, and the full slot has more than 34 items, so
    // it is 2.
    ending = std::make_unique<EndingPage>();
    EXPECT_EQ(ChosenEnding, 2);
    EXPECT_EQ(ending->Probe().choice, 2);
    EXPECT_EQ(ending->Probe().mode, EndingPage::kMinimumFrames);
    EXPECT_TRUE(Layer2DState::Get().noBars);
    EXPECT_TRUE(ScreenFade::Get().IsRunning(0));
    EXPECT_TRUE(ScreenFade::Get().IsRunning(1));
    EXPECT_NE(qzUI::FindGroup(EndingPage::kGroupName), nullptr);
    EXPECT_EQ(GuiManager::Current(), ending->Gui());
    ending.reset();
    EXPECT_FALSE(Layer2DState::Get().noBars);
    EXPECT_EQ(qzUI::FindGroup(EndingPage::kGroupName), nullptr);
    qzUI::Shutdown();
}

// Interact, skip and Return each press on.
TEST_F(EndScreensTest, APressCountsOnlyAfterEightSecondsAndLeavesThirtyFramesLater) {
    // One past the last action index, so it cannot be mistaken for an action. It must not be used
    // to index pressed, which is why the lambda tests for it first.
    constexpr uint32_t kReturn = ButtonInput::kActionCount;
    const struct {
        bool unlocked;
        uint32_t button; // an action, or kReturn
        uint8_t destination;
    } cases[] = {
        {false, kActionInteract, EndingPage::kMagicModeState},
        {true, kActionSkip, EndingPage::kTitleState},
        {false, kReturn, EndingPage::kMagicModeState},
        {true, kReturn, EndingPage::kTitleState},
    };
    SaveGame::Init();
    for (const auto& c : cases) {
        GameStateStack::Get().Reset();
        WriteSlot({3, 0, {}, 500000});
        SaveGame::Data()->magicModeUnlocked = c.unlocked ? 1 : 0;
        ending = std::make_unique<EndingPage>();
        // The input is set again before each update and cleared after it, so each frame sees a new
        // press and plain Update calls between these runs see none.
        auto press = [&](int32_t frames) {
            for (int32_t i = 0; i < frames; ++i) {
                if (c.button == kReturn)
                    g_input.enterPressed = true;
                else
                    g_input.pressed[c.button] = true;
                ending->Update();
                g_input = ButtonInput{};
            }
        };
        press(EndingPage::kMinimumFrames - 1);
        EXPECT_EQ(ending->MinimumCounter(), 1);
        EXPECT_EQ(ending->LeaveCountdown(), 0) << "presses before eight seconds are not remembered";
        // The first of these idle updates uses up the last frame of the minimum time. If an early
        // press had been kept, the countdown would start during the others.
        for (int32_t i = 0; i < 5; ++i) ending->Update();
        EXPECT_EQ(ending->LeaveCountdown(), 0);
        press(1);
        EXPECT_EQ(ending->LeaveCountdown(), EndingPage::kLeaveFrames);
        // The press above set the countdown to kLeaveFrames. Pressing on through the next
        // kLeaveFrames - 1 updates must bring it down to 1, and the update after that asks for the
        // state change.
        press(EndingPage::kLeaveFrames - 1);
        EXPECT_EQ(ending->LeaveCountdown(), 1) << "further presses do not restart it";
        EXPECT_FALSE(GameStateStack::Get().busy);
        ending->Update();
        EXPECT_TRUE(GameStateStack::Get().busy);
        EXPECT_EQ(GameData::Get().Location().stateNumber, c.destination);
        // Destroyed here because assigning a new page in the next round would build it while the
        // old one still existed, and the old one's clean-up would then undo shared state the new
        // page had just set.
        ending.reset();
    }
    SaveGame::Shutdown();
}

TEST_F(EndScreensTest, ALeaveABusyStackDropsIsAskedAgainAndThePageLeavesOnce) {
    SaveGame::Init();
    WriteSlot({3, 0, {}, 500000});
    ending = std::make_unique<EndingPage>();
    // Unlike the helper in the test before, the caller chooses whether frames carry a press, so
    // waiting and pressing can be timed apart.
    auto run = [&](int32_t frames, bool pressed) {
        for (int32_t i = 0; i < frames; ++i) {
            g_input.pressed[kActionInteract] = pressed;
            ending->Update();
            g_input = ButtonInput{};
        }
    };
    run(EndingPage::kMinimumFrames, false);
    run(1, true);
    ASSERT_EQ(ending->LeaveCountdown(), EndingPage::kLeaveFrames);
    // Set by hand to stand for a state change already under way, during which the page's request
    // is dropped.
    GameStateStack::Get().busy = true;
    // Ten frames more than the countdown needs: it must hold at 1 and ask again on later frames
    // instead of running out or starting over.
    run(EndingPage::kLeaveFrames + 10, false);
    EXPECT_FALSE(ending->HasLeft());
    EXPECT_EQ(ending->LeaveCountdown(), 1) << "waiting for the stack";
    // The destination is not written while the stack is busy, so a dropped request leaves the
    // slot's location as it was.
    EXPECT_NE(GameData::Get().Location().stateNumber, EndingPage::kMagicModeState);
    GameStateStack::Get().busy = false;
    // One idle frame is enough once the stack is free; the player does not have to press again.
    run(1, false);
    EXPECT_TRUE(ending->HasLeft());
    EXPECT_TRUE(GameStateStack::Get().busy);
    EXPECT_EQ(GameData::Get().Location().stateNumber, EndingPage::kMagicModeState);
    // Pressed again while the stack has gone idle, the page asks for nothing more.
    GameStateStack::Get().busy = false;
    run(1, true);
    // Longer than a whole countdown, so a second leave started by the press above would have made
    // the stack busy by now.
    run(EndingPage::kLeaveFrames + 5, false);
    EXPECT_EQ(ending->LeaveCountdown(), 0);
    EXPECT_FALSE(GameStateStack::Get().busy);
    ending.reset();
    SaveGame::Shutdown();
}

// ---- leaving the ending ----

// The route from the credits' game state through the game tick, with the real screens in their menu
// engines: each state switch fades out and in, and the screens are built as the tick publishes states.
class EndRouteTest : public EndScreensTest {
protected:
    void SetUp() override {
        EndScreensTest::SetUp();
        qzUI::Init(1920.0f, 1080.0f, 1280.0f, 720.0f);
        SaveGame::Init();
        EndScreens::Install();
        MagicModeScreen::Install();
        // For each game state the tick builds, this makes a MenuEngine of that type, which in turn
        // finds its screen among those installed above.
        SetMenuStateMaker(
            [](uint8_t type) -> std::unique_ptr<GameStateObject> { return std::make_unique<MenuEngine>(type); });
    }
    void TearDown() override {
        // Resetting the tick first drops the current state object, and with it the screen, while
        // the save data, the resources and qzUI are still up. The maker and the three screen
        // registrations are cleared next, because they would otherwise carry over into later
        // tests.
        GameTick::Get().Reset();
        GameTick::Get().pendingState = -1;
        SetMenuStateMaker(nullptr);
        for (uint8_t type : {CreditsScreen::kScreenType, EndingPage::kScreenType, MagicModeScreen::kScreenType})
            MenuEngine::RegisterScreen(type, nullptr);
        SaveGame::Shutdown();
        EndScreensTest::TearDown();
        qzUI::Shutdown();
    }

    // The game started in the credits' state; the tick runs with interact pressed every tenth frame
    // until the title's state is published (at most limit frames). The (game state, screen type) pairs
    // in the order they were first seen, and the frames each was current.
    std::vector<std::pair<std::pair<int32_t, int32_t>, int32_t>> RunToTheTitle(int32_t limit) {
        // The location is read, changed in one field and written back, so the rest of it stays as
        // the slot has it.
        GameLocation location = GameData::Get().Location();
        location.stateNumber = CreditsScreen::kScreenType;
        GameData::Get().SetLocation(location);
        GameStateStack::Get().Start();
        std::vector<std::pair<std::pair<int32_t, int32_t>, int32_t>> seen;
        for (int32_t frame = 0; frame < limit && GameTick::Get().currentState != EndingPage::kTitleState; ++frame) {
            g_input = ButtonInput{};
            // Pressed on single frames with gaps between, beginning with frame 0. Presses during
            // the ending page's minimum time are ignored, and the first one after it comes within
            // ten frames.
            g_input.pressed[kActionInteract] = frame % 10 == 0;
            GameFrameTick();
            // The current object may be missing or something other than a MenuEngine. The cast
            // then gives null and the screen type is recorded as -1.
            const auto* engine = dynamic_cast<const MenuEngine*>(GameTick::Get().current.get());
            const std::pair<int32_t, int32_t> now = {GameTick::Get().currentState, engine ? engine->ScreenType() : -1};
            // A new step starts when either the state or the screen type differs from the last
            // step, so two screens shown under one game state are told apart. The comparison is
            // with the last step alone, so going back to an earlier pair would add it again.
            if (seen.empty() || seen.back().first != now) seen.push_back({now, 0});
            ++seen.back().second;
        }
        return seen;
    }
};

// The first completion shows the magic mode screen, which unlocks the mode and saves once, then the
// title; with the mode unlocked already the ending page leaves straight for the title.
TEST_F(EndRouteTest, TheFirstCompletionUnlocksTheMagicModeOnceAndLaterOnesEndAtTheTitle) {
    // The credits (screen 10) and the ending page (screen 13) both run under game state 10. The
    // magic mode screen is type 8 in state 5, and state 3 is the title.
    const struct {
        bool unlockedBefore;
        std::vector<std::pair<int32_t, int32_t>> route;
        size_t saves;
    } cases[] = {
        {false, {{10, 10}, {10, 13}, {5, 8}, {3, 3}}, 1},
        {true, {{10, 10}, {10, 13}, {3, 3}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unlockedBefore ? "a later completion" : "the first completion");
        // Both cases run within one SetUp, so the singletons the first one changed are reset by
        // hand before the second.
        GameTick::Get().Reset();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        GameData::Get().MakeFresh();
        WriteSlot({3, 0, {}, 500000});
        SaveGame::Data()->magicModeUnlocked = c.unlockedBefore ? 1 : 0;
        for (qzResourceHandle* handle : handles) resources.manager.Release(handle);
        handles.clear();
        qzLocTextSource source;
        source.ids = {"credits0", "credits1"};
        source.languages.push_back({"English", {"!#THE END", "$#Thanks"}});
        handles.push_back(resources.Add(CreditsScreen::kTableName, WriteLocText(source)));
        // Made anew for each case, so the count of full saves below covers this run alone.
        menu_test::MenuRecorder rec;

        const auto seen = RunToTheTitle(4000);
        std::vector<std::pair<int32_t, int32_t>> route;
        for (const auto& step : seen) route.push_back(step.first);
        EXPECT_EQ(route, c.route);
        // The route check above does not stop the test when it fails, so the size is asserted
        // before seen[1] is read.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_GE(seen[1].second, int32_t(EndingPage::kMinimumFrames)) << "the ending page shows eight seconds";
        EXPECT_EQ(GameTick::Get().currentState, EndingPage::kTitleState);
        EXPECT_EQ(GameData::Get().Location().stateNumber, EndingPage::kTitleState);
        // True in both cases, for different reasons: set by the magic mode screen on the first
        // completion, and set beforehand on a later one. The save count below tells them apart.
        EXPECT_EQ(SaveGame::Data()->magicModeUnlocked, 1);
        EXPECT_EQ(rec.fullSaves.size(), c.saves) << "saved once, while the unlock is new";
        // Drops the last state's screen while the recorder is still alive and before the next case
        // releases the string table.
        GameTick::Get().Reset();
    }
}

} // namespace
