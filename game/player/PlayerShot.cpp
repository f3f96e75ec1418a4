/*
 * Gives shots that fly straight their common setup and the steps their subclasses build on.
 * CollideWithTiles gathers tile and solid-object contacts and hands the end of the shot to the
 * subclass through Blocked. AimKnockback fills an attack record without delivering it, and
 * LeaveImpact passes a new sprite to the layer.
 */
#include "game/player/PlayerShot.h"

#include <cstdlib>

#include "game/effects/ImpactSprite.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/world/EntityLayer.h"
#include "game/world/TileCollision.h"

namespace {

constexpr uint16_t kTrailImages = 4;
constexpr uint16_t kTrailSpacing = 2;
constexpr int32_t kShotStepHeight = 3;

} // namespace

PlayerShot::PlayerShot(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
                       uint32_t paletteAsset, uint32_t paletteRow, uint32_t trailColour)
    : GameEntity(environment, layer, animationAsset, paletteAsset),
      trail(environment, kTrailImages, kTrailSpacing, trailColour) {
    // The images are drawn with the shot's own colours, not as white silhouettes.
    AssignScenePaletteRef(trail.palette, paletteNode);
    trail.paletteRow = paletteRow;
    tileContacts = 0;
    tileProbe.filter = TileFilter{};
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kSolidTilesOnly;
    depthBias = kDepthBias;
}

void PlayerShot::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    trail.Draw(camera);
}

uint32_t PlayerShot::CollideWithTiles() {
    TileBody body = BodyBox();
    uint32_t contacts = SnapTileBodyToFloor(body, tileProbe, kShotStepHeight);
    contacts |= ResolveTileCollision(body, tileProbe, false);
    tileContacts = uint8_t(contacts);
    // Solid objects count for Blocked but not for the result, so a shot stopped by one alone ends
    // here and still returns 0.
    if (contacts || (solidContacts & (kContact_Left | kContact_Right | kContact_Top | kContact_Bottom)))
        Blocked();
    return contacts;
}

void PlayerShot::AimKnockback(AttackRecord& attack, const GameEntity& target, Fixed strength) const {
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    attack.knockDirection = FixedVec2{facingLeft ? -kFixedOne : kFixedOne, 0};
    attack.knockStrength = strength;
    // Direction carries the sign, so only the size of the speed is added: strength 4096 against a
    // target facing the shot at velocity -8192 gives 12288.
    if (facingLeft != ((target.flags & kFlag_FlipX) != 0))
        attack.knockStrength += std::abs(target.velocity.x);
}

void PlayerShot::LeaveImpact(uint32_t asset, bool flipped) {
    if (!layer) return;
    auto* sprite = new ImpactSprite(environment, layer, asset);
    // Equal positions give the sprite no movement on its first frame.
    sprite->position = sprite->previousPosition = position;
    sprite->depth = depth;
    if (flipped) sprite->SetFlipX(true);
    layer->AppendEffect(sprite);
}
