#include "game/script/ScriptActionsTriggers.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "game/script/ScriptActionGroups.h"
#include "game/script/ScriptActionInteractRect.h"
#include "tests/game/script/ScriptTestSupport.h"
#include "tests/support/LogCapture.h"

namespace script_actions_triggers_test {

using namespace script_test;

constexpr uint16_t kPress = kButton_Interact | kButton_Up | kButton_Left;
constexpr uint8_t kHolderByte = 255;

// A level of two playfields ("town_pf_1.lyr" with the action under test first in key frame 0, and
// "town_pf_2.lyr") and the script file 10 of the first. A wait on level byte 255 holds every key frame
// 0 and script 10, so a started script shows in the count and an action that completes stays current.
// Rects of the first playfield: 0 (0..99, 0..99), 1 the single pixel (150, 150). Actor 7 is a scripted
// actor at (300, 100) when placed.
class TriggerLevel {
public:
    explicit TriggerLevel(const Act& act, int32_t x = 50, int32_t y = 50) {
        qzLayerWriter main(1, 1);
        main.AddActionRecord(act.type, 0, act.p1, act.p2, act.p3, act.p4);
        main.AddActionRecord(ScriptActionWaitLevelByte::kType, 0, kHolderByte, 1);
        main.AddScriptRect(0, 0, 99, 99);
        main.AddScriptRect(150, 150, 150, 150);
        layer = level.AddPlayfield("town_pf_1.lyr", main.Write());
        other = level.AddPlayfield("town_pf_2.lyr", Holder());
        level.AddFile("town_pf_1_s10.lyr", Holder());
        dialogue = new TestDialogue(level.env.get());
        level.env->dialogue.reset(dialogue);
        level.env->fadeState = EnvBase::kFade_Idle;
        level.PlacePlayer(layer, x, y);
        level.env->player->form->state = GameEntity::kState_Idle;
        machine = &level.Start();
        action = ActionAt(*machine, 0, 0);
    }
    static std::vector<uint8_t> Holder() {
        qzLayerWriter writer(1, 1);
        writer.AddActionRecord(ScriptActionWaitLevelByte::kType, 0, kHolderByte, 1);
        return writer.Write();
    }
    GameEntity* PlaceActor(uint8_t id, int32_t x, int32_t y, uint32_t list = GameLayer::kList_Scripted) {
        auto* actor = new GameEntity(level.env.get(), layer);
        actor->scriptObjectId = id;
        actor->position = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        layer->lists[list].Append(actor);
        return actor;
    }
    // One frame of the scripts with the buttons newly pressed.
    uint16_t Frame(uint16_t pressed = 0) {
        GameTick::Get().newlyPressed = pressed;
        machine->Update();
        return action->GetStatus();
    }
    uint32_t Scripts() const { return machine->ScriptCount(); }

