#include "game/effects/SkullBurst.h"

#include <gtest/gtest.h>

#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::EffectTest;

class SkullBurstTest : public EffectTest {};

TEST_F(SkullBurstTest, SpreadByWidth) {
    struct Case {
        uint8_t width;
        int32_t half;
    } const cases[] = {{0, 64}, {6, 64}, {2, 32}, {1, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.width));
        auto* burst = new SkullBurst(&env, &layer, c.width);
        burst->SetPosition(FixedVec2{FixedFromInt(128), FixedFromInt(100)});
        EXPECT_EQ(burst->particles->spawnBox[0], FixedFromInt(-c.half));
        EXPECT_EQ(burst->particles->spawnBox[2], FixedFromInt(c.half));
        for (int frame = 0; frame < 200; ++frame) {
            burst->Update();
            for (const Particle2D& p : burst->particles->particles) {
                if (p.lifetime == 0 || p.age != 1) continue;
                // One step: at most 0.25 px of drift and 0.05 px of sway.
                const Fixed dx = p.position.x - burst->position.x;
                EXPECT_GE(dx, FixedFromInt(-c.half) - kFixedOne);
                EXPECT_LT(dx, FixedFromInt(c.half) + kFixedOne);
            }
        }
    }
}

// Frames 1..29: the spawn line climbs 3 px a frame from 29 px below, each skull fainter; from frame 30
// a slow trickle from a band 28-36 px below, at full alpha, for good.
TEST_F(SkullBurstTest, TheSpawnLineSweepsUpThenSettlesIntoABand) {
    auto* burst = new SkullBurst(&env, &layer, 0);
    burst->SetPosition(FixedVec2{FixedFromInt(128), FixedFromInt(100)});
    const Particles2D& set = *burst->particles;
    struct Row {
        int frame;
        int32_t top, bottom; // px below the emitter
        uint8_t alpha;
        Fixed rate;
    } const rows[] = {{1, 29, 29, 30, 819},  {2, 26, 26, 29, 819},  {29, -55, -55, 2, 819},
                      {30, 28, 36, 31, 163}, {31, 28, 36, 31, 163}, {400, 28, 36, 31, 163}};
    size_t next = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        burst->Update();
        for (const Particle2D& p : set.particles) {
            if (p.lifetime == 0 || p.age != 1 || frame >= 30) continue;
            // Born this frame on the line, then one step: rise -0.25 px and -40 of push.
            EXPECT_EQ(p.position.y - burst->position.y + 1024 + 40, set.spawnBox[1]) << frame;
            EXPECT_EQ((p.fade - p.fadeStep) >> 10 & 31, 31 - frame) << frame;
        }
        if (next < std::size(rows) && rows[next].frame == frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(set.spawnBox[1], FixedFromInt(rows[next].top));
            EXPECT_EQ(set.spawnBox[3], FixedFromInt(rows[next].bottom));
            EXPECT_EQ(StartAlpha(set), rows[next].alpha);
            EXPECT_EQ(set.rate, rows[next].rate);
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(rows));
    EXPECT_FALSE(Queued(burst)) << "continuous: its owner ends it";
}

} // namespace
