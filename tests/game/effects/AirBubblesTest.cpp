/*
 * Checks a burst of air bubbles that is born in one step, rises through water with a sideways sway
 * and ends where the water does. Each test makes an effect on the fixture's layer, lets one Update
 * give birth to the bubbles, then often overwrites a particle's position or speed and updates
 * again to see one rule act. The birth step has to come first, because until then no particle is
 * live to change.
 */
#include "game/effects/AirBubbles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using effects_test::EffectTest;

class AirBubblesTest : public EffectTest {};

TEST_F(AirBubblesTest, AllBubblesAreBornOnTheFirstFrameAndAtMostTen) {
    struct Case {
        uint32_t n, born;
        bool logged;
    } const cases[] = {{1, 1, false}, {5, 5, false}, {10, 10, false}, {12, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        LogCapture log;
        auto* bubbles = new AirBubbles(&env, &layer, c.n);
        // The text names 12, so it can match only the last case, the one request over the limit of
        // ten.
        EXPECT_EQ(log.Contains("AirBubbles: 12 bubbles, kept 10\n"), c.logged);
        EXPECT_EQ(bubbles->count, c.born);
        EXPECT_EQ(bubbles->position, env.hero.position);
        EXPECT_EQ(Effects().tail, bubbles);
        bubbles->Update();
        EXPECT_EQ(bubbles->particles->LiveCount(), c.born);
        bubbles->Update();
        EXPECT_EQ(bubbles->particles->LiveCount(), c.born) << "none born later";
    }
}

// The tile 5 px above a bubble decides: at y 100 that is 95, above the water's top at 96.
TEST_F(AirBubblesTest, ABubbleThatLeavesTheWaterEndsAtTheNextStep) {
    // At y 101 the tile read is at 96, the water's first row, so one pixel decides between the
    // first two cases.
    struct Case {
        int32_t y;
        bool lives;
    } const cases[] = {{100, false}, {101, true}, {150, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        auto* bubbles = new AirBubbles(&env, &layer, 1);
        bubbles->Update();
        Particle2D& p = bubbles->particles->particles[0];
        p.position = FixedVec2{FixedFromInt(48), FixedFromInt(c.y)};
        bubbles->Update();
        EXPECT_EQ(p.lifetime != 0, c.lives);
    }
}

// x = start x + 5 px × sin(rise / 2): a whole sway per 32 px of rise.
TEST_F(AirBubblesTest, BubblesSwayFivePixelsEitherSideOncePer32PixelsOfRise) {
    auto* bubbles = new AirBubbles(&env, &layer, 1);
    bubbles->Update();
    Particle2D& p = bubbles->particles->particles[0];
    p.position.x = FixedFromInt(48); // mid-column, so the sway stays in the water
    // The start x is taken in this step, not at birth: it comes out as the 48 written just before.
    bubbles->Update();
    const Fixed startX = bubbles->startX[0];
    ASSERT_EQ(startX, FixedFromInt(48));
    Fixed widest = 0;
    for (int frame = 0; frame < 200 && p.lifetime > 1; ++frame) {
        // The rise is read before the update because the sway is worked out from where the bubble
        // stood before it moved. At a rise of 8 px the sine is 1 and x is 5 px right of the start,
        // at 16 px it is back, and at 24 px it is 5 px left.
        const Fixed riseBefore = bubbles->position.y - p.position.y;
        bubbles->Update();
        if (p.lifetime == 0) break;
        const double expected =
            5.0 * kFixedOne * std::sin(2.0 * M_PI * std::abs(riseBefore) / (32.0 * kFixedOne));
        EXPECT_NEAR(p.position.x - startX, expected, kFixedOne) << "rise " << riseBefore / double(kFixedOne);
        widest = std::max(widest, std::abs(p.position.x - startX));
    }
    // Passing 4 px shows that the loop lived long enough to reach a wide part of the sway.
    EXPECT_GT(widest, FixedFromInt(4));
    EXPECT_LE(widest, FixedFromInt(5));
}

TEST_F(AirBubblesTest, ThePushUpStopsForAllOnceOneRisesFasterThanTwoPixels) {
    struct Case {
        // 4096 is one pixel, so -8192 is exactly 2 px a frame and keeps the push; one unit more
        // ends it. The speed tested is the one before this step's push, since -8192 - 82 would
        // already be over the limit.
        Fixed vy;
        Fixed accelerationAfter;
    } const cases[] = {{-8192, -82}, {-8193, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy);
        auto* bubbles = new AirBubbles(&env, &layer, 3);
        bubbles->Update();
        EXPECT_EQ(bubbles->particles->acceleration.y, -82);
        // Only the middle of three bubbles is sped up, but the acceleration belongs to the whole
        // set, so the push ends for the other two as well.
        bubbles->particles->particles[1].velocity.y = c.vy;
        bubbles->Update();
        EXPECT_EQ(bubbles->particles->acceleration.y, c.accelerationAfter);
        EXPECT_EQ(bubbles->particles->acceleration.x, 0);
    }
}

// An even random value puts the bubbles in front of her, an odd one behind; the next picks the sound.
TEST_F(AirBubblesTest, DepthBesideThePlayerAndOneOfThreeSounds) {
    effects_test::SoundRecorder sounds;
    bool seen[2] = {};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        GameSrand(seed);
        // The two values are drawn ahead and the seed is set again, so the constructor gets the
        // same pair. It must use them in this order, depth then sound, with no other draw before
        // them.
        const int first = GameRand(), second = GameRand();
        GameSrand(seed);
        auto* bubbles = new AirBubbles(&env, &layer, 2);
        const uint8_t expected = uint8_t(kPlayerDepth + (first % 2 == 0 ? 1 : -1));
        EXPECT_EQ(bubbles->particles->depthKeyMin, expected);
        EXPECT_EQ(bubbles->particles->depthKeyMax, expected);
        seen[first % 2] = true;
        EXPECT_EQ(sounds.Take({155, 156, 157}), std::vector<int32_t>{155 + second % 3});
    }
    // If all six seeds gave the same parity, one side would go untested without any other check
    // failing.
    EXPECT_TRUE(seen[0] && seen[1]) << "both sides tried";
}

TEST_F(AirBubblesTest, WithoutAPlayerTheyStayAtTheEmitterOnTheLayersDepth) {
    env.hasPlayer = false;
    auto* bubbles = new AirBubbles(&env, &layer, 2);
    bubbles->SetPosition(FixedVec2{FixedFromInt(48), FixedFromInt(140)});
    // The depth key is a byte, so the negative sum wraps: a layer depth of 0 gives -99, stored as
    // 157.
    const uint8_t layerDepth = uint8_t(-99 - layer.depth / kFixedOne);
    EXPECT_EQ(bubbles->particles->depthKeyMin, layerDepth);
    bubbles->Update();
    EXPECT_EQ(bubbles->particles->LiveCount(), 2);
}

} // namespace
