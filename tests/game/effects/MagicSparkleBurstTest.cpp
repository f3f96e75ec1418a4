#include "game/effects/MagicSparkleBurst.h"

#include <gtest/gtest.h>

#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::EffectTest;

class MagicSparkleBurstTest : public EffectTest {};

// Half a sparkle a frame, each living 60 frames: a steady 30 (29 between births) for as long as it runs.
TEST_F(MagicSparkleBurstTest, ContinuousWithASteadyThirty) {
    auto* burst = new MagicSparkleBurst(&env, &layer);
    burst->SetPosition(FixedVec2{FixedFromInt(128), FixedFromInt(100)});
    EXPECT_EQ(Effects().head, burst);
    for (int frame = 1; frame <= 1000; ++frame) {
        burst->Update();
        if (frame >= 200) {
            ASSERT_GE(burst->particles->LiveCount(), 29) << frame;
            ASSERT_LE(burst->particles->LiveCount(), 30) << frame;
        }
    }
    EXPECT_FALSE(Queued(burst));
    // Thrown up or out, then falling: after a sparkle's first frames it moves down faster each frame.
    for (const Particle2D& p : burst->particles->particles) {
        if (p.lifetime == 0) continue;
        EXPECT_GE(p.velocity.y, -8192 + 204 * int32_t(p.age) - 204);
        EXPECT_LT(p.velocity.y, 4096 + 204 * int32_t(p.age));
    }
}

} // namespace
