#include "game/effects/SavePointSparkles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/core/GameRandom.h"
#include "tests/support/GameEntityTestSupport.h"

namespace {

int32_t L1Pixels(const FixedVec2& a, const FixedVec2& b) {
    return std::abs((a.x - b.x) / kFixedOne) + std::abs((a.y - b.y) / kFixedOne);
}

class SavePointSparklesTest : public ::testing::Test {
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
TEST_F(SavePointSparklesTest, SavePointSparklesFlyInToTheTarget) {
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

} // namespace
