/*
 * Runs each script action inside a started ScriptMachine and checks three things: the status it
 * answers, the key frame the script moves to, and what it changed outside the script. A StateLevel
 * puts the action in key frame 0, the test sets the flags, bytes, gems or panel signals the action
 * will read, and Update then advances the machine one frame at a time. GameData, ScreenFade and
 * the player's live form are reached globally, so tests set the values they depend on and put back
 * some that would outlast them. The save point tests go further and read the saved file back to
 * compare it with the place she stood.
 */
#include "game/script/ScriptActionsState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/qzProfile.h"
#include "game/effects/SavePointSparkles.h"
#include "game/gfx/GuiText.h"
#include "game/player/PlayerForms.h"
#include "game/player/PlayerHumanForm.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/SaveGame.h"
#include "game/world/AchievementPopup.h"
#include "game/world/LevelScreens.h"
#include "game/world/PlayerFormTables.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/script/ScriptTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDemoHeroine.h"

namespace script_actions_state_test {

using namespace script_test;

// Keep the jump targets of the tests at or below this, so the key frame landed on holds a running
// fake and the script stays there to be read. The highest target used here is 9.
constexpr uint8_t kLastFakeKeyFrame = 20;

// A playfield whose key frame 0 holds the actions given and whose key frames 1-20 each hold one running
// fake, so a jump shows as the key frame it lands on. The level has a subscreen and a dialogue the test
// drives; the heroine stands at (50, 60).
class StateLevel {
public:
    // The actions are written before the fakes, so the first one becomes action 0 of key frame 0
    // and ActionAt(0, 0) finds it. Subscreen, dialogue and player are hung on the environment
    // before Start, while flags, gems and bytes are left for the test to set between construction
    // and the first Update.
    explicit StateLevel(const std::vector<Act>& acts, const std::vector<FakeAct>& fakes = {}) {
        qzLayerWriter writer(1, 1);
        for (const Act& a : acts) writer.AddActionRecord(a.type, 0, a.p1, a.p2, a.p3, a.p4);
        for (const FakeAct& f : fakes) AddFake(writer, f);
        for (uint8_t k = 1; k <= kLastFakeKeyFrame; ++k) AddFake(writer, {k, char('a' + k), 1});
        layer = level.AddPlayfield("town_pf_1.lyr", writer.Write());
        level.env->subscreen = &subscreen;
        // The environment's smart pointer takes ownership on the reset below; this raw pointer is
        // kept just to look at what was started and to raise the finished signal, and must not be
        // deleted.
        dialogue = new TestDialogue(level.env.get());
        level.env->dialogue.reset(dialogue);
        level.PlacePlayer(layer, 50, 60);
        machine = &level.Start();
        action = ActionAt(*machine, 0, 0);
    }
    // One frame of the scripts; the action's status after it.
    uint16_t Update() {
        // The action pointer was taken at construction and is read after the machine has moved on,
        // so a caller sees the status that caused a jump even though the slot already shows
        // another key frame.
        machine->Update();
        return action->GetStatus();
    }
    // 999 means slot 0 is empty; it lies far above the fakes' key frames and cannot be confused
    // with one.
    uint16_t KeyFrame() const { return machine->slots[0] ? machine->slots[0]->currentKeyFrame : 999; }

