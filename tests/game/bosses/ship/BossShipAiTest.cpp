// The walking ship's two programmes: what each mode queues, the six patterns of the second fight, the
// events, and a blow that runs the hurt out before the plan after a hit.
#include "game/bosses/ship/BossShipAi.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/bosses/ship/ShipTestSupport.h"

namespace {

using namespace ship_test;
using S = BossShip::State;
using Plan = std::vector<std::pair<int, int>>; // (state, frames)

// The helpers turn the command queue into a plain list of (state, frames) pairs, so that a whole
// plan can be compared in one check. Nothing is run by them: PlanOf only asks the ship's programme
// what it would queue.
class BossShipAiTest : public ShipWorld {
protected:
    static Plan Queued(AiBehaviorBase& ai) {
        Plan out;
        // Walks the ring from the read to the write index without taking anything out, so the
        // queue can be read again. The step wraps at kSize, as a plan may run past the end of the
        // array.
        for (uint16_t i = ai.queue.readIndex; i != ai.queue.writeIndex;
             i = uint16_t((i + 1) % AiCommandQueue::kSize)) {
            const AiCommand& c = ai.queue.commands[i];
            EXPECT_EQ(c.kind, AiCommand::kRunState);
            out.emplace_back(c.value, c.frames);
        }
        return out;
    }
    // The queue is emptied first so that only this plan is returned. Planning may itself change
    // the mode, so the mode after it has to be read once this has returned.
    static Plan PlanOf(BossShip& ship, uint8_t mode) {
        ship.ai->queue.Clear();
        ship.ai->mode = mode;
        ship.ai->PlanCommands();
        return Queued(*ship.ai);
    }
    static Plan Join(std::initializer_list<Plan> parts) {
        Plan out;
        for (const Plan& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

const Plan kGrabHoldThrow{{32, 600}, {33, 180}, {34, 600}};
const Plan kRetreat{{36, 1600}, {37, 1600}, {38, 1600}};
const Plan kWalkToA{{53, 500}, {28, 500}, {55, 600}, {27, 60}};
const Plan kAnchor{{49, 600}, {27, 60}};
// After the first two steps, state 34 comes three times with 47 between them.
const Plan kBarrels{{32, 600}, {33, 30}, {34, 600}, {47, 600}, {34, 600}, {47, 600}, {34, 600}};
const Plan kIdle{{27, 60}};
// Only the middle step varies in length: the patterns use 240 or 600 frames.
Plan Back(int n) {
    return Plan{{54, 600}, {46, n}, {56, 600}};
}

TEST_F(BossShipAiTest, TheFirstFightsCycleWalksBackOnlyWhenFarFromA) {
    // The limit is 30 px past A and is itself still near: at x = 130 the ship stays, at 131 it
    // walks back. Being short of A, as at -40, never counts as far.
    struct Case {
        int32_t pastA;
        bool walksBack;
    } const cases[] = {{-40, false}, {0, false}, {30, false}, {31, true}, {250, true}};
    BossShip& ship = MakeShip(0);
    ship.pointA = FixedVec2{100 * kPx, 200 * kPx};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pastA);
        ship.position.x = (100 + c.pastA) * kPx;
        const Plan walk{{53, 300}, {28, 400}, {55, 300}};
        // The same three states as in the second fight's walk to A, but with shorter times and no
        // idle after them.
        const Plan expected =
            Join({kIdle, c.walksBack ? walk : Plan{}, kGrabHoldThrow, kIdle, Plan{{31, 600}}});
        EXPECT_EQ(PlanOf(ship, BossShipAiA::kMode_Cycle), expected);
    }
}

TEST_F(BossShipAiTest, EachModeOfTheFirstFightQueuesItsRow) {
    // modeAfter shows which rows move the programme on: 9 and 12 go to mode 4, and 10 goes to 7.
    // Modes 3 and 8 queue nothing and stay as they are.
    struct Case {
        uint8_t mode;
        bool shortOfB;
        Plan plan;
        uint8_t modeAfter;
    };
    const Case cases[] = {
        {5, false, {{40, 65535}}, 5},
        {6, false, {{21, 20000}}, 6},
        {7, false, kRetreat, 7},
        {9, false, {{22, 60000}, {21, 120}, {23, 600}, {21, 60}, {24, 1600}, {25, 1600}, {26, 180}}, 4},
        {10, true, Join({{{30, 90}}, kRetreat}), 7},
        {10, false, kRetreat, 7},
        {11, false, {{27, 20000}}, 11},
        {12, false, kGrabHoldThrow, 4},
        {3, false, {}, 3},
        {8, false, {}, 8},
    };
    BossShip& ship = MakeShip(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ship.position.x = 100 * kPx;
        // The ship is at 100 px, so B lies 31 or 30 px ahead. Only more than 30 counts as short of
        // B, and then one more step comes before the retreat.
        ship.pointB.x = (c.shortOfB ? 131 : 130) * kPx;
        EXPECT_EQ(PlanOf(ship, c.mode), c.plan);
        EXPECT_EQ(ship.ai->mode, c.modeAfter);
    }
}

TEST_F(BossShipAiTest, EachModeOfTheSecondFightQueuesItsRow) {
    const Plan counter{{22, 600}, {21, 30}, {23, 600}, {22, 600}, {21, 30}, {43, 600}};
    // This part joins mode 9 only at low health: with 3 left the plan goes from the counter
    // straight to the finish, with 2 or 1 it goes in between.
    const Plan third{{22, 600}, {21, 30}, {44, 600}, {21, 60}};
    const Plan finish{{57, 600}, {24, 1600}, {25, 1600}, {26, 180}};
    struct Case {
        uint8_t mode;
        uint16_t health;
        bool shortOfB;
        Plan plan;
        uint8_t modeAfter;
    };
    const Case cases[] = {
        {5, 0, false, {{58, 3600}}, 5},
        {6, 4, false, {{27, 20000}}, 6},
        {7, 4, false, kRetreat, 7},
        {9, 3, false, Join({counter, finish}), 4},
        {9, 2, false, Join({counter, third, finish}), 4},
        {9, 1, false, Join({counter, third, finish}), 4},
        {10, 3, true, Join({{{45, 600}}, kRetreat}), 7},
        {10, 3, false, kRetreat, 7},
        {11, 3, false, {}, 11},
        {12, 3, false, {}, 12},
    };
    BossShip& ship = MakeShip(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // Health has to be set before the plan is made, because mode 9 chooses its parts by it.
        ship.health = c.health;
        ship.position.x = 100 * kPx;
        ship.pointB.x = (c.shortOfB ? 131 : 130) * kPx;
        EXPECT_EQ(PlanOf(ship, c.mode), c.plan);
        EXPECT_EQ(ship.ai->mode, c.modeAfter);
    }
}

TEST_F(BossShipAiTest, TheSecondFightsSixPatterns) {
    const Plan patterns[BossShipAiB::kPatterns] = {
        Join({kWalkToA, kAnchor, Back(240), kIdle, kBarrels}),
        Join({kAnchor, kWalkToA, kAnchor, Back(240), kIdle, kBarrels}),
        Join({kBarrels, kIdle, kWalkToA, kAnchor, Back(600)}),
        Join({kAnchor, kWalkToA, kBarrels, kIdle, Back(600)}),
        Join({kWalkToA, kBarrels, kIdle, Back(600), kIdle, Plan{{49, 600}}}),
        Join({kAnchor, kWalkToA, Back(600), kIdle, kAnchor, kBarrels}),
    };
    BossShip& ship = MakeShip(1);
    auto& ai = static_cast<BossShipAiB&>(*ship.ai);
    for (uint32_t r = 0; r < BossShipAiB::kPatterns; ++r) {
        SCOPED_TRACE(r);
        ai.queue.Clear();
        // Called directly, a pattern is queued without the idle that the cycle puts before it.
        ai.PlanPattern(r);
        EXPECT_EQ(Queued(ai), patterns[r]);
        // The longest patterns, the second and the last, have 19 commands; with the leading idle
        // that makes exactly 20.
        EXPECT_LE(Queued(ai).size() + 1, 20u) << "with the idle before it, within the ring";
    }
    // The cycle idles, then rolls its pattern.
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        // Seeding twice with the same value lets the test draw the number first and the ship draw
        // the same one afterwards. This holds only while the cycle draws nothing else before it
        // picks the pattern.
        GameSrand(seed);
        const uint32_t r = uint32_t(GameRand() % 6);
        GameSrand(seed);
        EXPECT_EQ(PlanOf(ship, BossShipAiA::kMode_Cycle), Join({kIdle, patterns[r]})) << seed;
    }
}

TEST_F(BossShipAiTest, EventsClearRunOutAndRegroupOnlyTheFirstFight) {
    // Each case starts with three commands, a timer of 7 and mode 4, so a value that differs from
    // these was changed by the event. In the last row both 0x1000 and 0x2000 are set, and the
    // untouched 7 shows that the interrupt is handled first.
    struct Case {
        const char* name;
        uint32_t events;
        uint8_t variant;
        bool answer;
        size_t queued; // of the three queued before
        uint16_t timer;
        uint8_t mode;
    } const cases[] = {
        {"killed", 0x40, 0, false, 0, 120, 4},
        {"interrupt", 0x1000, 0, true, 0, 7, 4},
        {"run out", 0x2000, 0, true, 3, 9999, 4},
        {"regroup", 0x4000, 0, true, 4, 7, 11},
        {"regroup, second fight", 0x4000, 1, true, 3, 7, 4},
        {"nothing", 0x08, 1, true, 3, 7, 4},
        {"interrupt first", 0x3000, 1, true, 0, 7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BossShip& ship = MakeShip(c.variant);
        ship.ai->queue.Clear();
        for (int i = 0; i < 3; ++i) ship.ai->queue.Push(AiCommand::kRunState, 27, 10);
        ship.ai->stateTimer = 7;
        ship.ai->mode = 4;
        EXPECT_EQ(ship.ai->HandleEvent(c.events), c.answer);
        EXPECT_EQ(ship.ai->queue.Count(), c.queued);
        EXPECT_EQ(ship.ai->stateTimer, c.timer);
        EXPECT_EQ(ship.ai->mode, c.mode);
        // Four commands, not seven: the regroup replaces the three that were queued and does not
        // add to them.
        if (c.events == 0x4000 && c.variant == 0) {
            EXPECT_EQ(Queued(*ship.ai), (Plan{{24, 1600}, {25, 1600}, {26, 180}, {27, 6000}}));
        }
        ship.Destroy();
    }
}

TEST_F(BossShipAiTest, ABlowRunsTheHurtOutThenThePlanAfterAHit) {
    // next names the first three states after the hurt, not the whole plan. When short of B, the
    // extra step takes the first place and state 38 is not waited for.
    struct Case {
        uint8_t variant;
        bool shortOfB;
        std::vector<int> next;
    } const cases[] = {
        {0, true, {30, 36, 37}}, {0, false, {36, 37, 38}}, {1, true, {45, 36, 37}}, {1, false, {36, 37, 38}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.variant) << (c.shortOfB ? " short of B" : ""));
        BossShip& ship = MakeShip(c.variant);
        ship.position.x = 100 * kPx;
        ship.pointA = FixedVec2{40 * kPx, 200 * kPx};
        // With the ship at 100 px, B is either 200 px ahead, which is short of it, or 10 px ahead,
        // which is within the 30 px limit.
        ship.pointB = FixedVec2{(c.shortOfB ? 300 : 110) * kPx, 200 * kPx};
        // Held with a long plan queued behind: the blow clears it.
        Queue(ship,
              {{S::kState_Hold, 180}, {S::kState_Throw, 600}, {S::kState_Idle, 60}, {S::kState_Anchor, 600}});
        // One frame lets the ship take up the hold, so the blow meets it in that state with the
        // other commands still waiting.
        Frame(ship);
        AttackRecord blow(AttackRecord::kKind_PikeBall, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1);
        ASSERT_TRUE(ship.ReceiveAttack(blow));
        Frame(ship);
        ASSERT_EQ(ship.state, S::kState_Hurt);
        EXPECT_EQ(ship.ai->stateTimer, BossShipAiA::kRunOutFrames);
        // The throw, idle and anchor that were waiting are gone, so whatever follows the hurt must
        // come from a new plan.
        EXPECT_EQ(ship.ai->queue.Count(), 0);
        std::vector<int> states;
        // Stops once enough states are seen, or after 400 frames if the ship gets stuck; the
        // comparison then shows how far it came.
        for (int i = 0; i < 400 && states.size() < c.next.size(); ++i) {
            const uint8_t before = ship.state;
            Frame(ship);
            // A change of state or a first frame marks an entry. The hurt is left out, and a state
            // equal to the last one noted is not noted twice.
            if (ship.state != before || ship.framesInState == 1) {
                if (ship.state != S::kState_Hurt && (states.empty() || states.back() != ship.state))
                    states.push_back(ship.state);
            }
            // Falls land at once: the drop reaches below A at once.
            if (ship.state == S::kState_Drop) ship.position.y = ship.pointA.y + 81 * kPx;
        }
        // For a drop the loop puts the ship 81 px below A, at y = 281, so the states that follow
        // are reached without waiting for the fall.
        EXPECT_EQ(states, c.next);
        ship.Destroy();
    }
}

} // namespace
