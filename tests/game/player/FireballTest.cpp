#include "game/player/Fireball.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/GameRandom.h"
#include "game/effects/ImpactSprite.h"
#include "game/effects/LandingDust.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "game/world/EntityFactory.h"
#include "tests/game/effects/EffectTestWorld.h"
#include "tests/game/player/HumanStateTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace fireball_test {

using entity_test::BoxEntity;

// The room of the heroine's tests, its effects on their own list: floor at y 160, a wall at x 192-207
// (y 128-159), water at x 16-79 (y 80-159), a thin floor at x 160-191 (y 112-127); solid again from x 224.
class Room : public human_test::RoomLayer {
public:
    void AppendEffect(Entity2D* entity) override { lists[kEntityList_Effects].Append(entity); }
};

// Every frame of the shot's sheet: a 16 x 16 picture, boxes 0-2 all -4..4 on both axes.
std::vector<uint8_t> ShotSheet() {
    qzSpriteSheetWriter writer;
    for (uint8_t f = 0; f < 4; ++f) {
        qzSpriteFrameSet set;
        for (int box = 0; box < 3; ++box) {
            set.boxes[0][box] = -4, set.boxes[1][box] = 4;
            set.boxes[2][box] = -4, set.boxes[3][box] = 4;
        }
        qzSpriteTexture texture;
        texture.x = texture.y = -8;
        texture.size = 1; // 16 x 16
        texture.pixels.assign(16 * 16, uint8_t(f + 1));
        set.textures.push_back(texture);
        writer.Add(set);
    }
    return writer.Write();
}

class FireballTest : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        GameSrand(2024);
        Register("fireball.an4", ShotSheet());
        for (const std::string& scene :
             {std::string(AssetNameTable::Name(Fireball::kPaletteAsset)), std::string("white.scn"),
              std::string("master_global_palette_1.scn")})
            if (!m_files.count(scene)) RegisterScene(scene);
        Register("flame_impact.anm", sprite_test::Sheet(7));
        Register("landing_dust.anm", sprite_test::Sheet(4));
    }
    void TearDown() override {
        Clear();
        TextureSetKeepAlive::ReleaseAll();
        SpriteWorld::TearDown();
    }

    // Every entity of the room, live or queued for deletion.
    void Clear() {
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        env.deleteQueue.DeleteAll();
    }
    EntityList2D& Projectiles() { return layer.lists[kEntityList_Projectiles]; }
    EntityList2D& Enemies() { return layer.lists[kEntityList_Enemies]; }
    EntityList2D& Effects() { return layer.lists[kEntityList_Effects]; }
    bool Gone(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }

    // A shot at (x, y) px moving (vx, vy) px a frame.
    Fireball& Shot(int32_t x, int32_t y, int32_t vx, int32_t vy) {
        Fireball* shot = Fireball::Launch(&env, &layer, FixedVec2{}, vx < 0, 40, FixedFromInt(vy));
        EXPECT_NE(shot, nullptr);
        shot->position = shot->previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        shot->velocity.x = FixedFromInt(vx);
        return *shot;
    }
    BoxEntity& Enemy(int32_t x, int32_t y) {
        auto* enemy = new BoxEntity(&env, &layer);
        enemy->Place(x, y);
        Enemies().Append(enemy);
        return *enemy;
    }
    template <class T> std::vector<T*> EffectsOf() {
        std::vector<T*> out;
        for (Entity2D* e = Effects().head; e; e = e->next)
            if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
        return out;
    }

    entity_test::TestEnv env;
    Room layer;
};