    // Declared before level and therefore destroyed after it, because level.env holds a plain
    // pointer to this object.
    Subscreen subscreen;
    ScriptLevel level;
    GameLayer* layer = nullptr;
    TestDialogue* dialogue = nullptr;
    ScriptMachine* machine = nullptr;
    ScriptAction* action = nullptr;
};

// Lets EXPECT_EQ take a braced list: the macro would split a bare list at its commas, and its
// template could not deduce a type from one. The parentheses and the return type of this call
// settle both.
std::vector<Subscreen::Call> Calls(std::initializer_list<Subscreen::Call> calls) {
    return calls;
}

// ---- flag and byte tests ----

// A test answers once: 8 (and the key frame jumps to its target) or 0 (the next key frame).
TEST(ScriptActionsStateTest, FlagAndLevelByteTestsJumpOnAMatch) {
    // For the flag test p1 and p2 name the flag, p3 is the wanted state and p4 the target. For the
    // level byte test p1 is the entry in bank 0, p2 the value it must equal and p3 the target.
    // Entry 10 holding 3 against p2 3 goes to key frame 9; against p2 4 the action is simply done
    // and key frame 1 follows.
    const struct {
        Act act;
        bool flagSet;
        uint8_t byte10;
        uint16_t keyFrame;
    } cases[] = {
        {{ScriptActionTestFlag::kType, 4, 3, 1, 0x0307}, true, 0, 7}, // only the low byte of p4
        {{ScriptActionTestFlag::kType, 4, 3, 5, 7}, true, 0, 7},      // 5 counts as set
        {{ScriptActionTestFlag::kType, 4, 3, 0, 7}, true, 0, 1},
        {{ScriptActionTestFlag::kType, 4, 3, 0, 7}, false, 0, 7},
        {{ScriptActionTestFlag::kType, 4, 3, 5, 7}, false, 0, 1},
        {{ScriptActionTestLevelByte::kType, 10, 3, 9}, false, 3, 9},
        {{ScriptActionTestLevelByte::kType, 10, 4, 9}, false, 3, 1},
        {{ScriptActionTestLevelByte::kType, 10, 0, 9}, false, 0, 9},
    };
    for (const auto& c : cases) {
        StateLevel t({c.act});
        GameData::Get().SetFlag(4, 3, c.flagSet);
        t.level.env->levelBytes.Set(0, 10, c.byte10);
        t.Update();
        EXPECT_EQ(t.KeyFrame(), c.keyFrame) << "type " << c.act.type << " p2 " << int(c.act.p2) << " p3 "
                                            << int(c.act.p3) << " flag " << c.flagSet;
    }
}

// Beside a running action its jump is lost: it answers 8 on its first Update only.
TEST(ScriptActionsStateTest, ATestAnswersOnlyOnItsFirstUpdate) {
    StateLevel t({{ScriptActionTestFlag::kType, 4, 3, 0, 7}}, {{0, 'r', 1, kNoTarget, 2}});
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Jump);
    EXPECT_EQ(t.KeyFrame(), 0) << "held by the running one";
    // The fake completes on this second Update. By then the flag test no longer answers 8, so the
    // two results together carry no jump and the script goes on to key frame 1 instead of 7.
    t.machine->Update();
    EXPECT_EQ(t.action->GetStatus(), ScriptAction::kStatus_Done);
    EXPECT_EQ(t.KeyFrame(), 1) << "no jump once both completed";
}

// ---- level bytes and flags written ----

TEST(ScriptActionsStateTest, WritesLevelBytesAndFlags) {
    const struct {
        Act act;
        uint32_t bank;
        uint8_t expected;
    } cases[] = {
        {{ScriptActionSetBankByte::kType, 40, 7, 0}, 1, 7}, // bank 0 means 1
        {{ScriptActionSetBankByte::kType, 40, 7, 1}, 1, 7},
        {{ScriptActionSetBankByte::kType, 255, 9, 2}, 2, 9},
        {{ScriptActionSetLevelByte::kType, 40, 6}, 0, 6},
        {{ScriptActionSetLevelByte::kType, 255, 200}, 0, 200},
    };
    for (const auto& c : cases) {
        StateLevel t({c.act});
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
        EXPECT_EQ(t.KeyFrame(), 1);
        // The entry is read in every bank, so a write to a wrong or an additional bank fails too.
        // For p1 255, p2 9 and p3 2, bank 2 must hold 9 and the other banks 0.
        for (uint32_t bank = 0; bank < LevelByteTable::kBanks; ++bank)
            EXPECT_EQ(t.level.env->levelBytes.Get(bank, c.act.p1), bank == c.bank ? c.expected : 0)
                << "type " << c.act.type << " bank " << bank;
    }
}

TEST(ScriptActionsStateTest, ABankPastTheTableWritesNothing) {
    LogCapture log;
    // Banks 1 and 2 are accepted in the table above and 3 is the first one refused. The write is
    // dropped with a log line, yet the action still completes, so a bad record does not hold up
    // the script.
    StateLevel t({{ScriptActionSetBankByte::kType, 40, 7, 3}});
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
    for (uint32_t bank = 0; bank < LevelByteTable::kBanks; ++bank)
        for (uint32_t i = 0; i < LevelByteTable::kEntries; ++i)
            ASSERT_EQ(t.level.env->levelBytes.Get(bank, i), 0);
    EXPECT_TRUE(log.Contains("bank 3 is not a level byte bank"));
}

