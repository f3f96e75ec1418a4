#include "game/effects/DebrisBurst.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/GameRandom.h"
#include "game/world/GameTick.h"
#include "tests/game/effects/DebrisTestLayer.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace {

using debris_test::DebrisLayer;
using debris_test::Place;

constexpr uint16_t kGlobalPalette = 336;

class DebrisPlayerEnv : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return playerEntity; }
    GameEntity* playerEntity = nullptr;
};

class DebrisBurstTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSrand(11);
        GameTick::Get().Reset();
    }
    void TearDown() override { GameTick::Get().Reset(); }

    DebrisBurst& Burst(uint32_t count, EntityLayer* on = nullptr) {
        auto* b = new DebrisBurst(&env, on ? on : &layer, "bashblock_pieces.anm", count, kGlobalPalette, 3);
        b->selfDelete = 0;
        return *b;
    }
    bool Removed(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }

    DebrisPlayerEnv env;
    DebrisLayer layer;
};

TEST_F(DebrisBurstTest, ConstructionSetsUpTheBurstAndFilesItAsAnEffect) {
    DebrisBurst& b = Burst(20);
    const Particles2D& set = *b.particles;
    EXPECT_EQ(b.ownerList, layer.GetObjectList());
    EXPECT_EQ(b.pieceCount, 20u);
    EXPECT_EQ(set.capacity, 20);
    EXPECT_EQ(set.animationMode, Particles2D::kAnim_Random);
    EXPECT_EQ(set.paletteRow, 3);
    EXPECT_EQ(set.emissionMode, Particles2D::kEmit_Count);
    EXPECT_EQ(set.emissionCount, 20);
    EXPECT_EQ(set.rate, 20 * kFixedOne);
    EXPECT_EQ(set.depthKeyMin, 2);
    EXPECT_EQ(set.depthKeyMax, 2);
    EXPECT_EQ(set.lifetimeMin, 60);
    EXPECT_EQ(set.lifetimeMax, 160);
    const Fixed box[4] = {-6144, -24576, 6144, -12288};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set.velocityBox[i], box[i]) << i;
    EXPECT_EQ(set.acceleration.y, 819);
    EXPECT_EQ(set.spinMin, -1536);
    EXPECT_EQ(set.spinMax, 1536);
    EXPECT_EQ(set.renderFlags, Particles2D::kRender_Rotate);
    EXPECT_EQ(b.hurt, 0);
    EXPECT_EQ(b.bounce, 1);
}

TEST_F(DebrisBurstTest, FloorTestReadsKindsAndIdsBelowAndAbove) {
    struct Case {
        int32_t x, y;
        uint32_t bits;
    } const cases[] = {
        {100, 159, 4},                           // floor kind below
        {100, 158, 0},                           // open both ways
        {100, 176, 1},                           // under the floor: its head touches it
        {0, 159, 0},                             // x 0 reads the empty tile
        {100, 0, 0},                             // y 0 likewise
        {debris_test::kColumnId23 * 16, 159, 4}, // id 23 holds pieces
        {debris_test::kColumnId23 * 16, 176, 1},
        {debris_test::kColumnId36 * 16, 159, 4}, // a ledge: only below row offset 8
        {debris_test::kColumnId36 * 16, 168, 0},
        {debris_test::kColumnId36 * 16, 169, 4},
        {debris_test::kColumnId36 * 16, 176, 1},
        {debris_test::kColumnId33 * 16, 159, 0}, // shards' floors only
        {debris_test::kColumnId34 * 16, 159, 0},
    };
    DebrisBurst& b = Burst(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Particle2D& p = Place(b, 0, c.x, c.y, 0, 0, 50);
        p.position.x += kFixedHalf; // the pixel is found by floor
        EXPECT_EQ(b.TestFloor(p), c.bits);
        EXPECT_EQ(b.probe.x, p.position.x);
        EXPECT_EQ(b.probe.y, p.position.y + kFixedOne);
    }
}

