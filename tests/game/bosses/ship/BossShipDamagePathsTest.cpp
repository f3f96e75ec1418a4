// The walking ship's damaging paths on its real sequences: when each gait's feet land, the stomp's
// shake, the anchor strike, the lobbed and dripping volleys, the splash, the slow walk left and the
// speeds of the turning steps.
#include "game/bosses/ship/BossShip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "game/bosses/ship/BossShipCannonball.h"
#include "game/bosses/ship/FootfallShock.h"
#include "game/core/Wobble2D.h"
#include "game/effects/LandingDust.h"
#include "tests/game/bosses/ship/ShipTestSupport.h"

namespace {

using namespace ship_test;
using S = BossShip::State;

// These ids are compared with the entries that sounds.Take returns, so a footfall is recognised
// here by its sound alone.
constexpr int32_t kLeftStep = 111, kRightStep = 112;
// A state's sequence is blended in over 8 frames: keyframe 0 is current from frame 9.
constexpr uint32_t kFirstKeyFrame = 9;

// The frame (in the state) at which keyframe k of durations becomes current.
uint32_t KeyStart(const std::vector<uint32_t>& durations, uint32_t k) {
    // Durations are added up to keyframe k, and the index wraps, so k past the end of the table
    // counts into later loops. With eight keyframes of 5 frames, k = 2 gives 9 + 10 = 19 and k =
    // 10 gives 9 + 50 = 59.
    uint32_t frame = kFirstKeyFrame;
    for (uint32_t i = 0; i < k; ++i) frame += durations[i % durations.size()];
    return frame;
}

class BossShipDamagePathsTest : public ShipWorld {
protected:
    // A ship on its real sequences, far from every point so nothing ends its walks.
    BossShip& RealShip() {
        BossShip& ship = MakeShip(1, 2000, 200, false);
        ship.floorY = 400 * kPx;
        ship.pointA = FixedVec2{10 * kPx, 200 * kPx};
        ship.pointB = ship.pointC = FixedVec2{9000 * kPx, 200 * kPx};
        return ship;
    }
    // Runs n frames of state; each footfall as (frame in the state, leg sound).
    std::vector<std::pair<uint32_t, int32_t>> Footfalls(BossShip& ship, uint8_t s, int n) {
        // Rest is queued behind the tested state so that a state which ends by itself hands over
        // to it. The loop below then stops, and no frame of Rest is counted as part of the gait.
        Queue(ship, {{s, 5000}, {S::kState_Rest, 5000}});
        // Step sounds left from before the run are taken out first, otherwise they would be
        // counted as steps of frame 0.
        sounds.Take({kLeftStep, kRightStep});
        std::vector<std::pair<uint32_t, int32_t>> steps;
        for (int i = 0; i < n && ship.state != S::kState_Rest; ++i) {
            // The shocks are counted before the frame so that the increase can be matched to the
            // sounds heard. This holds only while no older shock leaves the list in a frame under
            // test, since a removal would hide a new one.
            const int shocks = Count<FootfallShock>(Projectiles());
            Frame(ship);
            const std::vector<int32_t> heard = sounds.Take({kLeftStep, kRightStep});
            EXPECT_EQ(Count<FootfallShock>(Projectiles()), shocks + int(heard.size())) << "a shock per step";
            // framesInState has already moved on when Frame returns, so the frame that has just
            // run is one less. Volleys numbers its frames in the same way.
            for (int32_t sound : heard) steps.emplace_back(ship.framesInState - 1, sound);
        }
        return steps;
    }
    // The cannonballs fired during n frames of state, with the frame each left at.
    std::vector<std::pair<uint32_t, BossShipCannonball*>> Volleys(BossShip& ship, uint8_t s, int n) {
        Enter(ship, s);
        std::vector<std::pair<uint32_t, BossShipCannonball*>> fired;
        for (int i = 0; i < n; ++i) {
            // A ball counts as fired in this frame if its pointer was not in the list before it.
            // The pointers are handed to the caller, so the balls must stay alive until the caller
            // has read them, after all n frames.
            const auto before = All<BossShipCannonball>(Projectiles());
            Frame(ship);
            const auto after = All<BossShipCannonball>(Projectiles());
            for (BossShipCannonball* ball : after)
                if (std::find(before.begin(), before.end(), ball) == before.end())
                    fired.emplace_back(ship.framesInState - 1, ball);
        }
        return fired;
    }
    // The loops over cases share one world. Emptying both lists lets the next case count its
    // shocks, balls and dust from zero.
    void Clear(BossShip& ship) {
        for (EntityList2D* list : {&Projectiles(), &Effects()}) list->DeleteAll();
        ship.Destroy();
    }
};

TEST_F(BossShipDamagePathsTest, EachGaitLandsItsFeetOnItsFrames) {
    // Each table holds the keyframe lengths of one sequence, in frames. One loop of the walk lasts
    // 38 frames and one of the run 20, which is why the same formula below gives different frames
    // for the two.
    const std::vector<uint32_t> walk = {3, 5, 5, 5, 5, 5, 5, 5}, run = {3, 2, 3, 2, 3, 2, 3, 2},
                                slow(8, 5), turn53 = {3, 5, 8, 5, 5, 5, 5, 5, 5},
                                turn55 = {5, 5, 5, 3, 5, 3, 3, 3}, turn56 = {5, 5, 5, 5, 4, 3, 7, 1};
    // Fast gait: frame 6, then the last frames of keyframes 3 (right) and 7 (left) of every loop.
    auto fast = [](const std::vector<uint32_t>& d) {
        // One loop is the sum of the eight durations; the blend-in frames are taken off again
        // because they happen only once. For the walk the steps come out at 6, 26, 46, 64 and 84,
        // for the run at 6, 18, 28, 38 and 48.
        const uint32_t loop = KeyStart(d, 8) - kFirstKeyFrame;
        return std::vector<std::pair<uint32_t, int32_t>>{{6, kLeftStep},
                                                         {KeyStart(d, 4) - 1, kRightStep},
                                                         {KeyStart(d, 8) - 1, kLeftStep},
                                                         {KeyStart(d, 4) - 1 + loop, kRightStep},
                                                         {KeyStart(d, 8) - 1 + loop, kLeftStep}};
    };
    // Slow gait: keyframe 2 arms the left foot for 3 frames, keyframe 6 the right for 4; the 5-frame
    // keyframes show countdown 4 on their first frame.
    const std::vector<std::pair<uint32_t, int32_t>> slowSteps = {{KeyStart(slow, 2) + 2, kLeftStep},
                                                                 {KeyStart(slow, 6) + 3, kRightStep},
                                                                 {KeyStart(slow, 10) + 2, kLeftStep},
                                                                 {KeyStart(slow, 14) + 3, kRightStep}};
    // The frame budgets end between the last listed step and the next one. The walk's 90 frames
    // are 0 to 89, its last listed step is at 84 and the next would be at 102. A larger budget
    // needs more entries in steps.
    struct Case {
        uint8_t state;
        int frames;
        std::vector<std::pair<uint32_t, int32_t>> steps;
    } const cases[] = {
        {S::kState_WalkIn, 90, fast(walk)},
        {S::kState_WalkRight, 90, fast(walk)},
        {S::kState_WalkWithLobs, 90, fast(walk)},
        {S::kState_RunRight, 50, fast(run)},
        {S::kState_RunRight2, 50, fast(run)},
        {S::kState_RunWithLobs, 50, fast(run)},
        {S::kState_SlowWalkLeft, 90, slowSteps},
        {S::kState_SlowWalkWithLobs, 90, slowSteps},
        // Turning steps run once; a foot is armed on a keyframe's countdown 4.
        {S::kState_Turn53, 100, {{KeyStart(turn53, 3) + 2, kLeftStep}, {KeyStart(turn53, 7) + 2, kRightStep}}},
        // Its arming keyframes last 4 and 1 frames: their countdown never shows 4, so no foot lands.
        {S::kState_Turn54, 100, {}},
        {S::kState_Turn55, 100, {{KeyStart(turn55, 1) + 3, kLeftStep}, {KeyStart(turn55, 4) + 2, kRightStep}}},
        {S::kState_Turn56, 100, {{KeyStart(turn56, 2) + 2, kRightStep}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossShip& ship = RealShip();
        // The whole list is compared, so an extra step, a missing one or a swapped foot fails as
        // well as a wrong frame.
        EXPECT_EQ(Footfalls(ship, c.state, c.frames), c.steps);
        Clear(ship);
    }
}

TEST_F(BossShipDamagePathsTest, TheStompsShakeGivesWayToItsFootfalls) {
    BossShip& ship = RealShip();
    // One frame is enough here: the stomp brings down its right foot on the first frame run after
    // the state is entered.
    Enter(ship, S::kState_Stomp);
    sounds.Take({kLeftStep, kRightStep});
    Frame(ship);
    EXPECT_EQ(sounds.Take({kLeftStep, kRightStep}), std::vector<int32_t>{kRightStep});
    EXPECT_EQ(Count<FootfallShock>(Projectiles()), 1);
    // The footfall resets the same shaker after the stomp's long one: the short one is what shakes.
    ASSERT_NE(env.camera->shake, nullptr);
    // The order of the two shakes inside that frame matters. If the stomp set its own after the
    // footfall, its longer values would be found here.
    EXPECT_EQ(env.camera->shake->duration, 4);
    EXPECT_EQ(env.camera->shake->amplitude.y, 1 * kPx);
    EXPECT_EQ(env.camera->shake->step[1], 2);
    Clear(ship);
}

TEST_F(BossShipDamagePathsTest, TheAnchorStrikesFromItsTenthKeyframeUntilItIsHidden) {
    // Keyframes 0 to 9 last 117 frames together, so keyframe 10 starts at 9 + 117 = 126. Strikes
    // on frames 126 to 291 make 166. Frame 291 is the second frame of keyframe 17, which starts at
    // 290.
    const std::vector<uint32_t> anchor = {10, 10, 10, 5,  5,  8,  8,  10, 50, 1,  20, 30, 30,
                                          30, 30, 12, 12, 5,  8,  10, 10, 8,  10, 20, 10};
    struct Case {
        const char* name;
        uint8_t state;
        bool sameLayer;
        uint32_t first, last;
        int strikes;
    } const cases[] = {
        {"anchor", S::kState_Anchor, true, KeyStart(anchor, 10), 291, int(291 - KeyStart(anchor, 10) + 1)},
        {"anchor with volleys", S::kState_AnchorWithVolleys, true, KeyStart(anchor, 10), 291,
         int(291 - KeyStart(anchor, 10) + 1)},
        {"on another layer", S::kState_Anchor, false, 0, 0, 0},
    };
    // It is declared outside the loop because the heroine keeps a pointer to it for a whole case.
    entity_test::TestLayer elsewhere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BossShip& ship = RealShip();
        PlaceHeroine(0, 0);
        // The third case places her in the anchor's box just like the others, so only the
        // differing layer can account for the missing strikes.
        heroine.layer = c.sameLayer ? static_cast<EntityLayer*>(&layer) : &elsewhere;
        heroine.offered.clear();
        Enter(ship, c.state);
        std::vector<uint32_t> frames;
        // 340 frames run well past 291, so a strike that comes too late is seen too.
        for (int i = 0; i < 340 && !Gone(ship); ++i) {
            // She stands in the anchor's box wherever it hangs.
            const FixedVec2 at = ship.PartSprite(BossShip::kPart_Anchor)->position;
            heroine.Place(FixedToInt(at.x), FixedToInt(at.y));
            // The offered attacks pile up over the case. Remembering the size before the frame
            // limits the checks below to what this frame added.
            const size_t before = heroine.offered.size();
            Frame(ship);
            for (size_t h = before; h < heroine.offered.size(); ++h) {
                const AttackRecord& r = heroine.offered[h];
                if (r.kind != 0 || r.damage != 1) continue; // the body's own contact
                frames.push_back(ship.framesInState - 1);
                // The strike names the ship's position as its source, not that of the anchor part
                // that touches her.
                EXPECT_EQ(r.source, ship.position);
                EXPECT_EQ(r.guardFrames, 1);
                EXPECT_EQ(r.knockStrength, 0);
            }
        }
        // The count, the first frame and the last frame work together: with one strike a frame,
        // 166 strikes between 126 and 291 leave no gap.
        EXPECT_EQ(int(frames.size()), c.strikes);
        if (!frames.empty()) {
            EXPECT_EQ(frames.front(), c.first);
            EXPECT_EQ(frames.back(), c.last);
        }
        // The heroine belongs to the fixture and outlives the local layer, so her pointer must be
        // set back before the test ends.
        heroine.layer = &layer;
        Clear(ship);
    }
}

TEST_F(BossShipDamagePathsTest, LobbedAndDrippingVolleysLeaveOnTheirFramesWithTheirOwnFlight) {
    struct Case {
        uint8_t state;
        std::vector<uint32_t> frames;
        bool lobbed;
    } const cases[] = {
        {S::kState_RunWithLobs, {0, 20, 40, 60}, true},
        {S::kState_WalkWithLobs, {20, 40, 60}, true},
        {S::kState_SlowWalkWithLobs, {20, 40, 60}, true},
        {S::kState_HoldWithDrips, {1, 30, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossShip& ship = RealShip();
        // 61 frames cover 0 to 60 inclusive, just enough to catch the volley due on frame 60.
        const auto fired = Volleys(ship, c.state, 61);
        std::vector<uint32_t> frames;
        // The balls are looked at only after the whole run, so these checks also need their launch
        // speeds to be unchanged by then.
        for (const auto& [frame, ball] : fired) {
            frames.push_back(frame);
            EXPECT_EQ(ball->ownScale, kFixedOne) << "not fired: full size at once";
            EXPECT_EQ(ball->grimlets, 0);
            const Fixed vx = ball->velocity.x;
            if (c.lobbed) {
                EXPECT_EQ(ball->velocity.y, -4 * kPx);
                EXPECT_LE(vx, 0);
                // Sideways speed is random, so only its range can be checked: from 2.19 px a frame
                // to the left up to none, and never to the right.
                EXPECT_GE(vx, -219 * kPx / 100);
                EXPECT_EQ(ball->depthBias, BossShipCannonball::kDepthBias);
            } else {
                // (rand() mod 20) / 100 - 0.1 px.
                EXPECT_GE(vx, -kPx / 10 - 1);
                // The random part runs from 0 to 0.19 px, giving -0.1 to 0.09 px. The extra unit
                // at both ends allows for rounding to 1/4096 px.
                EXPECT_LE(vx, 9 * kPx / 100 + 1);
                EXPECT_EQ(ball->depthBias, 95);
            }
        }
        EXPECT_EQ(frames, c.frames);
        // The puffs are counted once at the end, so those of the first volley must still be in the
        // list on frame 60.
        EXPECT_EQ(Count<LandingDust>(Effects()), int(6 * fired.size())) << "six puffs a volley";
        Clear(ship);
    }
}

TEST_F(BossShipDamagePathsTest, TheSplashThrowsFiveDropPairsOutToSixtyPixels) {
    BossShip& ship = RealShip();
    ship.position = ship.previousPosition = FixedVec2{300 * kPx, 250 * kPx};
    Enter(ship, S::kState_Splash);
    sounds.Take({25});
    Frame(ship);
    EXPECT_EQ(sounds.Take({25}), std::vector<int32_t>{25});
    const auto drops = All<LandingDust>(Effects());
    // The count has to be right before the loop runs, as five drops are expected on each side.
    ASSERT_EQ(drops.size(), 10u);
    std::vector<int32_t> rightOffsets, leftOffsets;
    for (LandingDust* d : drops) {
        EXPECT_EQ(d->position.y, 250 * kPx);
        const Particles2D& p = *d->particles;
        if (d->toRight) {
            rightOffsets.push_back(FixedToInt(d->position.x) - 300);
            // Sideways speeds mirror each other: a drop to the right gets 0.2 to 1 px a frame, one
            // to the left -1 to -0.2. Both sides share the same upward range.
            EXPECT_EQ(p.velocityBox[0], 819);
            EXPECT_EQ(p.velocityBox[2], kPx);
        } else {
            leftOffsets.push_back(FixedToInt(d->position.x) - 300);
            EXPECT_EQ(p.velocityBox[0], -kPx);
            EXPECT_EQ(p.velocityBox[2], -819);
        }
        EXPECT_EQ(p.velocityBox[1], -14744);
        EXPECT_EQ(p.velocityBox[3], -8192);
        EXPECT_EQ(p.acceleration.y, 614);
        // The cast wraps the key to eight bits, so a depthBase of 240 would give 4 and not 260.
        EXPECT_EQ(p.depthKeyMin, uint8_t(ship.GetPartAssembly()->depthBase + 20));
    }
    // The offsets are compared in list order, so each side must be created from the ship outwards,
    // 15 px apart.
    EXPECT_EQ(rightOffsets, (std::vector<int32_t>{0, 15, 30, 45, 60}));
    EXPECT_EQ(leftOffsets, (std::vector<int32_t>{0, -15, -30, -45, -60}));
    Clear(ship);
}

TEST_F(BossShipDamagePathsTest, TheSlowWalkLeftStopsExactlyAtA) {
    struct Case {
        uint8_t state;
        // The distances cover a long walk, three full steps with 100 units left over, a remainder
        // of 7 units past a whole pixel count, and a single unit, where even the first step must
        // be cut short.
        int32_t distance; // in 1/4096 px from A
    } const cases[] = {
        {S::kState_SlowWalkLeft, 30 * kPx},
        {S::kState_SlowWalkLeft, 6554 * 3 + 100},
        {S::kState_SlowWalkWithLobs, 25 * kPx + 7},
        {S::kState_SlowWalkWithLobs, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossShip& ship = RealShip();
        ship.pointA = FixedVec2{100 * kPx, 200 * kPx};
        ship.position = ship.previousPosition = FixedVec2{ship.pointA.x + c.distance, 200 * kPx};
        Queue(ship, {{c.state, 5000}, {S::kState_Rest, 5000}});
        Frame(ship);
        // The step is the smaller of 6554 and the distance left. A full step from 1 unit away
        // would carry the ship past A.
        EXPECT_EQ(ship.velocity.x, c.distance >= 6554 ? -6554 : -c.distance) << "1.6 px a frame";
        int frames = 1;
        while (ship.state == c.state && frames < 100) {
            EXPECT_GE(ship.position.x, ship.pointA.x);
            Frame(ship);
            ++frames;
        }
        EXPECT_EQ(ship.state, S::kState_Rest);
        EXPECT_EQ(ship.position.x, ship.pointA.x);
        // The division rounds up to the number of steps needed, and two frames are allowed on top.
        // For 19762 units that is 4 + 2 = 6, for 1 unit 1 + 2 = 3.
        EXPECT_LE(frames, (c.distance + 6553) / 6554 + 2);
        // A speed left over from the walk would show up now, as it would move the ship off A
        // during Rest.
        Frames(ship, 3);
        EXPECT_EQ(ship.position.x, ship.pointA.x) << "it stays";
        Clear(ship);
    }
}

TEST_F(BossShipDamagePathsTest, EachTurningStepMovesAtItsKeyframesSpeeds) {
    struct Case {
        uint8_t state;
        // The expected speed is a function of the keyframe. It is also asked for k = -1, the
        // blend-in frame: the k < 2 tests of Turn55 and Turn56 accept that, so those two move from
        // the start, while the other two stand still.
        Fixed (*speed)(int32_t k);
    } const cases[] = {
        {S::kState_Turn53, [](int32_t k) { return k >= 1 && k <= 3 ? Fixed(-6554) : k >= 4 ? Fixed(-3277) : 0; }},
        {S::kState_Turn54, [](int32_t k) { return k > 2 ? kPx : 0; }},
        {S::kState_Turn55, [](int32_t k) { return k < 2 ? Fixed(-6554) : 0; }},
        {S::kState_Turn56, [](int32_t k) { return k < 2 ? Fixed(3277) : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        BossShip& ship = RealShip();
        Queue(ship, {{c.state, 5000}, {S::kState_Rest, 5000}});
        std::vector<Fixed> seen;
        for (int i = 0; i < 100 && ship.state != S::kState_Rest; ++i) {
            // Position and keyframe are both read before the frame runs, because the state sets
            // its speed from the keyframe current at that moment.
            const Fixed x = ship.position.x;
            // The keyframe the state's run sees: the first frame blends the sequence in (no keyframe yet).
            const int32_t k = i == 0 ? -1 : ship.GetPartAssembly()->keyIndex;
            Frame(ship);
            // The frame that hands over to Rest no longer follows the step's table, so it is left
            // out.
            if (ship.state != c.state) break;
            EXPECT_EQ(ship.velocity.x, c.speed(k)) << "keyframe " << k;
            if (i > 0) {
                EXPECT_EQ(ship.position.x - x, seen.back()) << "it moves by last frame's speed";
            }
            // The speed is stored only after the movement check, so that seen.back() there is
            // still that of the frame before.
            seen.push_back(ship.velocity.x);
        }
        // Every speed of the step's table is used.
        for (int32_t k = 0; k < 8; ++k)
            EXPECT_NE(std::find(seen.begin(), seen.end(), c.speed(k)), seen.end()) << "keyframe " << k;
        Clear(ship);
    }
}

} // namespace