TEST(ScriptActionsStateTest, SetFlagSetsAndClears) {
    for (uint8_t value : {1, 9, 0}) {
        StateLevel t({{ScriptActionSetFlag::kType, 4, 12, value}});
        // The flag starts in the opposite state, so an action that did nothing would fail. For
        // value 9 it starts clear and must end set; for 0 it starts set and must end clear.
        GameData::Get().SetFlag(4, 12, value == 0);
        t.Update();
        EXPECT_EQ(GameData::Get().TestFlag(4, 12), value != 0) << int(value);
        EXPECT_EQ(t.KeyFrame(), 1);
    }
}

// ---- gems ----

TEST(ScriptActionsStateTest, PayGemsPaysWhenTheGemsSuffice) {
    // The jump to key frame 5 is taken when the outcome agrees with p3: paid with p3 1, or short
    // with p3 0. The other two pairings go on to key frame 1. The last row pays 255 out of 999 and
    // leaves 744.
    const struct {
        uint16_t gems;
        uint8_t price, jumpWhenPaid;
        uint16_t gemsAfter;
        bool sound;
        uint16_t keyFrame;
    } cases[] = {
        {40, 40, 1, 0, true, 5},    // equal gems: all paid, answered as paid
        {40, 40, 0, 0, true, 1},    //
        {39, 40, 0, 39, false, 5},  // short: nothing paid, silent, the jump
        {39, 40, 1, 39, false, 1},  //
        {999, 255, 1, 744, true, 5} //
    };
    // One recorder serves all the rows. Take hands over the matching sounds and removes them, so
    // each row counts its own.
    effects_test::SoundRecorder sounds;
    for (const auto& c : cases) {
        StateLevel t({{ScriptActionPayGems::kType, c.price, 0, c.jumpWhenPaid, 5}});
        GameData::Get().SetGems(c.gems);
        t.Update();
        EXPECT_EQ(GameData::Get().Gems(), c.gemsAfter) << c.gems << " for " << int(c.price);
        EXPECT_EQ(sounds.Take({ScriptActionPayGems::kSoundPurchase}).size(), c.sound ? 1u : 0u) << c.gems;
        EXPECT_EQ(t.KeyFrame(), c.keyFrame)
            << c.gems << " for " << int(c.price) << " p3 " << int(c.jumpWhenPaid);
        // The script has left key frame 0 by now, and one more frame must not take the price
        // again.
        t.Update();
        EXPECT_EQ(GameData::Get().Gems(), c.gemsAfter) << "paid once";
    }
}

// ---- items ----

TEST(ScriptActionsStateTest, GiveAndTakeItems) {
    using S = Subscreen;
    // The call lists are compared whole and in order. With the map view up, ShowMap 0 has to come
    // before the item is added or removed; with it down, ShowMap must not be called at all.
    const struct {
        uint8_t item, give, mapUp;
        std::vector<S::Call> calls;
        const char* banner;
    } cases[] = {
        {5, 1, 0, Calls({{S::kCall_AddItem, 5}}), nullptr},
        {24, 1, 1, Calls({{S::kCall_ShowMap, 0}, {S::kCall_AddItem, 24}}), nullptr}, // giving shows no banner
        {17, 0, 0, Calls({{S::kCall_RemoveItem, 17}}), nullptr},                     // no banner, still taken
        {24, 0, 1, Calls({{S::kCall_ShowMap, 0}, {S::kCall_RemoveItem, 24}}), "Gave the PUPPY!"},
        {37, 2, 0, Calls({{S::kCall_RemoveItem, 37}}), "Used the SKULL KEY!"}, // any p2 but 1 takes
        {16, 0, 0, Calls({{S::kCall_RemoveItem, 16}}), "Gave the WARP SQUIDS!"},
        {33, 0, 0, Calls({{S::kCall_RemoveItem, 33}}), "Used the EXPLOSIVES!"},
    };
    for (const auto& c : cases) {
        StateLevel t({{ScriptActionGiveItem::kType, c.item, c.give}});
        t.subscreen.mapViewUp = c.mapUp;
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
        // A second frame must add no further call; a repeated AddItem or RemoveItem would lengthen
        // the list and fail the comparison.
        t.Update();
        EXPECT_EQ(t.subscreen.calls, c.calls) << "item " << int(c.item) << " p2 " << int(c.give);
        AchievementPopup* banner = t.level.env->banner.get();
        if (c.banner) {
            // Asserted, not just expected, because the next line reads through both pointers.
            ASSERT_TRUE(banner && banner->text) << int(c.item);
            EXPECT_EQ(banner->text->Text(), c.banner);
        } else {
            EXPECT_EQ(banner, nullptr) << int(c.item);
        }
    }
}