TEST_F(DebrisBurstTest, ALandingBouncesBackAtThreeFifthsAndLiftsThePiece) {
    struct Case {
        Fixed vy, vyAfter;
        uint16_t lifetimeAfter;
    } const cases[] = {
        {13517, -8110, 100},                          // 3.3 px -> -1.98 px
        {4096, -2457, 100},  {2, -1, 100}, {1, 0, 1}, // no speed left: ends at the next step
        {0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy);
        DebrisBurst& b = Burst(10);
        Particle2D& p = Place(b, 0, 100, 159, 300, c.vy, 100);
        b.UpdateState();
        EXPECT_EQ(p.velocity.y, c.vyAfter);
        EXPECT_EQ(p.velocity.x, 300);
        EXPECT_EQ(p.lifetime, c.lifetimeAfter);
        EXPECT_EQ(p.position.y, FixedFromInt(158)) << "lifted one pixel";
        EXPECT_EQ(b.landings, 1u);
    }
}

// Landings of all ten pieces count together: past twice the count lifetimes are cut to 8, past three
// times a landing stops the piece and ends it.
TEST_F(DebrisBurstTest, LandingsPastTwiceAndThreeTimesTheCountShortenThenStopPieces) {
    struct Case {
        uint32_t landing;
        uint16_t lifetimeBefore;
        Fixed vyAfter;
        uint16_t lifetimeAfter;
    } const cases[] = {
        {1, 100, -2457, 100}, {20, 100, -2457, 100}, {21, 100, -2457, 8},
        {22, 9, -2457, 8},    {23, 8, -2457, 8},     {24, 5, -2457, 5},
        {30, 100, -2457, 8},  {31, 100, 0, 1},       {40, 100, 0, 1},
    };
    DebrisBurst& b = Burst(10);
    uint32_t done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.landing);
        // Earlier landings by other pieces.
        while (done + 1 < c.landing) {
            Place(b, 1 + done % 9, 100, 159, 0, 4096, 100);
            b.UpdateState();
            b.particles->Kill(b.particles->particles[1 + done % 9]);
            ++done;
        }
        Particle2D& p = Place(b, 0, 100, 159, 0, 4096, c.lifetimeBefore);
        b.UpdateState();
        ++done;
        EXPECT_EQ(b.landings, c.landing);
        EXPECT_EQ(p.velocity.y, c.vyAfter);
        EXPECT_EQ(p.lifetime, c.lifetimeAfter);
    }
    // The stopped piece ends at the next step, and with it the burst.
    for (Particle2D& p : b.particles->particles) {
        if (&p != &b.particles->particles[0]) b.particles->Kill(p);
    }
    b.selfDelete = 1;
    b.Update();
    EXPECT_EQ(b.particles->LiveCount(), 0);
    EXPECT_TRUE(Removed(b));
}

TEST_F(DebrisBurstTest, APieceBesideAWallKeepsItsXAndTurnsBack) {
    struct Case {
        int32_t x, y;
        Fixed vx;
        bool turns;
    } const cases[] = {
        {191, 100, 2048, true},  // wall at x + 1
        {208, 100, -2048, true}, // wall at x - 1
        {189, 100, 2048, false}, // two pixels off
        {191, 60, 2048, false},  // above the wall's top
        {100, 159, 2048, false}, // a landing is not a wall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        DebrisBurst& b = Burst(1);
        Particle2D& p = Place(b, 0, c.x, c.y, c.vx, 0, 50);
        EXPECT_EQ(b.TestWall(p), c.turns);
        b.UpdateState();
        EXPECT_EQ(p.velocity.x, c.turns ? -c.vx : c.vx);
        EXPECT_EQ(p.position.x, FixedFromInt(c.x));
    }
}

TEST_F(DebrisBurstTest, TheBounceSwitchOffLeavesPiecesAlone) {
    DebrisBurst& b = Burst(1);
    b.bounce = 0;
    Particle2D& p = Place(b, 0, 100, 159, 0, 4096, 50);
    b.UpdateState();
    EXPECT_EQ(p.velocity.y, 4096);
    EXPECT_EQ(b.landings, 0u);
}

