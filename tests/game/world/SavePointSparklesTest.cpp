#include "game/world/SavePointSparkles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/world/TransformSparkles.h"
#include "tests/support/GameEntityTestSupport.h"

namespace {

int32_t L1Pixels(const FixedVec2& a, const FixedVec2& b) {
    return std::abs((a.x - b.x) / kFixedOne) + std::abs((a.y - b.y) / kFixedOne);
}

class SparklesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSrand(7);
        env.hasPlayer = true;
        env.player = FixedVec2{FixedFromInt(120), FixedFromInt(150)};
    }
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
};

// Sparkles start on a ring at least 200 px out, fly in to the target and end there; the emitter is done
// once its frames are spent and its last sparkle has ended. A target point replaces the player.
TEST_F(SparklesTest, SavePointSparklesFlyInToTheTarget) {
    struct Case {
        FixedVec2 targetPoint;
        FixedVec2 expected;
    } const cases[] = {
        {FixedVec2{}, FixedVec2{FixedFromInt(120), FixedFromInt(150)}},
        {FixedVec2{FixedFromInt(40), FixedFromInt(60)}, FixedVec2{FixedFromInt(40), FixedFromInt(60)}},
    };
    for (const Case& c : cases) {
        auto* s = new SavePointSparkles(&env, &layer, FixedVec2{FixedFromInt(10), FixedFromInt(10)}, 30);
        s->selfDelete = 0;
        s->targetPoint = c.targetPoint;
        ASSERT_EQ(layer.objects.head != nullptr, true) << "in the layer's effect list";
        int born = 0, arrived = 0, frame = 0;
        std::vector<bool> live(SavePointSparkles::kCount, false);
        for (; frame < 600 && !s->Finished(); ++frame) {
            s->Update();
            for (size_t i = 0; i < s->particles->particles.size(); ++i) {
                const Particle2D& p = s->particles->particles[i];
                if (p.lifetime != 0 && p.age == 1) {
                    ++born;
                    EXPECT_GE(L1Pixels(p.position, c.expected), 175) << "placed on the ring";
                }
                if (live[i] && p.lifetime == 0) {
                    // Stopped where it arrived and ended.
                    EXPECT_LT(L1Pixels(p.position, c.expected), SavePointSparkles::kArrivalPixels);
                    ++arrived;
                }
                live[i] = p.lifetime != 0;
            }
        }
        EXPECT_TRUE(s->Finished()) << "after " << frame << " frames";
        EXPECT_EQ(born, 15) << "half a sparkle a frame for 30 frames";
        EXPECT_EQ(arrived, 15) << "every sparkle arrives";
    }
}

// The transformation's sparkles are born within 128 px for 60 frames, are pulled in and end near the
// emitter; the emitter keeps going until its owner removes it.
TEST_F(SparklesTest, TransformSparklesStopBeingBornAfter60Frames) {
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