// The take table: every item with a banner and none between them.
TEST(ScriptActionsStateTest, OnlyTheTableItemsHaveATakeBanner) {
    const uint8_t withBanner[] = {16, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 37};
    uint32_t count = 0;
    for (uint32_t item = 0; item < 256; ++item)
        count += ScriptActionGiveItem::TakeBanner(uint8_t(item)) ? 1 : 0;
    // Twelve banners are counted over all 256 ids, and the loop below finds one for each of the
    // twelve listed ids, so no id outside the list can have one.
    EXPECT_EQ(count, std::size(withBanner));
    for (uint8_t item : withBanner) EXPECT_NE(ScriptActionGiveItem::TakeBanner(item), nullptr) << int(item);
    EXPECT_STREQ(ScriptActionGiveItem::TakeBanner(29), "Gave the COFFEE BEANS!");
}

// ---- shop ----

TEST(ScriptActionsStateTest, TheShopRunsUntilThePanelCloses) {
    StateLevel t({Act{ScriptActionShop::kType}});
    t.subscreen.shopClosed = 1; // from an earlier visit: opening drops it
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Update(), ScriptAction::kStatus_Running);
    EXPECT_EQ(t.subscreen.calls, Calls({{Subscreen::kCall_OpenShop, 0}})) << "opened once";
    // The action polls this byte while it runs. Had opening left the earlier 1 in place, one of
    // the four Updates above would already have answered Done.
    t.subscreen.shopClosed = 1;
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
    EXPECT_EQ(t.KeyFrame(), 1);
}

TEST(ScriptActionsStateTest, WithoutASubscreenTheShopCompletes) {
    LogCapture log;
    StateLevel t({Act{ScriptActionShop::kType}});
    // Removed after construction, which is early enough because the action looks the subscreen up
    // when it updates. It has to complete here: with no panel there is nothing that could ever
    // report being closed.
    t.level.env->subscreen = nullptr;
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
    EXPECT_TRUE(log.Contains("no subscreen to open the shop"));
}

// ---- progress ----

using Op = ScriptActionProgress;

// The byte tests set no state: each Update reads the byte again.
TEST(ScriptActionsStateTest, ProgressByteTestsAnswerOnEveryUpdate) {
    const struct {
        uint8_t op;
        size_t offset;
    } cases[] = {{Op::kOp_TestByte501, 501}, {Op::kOp_TestByte503, 503}, {Op::kOp_TestByte502, 502},
                 {Op::kOp_TestCounter, 496}, {Op::kOp_TestByte498, 498}, {Op::kOp_TestByte499, 499},
                 {Op::kOp_TestByte500, 500}};
    for (const auto& c : cases) {
        // The p2 of 4 is the jump target. The fake beside it never ends and so holds key frame 0,
        // which lets the same action be asked five times while its byte goes 0, 1, 0, 3, 0.
        StateLevel t({{Op::kType, c.op, 4}}, {{0, 'r', 1}});
        uint8_t* block = GameData::Get().Block();
        for (uint8_t value : {0, 1, 0, 3, 0}) {
            block[c.offset] = value;
            EXPECT_EQ(t.Update(), value ? ScriptAction::kStatus_Done : ScriptAction::kStatus_Jump)
                << "op " << int(c.op) << " byte " << int(value);
        }
        EXPECT_EQ(t.action->GetJumpTarget(), 4);
    }
}

TEST(ScriptActionsStateTest, ProgressCounterAtThreeCompletesAtOnce) {
    StateLevel t({{Op::kType, Op::kOp_TestCounter, 4}});
    GameData::Get().Block()[Op::kCounterByte] = 3;
    t.Update();
    EXPECT_EQ(t.KeyFrame(), 1);
}

TEST(ScriptActionsStateTest, ProgressCounterAtZeroJumps) {
    StateLevel t({{Op::kType, Op::kOp_TestCounter, 4}});
    // Nothing here writes the counter; the test relies on it being 0 when the level is set up.
    t.Update();
    EXPECT_EQ(t.KeyFrame(), 4);
}

TEST(ScriptActionsStateTest, ProgressAwardsGemsByTheCounter) {
    // Indexed by the counter: 5 awards 150, so 100 gems become 250. Counters 0, 6 and 7 award
    // nothing, but the chest sound still plays once and the action completes.
    const uint16_t awards[] = {0, 25, 50, 75, 100, 150, 0, 0};
    effects_test::SoundRecorder sounds;
    for (uint8_t counter = 0; counter < std::size(awards); ++counter) {
        StateLevel t({{Op::kType, Op::kOp_AwardByCounter}});
        GameData::Get().SetGems(100);
        GameData::Get().Block()[Op::kCounterByte] = counter;
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
        t.Update();
        EXPECT_EQ(GameData::Get().Gems(), 100 + awards[counter]) << "counter " << int(counter);
        EXPECT_EQ(sounds.Take({Op::kSoundChest}).size(), 1u) << "counter " << int(counter);
    }
}