TEST_F(DebrisBurstTest, PiecesHurtThePlayerOnHerLayerOnAlternateFrames) {
    entity_test::BoxEntity player(&env, &layer);
    player.Place(100, 100); // box 1: x 96..104, y 84..100
    env.playerEntity = &player;
    struct Case {
        uint32_t frame;
        size_t slot;
        int32_t x, y;
        bool sameLayer;
        bool hurt;
    } const cases[] = {
        {0, 0, 104, 100, true, true},  // on the box's edge
        {0, 0, 105, 100, true, false}, // a pixel outside
        {0, 0, 96, 84, true, true},    // the other corner
        {0, 1, 100, 90, true, false},  // odd piece, even frame
        {1, 1, 100, 90, true, true},   {1, 0, 100, 90, true, false},
        {0, 0, 100, 90, false, false}, // she is on another layer
    };
    DebrisLayer other;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " slot " + std::to_string(c.slot) + " at " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        player.ClearReceivedAttacks();
        player.hitStopFrames = 0;
        player.layer = c.sameLayer ? static_cast<EntityLayer*>(&layer) : &other;
        DebrisBurst& b = Burst(2);
        b.hurt = 1;
        b.SetPosition(FixedVec2{FixedFromInt(90), FixedFromInt(70)});
        GameTick::Get().frameCounter = c.frame;
        Place(b, c.slot, c.x, c.y, 0, 0, 50);
        b.UpdateState();
        ASSERT_EQ(player.receivedCount, c.hurt ? 1 : 0);
        if (!c.hurt) continue;
        EXPECT_EQ(player.receivedHead->damage, 1);
        EXPECT_EQ(player.receivedHead->source.x, FixedFromInt(90));
        EXPECT_EQ(player.receivedHead->source.y, FixedFromInt(70));
        EXPECT_EQ(player.hitStopFrames, 4) << "she is her own attacker";
        // The same record again only raises the guard of the held copy.
        const uint8_t guard = player.receivedHead->guardFrames;
        b.UpdateState();
        EXPECT_EQ(player.receivedCount, 1);
        EXPECT_EQ(player.receivedHead->guardFrames, guard + 1);
    }
    player.ClearReceivedAttacks();
    env.playerEntity = nullptr;
}

// Real pieces thrown over the floor bounce on it, never fall through it, and the burst ends itself.
TEST_F(DebrisBurstTest, AThrownBurstSettlesOnTheFloorAndEndsItself) {
    entity_test::TestLayer floor; // solid all along row 10
    DebrisBurst& b = Burst(20, &floor);
    b.selfDelete = 1;
    b.SetPosition(FixedVec2{FixedFromInt(100), FixedFromInt(150)});
    int frames = 0;
    for (; frames < 200 && !Removed(b); ++frames) {
        b.Update();
        for (const Particle2D& p : b.particles->particles) {
            // A fast piece sinks a few pixels before it turns; only the floor's columns hold it.
            if (p.lifetime == 0 || p.position.x <= 0 || p.position.x >= FixedFromInt(256)) continue;
            EXPECT_LT(p.position.y, FixedFromInt(176)) << "frame " << frames;
        }
    }
    EXPECT_TRUE(Removed(b)) << "after " << frames << " frames";
    EXPECT_GT(b.landings, 20u);
    EXPECT_LE(frames, 161);
}

class DebrisBurstPaletteTest : public sprite_test::SpriteWorld {};

// The palette comes by asset index: the global one for rubble, the enemies' for bones; index 0 names no
// file and leaves the set without one.
TEST_F(DebrisBurstPaletteTest, ThePaletteAssetPicksTheScene) {
    RegisterScene("master_global_palette_1.scn");
    RegisterScene("master_enemy_palette_1.scn");
    entity_test::TestEnv env;
    DebrisLayer layer;
    const struct {
        uint16_t asset;
        const char* scene;
        uint8_t row;
    } cases[] = {
        {336, "master_global_palette_1.scn", 3}, {333, "master_enemy_palette_1.scn", 12}, {0, nullptr, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asset);
        auto* b = new DebrisBurst(&env, &layer, "bone.anm", 10, c.asset, c.row);
        EXPECT_EQ(b->particles->paletteNode, c.scene ? SceneNode(c.scene) : nullptr);
        EXPECT_EQ(b->particles->paletteRow, c.row);
    }
    layer.GetObjectList()->DeleteAll();
}

} // namespace
