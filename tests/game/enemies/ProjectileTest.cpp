// The enemies' shot base on the test level: tile stops, the heroine hit, the fire shot's passage through
// solid bodies, expiry effects and removal outside the view.
#include "game/enemies/Projectile.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "game/effects/AfterimageTrail.h"
#include "game/effects/ImpactSprite.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace {

using namespace enemy_test;

constexpr AnimFrameStep kSteps[] = {{2, 0}, {2, 1}, {2, 2}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kPlainClip = MakeAnimSequence("knight.anm", 3, kSteps, std::size(kSteps));
constexpr AnimSequenceDesc kFireClip = MakeAnimSequence("dragonhead.anm", 3, kSteps, std::size(kSteps));
constexpr AnimSequenceDesc kBoneClip = MakeAnimSequence("skeleton.anm", 3, kSteps, std::size(kSteps));
constexpr uint32_t kPlainAsset = 38;

const AnimSequenceDesc* ClipOf(uint32_t asset) {
    return asset == Projectile::kFireAsset ? &kFireClip
                                           : (asset == Projectile::kBoneAsset ? &kBoneClip : &kPlainClip);
}

// A solid body for the layer's solid pass: 8 x 8 px above its position.
class Crate : public entity_test::BoxEntity {
public:
    Crate(EntityEnvironment* env, EntityLayer* layer, int32_t x, int32_t y) : BoxEntity(env, layer) {
        Place(x, y);
        box = TileBody{0, 0, 0, 0, -4, 4, -8, 0};
        solidMode = 1;
    }
};

class ProjectileTest : public EnemyLayerWorld {
protected:
    // A shot at (x, y) px flying vx px a frame, filed on the projectile list.
    Projectile& Shot(uint32_t asset, int32_t x, int32_t y, int32_t vx, bool facingLeft,
                     bool diesOnAnyTile = false, uint8_t row = 6) {
        auto* shot = new Projectile(&env, &layer, asset, 336, ClipOf(asset), row, diesOnAnyTile);
        shot->position = shot->previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        shot->velocity.x = FixedFromInt(vx);
        shot->SetFlipX(facingLeft);
        Projectiles().Append(shot);
        return *shot;
    }
    // Frames of the shot, each followed by the solid pass of crate when there is one; the frame in which
    // the shot was queued for deletion, or -1.
    int Run(Projectile& shot, int frames, Crate* crate = nullptr) {
        for (int i = 0; i < frames; ++i) {
            shot.Update();
            if (Queued(shot)) return i;
            if (crate) crate->CollideAsSolid(shot);
        }
        return -1;
    }
};

TEST_F(ProjectileTest, ConstructionSettings) {
    struct Case {
        uint32_t asset;
        uint8_t row;
        bool fire, bone;
        uint8_t shownRow;
    } const cases[] = {
        {kPlainAsset, 6, false, false, 6},
        {Projectile::kFireAsset, 2, true, false, 2},
        {Projectile::kBoneAsset, 16, false, true, 3}, // 16: the clip's own row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        Projectile& p = Shot(c.asset, 100, 100, 0, false, true, c.row);
        EXPECT_EQ(p.isFire, c.fire);
        EXPECT_EQ(p.isBone, c.bone);
        EXPECT_EQ(p.hitsPlayer, 1);
        EXPECT_EQ(p.diesOnAnyTile, 1);
        EXPECT_EQ(p.paletteRow, c.shownRow);
        EXPECT_EQ(p.Sequence(), ClipOf(c.asset));
        EXPECT_EQ(p.tileProbe.layer, &layer.collision);
        EXPECT_EQ(p.tileProbe.filter.value, 0x1C0u);
        EXPECT_EQ(p.depthBias, 99);
        EXPECT_EQ(p.tiltToSlope, 0);
        ASSERT_NE(p.attack, nullptr);
        EXPECT_EQ(p.attack->kind, AttackRecord::kKind_EnemyContact);
        EXPECT_EQ(p.attack->damage, 1);
        EXPECT_EQ(p.attack->flags, 1u);
        EXPECT_EQ(p.attack->knockDirection, (FixedVec2{kFixedOne, 0}));
        EXPECT_EQ(p.attack->knockStrength, 16);
        EXPECT_EQ(p.attack->guardFrames, 1);
        EXPECT_EQ(p.trail, nullptr);
    }
    Projectile& a = *static_cast<Projectile*>(Projectiles().head);
    Projectile& b = *static_cast<Projectile*>(Projectiles().tail);
    EXPECT_NE(a.attack->attackId, b.attack->attackId) << "each shot is an attack of its own";
}

// Against a wall the leading side (the way the shot faces) must touch two frames running; the trailing
// side never ends it. Water stops a shot like a wall.
TEST_F(ProjectileTest, WallsAndWaterEndItOnTheSecondLeadingFrameOnly) {
    struct Case {
        const char* name;
        int32_t x, y, vx;
        bool facingLeft;
        bool expires;
    } const cases[] = {
        {"wall ahead", 180, 120, 1, false, true},
        {"wall ahead, facing left", 220, 120, -1, true, true},
        {"wall behind, facing left", 180, 120, 1, true, false},
        {"wall behind, facing right", 220, 120, -1, false, false},
        {"water ahead", 20, 120, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projectile& p = Shot(kPlainAsset, c.x, c.y, c.vx, c.facingLeft);
        int firstContact = -1, expired = -1;
        for (int i = 0; i < 40 && expired < 0; ++i) {
            p.Update();
            if (firstContact < 0 && (p.tileContacts & (GameEntity::kContact_Left | GameEntity::kContact_Right)))
                firstContact = i;
            if (Queued(p)) expired = i;
        }
        ASSERT_GE(firstContact, 0) << "the shot never reached the tiles";
        if (c.expires)
            EXPECT_EQ(expired, firstContact + 1);
        else
            EXPECT_EQ(expired, -1);
    }
}

TEST_F(ProjectileTest, AFloorStopsTheFallAndAlignsItUnlessAnyTileEndsIt) {
    for (bool dies : {false, true}) {
        SCOPED_TRACE(dies);
        Projectile& p = Shot(kPlainAsset, 140, 140, 1, false, dies);
        p.velocity.y = FixedFromInt(2);
        int landed = -1, expired = -1;
        for (int i = 0; i < 30 && landed < 0; ++i) {
            const Fixed x = p.position.x;
            p.Update();
            if (Queued(p)) expired = i;
            if (p.tileContacts & GameEntity::kContact_Bottom) {
                landed = i;
                if (!dies) {
                    EXPECT_EQ(p.position.x, FixedWrapAdd(x, kFixedOne)) << "the floor leaves x alone";
                }
            }
        }
        ASSERT_GE(landed, 0);
        if (dies) {
            EXPECT_EQ(expired, landed) << "any tile ends it at the first contact";
            continue;
        }
        EXPECT_EQ(expired, -1);
        EXPECT_EQ(p.velocity.y, 0);
        EXPECT_EQ(uint32_t(p.position.y) & 0xFFF, 0xFFFu);
        // Sliding on along the floor neither ends it nor moves it off the row it was put on.
        const Fixed rest = p.position.y;
        EXPECT_GE(FixedToInt(rest), 150);
        EXPECT_LT(FixedToInt(rest), 160);
        EXPECT_EQ(Run(p, 10), -1);
        EXPECT_EQ(p.position.y, rest);
        EXPECT_EQ(p.velocity.y, 0);
    }
}

// A shot that dies on any tile also ends on a solid body's side; one that does not ends only on a side
// contact, and a fire shot flies through solid bodies until it has been 30 frames on its way.
TEST_F(ProjectileTest, SolidBodies) {
    struct Case {
        const char* name;
        uint32_t asset;
        bool passes; // the creator's pass-through flag
        bool dies;
        int32_t crateX;
        bool expires;
    } const cases[] = {
        {"plain shot, side contact", kPlainAsset, false, false, 120, true},
        {"dies on any tile, side contact", kPlainAsset, false, true, 120, true},
        {"fire, early: flies through", Projectile::kFireAsset, true, false, 112, false},
        {"fire, late: stopped", Projectile::kFireAsset, true, false, 145, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crate crate(&env, &layer, c.crateX, 124);
        Projectile& p = Shot(c.asset, 100, 120, 1, false, c.dies);
        p.ignoresSolids = c.passes;
        const int expired = Run(p, 70, &crate);
        if (!c.expires) {
            EXPECT_EQ(expired, -1);
            EXPECT_GT(FixedToInt(p.position.x), c.crateX + 8) << "it went through";
            continue;
        }
        ASSERT_GE(expired, 0);
        // It ends on the frame after the solid pass first pushed it.
        EXPECT_LE(FixedToInt(p.position.x) + 4, c.crateX - 4 + 1);
        if (c.passes) {
            EXPECT_GT(expired, 30);
        }
    }
}

TEST_F(ProjectileTest, HittingHerKeepsTheShotAndItsOneAttack) {
    Projectile& p = Shot(kPlainAsset, 100, 140, 0, false);
    Heroine& her = PlaceHeroine(102, 150);
    const uint16_t id = p.attack->attackId;
    for (int i = 0; i < 3; ++i) {
        p.Update();
        EXPECT_FALSE(Queued(p));
    }
    ASSERT_EQ(her.offered.size(), 3u);
    for (const AttackRecord& r : her.offered) {
        EXPECT_EQ(r.attackId, id);
        EXPECT_EQ(r.source, p.position);
        EXPECT_EQ(r.kind, AttackRecord::kKind_EnemyContact);
    }
    EXPECT_EQ(her.receivedCount, 1) << "repeated contacts hold one attack";

    struct Case {
        const char* name;
        bool accepts, sameLayer;
        int32_t x;
        bool hit;
    } const cases[] = {
        {"accepted", true, true, 102, true},
        {"refused still counts", false, true, 102, true},
        {"out of reach", true, true, 140, false},
        {"another layer", true, false, 102, false},
    };
    entity_test::TestLayer elsewhere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceHeroine(c.x, 150);
        her.accepts = c.accepts;
        if (!c.sameLayer) her.layer = &elsewhere;
        her.offered.clear();
        EXPECT_EQ(p.HitPlayer(), c.hit);
        EXPECT_EQ(her.offered.size(), c.hit ? 1u : 0u);
    }
    // No heroine at all.
    env.present = false;
    EXPECT_FALSE(p.HitPlayer());
    // A shot whose frame has no attack box hits nothing.
    Projectile& bare = Shot(kPlainAsset, 102, 140, 0, false);
    bare.sprite.reset();
    PlaceHeroine(102, 150);
    her.offered.clear();
    EXPECT_FALSE(bare.HitPlayer());
    EXPECT_TRUE(her.offered.empty());
}

TEST_F(ProjectileTest, ExpiryByKind) {
    const std::vector<int32_t> ids{Projectile::kSoundFireWall, Projectile::kSoundBoneImpact};
    struct Case {
        uint32_t asset;
        bool facingLeft;
        std::vector<int32_t> heard;
        bool splash;
    } const cases[] = {
        {Projectile::kFireAsset, false, {Projectile::kSoundFireWall}, true},
        {Projectile::kFireAsset, true, {Projectile::kSoundFireWall}, true},
        {Projectile::kBoneAsset, false, {Projectile::kSoundBoneImpact}, false},
        {kPlainAsset, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asset << " " << c.facingLeft);
        Projectile& p = Shot(c.asset, 100, 100, 0, c.facingLeft);
        p.depth = 77;
        const uint32_t effectsBefore = Effects().count;
        p.Expire();
        EXPECT_TRUE(Queued(p));
        EXPECT_EQ(sounds.Take(ids), c.heard);
        ASSERT_EQ(Effects().count, effectsBefore + (c.splash ? 1u : 0u));
        if (!c.splash) continue;
        auto* splash = dynamic_cast<ImpactSprite*>(Effects().tail);
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->position, (FixedVec2{FixedFromInt(c.facingLeft ? 101 : 99), FixedFromInt(85)}));
        EXPECT_EQ(splash->depth, 77u);
        EXPECT_EQ((splash->flags & Entity2D::kFlag_FlipX) != 0, c.facingLeft);
    }
}

TEST_F(ProjectileTest, FarOutsideTheViewItGoesOnceEvenWhenItExpiresTooInThatFrame) {
    // Inside the view widened by 100 px it stays.
    Projectile& near = Shot(kPlainAsset, 256 + 99, 100, 0, false);
    EXPECT_EQ(Run(near, 3), -1);
    Projectile& far = Shot(kPlainAsset, 256 + 102, 100, 0, false);
    EXPECT_EQ(Run(far, 1), 0);
    // A fire shot against the wall on its second frame there, with the view moved far away.
    Projectile& fire = Shot(Projectile::kFireAsset, 188, 120, 1, false);
    fire.Update();
    ASSERT_TRUE(fire.tileContacts & GameEntity::kContact_Right);
    ASSERT_FALSE(Queued(fire));
    env.camera.position = FixedVec2{FixedFromInt(2000), 0};
    const uint32_t queued = env.deleteQueue.count, effects = Effects().count;
    fire.Update();
    EXPECT_TRUE(Queued(fire));
    EXPECT_EQ(env.deleteQueue.count, queued + 1);
    EXPECT_EQ(Effects().count, effects + 1);
    EXPECT_EQ(sounds.Take({Projectile::kSoundFireWall}).size(), 1u);
    // Later calls queue nothing more.
    fire.Destroy();
    EXPECT_EQ(env.deleteQueue.count, queued + 1);
}

TEST_F(ProjectileTest, TheTrailFollowsInTheShotsColours) {
    Projectile& p = Shot(kPlainAsset, 100, 100, 2, false);
    p.AttachTrail(3, 2, 0x2244FF);
    ASSERT_NE(p.trail, nullptr);
    AfterimageTrail* first = p.trail.get();
    p.AttachTrail(5, 1, 0);
    EXPECT_EQ(p.trail.get(), first) << "at most one trail";
    EXPECT_EQ(p.trail->imageCount, 3);
    EXPECT_EQ(p.trail->spacing, 2);
    EXPECT_EQ(p.trail->colour, 0x2244FFu);
    EXPECT_EQ(p.trail->palette, p.paletteNode);
    EXPECT_EQ(p.trail->paletteRow, 6);
    for (int i = 0; i < 8; ++i) p.Update();
    // Every frame is recorded where the shot stands after its move: the ring holds the last ones, 2 px
    // apart.
    const AfterimageTrail& t = *p.trail;
    ASSERT_EQ(t.ringSize, 6);
    for (uint16_t k = 0; k < t.ringSize; ++k) {
        const auto& record = t.records[(t.writeIndex + t.ringSize - 1 - k) % t.ringSize];
        EXPECT_EQ(record.position.x, FixedWrapSub(p.position.x, FixedFromInt(2 * k))) << k;
    }
}

} // namespace