TEST(ScriptActionsStateTest, ProgressAwardsP4GemsUpToTheCap) {
    effects_test::SoundRecorder sounds;
    // The second row would reach 1100 and stops at 999. The amount of 300 does not fit in one
    // byte, which is why it travels in p4.
    const struct { uint16_t gems, p4, after; } cases[] = {{10, 300, 310}, {800, 300, 999}};
    for (const auto& c : cases) {
        StateLevel t({{Op::kType, Op::kOp_AwardGems, 0, 0, c.p4}});
        GameData::Get().SetGems(c.gems);
        t.Update();
        t.Update();
        EXPECT_EQ(GameData::Get().Gems(), c.after);
        EXPECT_EQ(sounds.Take({Op::kSoundChest}).size(), 1u);
    }
}

TEST(ScriptActionsStateTest, ProgressHealsHerToFull) {
    StateLevel t({{Op::kType, Op::kOp_Heal}});
    GameEntity* form = t.level.env->player->form;
    form->maxHealth = 12;
    form->health = 3;
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
    EXPECT_EQ(form->health, 12);
}

// 12, 13, 0 and past 16: nothing, done at once.
TEST(ScriptActionsStateTest, ProgressOperationsWithoutAnEffectComplete) {
    for (uint8_t op : {0, 12, 13, 17, 255}) {
        StateLevel t({{Op::kType, op, 4, 4, 4}});
        GameData::Get().SetGems(5);
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done) << int(op);
        EXPECT_EQ(t.KeyFrame(), 1) << int(op);
        EXPECT_EQ(GameData::Get().Gems(), 5);
        EXPECT_TRUE(t.subscreen.calls.empty());
        EXPECT_TRUE(t.dialogue->started.empty());
    }
}

// The counter's conversation, then the wait for the dialogue's finished signal; a restart of the key
// frame starts it again.
TEST(ScriptActionsStateTest, ProgressConversationByTheCounter) {
    // The conversation id is 515 plus twice the counter: 1 gives 517, 3 gives 521 and 5 gives 525.
    // Counters 0 and 6 start nothing, yet the action still waits for the finished signal before it
    // is done.
    const struct {
        uint8_t counter;
        std::vector<uint32_t> started;
    } cases[] = {{1, {517}}, {3, {521}}, {5, {525}}, {0, {}}, {6, {}}};
    for (const auto& c : cases) {
        StateLevel t({{Op::kType, Op::kOp_CounterConversation}});
        GameData::Get().Block()[Op::kCounterByte] = c.counter;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(t.Update(), ScriptAction::kStatus_Running);
        EXPECT_EQ(t.dialogue->started, c.started) << "counter " << int(c.counter);
        t.dialogue->finished = true;
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done) << "counter " << int(c.counter);
        EXPECT_EQ(t.KeyFrame(), 1);
    }
    StateLevel t({{Op::kType, Op::kOp_CounterConversation}});
    GameData::Get().Block()[Op::kCounterByte] = 2;
    t.Update();
    // Going back to key frame 0 must forget that the conversation was started, so counter 2 starts
    // 519 a second time.
    t.machine->slots[0]->GoTo(0);
    t.Update();
    EXPECT_EQ(t.dialogue->started, (std::vector<uint32_t>{519, 519}));
}