    ScriptLevel level;
    GameLayer* layer = nullptr;
    GameLayer* other = nullptr;
    TestDialogue* dialogue = nullptr;
    ScriptMachine* machine = nullptr;
    ScriptAction* action = nullptr;
};

TEST(TriggerActionsTest, EveryTypeMakesItsClassWithItsLayerRule) {
    const struct {
        uint16_t type;
        const std::type_info& made;
        uint8_t everywhere;
    } cases[] = {
        {183, typeid(ScriptActionCountdown), 1},       {197, typeid(ScriptActionRoomEntryScript), 1},
        {209, typeid(ScriptActionStartScript), 1},     {210, typeid(ScriptActionEnterRect), 0},
        {211, typeid(ScriptActionLeaveRect), 1},       {212, typeid(ScriptActionInteractRect), 0},
        {214, typeid(ScriptActionInteractActor), 0},   {215, typeid(ScriptActionWaitInteractRect), 0},
        {216, typeid(ScriptActionWaitNearActor), 0},   {217, typeid(ScriptActionWaitInRect), 0},
        {219, typeid(ScriptActionWaitOutsideRect), 0}, {220, typeid(ScriptActionWaitLevelByte), 1},
        {222, typeid(ScriptActionWaitUpInRect), 0},
    };
    for (const auto& c : cases) {
        TriggerLevel t({c.type});
        ASSERT_NE(t.action, nullptr) << c.type;
        const ScriptAction& made = *t.action;
        EXPECT_EQ(typeid(made), c.made) << c.type;
        EXPECT_EQ(t.action->runsEverywhere, c.everywhere) << c.type;
    }
    // The test level registers its fake as 221; the group's table holds the timer.
    ScriptActionTable table{};
    AddTriggerActions(table);
    TriggerLevel t({ScriptActionWaitUpInRect::kType});
    LevelObjectRecord record{};
    record.type = ScriptActionWaitTimer::kType;
    std::unique_ptr<ScriptAction> timer(
        table[221 - ScriptMachine::kFirstActionType](t.level.env.get(), t.machine->slots[0], record));
    const ScriptAction& made = *timer;
    EXPECT_EQ(typeid(made), typeid(ScriptActionWaitTimer));
    EXPECT_EQ(timer->runsEverywhere, 1);
}

// Each rect trigger on the single-pixel rect, with every button it could want pressed: only that pixel
// counts (219 the other way round).
TEST(TriggerActionsTest, ASinglePixelRectCountsOnlyThatPixel) {
    const struct {
        uint16_t type;
        uint16_t inside, outside;
    } cases[] = {
        {210, 4, 1}, {212, 4, 1}, {215, 0, 1}, {217, 0, 1}, {219, 1, 0}, {222, 0, 1},
    };
    const struct {
        int32_t x, y;
        bool inside;
    } points[] = {
        {149, 150, false}, {151, 150, false}, {150, 149, false}, {150, 151, false}, {150, 150, true}};
    for (const auto& c : cases) {
        for (const auto& p : points) {
            TriggerLevel t({c.type, 1}, p.x, p.y);
            EXPECT_EQ(t.Frame(kPress), p.inside ? c.inside : c.outside)
                << c.type << " at " << p.x << "," << p.y;
        }
    }
}

// While she is on the other playfield the rect and actor-box triggers keep the status of their Start,
// then act as soon as she is back.
TEST(TriggerActionsTest, OnAnotherLayerTheyKeepTheirLastStatus) {
    const struct {
        Act act;
        uint16_t back;
    } cases[] = {
        {{210}, 4},    {{212}, 4}, {{214, 7}, 0}, {{215}, 0},
        {{216, 7}, 0}, {{217}, 0}, {{222}, 0},    {{219, 1}, 0}, // her (50, 50) is outside rect 1
    };
    for (const auto& c : cases) {
        TriggerLevel t(c.act);
        t.PlaceActor(7, 50, 50);
        t.level.PlacePlayer(t.other, 50, 50);
        EXPECT_EQ(t.Frame(kPress), 1) << c.act.type;
        EXPECT_EQ(t.action->state, ScriptAction::kState_Started) << c.act.type;
        EXPECT_EQ(GameTick::Get().newlyPressed, kPress) << c.act.type << ": the press is left";
        t.level.PlacePlayer(t.layer, 50, 50);
        EXPECT_EQ(t.Frame(kPress), c.back) << c.act.type;
    }
}

TEST(TriggerActionsTest, ARectPastTheTableIsRefused) {
    for (uint16_t type : {210, 211, 215, 217, 219, 222}) {
        LogCapture log;
        TriggerLevel t({type, 2});
        EXPECT_TRUE(log.Contains("rect 2 is not in the layer's table")) << type;
        EXPECT_EQ(t.Frame(kPress), 0) << type;
        EXPECT_EQ(t.Scripts(), 2u) << type;
    }
}

TEST(TriggerActionsTest, StartScriptAndEnterRectStartTheirScriptOnce) {
    for (const Act& act : {Act{209, 0, 10}, Act{210, 0, 10}}) {
        LogCapture log;
        TriggerLevel t(act);
        EXPECT_EQ(t.Frame(), 4) << act.type << ": inside from the start, it fires on the first Update";
        EXPECT_EQ(t.Scripts(), 3u) << act.type;
        EXPECT_EQ(t.action->state, ScriptAction::kState_Done);
        EXPECT_EQ(t.Frame(), 0) << act.type;
        EXPECT_EQ(t.Scripts(), 3u) << act.type;
        EXPECT_EQ(CountLines(log.Lines(), "Starting Script ID:10 -Script Triggered!!!!!"),
                  act.type == 210 ? 1u : 0u);
    }
    TriggerLevel outside({210, 0, 10}, 100, 50);
    EXPECT_EQ(outside.Frame(), 1);
    EXPECT_EQ(outside.Scripts(), 2u);
}

TEST(TriggerActionsTest, LeaveRectFiresOnlyAfterBeingInside) {
    TriggerLevel t({211, 0, 10}, 120, 50);
    EXPECT_EQ(t.Frame(), 1) << "outside, never in";
    t.level.PlacePlayer(t.layer, 99, 99);
    EXPECT_EQ(t.Frame(), 1);
    EXPECT_EQ(t.Frame(), 1);
    t.level.PlacePlayer(t.layer, 100, 99);
    EXPECT_EQ(t.Frame(), 4);
    EXPECT_EQ(t.Scripts(), 3u);
    EXPECT_EQ(t.Frame(), 0);
    // A new run of the key frame forgets that she was inside.
    t.action->status = t.action->Start();
    EXPECT_EQ(t.Frame(), 1);
    EXPECT_EQ(t.Scripts(), 3u);
}

// The actor boxes of 214 and 216 about actor 7 at (300, 100): 28 x 2 px half sizes unless p2 and p3 say
// otherwise, inclusive.
TEST(TriggerActionsTest, ActorBoxes) {
    const struct {
        uint8_t halfWidth, halfHeight;
        int32_t x, y;
        bool inside;
    } cases[] = {
        {0, 0, 272, 98, true},   {0, 0, 328, 102, true},  {0, 0, 271, 100, false},
        {0, 0, 329, 100, false}, {0, 0, 300, 97, false},  {0, 0, 300, 103, false},
        {5, 9, 305, 109, true},  {5, 9, 306, 100, false}, {5, 9, 300, 110, false},
    };
    for (uint16_t type : {214, 216}) {
        for (const auto& c : cases) {
            TriggerLevel t({type, 7, c.halfWidth, c.halfHeight}, c.x, c.y);
            t.PlaceActor(7, 300, 100);
            EXPECT_EQ(t.Frame(kPress), c.inside ? 0 : 1) << type << " at " << c.x << "," << c.y;
            EXPECT_EQ(GameTick::Get().newlyPressed,
                      c.inside && type == 214 ? kButton_Up | kButton_Left : kPress)
                << type << ": only 214 takes the press";
        }
    }
}

// The actor is looked up every frame, in the scripted and the actor lists but not among the enemies; without
// one both wait for ever.
TEST(TriggerActionsTest, ActorBoxesWaitWhileTheirActorIsMissing) {
    for (uint16_t type : {214, 216}) {
        TriggerLevel t({type, 7}, 300, 100);
        t.PlaceActor(7, 300, 100, GameLayer::kList_Enemies);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(t.Frame(kPress), 1) << type;
        EXPECT_EQ(GameTick::Get().newlyPressed, kPress);
        t.PlaceActor(7, 300, 100, GameLayer::kList_Npcs);
        EXPECT_EQ(t.Frame(kPress), 0) << type;
        EXPECT_EQ(t.action->state, ScriptAction::kState_Done);
    }
}

// Id 1 is the heroine herself, never an actor of the lists: she stands in her own box.
TEST(TriggerActionsTest, ActorBoxesOfIdOneAreAboutTheHeroine) {
    for (uint16_t type : {214, 216}) {
        TriggerLevel t({type, 1}, 50, 50);
        t.PlaceActor(1, 400, 400);
        EXPECT_EQ(t.Frame(kPress), 0) << type;
    }
}

// What the press waits need besides her place: 214 and 212 refuse while a conversation shows, 215 does
// not; all want the press and a heroine who may interact. A refused press is left for others.
TEST(TriggerActionsTest, PressWaitsConditions) {
    const struct {
        const char* name;
        uint16_t pressed;
        bool idle, control;
        uint16_t expected212, expected214, expected215;
    } cases[] = {
        {"all", kPress, true, true, 4, 0, 0},
        {"no press", kButton_Up, true, true, 1, 1, 1},
        {"conversation shown", kPress, false, true, 1, 1, 0},
        {"no control", kPress, true, false, 1, 1, 1},
    };
    for (const auto& c : cases) {
        for (const auto& [act, expected] :
             {std::pair{Act{212, 0, 10}, c.expected212}, std::pair{Act{214, 7}, c.expected214},
              std::pair{Act{215}, c.expected215}}) {
            const uint16_t type = act.type;
            TriggerLevel t(act);
            t.PlaceActor(7, 50, 50);
            t.dialogue->idle = c.idle;
            t.level.env->player->SetControlEnabled(c.control);
            EXPECT_EQ(t.Frame(c.pressed), expected) << type << " " << c.name;
            const bool taken = expected != 1;
            EXPECT_EQ(GameTick::Get().newlyPressed,
                      taken ? uint16_t(c.pressed & ~ScriptAction::kInteractConsumeMask) : c.pressed)
                << type << " " << c.name;
        }
    }
}

TEST(TriggerActionsTest, WaitInAndOutsideRect) {
    TriggerLevel in({217}, 120, 50);
    EXPECT_EQ(in.Frame(), 1);
    in.level.PlacePlayer(in.layer, 0, 0);
    EXPECT_EQ(in.Frame(), 0);
    EXPECT_EQ(in.action->state, ScriptAction::kState_Done);
    TriggerLevel out({219}, 0, 99);
    EXPECT_EQ(out.Frame(), 1);
    out.level.PlacePlayer(out.layer, 0, 100);
    EXPECT_EQ(out.Frame(), 0);
    TriggerLevel never({219}, 300, 300);
    EXPECT_EQ(never.Frame(), 0) << "outside without ever having been in";
}

TEST(TriggerActionsTest, WaitLevelByteReadsBankZero) {
    TriggerLevel t({220, 5, 7});
    EXPECT_EQ(t.Frame(), 1);
    t.level.env->levelBytes.Set(1, 5, 7);
    t.level.env->levelBytes.Set(0, 6, 7);
    EXPECT_EQ(t.Frame(), 1);
    t.level.env->levelBytes.Set(0, 5, 7);
    t.level.PlacePlayer(t.other, 50, 50);
    EXPECT_EQ(t.Frame(), 0) << "runs on any layer";
    t.level.env->levelBytes.Set(0, 5, 0);
    EXPECT_EQ(t.Frame(), 0) << "done stays done";
}

// The timer alone (the test level's fake takes type 221 in its machine).
TEST(TriggerActionsTest, WaitTimerCompletesOnItsCountedUpdate) {
    const struct {
        uint8_t atOnce;
        uint16_t frames;
        uint32_t completesOn;
    } cases[] = {{0, 60, 60}, {1, 60, 1}, {0, 0, 1}, {0, 1, 1}, {0, 2, 2}, {1, 0, 1}};
    for (const auto& c : cases) {
        TriggerLevel t({220, kHolderByte, 1});
        LevelObjectRecord record{};
        record.type = ScriptActionWaitTimer::kType;
        record.params[1] = c.atOnce;
        record.params[4] = uint8_t(c.frames);
        record.params[5] = uint8_t(c.frames >> 8);
        ScriptActionWaitTimer timer(t.level.env.get(), t.machine->slots[0], record);
        LogCapture log;
        timer.Start();
        uint32_t n = 1;
        while (timer.Update() == 1 && n < 1000) ++n;
        EXPECT_EQ(n, c.completesOn) << int(c.atOnce) << " " << c.frames;
        EXPECT_EQ(timer.state, ScriptAction::kState_Done);
        EXPECT_EQ(timer.Update(), 0);
        EXPECT_EQ(log.Contains("ScriptActionWaitTimer Goal Reached:0"), c.atOnce != 0);
    }
    TriggerLevel t({220, kHolderByte, 1});
    LevelObjectRecord record{};
    record.params[4] = 5;
    ScriptActionWaitTimer timer(t.level.env.get(), t.machine->slots[0], record);
    timer.Start();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(timer.Update(), 1);
    timer.Start(); // a jump back counts afresh
    for (int i = 0; i < 4; ++i) EXPECT_EQ(timer.Update(), 1);
    EXPECT_EQ(timer.Update(), 0);
}

// Up inside the rect while she stands still and is not in the door walk; Up is never taken.
TEST(TriggerActionsTest, WaitUpInRectConditions) {
    const struct {
        const char* name;
        uint16_t pressed;
        uint8_t state;
        Fixed vy, carryY;
        uint8_t keep;
        uint16_t expected;
        uint8_t stateAfter;
    } cases[] = {
        {"standing", kButton_Up, 2, 0, 0, 0, 0, 45},
        {"kept state", kButton_Up, 2, 0, 0, 1, 0, 2},
        {"no up", kButton_Interact, 2, 0, 0, 0, 1, 2},
        {"door walk", kButton_Up, 45, 0, 0, 0, 1, 45},
        {"door walk end", kButton_Up, 46, 0, 0, 0, 1, 46},
        {"falling", kButton_Up, 2, 1, 0, 0, 1, 2},
        {"rising", kButton_Up, 2, -4096, 0, 0, 1, 2},
        {"on a moving platform", kButton_Up, 2, 0, 4096, 0, 1, 2},
    };
    for (const auto& c : cases) {
        TriggerLevel t({222, 0, c.keep});
        GameEntity* form = t.level.env->player->form;
        form->state = c.state;
        form->forceEnter = 1;
        form->velocity.y = c.vy;
        form->carryOffset.y = c.carryY;
        GameTick::Get().newlyPressed = c.pressed;
        t.machine->Update();
        EXPECT_EQ(t.action->GetStatus(), c.expected) << c.name;
        EXPECT_EQ(form->state, c.stateAfter) << c.name;
        EXPECT_EQ(form->forceEnter, c.stateAfter == c.state ? 1 : 0)
            << c.name << ": the walk starts at its first phase";
        EXPECT_EQ(GameTick::Get().newlyPressed, c.pressed) << c.name;
    }
}

TEST(TriggerActionsTest, CountdownReplacesTheLevelsAndLocksControlAtZero) {
    TriggerLevel t({183, 0, 0, 0, 300});
    EnvBase& env = *t.level.env;
    env.countdown = std::make_unique<CountdownTimer>(&env, 50, 0, 0);
    const CountdownTimer* old = env.countdown.get();
    EXPECT_EQ(t.Frame(), 1);
    ASSERT_NE(env.countdown, nullptr);
    EXPECT_NE(env.countdown.get(), old) << "the running one gave way";
    EXPECT_EQ(env.countdown->framesLeft, 300u);
    EXPECT_EQ(env.countdown->baseX, FixedFromInt(170));
    EXPECT_EQ(env.countdown->baseY, FixedFromInt(15));
    EXPECT_EQ(env.countdown->challenge, &env.challenge);
    EXPECT_EQ(t.action->state, ScriptAction::kState_Second);
    env.countdown->framesLeft = 1;
    EXPECT_EQ(t.Frame(), 1);
    EXPECT_TRUE(env.player->IsControlEnabled());
    env.countdown->framesLeft = 0;
    EXPECT_EQ(t.Frame(), 0);
    EXPECT_FALSE(env.player->IsControlEnabled());
    EXPECT_EQ(t.action->state, ScriptAction::kState_Done);
    EXPECT_NE(env.countdown, nullptr) << "the timer stays up at zero";
    // Removed by someone else, it counts as run out.
    TriggerLevel gone({183, 0, 0, 0, 300});
    EXPECT_EQ(gone.Frame(), 1);
    gone.level.env->countdown.reset();
    EXPECT_EQ(gone.Frame(), 0);
    EXPECT_FALSE(gone.level.env->player->IsControlEnabled());
}

// The level's transition byte frame by frame: the level's own first fade-in starts nothing; each room
// switch arms it and the new room's fade-in (or the next frame of a switch to white) starts script 10.
TEST(TriggerActionsTest, RoomEntryScriptStartsOncePerRoomSwitch) {
    const struct {
        const char* name;
        std::vector<uint8_t> states;
        std::vector<uint32_t> scripts; // after each frame
    } cases[] = {
        {"two switches to black", {1, 1, 0, 2, 2, 1, 1, 0, 0, 2, 1, 0}, {2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4}},
        {"instant switch", {0, 5, 5, 5, 4, 0}, {2, 2, 3, 3, 3, 3}},
        {"leaving and fading in from white", {3, 4, 0}, {2, 2, 2}},
    };
    for (const auto& c : cases) {
        TriggerLevel t({197, 10});
        for (size_t i = 0; i < c.states.size(); ++i) {
            t.level.env->fadeState = c.states[i];
            EXPECT_EQ(t.Frame(), 1) << c.name << " frame " << i << ": never completes";
            EXPECT_EQ(t.Scripts(), c.scripts[i]) << c.name << " frame " << i;
        }
        EXPECT_EQ(t.action->state, ScriptAction::kState_Started) << c.name;
    }
}

} // namespace script_actions_triggers_test