// The caster hands over where she stands and her facing: the shot starts 5 px ahead of her and 18 px up,
// flies 4 px a frame her way with the vertical speed given, faces like her and draws just above her.
TEST_F(FireballTest, LaunchPlacesTheShotAheadOfTheCasterOnTheProjectileList) {
    struct Case {
        bool facingLeft;
        Fixed vy;
        int32_t x;
    } const cases[] = {{false, 0, 105}, {true, 0, 95}, {false, -8192, 105}, {true, 8192, 95}};
    std::vector<uint16_t> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facingLeft << " " << c.vy);
        Fireball* shot = Fireball::Launch(&env, &layer, FixedVec2{FixedFromInt(100), FixedFromInt(60)},
                                          c.facingLeft, 30, c.vy);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->ownerList, &Projectiles());
        EXPECT_EQ(Projectiles().tail, shot);
        EXPECT_EQ(shot->position, (FixedVec2{FixedFromInt(c.x), FixedFromInt(42)}));
        EXPECT_EQ(shot->previousPosition, shot->position);
        EXPECT_EQ(shot->velocity, (FixedVec2{c.facingLeft ? -16384 : 16384, c.vy}));
        EXPECT_EQ((shot->flags & Entity2D::kFlag_FlipX) != 0, c.facingLeft);
        EXPECT_EQ(shot->depth, 31u);
        EXPECT_EQ(shot->attack.kind, AttackRecord::kKind_Fire);
        EXPECT_EQ(shot->attack.damage, 1);
        EXPECT_EQ(shot->attack.flags, 1u);
        ids.push_back(shot->attack.attackId);
    }
    EXPECT_EQ(Projectiles().count, std::size(cases));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "each shot is an attack of its own";

    EntityLayer bare; // no lists
    EXPECT_EQ(Fireball::Launch(&env, &bare, FixedVec2{}, false, 30), nullptr);
    EXPECT_EQ(Fireball::Launch(&env, nullptr, FixedVec2{}, false, 30), nullptr);
}

// Four frames of three ticks each, over and over, in palette row 5; the trail draws from the shot's own
// palette in that row.
TEST_F(FireballTest, LoopsItsFourFramesAndKeepsItsTrailInItsOwnPalette) {
    Fireball& shot = Shot(120, 40, 0, 0);
    EXPECT_STREQ(shot.Sequence()->fileName, "fireball.an4");
    EXPECT_EQ(shot.paletteRow, 5u);
    EXPECT_EQ(shot.GetFrameCount(), 4u);
    EXPECT_EQ(shot.depthBias, 99);
    EXPECT_EQ(shot.trail.palette, shot.paletteNode);
    ASSERT_NE(shot.paletteNode, nullptr);
    EXPECT_EQ(shot.trail.paletteRow, 5);
    EXPECT_EQ(shot.trail.colour, 0xFF2222u);
    EXPECT_EQ(shot.ShownFrame(), 0) << "stepped once when built";
    for (int update = 1; update <= 30; ++update) {
        shot.Update();
        ASSERT_FALSE(Gone(shot));
        EXPECT_EQ(shot.ShownFrame(), (update / 3) % 4) << update;
    }
}

// Drawn with four red silhouettes of where it was; the shot itself keeps its colours.
TEST_F(FireballTest, DrawsTheShotAndItsTrail) {
    Fireball& shot = Shot(40, 40, 2, 0);
    for (int update = 0; update < 8; ++update) shot.Update();
    shot.Draw(FixedVec2{});
    const std::vector<effect_test::Draw> draws = effect_test::QueuedDraws(m_batch);
    ASSERT_EQ(draws.size(), 5u);
    const auto red =
        std::count_if(draws.begin(), draws.end(), [](const auto& d) { return d.rgb == 0xFF2222; });
    EXPECT_EQ(red, 4);
    const auto own =
        std::find_if(draws.begin(), draws.end(), [](const auto& d) { return d.rgb != 0xFF2222; });
    ASSERT_NE(own, draws.end());
    for (const auto& d : draws) {
        if (d.rgb == 0xFF2222) {
            EXPECT_LT(d.x, own->x) << "the images lie behind it";
        }
    }
}

