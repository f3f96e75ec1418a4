#include "game/effects/TransformSparkles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::L1Pixels;

class TransformSparklesTest : public effects_test::SparklesTest {};

// The transformation's sparkles are born within 128 px for 60 frames, are pulled in and end near the
// emitter; the emitter keeps going until its owner removes it.
TEST_F(TransformSparklesTest, TransformSparklesStopBeingBornAfter60Frames) {
    const FixedVec2 at{FixedFromInt(128), FixedFromInt(128)};
    auto* s = new TransformSparkles(&env, &layer, at);
    int bornLate = 0, born = 0;
    for (int frame = 0; frame < 400; ++frame) {
        s->Update();
        for (const Particle2D& p : s->particles->particles) {
            if (p.lifetime == 0 || p.age != 1) continue;
            ++born;
            if (frame > 61) ++bornLate;
            EXPECT_LE(L1Pixels(p.position, at), 2 * 130);
        }
        if (frame == 61) {
            EXPECT_EQ(s->particles->rate, 0);
        }
    }
    EXPECT_GT(born, 20);
    EXPECT_EQ(bornLate, 0);
    EXPECT_EQ(s->particles->LiveCount(), 0) << "all pulled in or faded";
    EXPECT_FALSE(s->Finished()) << "continuous: its owner ends it";
}

} // namespace
