// The pincer: only bubbles and lightning touch it, and either kills it; its leap, top, fall and splash,
// in water with splashes and bubbles, out of water landing on ground or a ledge; its spin off screen.
#include "game/enemies/Pincer.h"

#include <gtest/gtest.h>

#include "game/effects/AirBubbles.h"
#include "game/effects/LandingDust.h"
#include "tests/game/enemies/FlierTestWorld.h"

namespace {

using namespace enemy_test;

// Water in columns 4-9 of rows 4-9 (x 64-159, y 64-159) over the floor.
Tiles Pool() {
    // Starts from the ordinary floor and overwrites only the pool. The map has 16 tiles a row, so
    // row 4, column 4 is index 68, and the water ends directly on top of the floor row.
    Tiles t = FloorRow();
    for (int r = 4; r < 10; ++r)
        for (int c = 4; c < 10; ++c) t[size_t(r * 16 + c)] = entity_test::kWater;
    return t;
}

// No room is built in a common set-up, because the tests need different tiles: each calls
// MakeFlierRoom itself before making a pincer.
class PincerTest : public FlierWorld {
protected:
    Pincer& MakePincer(int16_t x, int16_t y) { return SpawnTyped<Pincer>(Pincer::kType, x, y); }
    EntityList2D& Effects() { return room->lists[kEntityList_Effects]; }
    // Runs until the state is left for another or limit frames pass; the frames run.
    int RunWhile(Pincer& p, uint8_t state, int limit = 300) {
        // Frames returns the number it ran, so n counts frames. Reaching the limit only ends the
        // wait; the caller has to check the state to notice it.
        int n = 0;
        while (p.state == state && n < limit) n += Frames(p, 1);
        return n;
    }
};

TEST_F(PincerTest, OnlyBubblesAndLightningTouchItAndEitherKills) {
    struct Case {
        uint32_t kind;
        bool kills;
    } const cases[] = {{AttackRecord::kKind_HairWhip, false}, {AttackRecord::kKind_PikeBall, false},
                       {AttackRecord::kKind_Fire, false},     {AttackRecord::kKind_EnemyContact, false},
                       {AttackRecord::kKind_Elephant, false}, {AttackRecord::kKind_PlayerBubble, true},
                       {AttackRecord::kKind_Lightning, true}};
    MakeFlierRoom();
    RemoveHeroine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Pincer& pincer = MakePincer(100, 100);
        Frames(pincer, 2);
        // Clears the sound from the list before the hit, so the count below belongs to the hit
        // alone.
        Played({Pincer::kSound_LobbedOut});
        // The kinds that do not kill are refused when offered, not merely without effect later.
        EXPECT_EQ(Hit(pincer, 5, uint8_t(c.kind)), c.kills);
        Frames(pincer, 1);
        // The pincer has 1 health and the hit carries 5, yet the result is 0: health stops there.
        EXPECT_EQ(pincer.health, c.kills ? 0 : 1);
        EXPECT_EQ(pincer.state == Pincer::kState_SpinOff, c.kills);
        EXPECT_EQ(Played({Pincer::kSound_LobbedOut}).size(), c.kills ? 1u : 0u);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// Speeds are negative on the way up, so slowing down means growing towards zero, and at or above
// kTopSpeed means slow enough. The state changes one frame after that is reached.
TEST_F(PincerTest, TheLeapEndsOnTheFrameAfterItsRiseSlowsToTwoPixels) {
    MakeFlierRoom();
    RemoveHeroine();
    Pincer& pincer = MakePincer(100, 159);
    Frames(pincer, 1);
    ASSERT_EQ(pincer.state, Pincer::kState_Leap);
    EXPECT_EQ(pincer.velocity.y, Pincer::kLaunchSpeed);
    std::vector<Fixed> speeds{pincer.velocity.y};
    while (pincer.state == Pincer::kState_Leap && speeds.size() < 60) {
        Frames(pincer, 1);
        // Only speeds seen while still leaping are kept, so the last entry is the one that ended
        // the leap.
        if (pincer.state == Pincer::kState_Leap) speeds.push_back(pincer.velocity.y);
    }
    ASSERT_EQ(pincer.state, Pincer::kState_Top);
    ASSERT_GE(speeds.size(), 2u);
    EXPECT_GE(speeds.back(), Pincer::kTopSpeed);
    // No earlier frame may have reached the limit, otherwise the leap went on too long.
    for (size_t i = 0; i + 1 < speeds.size(); ++i) EXPECT_LT(speeds[i], Pincer::kTopSpeed) << i;
    EXPECT_NEAR(double(speeds.size()), 30.0, 3.0);
}

TEST_F(PincerTest, OutOfWaterItLandsOnGroundOrALedgeAndLeapsAgainWithoutSplashing) {
    // The ledge is row 10, y 160 to 175, with solid ground in row 13 from y 208. A pincer that
    // dropped through the ledge would come to rest far below the accepted range instead of falling
    // on.
    Tiles ledge(256, kOpen);
    for (int c = 0; c < 16; ++c) ledge[size_t(10 * 16 + c)] = kLedge, ledge[size_t(13 * 16 + c)] = kSolid;
    struct Case {
        const char* name;
        Tiles tiles;
        int32_t landTop, landBottom; // px, where its feet may rest when it splashes
    } const cases[] = {{"solid floor", FloorRow(), 159, 160}, {"class-1 ledge", ledge, 160, 176}};
    RemoveHeroine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFlierRoom(c.tiles);
        Pincer& pincer = MakePincer(100, 159);
        std::vector<uint8_t> states;
        int32_t splashY = -1;
        // Six states cover one full round and the start of the next leap, so just one splash is
        // met and splashY holds the height of that landing.
        for (int i = 0; i < 400 && states.size() < 6; ++i) {
            Frames(pincer, 1);
            if (states.empty() || states.back() != pincer.state) {
                states.push_back(pincer.state);
                if (pincer.state == Pincer::kState_Splash) splashY = FixedToInt(pincer.position.y);
            }
        }
        EXPECT_EQ(states,
                  (std::vector<uint8_t>{Pincer::kState_Leap, Pincer::kState_Top, Pincer::kState_Fall,
                                        Pincer::kState_Splash, Pincer::kState_Leap, Pincer::kState_Top}));
        EXPECT_GE(splashY, c.landTop);
        EXPECT_LE(splashY, c.landBottom);
        EXPECT_EQ(CountOf<LandingDust>(Effects()), 0);
        EXPECT_EQ(CountOf<AirBubbles>(Effects()), 0);
        EXPECT_EQ(pincer.waterFrames, 0);
        // All lists are emptied, effects included, so the counts of the next case start from zero.
        for (EntityList2D& list : room->lists) list.DeleteAll();
    }
}

TEST_F(PincerTest, ComingIntoWaterSplashesAndUnderwaterItBubbles) {
    MakeFlierRoom(Pool());
    RemoveHeroine();
    Pincer& pincer = MakePincer(112, 150);
    Frames(pincer, 1);
    // A splash is two bursts of drops, and this first pair is still counted further down.
    EXPECT_EQ(CountOf<LandingDust>(Effects()), 2) << "it starts in water: that counts as coming in";
    EXPECT_EQ(Played({Pincer::kSound_Surface}).size(), 1u);
    // The states are passed one by one so that the water can be checked at the top of the leap,
    // between leaving it and falling back in.
    RunWhile(pincer, Pincer::kState_Leap);
    EXPECT_EQ(pincer.waterFrames, 0) << "out of the water at the top of its leap";
    RunWhile(pincer, Pincer::kState_Top);
    RunWhile(pincer, Pincer::kState_Fall);
    ASSERT_EQ(pincer.state, Pincer::kState_Splash);
    EXPECT_EQ(pincer.ProbeWater(), Pincer::kFullyInWater);
    // The two from the start and two for falling back in; leaving the water on the way up added
    // none.
    EXPECT_EQ(CountOf<LandingDust>(Effects()), 4);
    EXPECT_EQ(Played({Pincer::kSound_Surface}).size(), 1u) << "the splash state is silent in water";
    for (Entity2D* e = Effects().head; e; e = e->next) {
        auto* drops = dynamic_cast<LandingDust*>(e);
        if (!drops) continue;
        // Entries 0 and 2 bound the sideways speed and 1 and 3 the vertical one. Drops to the left
        // mirror those to the right, so their slowest speed is the upper bound with its sign
        // turned.
        const Fixed* box = drops->particles->velocityBox;
        EXPECT_EQ(box[1], Pincer::kDropLift);
        EXPECT_EQ(box[3], Pincer::kDropLeast);
        EXPECT_EQ(drops->toRight ? box[0] : box[2],
                  drops->toRight ? Pincer::kDropSlowest : -Pincer::kDropSlowest);
    }
    // The pincer may have bubbled already on its way, so only the increase is checked.
    const int bubblesBefore = CountOf<AirBubbles>(Effects());
    // A countdown of 1 runs out on the next frame, which avoids waiting for the random delay; the
    // new one lies between 10 and 109.
    pincer.bubbleCountdown = 1;
    Frames(pincer, 1);
    ASSERT_EQ(CountOf<AirBubbles>(Effects()), bubblesBefore + 1);
    EXPECT_GE(pincer.bubbleCountdown, 10);
    EXPECT_LT(pincer.bubbleCountdown, 110);
    // New effects go to the end of the list, so the tail is the bubble just made.
    auto* bubbles = dynamic_cast<AirBubbles*>(Effects().tail);
    ASSERT_NE(bubbles, nullptr);
    EXPECT_EQ(bubbles->position.y, pincer.position.y - FixedFromInt(Pincer::kBubblesAbove));
}

// The direction depends on her side: with the pincer at 100, a heroine at 150 sends it left and
// one at 50 sends it right.
TEST_F(PincerTest, KilledItSpinsAwayFromHerUntilItLeavesTheView) {
    struct Case {
        int32_t heroineX;
        Fixed vx;
    } const cases[] = {{150, -Pincer::kSpinAwaySpeed}, {50, Pincer::kSpinAwaySpeed}};
    MakeFlierRoom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroineX);
        Pincer& pincer = MakePincer(100, 120);
        PlaceHeroine(c.heroineX, 159);
        Frames(pincer, 3);
        ASSERT_TRUE(Hit(pincer, 1, AttackRecord::kKind_Lightning));
        // Two frames are run after the hit, and by then the pincer has turned by exactly one spin
        // step.
        Frames(pincer, 2);
        EXPECT_EQ(pincer.velocity.x, c.vx);
        EXPECT_EQ(pincer.Sequence(), &Pincer::kHit);
        const uint16_t turned = pincer.angle;
        // The angle is 16 bits wide, so a step to the left wraps round; the cast gives the
        // expected value the same wrap.
        EXPECT_EQ(turned, uint16_t(c.vx < 0 ? -Pincer::kSpinStep : Pincer::kSpinStep));
        // Ends early when the pincer is removed, so fewer than 300 frames means that it did leave.
        const int frames = Frames(pincer, 300);
        ASSERT_LT(frames, 300);
        EXPECT_EQ(pincer.state, Pincer::kState_SpinOff) << "no plan takes it out of the spin";
        // The view is 256 by 192 px, and being past any one edge is enough.
        EXPECT_TRUE(pincer.position.x < 0 || pincer.position.x > FixedFromInt(256) ||
                    pincer.position.y > FixedFromInt(192) || pincer.position.y < 0);
        room->lists[kEntityList_Enemies].DeleteAll();
        RemoveHeroine();
    }
}

} // namespace
