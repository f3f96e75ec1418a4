// How a regular enemy plugs into its bases: the command ring's answers, the planless frames, and the
// knight's behaviour as a table of events and modes.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "game/enemies/Knight.h"
#include "game/enemies/KnightAi.h"
#include "tests/game/enemies/EnemyTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace enemy_test;
using Command = std::tuple<uint16_t, uint16_t, uint16_t>; // kind, value, frames

// The ring is taken by value, so popping empties a copy and the caller's ring keeps its commands.
std::vector<Command> Contents(AiCommandQueue q) {
    std::vector<Command> out;
    while (!q.Empty()) {
        const AiCommand c = q.Pop();
        out.emplace_back(c.kind, c.value, c.frames);
    }
    return out;
}

// Clearing first makes the ring hold exactly the listed commands, in order, whatever was queued
// before.
void Fill(AiCommandQueue& q, const std::vector<Command>& commands) {
    q.Clear();
    for (const auto& [kind, value, frames] : commands) q.Push(kind, value, frames);
}

// A behaviour whose plan for each mode is given by the test; it counts its plannings.
class ScriptedAi : public AiBehavior {
public:
    using AiBehavior::AiBehavior;
    // The count goes up before the mode is looked up, so a planning that finds no plan still
    // counts. That is how a test tells "asked and got nothing" from "never asked".
    void PlanCommands() override {
        ++plans;
        if (mode < plansByMode.size())
            for (const auto& [kind, value, frames] : plansByMode[mode]) queue.Push(kind, value, frames);
    }
    // Indexed by mode; a mode at or past the end has no plan and pushes nothing.
    std::vector<std::vector<Command>> plansByMode;
    int plans = 0;
};

class EnemyPatternTest : public EnemyLayerWorld {
protected:
    // The attack clip is reset through the class, not through a knight, so a change to it could
    // outlive the test that made it.
    void TearDown() override {
        Knight::ResetAttackClip();
        EnemyLayerWorld::TearDown();
    }
    // The enemy list takes ownership, so the reference is good until the list's DeleteAll. Callers
    // pass y 159, one pixel above the test floor at y 160.
    Knight& MakeKnight(int16_t x, int16_t y) {
        auto* k = new Knight(&env, &layer, EnemyRecord(Knight::kTypePlain, x, y), nullptr);
        Enemies().Append(k);
        return *k;
    }
};