TEST(ScriptActionsStateTest, ProgressCostumeSwapFadesAndSwapsAtThirty) {
    StateLevel t({{Op::kType, Op::kOp_CostumeSwap}});
    PlayerFormManager& player = *t.level.env->player;
    ScreenFade& fade = ScreenFade::Get();
    ASSERT_FALSE(player.WearsSummerCostume());
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Running);
    EXPECT_EQ(fade.mode[0], ScreenFade::kMode_ToBlack);
    EXPECT_EQ(fade.total[0], 30);
    EXPECT_EQ(fade.brightness[0], 0);
    // Sets the fade back to idle so that a second fade to black during Updates 2 to 29 would show
    // in the mode checked after the loop.
    fade.Reset();
    for (int i = 2; i < 30; ++i) ASSERT_EQ(t.Update(), ScriptAction::kStatus_Running) << i;
    EXPECT_FALSE(player.WearsSummerCostume());
    EXPECT_EQ(fade.mode[0], ScreenFade::kMode_Idle) << "one fade to black";
    // This is the 30th Update. The swap and the start of the fade back fall on the same frame,
    // with the brightness at black, so the change of dress is hidden; the other 30 Updates let the
    // picture return.
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Running);
    EXPECT_TRUE(player.WearsSummerCostume()) << "swapped on the 30th";
    EXPECT_EQ(fade.mode[0], ScreenFade::kMode_FromBlack);
    EXPECT_EQ(fade.brightness[0], ScreenFade::kBlack);
    EXPECT_EQ(fade.total[0], 30);
    for (int i = 31; i <= 60; ++i) ASSERT_EQ(t.Update(), ScriptAction::kStatus_Running) << i;
    EXPECT_EQ(t.KeyFrame(), 0);
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done) << "ends after 60";
    EXPECT_EQ(t.KeyFrame(), 1);
    // Run again, it swaps back.
    t.machine->slots[0]->GoTo(0);
    for (int i = 0; i < 61; ++i) t.Update();
    EXPECT_FALSE(player.WearsSummerCostume());
    EXPECT_EQ(t.KeyFrame(), 1);
}

// Held beside a running action, the swap starts over after its 61st Update.
TEST(ScriptActionsStateTest, ProgressCostumeSwapRepeatsWhileItsKeyFrameStays) {
    StateLevel t({{Op::kType, Op::kOp_CostumeSwap}}, {{0, 'r', 1}});
    for (int i = 0; i < 61; ++i) t.Update();
    // Clears the fade back left by the first run, so the fade to black seen next can come only
    // from the 62nd Update.
    ScreenFade::Get().Reset();
    EXPECT_EQ(t.Update(), ScriptAction::kStatus_Running);
    EXPECT_EQ(ScreenFade::Get().mode[0], ScreenFade::kMode_ToBlack);
}

// Out of her human form the swap changes the costume she will wear as human.
TEST(ScriptActionsStateTest, ProgressCostumeSwapInAnotherFormSwapsTheKeptChoice) {
    StateLevel t({{Op::kType, Op::kOp_CostumeSwap}});
    PlayerFormManager& player = *t.level.env->player;
    PlayerLiveForm = kForm_Monkey;
    for (uint8_t before : {0, 1}) {
        player.costume = before;
        for (int i = 0; i < 30; ++i) t.Update();
        EXPECT_EQ(player.costume, before ? 0 : 1);
        // Updates 31 to 61 finish the run. GoTo then makes the next round begin at its own first
        // Update, so its swap falls on the 30th again.
        for (int i = 30; i < 61; ++i) t.Update();
        t.machine->slots[0]->GoTo(0);
    }
    // The live form is a global that outlasts this level; left at the monkey it would carry over
    // into later tests.
    PlayerLiveForm = kForm_Human;
}

// The swap with the heroine's own forms and files: with the summer sheet whole she comes out of the fade
// in it; zeroed, the fade runs its course the same and she, her choice and the slot keep her own dress.
TEST(ScriptActionsStateTest, ProgressCostumeSwapLeavesHerDressWhenTheCostumeCannotBeWorn) {
    PlayerForms::Install();
    for (const bool zeroed : {false, true}) {
        SCOPED_TRACE(zeroed ? "zeroed" : "whole");
        // The first round ends with the word at 1, so it is cleared before each level is built;
        // otherwise the zeroed round would not start in her own dress.
        GameData::Get().SetCostumeWord(0);
        StateLevel t({{Op::kType, Op::kOp_CostumeSwap}});
        for (auto [name, bytes] : demo_heroine::Files()) {
            // The zeroed file keeps its name and length, so it is still found and only its
            // contents are unusable.
            if (zeroed && name == "summer_tavinka.anm") std::fill(bytes.begin(), bytes.end(), 0);
            t.level.resources.Add(name, bytes);
        }
        PlayerFormManager& player = *t.level.env->player;
        ASSERT_EQ(player.form->objectType, PlayerHumanForm::kObjectType);
        for (int i = 1; i <= 60; ++i) ASSERT_EQ(t.Update(), ScriptAction::kStatus_Running) << i;
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
        EXPECT_EQ(ScreenFade::Get().mode[0], ScreenFade::kMode_FromBlack) << "the fade back ran";
        EXPECT_EQ(player.WearsSummerCostume(), !zeroed);
        EXPECT_EQ(player.costume, zeroed ? 0 : 1);
        EXPECT_EQ(GameData::Get().CostumeWord(), zeroed ? 0u : 1u);
    }
    PlayerFormManager::InstallFactory(nullptr);
}

