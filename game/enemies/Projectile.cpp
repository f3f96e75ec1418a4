/*
 * Carries a shot from launch to removal. Launch places a shot its creator has built and files it
 * on a list; from then on UpdateState drives each frame. HitPlayer offers the shot's own attack
 * record to the heroine and leaves the shot alive, while CollideWithTiles decides whether a
 * contact ends it through Expire, which adds any sound or splash before Destroy. tileContacts is
 * rebuilt every frame, and previousTileContacts keeps the last result for shots that survive
 * touching tiles.
 */
#include "game/enemies/Projectile.h"

#include "game/core/GameSoundPlayer.h"
#include "game/effects/AfterimageTrail.h"
#include "game/effects/ImpactSprite.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/TileCollision.h"

namespace {

constexpr uint8_t kAllSides = GameEntity::kContact_Left | GameEntity::kContact_Right |
                              GameEntity::kContact_Top | GameEntity::kContact_Bottom;
constexpr uint8_t kFloorOrCeiling = GameEntity::kContact_Top | GameEntity::kContact_Bottom;
constexpr uint8_t kEitherSide = GameEntity::kContact_Left | GameEntity::kContact_Right;

} // namespace

Projectile::Projectile(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
                       uint32_t paletteAsset, const AnimSequenceDesc* clip, uint8_t paletteRow,
                       bool diesOnAnyTile)
    : GameEntity(environment, layer, animationAsset, paletteAsset), isFire(animationAsset == kFireAsset),
      isBone(animationAsset == kBoneAsset), diesOnAnyTile(diesOnAnyTile),
      attack(std::make_unique<AttackRecord>(AttackRecord::kKind_EnemyContact, 1, position.x, position.y,
                                            kFixedOne, 0, kAttackKnockStrength, 1, 0, 0, 1)) {
    paletteRowOverride = paletteRow;
    if (clip) PlayAnimation(clip, false);
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter = TileFilter{};
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kTileClasses;
    depthBias = kDepthBias;
    tiltToSlope = 0;
}

// Defaulted here because unique_ptr needs the full AfterimageTrail type to delete it, and the
// header only declares that class.
Projectile::~Projectile() = default;

// A second call keeps the first trail. The palette row is copied once, so later changes of
// paletteRowOverride do not reach it.
void Projectile::AttachTrail(uint16_t imageCount, uint16_t interval, uint32_t colour) {
    if (trail) return;
    trail = std::make_unique<AfterimageTrail>(environment, imageCount, interval, colour);
    AssignScenePaletteRef(trail->palette, paletteNode);
    trail->paletteRow = paletteRowOverride;
}

void Projectile::UpdateState() {
    if (trail) trail->RecordOwner(*this);
    tileContacts = 0;
    if (isFire && framesInState > kFirePassFrames) ignoresSolids = 0;
    // Comes before the tile step, so a shot that reaches her and a wall in the same frame still
    // offers its hit.
    if (hitsPlayer) HitPlayer();
    CollideWithTiles();
    if (!IsPointOnScreen(position.x, position.y, kViewMargin, kViewMargin)) Destroy();
}

void Projectile::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    if (trail) trail->Draw(camera);
}

bool Projectile::HitPlayer() {
    CollisionBox own;
    GetCollisionBox(own, 2);
    if (own.left == own.right || own.top == own.bottom) return false;
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != layer) return false;
    CollisionBox body;
    heroine->GetCollisionBox(body, 1);
    if (!OverlapsCollisionBox(2, body)) return false;
    // The record got its source at construction and the shot has moved since, so it is refreshed
    // before each delivery.
    attack->source = position;
    DeliverAttack(*heroine, *attack, false);
    return true;
}

uint32_t Projectile::CollideWithTiles() {
    TileBody body = BodyBox();
    uint32_t contacts = SnapTileBodyToFloor(body, tileProbe, kStepHeight);
    contacts |= ResolveTileCollision(body, tileProbe, false);
    tileContacts = uint8_t(contacts);
    if (diesOnAnyTile) {
        if (tileContacts || (solidContacts & kAllSides)) Expire();
        return contacts;
    }
    if (tileContacts & kFloorOrCeiling) {
        velocity.y = 0;
        // Rests on the last subpixel of the body's pixel row: body.y 100 gives 409600 | 4095 =
        // 413695.
        position.y = Fixed(uint32_t(FixedFromInt(body.y)) | 0xFFF);
    }
    const uint8_t leading = (flags & kFlag_FlipX) ? kContact_Left : kContact_Right;
    // A tile wall must touch the leading side two frames running, but a solid body at either side
    // ends the shot at once. previousTileContacts is replaced only afterwards, or the frame would
    // be compared with itself.
    if ((tileContacts & previousTileContacts & leading) || (solidContacts & kEitherSide)) Expire();
    previousTileContacts = tileContacts;
    return contacts;
}

void Projectile::Destroy() {
    // One frame can ask twice, for instance a tile hit through Expire and then the view check.
    if (m_destroyed) return;
    m_destroyed = true;
    GameEntity::Destroy();
}

void Projectile::Expire() {
    if (isFire) {
        PlaySoundEffect(kSoundFireWall);
        if (layer) {
            const bool mirrored = (flags & kFlag_FlipX) != 0;
            auto* splash = new ImpactSprite(environment, layer, kFlameImpactAsset);
            splash->position = FixedVec2{FixedWrapAdd(position.x, FixedFromInt(mirrored ? 1 : -1)),
                                         FixedWrapSub(position.y, FixedFromInt(kFlameImpactRise))};
            splash->previousPosition = splash->position;
            splash->depth = depth;
            if (mirrored) splash->SetFlipX(true);
            layer->AppendEffect(splash);
        }
    } else if (isBone) {
        PlaySoundEffect(kSoundBoneImpact);
    }
    Destroy();
}

EntityList2D* Projectile::ShotList(GameEntity& shooter) {
    return shooter.layer ? shooter.layer->GetList(kEntityList_Projectiles) : nullptr;
}

// The offset mirrors with the shooter: 22 ahead and 22 above give (-22, -22) px when it faces
// left, since y grows downwards. Velocity is left to the creator.
Projectile* Projectile::Launch(GameEntity& shooter, Projectile* shot, int32_t ahead, int32_t above,
                               EntityList2D& list) {
    const bool facingLeft = (shooter.flags & kFlag_FlipX) != 0;
    const FixedVec2 offset{FixedFromInt(facingLeft ? -ahead : ahead), FixedFromInt(-above)};
    shot->position = shot->previousPosition =
        FixedVec2{FixedWrapAdd(shooter.position.x, offset.x), FixedWrapAdd(shooter.position.y, offset.y)};
    shot->depth = shooter.depth - 1;
    shot->SetFlipX(facingLeft);
    list.Append(shot);
    return shot;
}
