/*
 * Checks an explosion emitter that its owner builds early, fires later and finally lets go. The
 * constructor only parks it, with rate 0 and self-deletion off; Fire plays the owner's part by
 * setting rate, mode and frame count. While it still spawns, Update also plays crackles chosen by
 * the random generator and the global frame counter. The tests therefore control both, and read
 * sounds through a recorder.
 */
#include "game/effects/PopcornExplosion.h"

#include <gtest/gtest.h>

#include "game/world/GameTick.h"
#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::EffectTest;

class PopcornExplosionTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        // The counter is shared by the whole process, so it is reset before and after each test.
        GameTick::Get().frameCounter = 0;
    }
    void TearDown() override {
        GameTick::Get().frameCounter = 0;
        EffectTest::TearDown();
    }
    PopcornExplosion& Make(const CollisionBox& box = CollisionBox{}) {
        return *new PopcornExplosion(&env, &layer, box);
    }
    static void Fire(ParticleEmitter& burst, Fixed rate, uint16_t frames) {
        burst.particles->rate = rate;
        burst.particles->emissionMode = Particles2D::kEmit_Frames;
        burst.particles->emissionCount = frames;
        // Without this the burst would not queue itself after its last puff; the constructor
        // leaves it at 0.
        burst.selfDelete = 1;
    }
    const std::vector<int32_t> kCrackles = {88, 86, 83, 77};
};

TEST_F(PopcornExplosionTest, IdleUntilFiredParkedOverTheBox) {
    CollisionBox box;
    box.left = -8, box.right = 8, box.top = -20, box.bottom = 0;
    PopcornExplosion& burst = Make(box);
    EXPECT_EQ(Effects().head, &burst);
    EXPECT_EQ(burst.position, (FixedVec2{FixedFromInt(100), FixedFromInt(100)}));
    EXPECT_EQ(burst.tileCollision, 1);
    EXPECT_EQ(burst.selfDelete, 0);
    // The order is left, top, right, bottom, with the box's whole pixels turned into fixed point.
    const Fixed spawn[4] = {FixedFromInt(-8), FixedFromInt(-20), FixedFromInt(8), 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(burst.particles->spawnBox[i], spawn[i]) << i;
    effects_test::SoundRecorder sounds;
    for (int frame = 0; frame < 120; ++frame, ++GameTick::Get().frameCounter) {
        burst.Update();
        EXPECT_TRUE(sounds.Take(kCrackles).empty()) << "rate 0: silent, frame " << frame;
    }
    EXPECT_EQ(burst.particles->LiveCount(), 0);
    EXPECT_FALSE(Queued(&burst));
}

// Each frame it still spawns: r = 3..6 at random, a crackle when the frame counter divides by r.
TEST_F(PopcornExplosionTest, CracklesOnFramesTheRandomIntervalDivides) {
    PopcornExplosion& burst = Make();
    Fire(burst, 2048, 30);
    // Every slot taken: spawning draws no random values, so the crackles' draws can be followed.
    for (Particle2D& p : burst.particles->particles) p.lifetime = 1000;
    // The free count has to agree with the slots filled above, or the set would still try to
    // spawn.
    burst.particles->freeCount = 0;
    effects_test::SoundRecorder sounds;
    GameSrand(99);
    std::vector<std::vector<int32_t>> expected, played;
    for (uint32_t frame = 1; frame <= 40; ++frame) {
        // The count reaches 0 in the 30th frame's step: that frame is already silent.
        if (frame < 30) {
            // The order of draws matters: one for the interval, then a second for the sound only
            // if the interval divides. At frame 12 an r of 3, 4 or 6 crackles and 5 stays silent.
            const uint32_t r = 3 + uint32_t(GameRand() % 4);
            expected.push_back(frame % r == 0 ? std::vector<int32_t>{kCrackles[size_t(GameRand() % 4)]}
                                              : std::vector<int32_t>{});
        } else {
            expected.emplace_back();
        }
    }
    // Seeding again replays the same sequence, now consumed by Update itself.
    GameSrand(99);
    int loud = 0;
    for (uint32_t frame = 1; frame <= 40; ++frame) {
        GameTick::Get().frameCounter = frame;
        burst.Update();
        std::vector<int32_t> heard = sounds.Take(kCrackles);
        loud += !heard.empty();
        played.push_back(heard);
    }
    EXPECT_EQ(played, expected);
    // Guards against a run in which both lists match merely because they are nearly silent.
    EXPECT_GT(loud, 3);
}

TEST_F(PopcornExplosionTest, PuffsEndInSolidTiles) {
    struct Case {
        int32_t y;
        uint16_t alive;
    } const cases[] = {{168, 0}, {100, 2}}; // the floor, open air
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        PopcornExplosion& burst = Make();
        burst.SetPosition(FixedVec2{FixedFromInt(100), FixedFromInt(c.y)});
        // Two particles a frame for one frame gives exactly two puffs. The first update spawns
        // them and the second lets the tiles end them.
        Fire(burst, 2 * kFixedOne, 1);
        burst.Update();
        EXPECT_EQ(burst.particles->LiveCount(), 2);
        burst.Update();
        EXPECT_EQ(burst.particles->LiveCount(), c.alive);
    }
}

// The owner hands a running burst over: it finishes what it has and goes.
TEST_F(PopcornExplosionTest, HandedOverItEndsWithItsLastPuff) {
    PopcornExplosion& burst = Make();
    Fire(burst, 2048, 60);
    for (int frame = 0; frame < 10; ++frame) burst.Update();
    ASSERT_GT(burst.particles->LiveCount(), 0);
    // Count mode with nothing left to emit stops the spawning but leaves live puffs to run out, so
    // the burst is queued only after the last of them.
    burst.particles->rate = 0;
    burst.particles->emissionMode = Particles2D::kEmit_Count;
    burst.particles->emissionCount = 0;
    int frames = 0;
    while (!Queued(&burst) && frames < 100) burst.Update(), ++frames;
    EXPECT_TRUE(Queued(&burst));
    EXPECT_LE(frames, 36);
}

} // namespace