TEST(ScriptActionsStateTest, ProgressCollectionPanelJumpsOnClose) {
    // Both outcomes are jumps: an entry chosen goes to p3, here 6, and closing without a choice
    // goes to p4, here 9. Key frame 1 is never the way out.
    const struct {
        uint8_t chosen;
        uint16_t keyFrame;
    } cases[] = {{1, 6}, {0, 9}};
    for (const auto& c : cases) {
        StateLevel t({{Op::kType, Op::kOp_CollectionPanel, 2, 6, 9}});
        for (int i = 0; i < 3; ++i) EXPECT_EQ(t.Update(), ScriptAction::kStatus_Running);
        EXPECT_EQ(t.subscreen.calls, Calls({{Subscreen::kCall_OpenCollection, 2}})) << "page p2, once";
        t.subscreen.collectionClosed = 1;
        t.subscreen.collectionChosen = c.chosen;
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Jump);
        EXPECT_EQ(t.KeyFrame(), c.keyFrame) << "chosen " << int(c.chosen);
    }
}

// The chosen entry names a script door: entry 2 leaves for room 52 of playfield 3.
TEST(ScriptActionsStateTest, ProgressWarpUsesTheChosenScriptDoor) {
    const struct {
        uint16_t p4;
        uint16_t keyFrame;
    } cases[] = {{1, 6}, {0, 1}};
    for (const auto& c : cases) {
        StateLevel t({{Op::kType, Op::kOp_Warp, 0, 6, c.p4}});
        GameData::Get().result = 2; // what the warp panel stores for its third entry
        // The new location is stored on the first Update in both rows. With p4 set the action also
        // jumps to p3 on that Update; with p4 0 it runs for one frame more and then goes on to key
        // frame 1.
        const uint16_t first = t.Update();
        const GameLocation location = GameData::Get().Location();
        EXPECT_EQ(location.room, 52);
        EXPECT_EQ(location.playfield, 3);
        if (c.p4) {
            EXPECT_EQ(first, ScriptAction::kStatus_Jump);
        } else {
            EXPECT_EQ(first, ScriptAction::kStatus_Running);
            EXPECT_EQ(t.KeyFrame(), 0);
            t.Update();
        }
        EXPECT_EQ(t.KeyFrame(), c.keyFrame) << "p4 " << c.p4;
    }
}

// ---- save point ----

class ScriptSavePointTest : public PlatformTest {
protected:
    // The profile system is started and made active before SaveGame, whose queued saves are
    // carried out by the profile manager's frames. TearDown closes SaveGame first and the platform
    // last.
    void SetUp() override {
        PlatformTest::SetUp();
        qzProfileManager::Init();
        qzProfileManager::Profile()->SetActive(true);
        SaveGame::Init();
    }
    void TearDown() override {
        SaveGame::Shutdown();
        AchievementTable::Shutdown();
        PlatformTest::TearDown();
    }
    // Lets the queued save reach the disk; the progress block of the file.
    std::vector<uint8_t> WrittenProgress() {
        // Each round lets the profile manager work for a frame and then collects finished saves.
        // The limit of 10 keeps a save that never finishes from hanging the test; the check after
        // the loop reports it instead.
        for (int i = 0; i < 10 && SaveGame::PendingSaves(); ++i) {
            qzProfileManager::RunFrame();
            SaveGame::PollSaves();
        }
        EXPECT_EQ(SaveGame::PendingSaves(), 0u);
        const std::vector<uint8_t> file = ReadFile(UserPath("save0.sav"));
        // A file of the wrong size gives an empty result, which the callers reject by its size
        // before reading from it.
        if (file.size() != qzSaveFileWriter::kHeaderSize + qzSaveFileWriter::kBlockSize) return {};
        const auto at = file.begin() + qzSaveFileWriter::kHeaderSize + SaveData::kGameDataOffset;
        return std::vector<uint8_t>(at, at + SaveData::kGameDataSize);
    }
    // Runs the 91 Updates of one save: nothing saved before the last.
    void RunSavePoint(StateLevel& t, effects_test::SoundRecorder& sounds) {
        // Expects the action at the start of a run, no save pending and no particle sound left in
        // the recorder, since the comparisons are exact. The count is 1 Update, then 89 in the
        // loop, then the 91st, which saves.
        const std::vector<int32_t> ids = {ScriptActionSavePoint::kSoundParticles,
                                          ScriptActionSavePoint::kSoundSaved};
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Running);
        EXPECT_EQ(sounds.Take(ids), std::vector<int32_t>{ScriptActionSavePoint::kSoundParticles});
        for (int i = 2; i <= 90; ++i) ASSERT_EQ(t.Update(), ScriptAction::kStatus_Running) << i;
        EXPECT_EQ(SaveGame::PendingSaves(), 0u);
        EXPECT_TRUE(sounds.Take(ids).empty());
        EXPECT_EQ(t.Update(), ScriptAction::kStatus_Done);
        EXPECT_EQ(SaveGame::PendingSaves(), 1u) << "one save";
        EXPECT_EQ(sounds.Take(ids), std::vector<int32_t>{ScriptActionSavePoint::kSoundSaved});
        EXPECT_EQ(t.KeyFrame(), 1);
    }
    static void ExpectSavedAt(const std::vector<uint8_t>& progress, int32_t x, int32_t y) {
        // Fails on the empty vector from WrittenProgress before its data is used. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_EQ(progress.size(), SaveData::kGameDataSize);
        // Filled from the bytes on disk, so the live GameData cannot hide a wrong save. The stored
        // checksum has to agree with both GameData's own computation and the save writer's.
        GameData data;
        data.Init(progress.data(), progress.size());
        EXPECT_EQ(data.StoredChecksum(), data.ComputeChecksum());
        EXPECT_EQ(qzSaveFileWriter::ProgressChecksum(progress.data()), data.StoredChecksum());
        EXPECT_EQ(data.Location().x, FixedFromInt(x));
        EXPECT_EQ(data.Location().y, FixedFromInt(y));
    }
};

