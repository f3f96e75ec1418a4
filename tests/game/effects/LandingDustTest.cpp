/*
 * Checks a dust puff that appears at the hero, slides sideways and fades. The tests build the
 * emitter from the fixture's env and layer, step it with Update and read its particle set
 * directly. One follows the shared alpha over 40 frames; the other takes a single step and works
 * back to where the particles were born.
 */
#include "game/effects/LandingDust.h"

#include <gtest/gtest.h>

#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::EffectTest;

class LandingDustTest : public EffectTest {};

// One alpha for the whole puff, falling by 30/31 a frame from 30: pushed to every live particle.
TEST_F(LandingDustTest, EveryParticleSharesOneFallingAlpha) {
    auto* dust = new LandingDust(&env, &layer, "landing_dust.anm", 3, true, 5, 1);
    // 30 * 4096 / 31 truncates to 3963. The rows below fit a value that starts at 31 * 4096 and
    // loses this much per update: after 31 updates 4123 is left, just over 4096, so alpha is still
    // 1, and after 32 it is 0.
    EXPECT_EQ(dust->fadeStep, 3963);
    struct Row {
        int frame;
        uint8_t alpha;
    } const rows[] = {{1, 30}, {2, 29}, {29, 2}, {30, 1}, {31, 1}, {32, 0}, {33, 0}, {40, 0}};
    size_t next = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        dust->Update();
        const uint8_t alpha = StartAlpha(*dust->particles);
        if (next < std::size(rows) && rows[next].frame == frame) {
            EXPECT_EQ(alpha, rows[next].alpha) << "frame " << frame;
            ++next;
        }
        if (frame < 30) {
            ASSERT_EQ(dust->particles->LiveCount(), 5) << frame;
            for (const Particle2D& p : dust->particles->particles) EXPECT_EQ(p.fade >> 10 & 31, alpha);
        }
    }
    EXPECT_EQ(next, std::size(rows));
}

// Right: born up to s px right of her, moving 0.2 s .. 0.5 s px a frame right; left mirrored.
TEST_F(LandingDustTest, SpawnAndSpeedBySideAndSpread) {
    struct Case {
        bool right;
        int32_t spread;
        Fixed xMin, xMax, vMin, vMax; // [min, max)
    } const cases[] = {
        {true, 1, 0, 4096, 819, 2048},
        {false, 1, -4096, 0, -2048, -819},
        {true, 3, 0, 3 * 4096, 3 * 819, 3 * 2048},
        {false, 3, -3 * 4096, 0, -3 * 2048, -3 * 819},
    };
    for (const Case& c : cases) {
        // The trace number packs both inputs: 11 is right with spread 1, 3 is left with spread 3.
        SCOPED_TRACE(c.right * 10 + c.spread);
        auto* dust = new LandingDust(&env, &layer, "landing_dust.anm", 3, c.right, 20, uint16_t(c.spread));
        EXPECT_EQ(dust->position, env.hero.position);
        EXPECT_EQ(dust->particles->depthKeyMin, kPlayerDepth - 1);
        EXPECT_EQ(dust->particles->depthKeyMax, kPlayerDepth - 1);
        EXPECT_EQ(dust->particles->paletteRow, 3);
        dust->Update();
        for (const Particle2D& p : dust->particles->particles) {
            // The first update must fill all 20 slots, otherwise the range checks would read empty
            // ones.
            ASSERT_NE(p.lifetime, 0);
            const Fixed spawnX = p.position.x - p.velocity.x - dust->position.x; // one step taken
            EXPECT_GE(spawnX, c.xMin);
            EXPECT_LT(spawnX, c.xMax);
            EXPECT_GE(p.velocity.x, c.vMin);
            EXPECT_LT(p.velocity.x, c.vMax);
            EXPECT_EQ(p.velocity.y, -82) << "still, then rising";
            EXPECT_EQ(p.position.y, dust->position.y - 82);
        }
    }
}

} // namespace