TEST_F(EnemyPatternTest, NextStateRunsTheRing) {
    struct Case {
        const char* name;
        uint8_t mode;
        std::vector<Command> ring;
        uint8_t state;
        uint16_t timer;
        uint8_t modeAfter;
        int plans;
        // Commands still in the ring after the one NextState call. In the first case planning
        // pushes two, the first is popped as the answer (state 3 for 50 frames) and one is left.
        size_t left;
    } const cases[] = {
        {"an empty ring plans", 0, {}, 3, 50, 0, 1, 1},
        {"a state runs for its frames", 0, {{1, 20, 7}, {1, 2, 9}}, 20, 7, 0, 0, 1},
        {"a mode command that empties the ring plans with the new mode", 0, {{2, 1, 0}}, 21, 11, 1, 1, 0},
        {"a mode command before more commands does not plan", 0, {{2, 1, 0}, {1, 5, 9}}, 5, 9, 1, 0, 0},
        {"a failed condition falls through", 0, {{3, 7, 0}, {1, 4, 11}}, 4, 11, 0, 0, 0},
        {"a condition that holds answers", 0, {{3, 9, 33}, {1, 4, 11}}, 2, 33, 0, 0, 1},
        {"an unknown kind answers nothing", 0, {{6, 4, 11}, {1, 4, 11}}, 0, 0xFFFF, 0, 0, 1},
        {"a mode without a plan answers nothing", 2, {}, 0, 0xFFFF, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Knight& k = MakeKnight(100, 159);
        ScriptedAi ai(&k);
        // Modes 0 and 1 have plans and mode 2 has none. A ring of just {2, 1, 0} switches to mode
        // 1, runs dry, plans {1, 21, 11} and so answers state 21 for 11 frames.
        ai.plansByMode = {{{1, 3, 50}, {1, 2, 60}}, {{1, 21, 11}}};
        ai.mode = c.mode;
        // A marker: the cases that answer nothing expect 0xFFFF back, which shows that the timer
        // was left alone.
        ai.stateTimer = 0xFFFF;
        Fill(ai.queue, c.ring);
        EXPECT_EQ(ai.NextState(2), c.state);
        EXPECT_EQ(ai.stateTimer, c.timer);
        EXPECT_EQ(ai.mode, c.modeAfter);
        EXPECT_EQ(ai.plans, c.plans);
        EXPECT_EQ(ai.queue.Count(), c.left);
        // Frees the knight, so all checks on this case have to come before it.
        Enemies().DeleteAll();
    }
}

TEST_F(EnemyPatternTest, AFullRingDropsFurtherPushes) {
    Knight& k = MakeKnight(100, 159);
    ScriptedAi ai(&k);
    // Pushes states 30 to 60, with i as the frames. The ring holds 29, so 30 to 58 stay, and 59
    // and 60 are lost without disturbing the earlier ones.
    for (uint16_t i = 0; i < 31; ++i) ai.queue.Push(AiCommand::kRunState, uint16_t(30 + i), i);
    ASSERT_EQ(ai.queue.Count(), 29);
    std::vector<uint8_t> states;
    for (int i = 0; i < 29; ++i) states.push_back(ai.NextState(2));
    EXPECT_EQ(states.front(), 30);
    EXPECT_EQ(states.back(), 58) << "the 30th and 31st were dropped";
    EXPECT_EQ(ai.plans, 0);
    // The ring is now dry, so this call plans; with no plans given it gets nothing and answers
    // state 0.
    EXPECT_EQ(ai.NextState(2), 0);
    EXPECT_EQ(ai.plans, 1);
}

// A mode without a plan: every frame that asks for a state logs it and keeps the state; a plan ends it.
TEST_F(EnemyPatternTest, EveryPlanlessFrameSaysSo) {
    Knight& k = MakeKnight(100, 159);
    k.Update();
    ASSERT_EQ(k.state, EnemyBase::kState_Walk);
    // An empty ring, a mode the knight has no plan for and a spent timer together make the next
    // updates ask for a state and get none.
    k.ai->queue.Clear();
    k.ai->SetMode(7);
    k.ai->stateTimer = 0;
    LogCapture log;
    const std::string line = "\n\nvoid EnemyBase::UpdateBehavior() NO State Returned!\n";
    for (int frame = 1; frame <= 5; ++frame) {
        k.Update();
        int said = 0;
        // The log is not cleared between frames, so the running total must equal the frame number:
        // exactly one line per frame. The comparison is with the whole line, newlines included.
        for (const std::string& l : log.Lines()) said += l == line;
        EXPECT_EQ(said, frame);
        EXPECT_EQ(k.state, EnemyBase::kState_Walk);
    }
    k.ai->SetMode(KnightAi::kMode_Patrol);
    // Drops the five lines logged above, which would otherwise fail the check below.
    log.Clear();
    k.Update();
    EXPECT_FALSE(log.Contains("NO State Returned!"));
    EXPECT_EQ(k.state, EnemyBase::kState_Walk);
    EXPECT_EQ(k.framesInState, 1u) << "a fresh walk";
}

// The knight's planner and answers. Rolled lengths and choices are read off the generator in the order
// they are drawn.
TEST_F(EnemyPatternTest, KnightBehaviourByModeAndEvent) {
    // Placeholders standing in a command's value or frames until the roll is known. A kBlockGuard
    // command is left out when its roll is a multiple of 4 and otherwise runs 15 frames.
    enum Roll : uint16_t { kGuardRoll = 0xFFFF, kTailRoll = 0xFFFE, kBlockGuard = 0xFFFD };
    struct Case {
        const char* name;
        uint8_t mode;
        uint32_t events; // 0xFFFFFFFF: plan instead of an event
        // Not checked for the plan cases, which call PlanCommands instead of HandleEvent.
        bool answer;
        // 77 means the timer was not touched, 0 that the current state was cut short.
        uint16_t timer;
        std::vector<Command> queued; // kGuardRoll frames: rand() % 180 + 60; kTailRoll state: 25 or 2
    } const cases[] = {
        {"patrol plan", 0, 0xFFFFFFFF, true, 77, {{1, 3, 300}, {1, 2, 60}, {1, 15, 120}}},
        {"engage plan", 4, 0xFFFFFFFF, true, 77,
         {{1, 20, 120}, {1, 22, kGuardRoll}, {1, 21, 240}, {3, 0, 0}, {1, 12, 300}, {1, kTailRoll, 60}}},
        {"no plan in another mode", 1, 0xFFFFFFFF, true, 77, {{1, 9, 9}}},
        {"patrol: no ground", 0, 0x02, true, 0, {{1, 2, 60}, {1, 15, 120}}},
        {"patrol: wall", 0, 0x04, false, 0, {{1, 2, 60}, {1, 15, 120}}},
        {"patrol: she is near", 0, 0x08, true, 0, {{3, 0, 0}, {2, 4, 0}}},
        {"patrol: nothing", 0, 0, true, 77, {{1, 9, 9}}},
        {"patrol: hit while idle", 0, 0x200, true, 77, {{1, 9, 9}}},
        {"killed", 0, 0x40, false, 168, {}},
        {"killed while engaged", 4, 0x48, false, 168, {}},
        {"engaged: hurt", 4, 0x20, true, 0,
         {{3, 0, 0}, {1, 23, 120}, {1, 22, kBlockGuard}, {1, 21, 240}, {3, 0, 0}, {1, 12, 300}, {1, kTailRoll, 60}}},
        {"engaged: she has gone", 4, 0, true, 0, {{1, 21, 240}, {2, 0, 0}}},
        {"engaged: she is near", 4, 0x08, true, 77, {{1, 9, 9}}},
        {"engaged: hit while idle, near", 4, 0x208, true, 0,
         {{1, 20, 120}, {1, 22, kGuardRoll}, {1, 21, 240}, {3, 0, 0}, {1, 12, 300}, {1, kTailRoll, 60}}},
        {"engaged: near at a wall", 4, 0x0C, false, 0, {{1, 2, 60}, {1, 15, 120}, {2, 0, 0}}},
        {"engaged: near at a drop", 4, 0x0A, true, 0, {{1, 2, 60}, {1, 15, 120}, {2, 0, 0}}},
        {"another mode", 2, 0x04, true, 77, {{1, 9, 9}}},
    };
    for (uint32_t seed : {3u, 10u, 31u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
            Knight& k = MakeKnight(100, 159);
            KnightAi& ai = *k.knightAi;
            ai.mode = c.mode;
            ai.stateTimer = 77;
            // A marker command. Where a case expects {1, 9, 9}, the ring was left alone; where it
            // is missing, the old commands were thrown away before new ones were queued.
            Fill(ai.queue, {{1, 9, 9}});
            GameSrand(seed);
            // Draws ahead the numbers the knight will see, then the same seed is set again so that
            // it draws them itself. Two are enough, as no case holds more than two placeholders.
            // The braces guarantee left-to-right drawing.
            std::vector<int> rolls{GameRand(), GameRand()};
            GameSrand(seed);
            if (c.events == 0xFFFFFFFF) {
                ai.PlanCommands();
            } else {
                EXPECT_EQ(ai.HandleEvent(c.events), c.answer);
            }
            EXPECT_EQ(ai.stateTimer, c.timer);
            // The expected ring with the rolls put in.
            std::vector<Command> expected;
            size_t roll = 0;
            // The command is copied, so filling in the placeholders leaves the table intact for
            // the next seed.
            for (auto [kind, value, frames] : c.queued) {
                // Gives 60 to 239 frames: a roll of 500 leaves 140, so 200 frames.
                if (frames == kGuardRoll) frames = uint16_t(rolls[roll++] % 180 + 60);
                if (frames == kBlockGuard) {
                    // The roll is used up even when the command is skipped, so the tail choice
                    // after it still reads the second number.
                    if (rolls[roll++] % 4 == 0) continue;
                    frames = 15;
                }
                // An even roll gives state 25, an odd one state 2.
                if (value == kTailRoll) value = rolls[roll++] % 2 == 0 ? 25 : 2;
                expected.emplace_back(kind, value, frames);
            }
            EXPECT_EQ(Contents(ai.queue), expected);
            Enemies().DeleteAll();
        }
    }
}

} // namespace