// 91 Updates and one save of her place; the sparkles fly to her. A jump back saves once more.
TEST_F(ScriptSavePointTest, SavesHerPlaceAfter91UpdatesAndAgainAfterAJumpBack) {
    effects_test::SoundRecorder sounds;
    StateLevel t({Act{ScriptActionSavePoint::kType}});
    RunSavePoint(t, sounds);
    EntityList2D& effects = t.layer->lists[GameLayer::kList_Effects];
    uint32_t sparkles = 0;
    // The list can hold effects of other kinds, so only this type is counted. One object is
    // expected for the whole run, not one for each frame.
    for (Entity2D* e = effects.head; e; e = e->next) sparkles += dynamic_cast<SavePointSparkles*>(e) ? 1 : 0;
    EXPECT_EQ(sparkles, 1u);
    ExpectSavedAt(WrittenProgress(), 50, 60);

    // Key frame 0 again, from the middle of the next run: a full run from the start.
    t.level.PlacePlayer(t.layer, 140, 30);
    t.Update();
    t.machine->slots[0]->GoTo(0);
    // These 40 Updates are abandoned halfway. If the count survived the next GoTo, the save would
    // come after 51 more Updates and the loop in RunSavePoint would stop on it.
    for (int i = 0; i < 40; ++i) t.Update();
    EXPECT_EQ(SaveGame::PendingSaves(), 0u);
    t.machine->slots[0]->GoTo(0);
    // Drops the particle sounds of the abandoned run, because RunSavePoint expects exactly one
    // after its first Update.
    sounds.Take({ScriptActionSavePoint::kSoundParticles});
    RunSavePoint(t, sounds);
    ExpectSavedAt(WrittenProgress(), 140, 30);
}

TEST_F(ScriptSavePointTest, EverySlotKeepsItsOwnPlace) {
    effects_test::SoundRecorder sounds;
    StateLevel t({Act{ScriptActionSavePoint::kType}});
    GameData& data = GameData::Get();
    ASSERT_TRUE(data.SetCurrentSlot(2));
    // Copied before the save, to show afterwards that saving in slot 2 left the place stored for
    // slot 0 as it was.
    const GameLocation slot0 = data.SlotLocation(0);
    RunSavePoint(t, sounds);
    const std::vector<uint8_t> progress = WrittenProgress();
    ASSERT_EQ(progress.size(), SaveData::kGameDataSize);
    GameData stored;
    stored.Init(progress.data(), progress.size());
    EXPECT_EQ(stored.SlotLocation(2).x, FixedFromInt(50));
    EXPECT_EQ(stored.SlotLocation(0).x, slot0.x);
    EXPECT_EQ(stored.SlotLocation(0).y, slot0.y);
}

} // namespace script_actions_state_test
