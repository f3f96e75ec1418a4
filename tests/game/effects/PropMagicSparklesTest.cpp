#include "game/effects/PropMagicSparkles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::EffectTest;

using effects_test::L1Pixels;

class PropMagicSparklesTest : public EffectTest {
protected:
    PropMagicSparkles& Make() {
        auto* sparkles = new PropMagicSparkles(&env, &layer);
        sparkles->SetPosition(FixedVec2{FixedFromInt(160), FixedFromInt(100)});
        return *sparkles;
    }
};

// A chime every 60 frames from the first, cycling through three sounds, the last at frame 480.
TEST_F(PropMagicSparklesTest, ChimesOnceASecondForNineSeconds) {
    PropMagicSparkles& sparkles = Make();
    EXPECT_EQ(ItemDisplay().head, &sparkles);
    effects_test::SoundRecorder sounds;
    std::map<int, std::vector<int32_t>> heard;
    for (int update = 1; update <= 700; ++update) {
        sparkles.Update();
        std::vector<int32_t> now = sounds.Take({184, 178, 161});
        if (!now.empty()) heard[update] = now;
    }
    const std::map<int, std::vector<int32_t>> expected = {
        {1, {184}},   {61, {178}},  {121, {161}}, {181, {184}}, {241, {178}},
        {301, {161}}, {361, {184}}, {421, {178}}, {481, {161}},
    };
    EXPECT_EQ(heard, expected);
}

// Thrown out from 16 px above her, pulled to the prop, stopped within 25 px of it, gone at once.
TEST_F(PropMagicSparklesTest, SparklesFlyFromAboveHerToTheProp) {
    PropMagicSparkles& sparkles = Make();
    const FixedVec2 above{env.hero.position.x, env.hero.position.y - FixedFromInt(16)};
    std::vector<FixedVec2> last(PropMagicSparkles::kCount);
    std::vector<bool> live(PropMagicSparkles::kCount, false);
    int thrown = 0, arrived = 0;
    for (int frame = 0; frame < 1200 && !Queued(&sparkles); ++frame) {
        sparkles.Update();
        for (size_t i = 0; i < last.size(); ++i) {
            const Particle2D& p = sparkles.particles->particles[i];
            if (p.lifetime != 0 && p.age == 2) {
                ++thrown;
                // One step from above her: at most 4 px of throw and 1 px of pull on each axis.
                EXPECT_LE(std::abs(p.position.x - above.x), FixedFromInt(5));
                EXPECT_LE(std::abs(p.position.y - above.y), FixedFromInt(5));
            }
            if (live[i] && p.lifetime == 0) {
                ++arrived;
                EXPECT_LT(L1Pixels(last[i], sparkles.position), PropMagicSparkles::kArrivalPixels);
            }
            live[i] = p.lifetime != 0;
            last[i] = p.position;
        }
    }
    EXPECT_EQ(thrown, PropMagicSparkles::kCount);
    EXPECT_EQ(arrived, PropMagicSparkles::kCount);
    EXPECT_TRUE(Queued(&sparkles)) << "a count emitter ends with its last sparkle";
}

} // namespace
