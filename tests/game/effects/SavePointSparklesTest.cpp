#include "game/effects/SavePointSparkles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/core/GameRandom.h"
#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::L1Pixels;

class SavePointSparklesTest : public effects_test::SparklesTest {};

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

// They steer at a point 15 px above the target, a whole pixel faster for every ten frames of age.
TEST_F(SavePointSparklesTest, SteeringAimsAbove15PixelsFasterWithAge) {
    const FixedVec2 target{FixedFromInt(100), FixedFromInt(100)};
    struct Case {
        int32_t x, y; // px
        uint16_t age;
        FixedVec2 velocity;
    } const cases[] = {
        {100, 200, 0, {0, -kFixedOne}},   // straight below: up
        {300, 85, 9, {-kFixedOne, 0}},    // level with the aim point, not the target
        {100, 0, 25, {0, 3 * kFixedOne}}, // above: down at 1 + 25 / 10
        {0, 85, 10, {2 * kFixedOne, 0}},
    };
    auto* s = new SavePointSparkles(&env, &layer, target, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        Particle2D p;
        p.position = FixedVec2{FixedFromInt(c.x), FixedFromInt(c.y)};
        p.age = c.age;
        s->SteerToTarget(p, target);
        EXPECT_NEAR(p.velocity.x, c.velocity.x, 2);
        EXPECT_NEAR(p.velocity.y, c.velocity.y, 2);
    }
}

} // namespace
