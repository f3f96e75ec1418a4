/*
 * Checks a burst that throws a ring of particles outwards from one point. The emitter precomputes
 * a unit direction per particle, and the tests compare those directions with sine and cosine, then
 * measure the ring's radius frame by frame. The last test covers which display list holds the
 * burst and when it ends.
 */
#include "game/effects/MagicParticle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::EffectTest;

class MagicParticleTest : public EffectTest {
protected:
    MagicParticle& Make() {
        auto* burst = new MagicParticle(&env, &layer);
        burst->SetPosition(FixedVec2{FixedFromInt(100), FixedFromInt(80)});
        return *burst;
    }
};

// Particle i heads out at i thirtieths of a turn, starting straight down.
TEST_F(MagicParticleTest, ThirtyDirectionsEvenlyRoundTheRing) {
    MagicParticle& burst = Make();
    burst.Update();
    burst.Update();
    for (int i : {0, 7, 15, 22}) {
        SCOPED_TRACE(i);
        // A full turn is 65536 units and 65536 / 30 truncates to 2184, so particle 15 sits at
        // 32760, eight units short of half a turn. The expected angle uses the same truncated
        // step.
        const double turn = 2.0 * M_PI * i * 2184 / 65536.0;
        EXPECT_NEAR(burst.direction[i].x, 4096 * std::sin(turn), 8);
        EXPECT_NEAR(burst.direction[i].y, 4096 * std::cos(turn), 8);
        EXPECT_EQ(burst.particles->particles[i].velocity, burst.direction[i]);
    }
    EXPECT_EQ(burst.direction[0], (FixedVec2{0, 4096}));
}

// 1, 2, then 3 px a frame: every particle the same distance out, whatever its direction.
TEST_F(MagicParticleTest, TheRingExpandsEvenlyAtOneTwoThenThreePixelsAFrame) {
    MagicParticle& burst = Make();
    // Running sum of the speeds: the birth frame adds nothing, then 1, 2, 3, 3 and 3.
    const int32_t distance[] = {0, 1, 3, 6, 9, 12};
    for (int frame = 1; frame <= 6; ++frame) {
        burst.Update();
        ASSERT_EQ(burst.particles->LiveCount(), MagicParticle::kCount) << "all born on the first frame";
        for (const Particle2D& p : burst.particles->particles) {
            const double dx = double(p.position.x - burst.position.x) / kFixedOne;
            const double dy = double(p.position.y - burst.position.y) / kFixedOne;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), distance[frame - 1], 1.0) << "frame " << frame;
        }
    }
}

TEST_F(MagicParticleTest, LivesInTheItemDisplayListAndEndsWithItsParticles) {
    MagicParticle& burst = Make();
    EXPECT_EQ(ItemDisplay().head, &burst);
    EXPECT_EQ(Effects().count, 0u);
    // This makes 119 updates; the burst must be queued on exactly the 120th.
    for (int frame = 1; frame < 120; ++frame) burst.Update();
    EXPECT_FALSE(Queued(&burst));
    burst.Update();
    EXPECT_TRUE(Queued(&burst));
}

} // namespace
