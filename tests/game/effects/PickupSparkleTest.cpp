/*
 * Checks sparkles that circle the hero while they rise. A single phase value, advanced on each
 * update, drives the angle, the height and the choice of drawing in front of her or behind. The
 * tests read positions and depth keys against that phase, then cover the two special cases of no
 * sparkles and no player.
 */
#include "game/effects/PickupSparkle.h"

#include <gtest/gtest.h>

#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::EffectTest;

class PickupSparkleTest : public EffectTest {};

// Four sparkles a quarter turn apart at 20 px: opposite ones mirror each other, neighbours are sine and
// cosine. All rise 0.8 px a frame.
TEST_F(PickupSparkleTest, FourSparklesAQuarterTurnApartCirclingAndRising) {
    auto* sparkle = new PickupSparkle(&env, &layer, "health_pickup.anm", 4, 5);
    EXPECT_EQ(sparkle->position, env.hero.position);
    EXPECT_EQ(sparkle->particles->depthKeyMin, kPlayerDepth - 1);
    Fixed previousY = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        sparkle->Update();
        // Positions are compared from the second update on, and the rise from the third, when
        // previousY first holds a real height.
        if (frame < 2) continue;
        const auto& ps = sparkle->particles->particles;
        const double x[4] = {double(ps[0].position.x - env.hero.position.x) / kFixedOne,
                             double(ps[1].position.x - env.hero.position.x) / kFixedOne,
                             double(ps[2].position.x - env.hero.position.x) / kFixedOne,
                             double(ps[3].position.x - env.hero.position.x) / kFixedOne};
        EXPECT_NEAR(x[0], -x[2], 0.05) << frame;
        EXPECT_NEAR(x[1], -x[3], 0.05) << frame;
        // With a quarter turn between them, x[0] and x[1] are 20 times the sine and cosine of one
        // angle, so their squares add up to 20 * 20.
        EXPECT_NEAR(x[0] * x[0] + x[1] * x[1], 400.0, 2.0) << frame;
        for (const Particle2D& p : ps) EXPECT_EQ(p.position.y, ps[0].position.y);
        // The phase doubles as the height climbed: one full turn of 65536 units is also 16 px of
        // rise.
        EXPECT_EQ(ps[0].position.y, env.hero.position.y - sparkle->phase);
        if (frame > 2) {
            EXPECT_EQ(ps[0].position.y - previousY, -3276);
        }
        previousY = ps[0].position.y;
    }
}

// In front of her on the near half of the turn (sixteenths 5..11), behind her otherwise. One sparkle's
// angle is the phase: 3276 a frame.
TEST_F(PickupSparkleTest, DepthByTheSideOfTheTurn) {
    struct Row {
        int frame, sixteenth;
        int32_t side;
    } const rows[] = {{6, 4, -1}, {7, 5, 1}, {14, 11, 1}, {15, 11, 1}, {16, 12, -1}};
    auto* sparkle = new PickupSparkle(&env, &layer, "health_pickup.anm", 1, 5);
    size_t next = 0;
    for (int frame = 1; frame <= 16; ++frame) {
        sparkle->Update();
        // The last row's frame is also the loop's limit, so rows[next] is not read once next has
        // passed the end. Keep the two equal when adding rows.
        if (rows[next].frame != frame) continue;
        SCOPED_TRACE(frame);
        // The cast wraps the phase to one turn. At frame 15 it is 15 * 3276 = 49140, just under 12
        // * 4096 = 49152, so the sixteenth is still 11; frame 16 gives 12.
        EXPECT_EQ(uint16_t(sparkle->phase) / 4096, rows[next].sixteenth);
        EXPECT_EQ(sparkle->particles->particles[0].depthKey, int32_t(kPlayerDepth) + rows[next].side);
        ++next;
    }
    EXPECT_EQ(next, std::size(rows));
}

TEST_F(PickupSparkleTest, NoSparklesNoDivisionAndItGoes) {
    auto* sparkle = new PickupSparkle(&env, &layer, "health_pickup.anm", 0, 5);
    sparkle->Update();
    EXPECT_EQ(sparkle->particles->LiveCount(), 0);
    EXPECT_TRUE(Queued(sparkle));
}

TEST_F(PickupSparkleTest, WithoutAPlayerTheyCircleTheEmitterOnTheLayersDepth) {
    // Cleared before construction, because the depth key is already checked before the first
    // update.
    env.hasPlayer = false;
    auto* sparkle = new PickupSparkle(&env, &layer, "health_pickup.anm", 2, 5);
    sparkle->SetPosition(FixedVec2{FixedFromInt(60), FixedFromInt(60)});
    const uint8_t layerDepth = sparkle->particles->depthKeyMin;
    EXPECT_EQ(layerDepth, uint8_t(-99 - layer.depth / kFixedOne));
    for (int frame = 0; frame < 3; ++frame) sparkle->Update();
    for (const Particle2D& p : sparkle->particles->particles) {
        EXPECT_EQ(p.depthKey, layerDepth);
        EXPECT_LE(std::abs(p.position.x - sparkle->position.x), FixedFromInt(20));
    }
}

} // namespace
