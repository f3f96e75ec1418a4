// The walking ship: where it can be struck and how many blows each fight takes, what the last blow
// writes, the stomp, the script's pings, firing runs and their volleys, the arena points it reads, the
// throw, the hurt flash and the explosion at the end.
#include "game/bosses/ship/BossShip.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/LevelByteTable.h"
#include "game/bosses/ship/BossShipAi.h"
#include "game/bosses/ship/BossShipBarrel.h"
#include "game/bosses/ship/BossShipCannonball.h"
#include "game/bosses/ship/DebrisChunk.h"
#include "game/effects/LandingDust.h"
#include "tests/game/bosses/ship/ShipTestSupport.h"

namespace {

using namespace ship_test;
using S = BossShip::State;

// Drives one ship through chosen states and checks what it leaves behind: its own fields, room
// flags, level bytes, and the entities it adds to the projectile and effect lists. A case usually
// builds a ship with MakeShip, replaces its queue through Enter or Queue, and steps it with Frame,
// which sweeps the room flags before the ship updates. An event or blow given between two frames
// therefore takes effect in the following one. The cases of a test share the environment and the
// heroine, so several tests clear flags, bytes or lists between them.
class BossShipTest : public ShipWorld {
protected:
    // A blow from the heroine's side, taken in the ship's next frame.
    static bool Strike(BossShip& ship) {
        // The result only says whether the blow was accepted. Health and state change when the
        // next Frame runs, so a caller that checks them has to step once more first.
        AttackRecord record(AttackRecord::kKind_PikeBall, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1);
        return ship.ReceiveAttack(record);
    }
    // Holds the barrel, takes a blow, and runs the hurt until the next state comes.
    void HitWhileHolding(BossShip& ship) {
        Enter(ship, S::kState_Hold);
        // Enter only fills the queue and zeroes the timer. This frame runs the state's entry;
        // without it the blow would meet whatever state came before.
        Frame(ship);
        ASSERT_TRUE(Strike(ship));
        // Just one frame follows the blow, so callers find the ship at the start of its hurt with
        // the rest still to come.
        Frame(ship);
    }
    // Pings the ship; true when it answered in that frame.
    bool Ping(BossShip& ship) {
        Post(EnemyBase::kActor_Ping);
        Frame(ship);
        // The event goes to bank 2 under the ship's id 3, and the reply comes back in bank 3 under
        // the same id. State 0 marks a flag not yet swept, and Frame sweeps before the ship runs,
        // so only a reply posted in this very frame counts.
        const RoomFlag* reply = env.roomFlags.Entry(3 * RoomFlagTable::kIds + 3);
        const bool answered = reply && reply->state == 0;
        // Two sweeps drop the ping and its reply, so a stale flag can't answer for the next ping.
        env.roomFlags.Sweep();
        env.roomFlags.Sweep();
        return answered;
    }
    // Posted by the ship in its last frame.
    bool Posted(uint8_t entry) {
        const RoomFlag* flag = env.roomFlags.Entry(entry);
        return flag && flag->state == 0;
    }
};

TEST_F(BossShipTest, EachFightStartsInItsOwnWaitWithItsHealthDepthAndPartsShown) {
    struct Case {
        uint8_t record;
        uint16_t variant, health;
        uint8_t firstState;
        uint32_t depth;
        bool foreground;
    } const cases[] = {
        {0, 0, 3, S::kState_Wait, BossShip::kBackDepth, false},
        {1, 1, 4, S::kState_Idle, BossShip::kFrontDepth, true},
        {7, 0, 3, S::kState_Wait, BossShip::kBackDepth, false}, // an unknown fight is the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.record));
        BossShip& ship = MakeShip(c.record);
        EXPECT_EQ(ship.variant, c.variant);
        EXPECT_EQ(ship.health, c.health);
        EXPECT_EQ(ship.state, c.firstState);
        EXPECT_EQ(ship.ai->mode, BossShipAiA::kMode_Start);
        EXPECT_EQ(ship.assembly->depthBase, c.depth);
        EXPECT_EQ(ship.assembly->parts.size(), BossShip::kParts);
        EXPECT_EQ(ship.GetPartAssembly(), ship.assembly.get());
        EXPECT_EQ(!(ship.PartSprite(BossShip::kPart_Foreground)->flags & Entity2D::kFlag_Hidden),
                  c.foreground);
        for (uint32_t p = 0; p < BossShip::kParts; ++p) {
            const bool hidden = (ship.PartSprite(p)->flags & Entity2D::kFlag_Hidden) != 0;
            // Parts from kPart_Rider upward start hidden in both fights. The foreground depends on
            // the fight and was compared above, so the second check leaves it out.
            if (p >= BossShip::kPart_Rider) {
                EXPECT_TRUE(hidden) << p;
            }
            if (p < BossShip::kPart_Rider && p != BossShip::kPart_Foreground) {
                EXPECT_FALSE(hidden) << p;
            }
        }
        EXPECT_EQ(ship.PartSprite(BossShip::kPart_Barrel)->paletteRow, 12);
        EXPECT_EQ(ship.PartSprite(BossShip::kPart_Cannon)->paletteRow, 11);
        EXPECT_TRUE(env.roomFlags.GetVisible(0, BossShip::kSignalArena) || Posted(BossShip::kSignalArena));
        ship.Destroy();
    }
}

TEST_F(BossShipTest, OnlyTheHeldBarrelTakesBlows) {
    struct Case {
        uint8_t state;
        bool struck;
    } const cases[] = {
        {S::kState_Idle, false},  {S::kState_Grab, false},         {S::kState_Hold, true},
        {S::kState_Throw, false}, {S::kState_HoldWithDrips, true}, {S::kState_Anchor, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossShip& ship = MakeShip(1);
        Enter(ship, c.state);
        Frame(ship);
        EXPECT_EQ(Strike(ship), c.struck);
        Frame(ship);
        // The second fight starts with 4, so an accepted blow leaves 3 and a refused one must
        // leave 4.
        EXPECT_EQ(ship.health, c.struck ? 3 : 4);
        EXPECT_EQ(ship.state == S::kState_Hurt, c.struck);
        ship.Destroy();
    }
}

TEST_F(BossShipTest, TheFirstFightTakesThreeBlowsAndTheSecondFour) {
    for (const auto& [variant, blows] : {std::pair{0, 3}, std::pair{1, 4}}) {
        SCOPED_TRACE(variant);
        BossShip& ship = MakeShip(uint8_t(variant));
        int taken = 0;
        // The limit of 10 ends the loop should blows stop costing health. From 3 the passes leave
        // 2, 1 and 0, so taken is 3; the second fight needs a fourth.
        while (ship.health != 0 && taken < 10) {
            HitWhileHolding(ship);
            ++taken;
            EXPECT_EQ(ship.state, S::kState_Hurt);
            // The flash counter must be back at its full length after each blow, not only after
            // the first.
            EXPECT_EQ(ship.hitFlash, BossShip::kFlashFrames);
        }
        EXPECT_EQ(taken, blows);
        EXPECT_EQ(ship.ai->mode, BossShipAiA::kMode_Beaten);
        // No blow lands at health 0, even on the barrel.
        Enter(ship, S::kState_Hold);
        Frame(ship);
        EXPECT_FALSE(Strike(ship));
        ship.Destroy();
    }
}

TEST_F(BossShipTest, TheLastBlowWritesWhereTheShipWasBeaten) {
    // The byte becomes 2 once the ship stands more than 40 px past point A, and 1 otherwise. With
    // A at 100, a ship at 141 gives 2 and one at 140 gives 1. At 40 it is 60 px short of A and
    // still gives 1, so the distance is signed.
    struct Case {
        int32_t pastA;
        uint8_t byte;
    } const cases[] = {{41, 2}, {40, 1}, {0, 1}, {-60, 1}, {300, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pastA);
        // The level byte outlives each ship, so it is zeroed lest the previous case's result pass
        // for this one.
        env.levelBytes.Set(0, BossShip::kLevelByteResult, 0);
        BossShip& ship = MakeShip(0);
        ship.pointA = FixedVec2{100 * kPx, 200 * kPx};
        ship.position.x = (100 + c.pastA) * kPx;
        ship.health = 1;
        HitWhileHolding(ship);
        EXPECT_EQ(env.levelBytes.Get(0, BossShip::kLevelByteResult), c.byte);
        EXPECT_EQ(ship.ai->mode, BossShipAiA::kMode_Beaten);
        ship.Destroy();
    }
}

TEST_F(BossShipTest, TheStompHurtsOnlyOnItsFirstFrameAndOnlyThroughTheLegs) {
    struct Case {
        const char* name;
        uint32_t part; // the heroine stands at this part
        int32_t dx;
        int hits;
    } const cases[] = {
        {"left leg", BossShip::kPart_LeftLeg, 0, 1},
        {"right leg", BossShip::kPart_RightLeg, 0, 1},
        {"beside the feet", BossShip::kPart_LeftLeg, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The heroine serves all three cases and keeps what was offered to her, so older stomps
        // would be counted again.
        heroine.offered.clear();
        BossShip& ship = MakeShip(0);
        // Legs apart, so a heroine beside the feet is clear of both.
        ship.PartSprite(BossShip::kPart_LeftLeg)->position = FixedVec2{170 * kPx, 200 * kPx};
        // In the third case she stands at 170 + 40 = 210, which is also 20 px short of the right
        // leg. The attack boxes reach 8 px to either side of a leg, so they end at 178 and begin
        // again at 222.
        ship.PartSprite(BossShip::kPart_RightLeg)->position = FixedVec2{230 * kPx, 200 * kPx};
        const FixedVec2 at = ship.PartSprite(c.part)->position;
        PlaceHeroine(FixedToInt(at.x) + c.dx, FixedToInt(at.y));
        Enter(ship, S::kState_Stomp);
        Frame(ship);
        // With the entry frame this makes six frames in the state. A stomp that hurt on each of
        // them would be counted six times instead of once.
        Frames(ship, 5);
        int stomps = 0;
        for (const AttackRecord& r : heroine.offered)
            if (r.kind == AttackRecord::kKind_Ramming) {
                ++stomps;
                EXPECT_EQ(r.damage, 2);
            }
        EXPECT_EQ(stomps, c.hits);
        ship.Destroy();
    }
}

TEST_F(BossShipTest, PingsAreAnsweredInTheEndingStatesOnlyUntilTheirSequenceEnds) {
    for (uint8_t s : {uint8_t(S::kState_Sink), uint8_t(S::kState_Death), uint8_t(S::kState_Idle)}) {
        SCOPED_TRACE(int(s));
        BossShip& ship = MakeShip(1);
        Enter(ship, s);
        Frame(ship);
        std::vector<bool> answers;
        // Idle's short sequence restarts and so answers to the last ping. Thirty frames are meant
        // to outlast the one-shot sequences, whose four keys last 2 frames each.
        for (int i = 0; i < 30; ++i) answers.push_back(Ping(ship));
        const bool loops = s == S::kState_Idle;
        EXPECT_TRUE(answers.front());
        EXPECT_EQ(answers.back(), loops) << "the short sequence has ended";
        // Once unanswered, never answered again.
        bool stopped = false;
        for (bool a : answers) {
            if (stopped) {
                EXPECT_FALSE(a);
            }
            // The flag latches at the first unanswered ping, so a ship that fell silent and then
            // spoke again would fail at that later ping.
            stopped = stopped || !a;
        }
        ship.Destroy();
    }
}

TEST_F(BossShipTest, FiringRunsStopExactlyAtTheirPointAndTheNextStateFollows) {
    struct Case {
        uint8_t state;
        bool cSet;
        int32_t distance; // px from the start to the point
    } const cases[] = {
        {S::kState_FiringRun, true, 42},     {S::kState_FiringRun, false, 40},
        {S::kState_FastFiringRun, true, 61}, {S::kState_FasterFiringRun, true, 3},
        {S::kState_RunRight, false, 31},     {S::kState_WalkRight, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossShip& ship = MakeShip(1);
        ship.floorY = 400 * kPx;
        const FixedVec2 goal{(100 + c.distance) * kPx, 200 * kPx};
        ship.position.x = 100 * kPx;
        (c.cSet ? ship.pointC : ship.pointB) = goal;
        // The firing run stops at C when that is set and falls back on B while C is still zero. B
        // lies 50 px further on here, so a run heading for B would pass the goal: for 42 px, C is
        // at 142 and B at 192.
        if (c.cSet) ship.pointB = FixedVec2{(100 + c.distance + 50) * kPx, 200 * kPx};
        // Both entries allow 5000 frames, far more than the loop's 200, so only arriving can bring
        // the rest state.
        Queue(ship, {{c.state, 5000}, {S::kState_Rest, 5000}});
        int frames = 0;
        while (ship.state != S::kState_Rest && frames < 200) {
            Frame(ship);
            ++frames;
            // Checked in each frame, because a ship that overshot and came back would still pass
            // the final test. A last step that would go past the point has to be cut short.
            EXPECT_LE(ship.position.x, goal.x);
            if (ship.position.x == goal.x && ship.state == c.state) {
                // Arriving zeroes the timer in the same frame, but the queue moves on only in the
                // next. That is why one more Frame comes before the rest state and the zero speed
                // are expected.
                EXPECT_EQ(ship.ai->stateTimer, 0) << "arrived: the run ends";
                Frame(ship);
                EXPECT_EQ(ship.state, S::kState_Rest);
                EXPECT_EQ(ship.velocity.x, 0);
                break;
            }
        }
        EXPECT_EQ(ship.position.x, goal.x);
        Frames(ship, 3);
        EXPECT_EQ(ship.position.x, goal.x) << "it stays";
        ship.Destroy();
    }
}

TEST_F(BossShipTest, FastRunsFireOnTheirFramesAndSomeVolleysCarryGrimlets) {
    // Frames count from 0 in the state, and 125 are tried. The fast run fires at 1 and then on
    // multiples of 23, with grimlets in the first and fourth volleys (1 and 69). The faster one
    // fires at 1 and on multiples of 20, with grimlets in every second volley from the first. The
    // plain run fires at 0 and on multiples of 30, without grimlets.
    struct Case {
        uint8_t state;
        std::vector<uint32_t> volleys, grimlets;
    } const cases[] = {
        {S::kState_FastFiringRun, {1, 23, 46, 69, 92, 115}, {1, 69}},
        {S::kState_FasterFiringRun, {1, 20, 40, 60, 80, 100, 120}, {1, 40, 80, 120}},
        {S::kState_FiringRun, {0, 30, 60, 90, 120}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossShip& ship = MakeShip(1);
        ship.floorY = 400 * kPx;
        ship.position.x = 0;
        // The point is far out of reach, so arriving can't end the run before the last volley.
        ship.pointC = FixedVec2{4000 * kPx, 0};
        Enter(ship, c.state);
        std::vector<uint32_t> volleys, grimlets;
        for (int i = 0; i < 125; ++i) {
            // Frame updates the ship alone, so fired balls stay in the list. A higher count means
            // that this frame fired, and the newest ball is the last one.
            const int before = Count<BossShipCannonball>(Projectiles());
            Frame(ship);
            const auto balls = All<BossShipCannonball>(Projectiles());
            if (int(balls.size()) == before) continue;
            ASSERT_EQ(int(balls.size()), before + 1);
            // framesInState has already moved on when Frame returns, so the frame just run is one
            // less.
            volleys.push_back(ship.framesInState - 1);
            if (balls.back()->grimlets) grimlets.push_back(ship.framesInState - 1);
            EXPECT_EQ(balls.back()->ownScale, BossShipCannonball::kHalfSize) << "fired balls start small";
        }
        EXPECT_EQ(volleys, c.volleys);
        EXPECT_EQ(grimlets, c.grimlets);
        // Each volley raises six puffs: 36 for the fast run's six volleys, 42 for the faster run's
        // seven and 30 for the plain run's five.
        EXPECT_EQ(Count<LandingDust>(Effects()), int(6 * volleys.size()));
        // The dust check counts the whole list, so puffs left from this case would spoil the next
        // one's total.
        for (EntityList2D* list : {&Projectiles(), &Effects()}) list->DeleteAll();
        ship.Destroy();
    }
}

TEST_F(BossShipTest, ThePointsAreReadInTheirWindowsAndAcknowledged) {
    struct Case {
        uint8_t variant, state;
        bool fiveValues;
    } const cases[] = {{0, S::kState_Wait, false}, {1, S::kState_WaitB, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossShip& ship = MakeShip(c.variant);
        // The long limit keeps the wait from running out by itself, so an end seen in the loop
        // comes from the reading of the points.
        Enter(ship, c.state, 60000);
        std::vector<int> acks(16, 0);
        int ended = -1;
        // The marker posts the frame number as its point: the value read tells the frame it was read in.
        for (int32_t f = 0; f < 40 && ended < 0; ++f) {
            // These two sweeps remove the previous frame's point and the sweep inside Frame makes
            // the new one visible, so the ship meets one value per frame.
            env.roomFlags.Sweep();
            env.roomFlags.Sweep();
            // Counting from 1 keeps frame 0's value apart from an unset point, which is zero. A
            // point of 6 px was therefore read in frame 5.
            env.roomFlags.PostBank1(BossShip::kPointFlag, FixedVec2{(f + 1) * kPx, (f + 1) * kPx});
            const uint8_t before = ship.state;
            Frame(ship);
            if (before == c.state && ship.state != c.state) ended = f;
            // The wait may also end with its timer zeroed while the state change is still to come;
            // whichever sign shows first fixes the frame.
            if (ship.ai->stateTimer == 0 && ended < 0 && ship.state == c.state) ended = f;
            for (uint8_t id : {11, 12, 13, 14})
                if (Posted(id)) ++acks[id];
        }
        // The first frame of the state is frame 0 of the loop.
        EXPECT_EQ(ship.pointA, (FixedVec2{1 * kPx, 1 * kPx}));
        // A and B keep the first value they meet: A stays at frame 0's and B at frame 5's although
        // new values follow. C and the floor, like D, end on the last value of their windows: 20
        // px from frame 19 and 25 px from frame 24, where the wait ends.
        EXPECT_EQ(ship.pointB, (FixedVec2{6 * kPx, 6 * kPx}));
        EXPECT_EQ(acks[11], 1);
        if (c.fiveValues) {
            EXPECT_EQ(ship.pointD.x, 15 * kPx) << "the last value of frames 10-14 holds";
            EXPECT_EQ(ship.pointC.x, 20 * kPx);
            EXPECT_EQ(ship.floorY, 25 * kPx);
            EXPECT_EQ(acks[12], 1);
            EXPECT_EQ(acks[14], 5);
            EXPECT_EQ(acks[13], 5);
            EXPECT_EQ(ended, 24);
        } else {
            EXPECT_EQ(ship.pointC.x, 0);
            EXPECT_EQ(acks[12] + acks[13] + acks[14], 0);
            EXPECT_EQ(ended, -1) << "the first fight's wait lasts";
        }
        ship.Destroy();
    }
}

TEST_F(BossShipTest, TheThrowEndsAtItsMarkerAndLetsTheBarrelGo) {
    // The last argument keeps the ship's own sequences, since the frame counts below depend on
    // their real lengths.
    BossShip& ship = MakeShip(0, 200, 200, false);
    ship.floorY = 300 * kPx;
    Queue(ship, {{S::kState_Grab, 600}, {S::kState_Throw, 600}, {S::kState_Rest, 600}});
    int grabFrames = 0, throwFrames = 0;
    bool heldDuringThrow = true;
    for (int i = 0; i < 400 && ship.state != S::kState_Rest; ++i) {
        Frame(ship);
        grabFrames += ship.state == S::kState_Grab;
        if (ship.state == S::kState_Throw) {
            ++throwFrames;
            // A zero timer marks the frame in which the throw ends, where the barrel may already
            // be hidden. In the frames before it, one hidden moment makes the flag false for good.
            if (ship.ai->stateTimer != 0)
                heldDuringThrow &= !(ship.PartSprite(BossShip::kPart_Barrel)->flags & Entity2D::kFlag_Hidden);
        }
    }
    EXPECT_TRUE(heldDuringThrow) << "the grab shows the barrel until it flies";
    // The marker is passed in frame 8 + 30 (the blend, three keys of 10) and seen in the next: 40 frames,
    // well short of the sequence's 108.
    EXPECT_EQ(throwFrames, 8 + 30 + 2);
    EXPECT_EQ(ship.state, S::kState_Rest);
    EXPECT_TRUE(ship.PartSprite(BossShip::kPart_Barrel)->flags & Entity2D::kFlag_Hidden);
    const auto barrels = All<BossShipBarrel>(Projectiles());
    ASSERT_EQ(barrels.size(), 1u);
    // The flying barrel is a separate projectile that takes over the ship's floor height, while
    // the ship's own barrel part is just hidden.
    EXPECT_EQ(barrels[0]->floorY, 300 * kPx);
    EXPECT_EQ(sounds.Take({23}).size(), 1u);
    ship.Destroy();
}

TEST_F(BossShipTest, TheHurtFlashesFromItsSixtyFirstFrameAndRunsToItsEnd) {
    BossShip& ship = MakeShip(0, 200, 200, false);
    ship.pointB = FixedVec2{200 * kPx, 200 * kPx}; // not short of B: the retreat follows at once
    HitWhileHolding(ship);
    ASSERT_EQ(ship.state, S::kState_Hurt);
    std::vector<uint32_t> flashed;
    uint32_t lastHurtFrame = 0;
    for (int i = 0; i < 300 && ship.state == S::kState_Hurt; ++i) {
        // Both readings come before the next Frame, so the hurt frame already run by
        // HitWhileHolding is included and the last value belongs to the final hurt frame.
        lastHurtFrame = ship.framesInState;
        if (ship.PartSprite(BossShip::kPart_Hull)->blend) flashed.push_back(lastHurtFrame - 1);
        Frame(ship);
    }
    // Ten flashes six frames apart: 66 + 9 * 6 = 120. No number repeats or has a neighbour, so the
    // hull carries the blend for a single frame at a time.
    const std::vector<uint32_t> expected{66, 72, 78, 84, 90, 96, 102, 108, 114, 120};
    EXPECT_EQ(flashed, expected);
    // The blend and the whole sequence, its end seen in the frame after: no queued limit cuts it short.
    EXPECT_EQ(lastHurtFrame, 8u + 140u + 2u);
    EXPECT_EQ(ship.state, S::kState_LeapBack);
    EXPECT_EQ(ship.ai->mode, BossShipAiA::kMode_Retreat);
    ship.Destroy();
}

TEST_F(BossShipTest, TheDeathEndsInChunksTheSunkByteAndThePost) {
    BossShip& ship = MakeShip(1);
    Enter(ship, S::kState_Death);
    // Frames stops early if the ship goes, so the check after it shows that 450 frames don't
    // finish the death; the 451st does.
    Frames(ship, 450);
    EXPECT_FALSE(Gone(ship));
    EXPECT_EQ(Count<DebrisChunk>(Effects()), 0);
    std::vector<uint16_t> pictures;
    // Parts 0 and 3 leave no chunk, and the order of this list is the order in which the chunks
    // are added. The pictures are read before the last frame so that they can be compared with
    // what the chunks show.
    for (uint32_t p : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        pictures.push_back(static_cast<SpriteGraphic*>(ship.PartSprite(p)->sprite.get())->frameIndex);
    Frame(ship);
    EXPECT_TRUE(Gone(ship));
    const auto chunks = All<DebrisChunk>(Effects());
    ASSERT_EQ(chunks.size(), 13u);
    for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i]->shownFrame, pictures[i]) << i;
    EXPECT_EQ(env.levelBytes.Get(0, BossShip::kLevelByteSunk), 1);
    EXPECT_TRUE(Posted(BossShip::kSignalSunk));
    // The ship has only moved to the delete queue, so its parts can still be read until that queue
    // is processed.
    for (uint32_t p = 0; p < BossShip::kParts; ++p)
        EXPECT_TRUE(ship.PartSprite(p)->flags & Entity2D::kFlag_Hidden) << p;
    EXPECT_EQ(sounds.Take({85}).size(), 1u);
    EXPECT_NE(env.camera->shake, nullptr) << "the camera shakes";
}

TEST_F(BossShipTest, TheScriptEntersStatesAndWalksTheShipToAPoint) {
    BossShip& ship = MakeShip(0);
    Post(BossShip::kActor_Enter, S::kState_WalkIn);
    Frame(ship);
    EXPECT_EQ(ship.state, S::kState_WalkIn);
    EXPECT_EQ(ship.ai->mode, BossShipAiA::kMode_FirstGrab);
    EXPECT_EQ(ship.velocity.x, kPx);
    env.roomFlags.Sweep();
    // dx and dy lead from the ship to the goal, with y growing downward, and the names tell where
    // the ship stands. At dy -20 it is below the goal and must travel; at dy 50 it is above and is
    // set on the goal at once. Speed 0 also places it directly, even 300 px away.
    struct Case {
        const char* name;
        int32_t dx, dy;
        uint16_t speed;
        bool snapped;
    } const cases[] = {
        {"far", 100, 0, 4096, false},       {"within two steps", 2, 0, 4096, true},
        {"far below", 0, -20, 4096, false}, {"above it", 0, 50, 4096, true},
        {"at speed 0", 300, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reply accepts a flag of any age, so an old answer has to be swept out before the next
        // event is posted.
        env.roomFlags.Sweep();
        env.roomFlags.Sweep();
        const FixedVec2 goal{ship.position.x + c.dx * kPx, ship.position.y + c.dy * kPx};
        Post(EnemyBase::kActor_WalkTo, S::kState_Wait, 0, c.speed, goal);
        Frame(ship);
        EXPECT_EQ(ship.position == goal, c.snapped);
        EXPECT_EQ(Reply(), c.snapped);
        if (!c.snapped) {
            EXPECT_NE(ship.velocity.x | ship.velocity.y, 0);
        }
    }
}

// A set-state event faces the ship as its facing byte says; the keep-facing value leaves it as it was.
TEST_F(BossShipTest, ASetStateEventFacesTheShipUnlessItAsksToKeepTheFacing) {
    // Facing 0 clears the mirroring, 1 sets it and 2 keeps it. Each is tried from both sides, so a
    // ship that ignored the byte would fail.
    struct Case {
        bool mirroredBefore;
        uint8_t facing;
        bool mirroredAfter;
    } const cases[] = {
        {true, 0, false}, {false, 0, false}, {false, 1, true}, {true, 1, true}, {true, 2, true}, {false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << int(c.facing) << " mirrored " << c.mirroredBefore);
        BossShip& ship = MakeShip(0);
        ship.SetFlipX(c.mirroredBefore);
        Post(EnemyBase::kActor_SetState, S::kState_Idle, c.facing);
        Frame(ship);
        EXPECT_EQ(ship.state, S::kState_Idle);
        EXPECT_EQ((ship.flags & Entity2D::kFlag_FlipX) != 0, c.mirroredAfter);
        // The next ship answers to the same script id, so the old event must not be left for it.
        env.roomFlags.Sweep();
        env.roomFlags.Sweep();
    }
}

} // namespace
