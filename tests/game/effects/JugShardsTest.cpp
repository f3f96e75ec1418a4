/*
 * Checks the shards' particle settings, their floor test, and how they bounce off floor and wall.
 * Place puts a particle in slot 0 with chosen motion and switches emission off, so no random
 * numbers enter. UpdateState is then called alone to see the contact handling without the
 * particle's own movement; only the last step of the bounce test runs a full Update.
 */
#include "game/effects/JugShards.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/effects/DebrisTestLayer.h"

namespace {

using debris_test::DebrisLayer;
using debris_test::Place;

class JugShardsTest : public ::testing::Test {
protected:
    JugShards& Shard(uint8_t first = 8, uint8_t last = 15) {
        auto* s = new JugShards(&env, &layer, first, last);
        layer.AppendEffect(s); // as the jug does
        return *s;
    }
    bool Removed(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }

    entity_test::TestEnv env;
    DebrisLayer layer;
};

// Since the constructor files the emitter in no list, this test has to delete it itself.
// Velocities are in 1/4096 pixel: the box reads -2, -3, 2, -2 pixels, and the acceleration of 819
// is about 0.2.
TEST_F(JugShardsTest, ConstructionLoopsItsFrameGroupAndDoesNotFileItself) {
    auto* s = new JugShards(&env, &layer, 16, 23);
    EXPECT_EQ(s->ownerList, nullptr);
    const Particles2D& set = *s->particles;
    EXPECT_EQ(set.animationMode, Particles2D::kAnim_LoopRange);
    EXPECT_EQ(set.firstFrame, 16);
    EXPECT_EQ(set.lastFrame, 23);
    EXPECT_EQ(set.frameTicks, 4);
    EXPECT_EQ(set.paletteRow, 8);
    EXPECT_EQ(set.emissionCount, 1);
    EXPECT_EQ(set.rate, kFixedOne);
    EXPECT_EQ(set.lifetimeMin, 120);
    EXPECT_EQ(set.lifetimeMax, 120);
    EXPECT_EQ(set.acceleration.y, 819);
    const Fixed box[4] = {-8192, -12288, 8192, -8192};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set.velocityBox[i], box[i]) << i;
    ASSERT_EQ(s->landed.size(), 1u);
    delete s;
}

// The probe lies one pixel below the particle, so y 159 touches the floor at 160 and y 158 does
// not. Ids 23 and 33 are the ends of the accepted range and count as floor; 34 and 36 lie beyond
// it.
TEST_F(JugShardsTest, FloorTestTakesKindSevenAndIds23To33) {
    struct Case {
        int32_t x, y;
        uint32_t bits;
    } const cases[] = {
        {100, 159, 4},
        {100, 158, 0},
        {100, 176, 0}, // a ceiling is no contact
        {0, 159, 0},
        {debris_test::kColumnId23 * 16, 159, 4},
        {debris_test::kColumnId33 * 16, 159, 4},
        {debris_test::kColumnId34 * 16, 159, 0},
        {debris_test::kColumnId36 * 16, 169, 0},
    };
    JugShards& s = Shard();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Particle2D& p = Place(s, 0, c.x, c.y, 0, 0, 50);
        EXPECT_EQ(s.TestFloor(p), c.bits);
        EXPECT_EQ(s.probe.y, p.position.y + kFixedOne);
    }
}

// Whole pixels of fall times -0.75; the fourth contact ends the shard.
TEST_F(JugShardsTest, ShardsBounceThreeTimesAtThreeQuartersOfTheirWholePixels) {
    // The fraction is dropped before scaling: 15974 is 3.9 pixels, taken as 3, and 3 * -0.75 =
    // -2.25 pixels, or -9216. Below one pixel nothing is left, so 3686 gives 0.
    struct Case {
        Fixed vy, vyAfter;
    } const cases[] = {
        {15974, -9216}, // 3.9 px -> -2.25 px
        {3686, 0},      // 0.9 px
        {8192, -6144},
        {-4096, 3072}, // moving up into a contact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy);
        JugShards& s = Shard();
        Particle2D& p = Place(s, 0, 100, 159, 1000, c.vy, 100);
        s.UpdateState();
        EXPECT_EQ(p.velocity.y, c.vyAfter);
        EXPECT_EQ(p.velocity.x, 1000);
        EXPECT_EQ(p.position.y, FixedFromInt(159)) << "not lifted";
        EXPECT_EQ(s.landed[0], 1);
        EXPECT_EQ(p.lifetime, 100);
    }
    JugShards& s = Shard();
    // Place renews the particle but not landed, so the count carries over between rounds. The
    // fourth contact leaves it at 3 and cuts the lifetime to 1, which the next Update uses up.
    for (int contact = 1; contact <= 4; ++contact) {
        SCOPED_TRACE(contact);
        Particle2D& p = Place(s, 0, 100, 159, 0, 8192, 100);
        s.UpdateState();
        EXPECT_EQ(s.landed[0], contact < 4 ? contact : 3);
        EXPECT_EQ(p.lifetime, contact < 4 ? 100 : 1);
    }
    s.Update();
    EXPECT_TRUE(Removed(s)) << "the last shard ended";
}

// The wall begins at x 192, so 191 is the last free pixel beside it. Both particles use slot 0,
// the second replacing the first, and at x 150 the velocity must stay as it was.
TEST_F(JugShardsTest, AShardBesideAWallTurnsBack) {
    JugShards& s = Shard();
    Particle2D& p = Place(s, 0, 191, 100, 2048, 0, 50);
    s.UpdateState();
    EXPECT_EQ(p.velocity.x, -2048);
    EXPECT_EQ(p.position.x, FixedFromInt(191));
    Particle2D& q = Place(s, 0, 150, 100, 2048, 0, 50);
    s.UpdateState();
    EXPECT_EQ(q.velocity.x, 2048);
}

} // namespace