// Class-6 thin floors are flown through; any solid tile bursts the shot the frame its box reaches it, with
// a flame splash facing its way where it stood; it leaves the projectile list.
TEST_F(FireballTest, PassesThinFloorsAndBurstsOnSolidTiles) {
    struct Case {
        const char* what;
        int32_t x, y, vx, vy;
        int32_t burstX, burstY; // where it bursts
        int32_t frames;         // the update it bursts on
    } const cases[] = {
        {"into the wall from the left", 150, 144, 4, 0, 190, 144, 10},
        {"into the wall from the right", 218, 144, -4, 0, 210, 144, 2},
        {"down through the thin floor onto the ground", 176, 96, 0, 4, 176, 156, 15},
        {"up through the thin floor", 176, 140, 0, -4, 0, 0, 0},
        {"level through the thin floor", 130, 120, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fireball& shot = Shot(c.x, c.y, c.vx, c.vy);
        const int32_t limit = c.frames ? c.frames : 12;
        for (int update = 1; update <= limit; ++update) {
            shot.Update();
            const bool burst = update == c.frames;
            ASSERT_EQ(Gone(shot), burst) << "update " << update;
            if (!burst) {
                EXPECT_TRUE(EffectsOf<ImpactSprite>().empty());
            }
        }
        if (!c.frames) {
            const int32_t y = FixedToInt(shot.position.y);
            EXPECT_EQ(y, c.y + 12 * c.vy);
            EXPECT_EQ(FixedToInt(shot.position.x), c.x + 12 * c.vx);
            Clear();
            continue;
        }
        const std::vector<ImpactSprite*> splashes = EffectsOf<ImpactSprite>();
        ASSERT_EQ(splashes.size(), 1u);
        ImpactSprite& splash = *splashes[0];
        EXPECT_STREQ(splash.Sequence()->fileName, "flame_impact.anm");
        EXPECT_EQ(splash.position, (FixedVec2{FixedFromInt(c.burstX), FixedFromInt(c.burstY)}));
        EXPECT_EQ(splash.depth, shot.depth);
        EXPECT_EQ((splash.flags & Entity2D::kFlag_FlipX) != 0, c.vx < 0);
        EXPECT_EQ(Projectiles().count, 0);
        Clear();
    }
}

// A solid object that the shot runs into reports the contact in the layer's solid pass; the shot bursts
// on its next update.
TEST_F(FireballTest, BurstsOnASolidObject) {
    Fireball& shot = Shot(100, 60, 4, 0);
    BoxEntity block(&env, &layer);
    block.solidMode = 1;
    block.box = TileBody{0, 0, 0, 0, -8, 8, -16, 16};
    block.Place(120, 60);
    bool touched = false;
    for (int update = 1; update <= 10; ++update) {
        shot.Update();
        if (touched) break;
        ASSERT_FALSE(Gone(shot)) << "not before it touched, update " << update;
        block.CollideAsSolid(shot); // the solid pass after the lists
        touched = shot.solidContacts != 0;
    }
    ASSERT_TRUE(touched);
    EXPECT_TRUE(Gone(shot));
    EXPECT_EQ(EffectsOf<ImpactSprite>().size(), 1u);
}

// Only the first enemy in list order that is shown, alive and touched takes the fire; the shot bursts on
// it. A hidden or dead one is flown through.
TEST_F(FireballTest, HitsOnlyTheFirstShownLivingEnemyItTouches) {
    enum Kind { kTouching, kAway, kHidden, kDead };
    struct Case {
        const char* what;
        std::vector<Kind> enemies;
        int hit; // index of the one hit, -1: none
    } const cases[] = {
        {"two touching", {kTouching, kTouching}, 0},    {"one away first", {kAway, kTouching, kTouching}, 1},
        {"hidden first", {kHidden, kTouching}, 1},      {"dead first", {kDead, kTouching}, 1},
        {"only hidden and dead", {kHidden, kDead}, -1}, {"none near", {kAway}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fireball& shot = Shot(100, 60, 2, 0);
        std::vector<BoxEntity*> enemies;
        for (Kind k : c.enemies) {
            BoxEntity& e = Enemy(k == kAway ? 160 : 102, 68); // a body of x 98..106 meets the shot
            if (k == kHidden) e.flags |= Entity2D::kFlag_Hidden;
            if (k == kDead) e.state = GameEntity::kState_Dead;
            enemies.push_back(&e);
        }
        shot.Update();
        EXPECT_EQ(Gone(shot), c.hit >= 0);
        EXPECT_EQ(EffectsOf<ImpactSprite>().size(), c.hit >= 0 ? 1u : 0u);
        for (size_t i = 0; i < enemies.size(); ++i)
            EXPECT_EQ(enemies[i]->receivedCount, int(i) == c.hit ? 1 : 0) << "enemy " << i;
        Clear();
    }
}

// The fire record: thrown the shot's way, 3 px, more by the target's own speed when it faces the other
// way; from where the shot is.
TEST_F(FireballTest, TheHitPushesByFacingAndTheTargetsSpeed) {
    struct Case {
        bool shotLeft, targetLeft;
        Fixed targetVx;
        Fixed strength;
    } const cases[] = {
        {false, false, -8192, 12288},      {false, true, -8192, 12288 + 8192},
        {true, false, 4096, 12288 + 4096}, {true, true, 4096, 12288},
        {false, true, 0, 12288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shotLeft << c.targetLeft << " " << c.targetVx);
        Fireball& shot = Shot(100, 60, c.shotLeft ? -2 : 2, 0);
        BoxEntity& target = Enemy(100, 68);
        target.SetFlipX(c.targetLeft);
        target.velocity.x = c.targetVx;
        const uint16_t id = shot.attack.attackId;
        shot.Update();
        ASSERT_TRUE(Gone(shot));
        ASSERT_NE(target.receivedHead, nullptr);
        const AttackRecord& got = *target.receivedHead;
        EXPECT_EQ(got.attackId, id);
        EXPECT_EQ(got.kind, AttackRecord::kKind_Fire);
        EXPECT_EQ(got.damage, 1);
        EXPECT_EQ(got.knockStrength, c.strength);
        EXPECT_EQ(got.knockDirection.x > 0, !c.shotLeft);
        EXPECT_EQ(got.knockDirection.y, 0);
        EXPECT_EQ(got.source, shot.position);
        EXPECT_EQ(got.hitPoint, shot.position);
        EXPECT_EQ(shot.hitStopFrames, 0);
        Clear();
    }
}

// Water puts it out: no splash of flame but ten puffs scattered up to 8 px about it, drifting either
// way, the frame its centre column reaches the water (at once when made in it).
TEST_F(FireballTest, FizzlesInWater) {
    struct Case {
        const char* what;
        int32_t x, y, vx;
        int frames;
    } const cases[] = {
        {"made in the water", 48, 130, 4, 1},
        {"flying in from the right", 100, 130, -4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fireball& shot = Shot(c.x, c.y, c.vx, 0);
        for (int update = 1; update <= c.frames; ++update) {
            shot.Update();
            ASSERT_EQ(Gone(shot), update == c.frames) << update;
        }
        EXPECT_LE(FixedToInt(shot.position.x), 79);
        if (c.frames > 1) {
            EXPECT_GT(FixedToInt(shot.position.x) - c.vx, 79) << "out of it the frame before";
        }
        EXPECT_TRUE(EffectsOf<ImpactSprite>().empty());
        const std::vector<LandingDust*> puffs = EffectsOf<LandingDust>();
        ASSERT_EQ(puffs.size(), 10u);
        int right = 0;
        std::vector<Fixed> xs;
        for (LandingDust* puff : puffs) {
            EXPECT_EQ(puff->particles->paletteRow, 3);
            EXPECT_EQ(puff->particles->particles.size(), 3u);
            const Fixed dx = puff->position.x - shot.position.x, dy = puff->position.y - shot.position.y;
            EXPECT_EQ(dx % kFixedOne, 0);
            EXPECT_GE(dx, FixedFromInt(-7));
            EXPECT_LE(dx, FixedFromInt(8));
            EXPECT_GE(dy, FixedFromInt(-7));
            EXPECT_LE(dy, FixedFromInt(8));
            right += puff->toRight;
            xs.push_back(dx);
        }
        EXPECT_GT(right, 0);
        EXPECT_LT(right, 10);
        std::sort(xs.begin(), xs.end());
        EXPECT_GT(std::unique(xs.begin(), xs.end()) - xs.begin(), 1) << "scattered";
        Clear();
    }
}

} // namespace fireball_test
