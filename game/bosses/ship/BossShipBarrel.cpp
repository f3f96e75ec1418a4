#include "game/bosses/ship/BossShipBarrel.h"

#include "game/core/GameSoundPlayer.h"
#include "game/bosses/ship/BossShipCannonball.h"

BossShipBarrel::BossShipBarrel(EntityEnvironment* environment, EntityLayer* layer, Fixed floorY)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, nullptr), floorY(floorY) {
    paletteRow = kPaletteRow;
    velocity = FixedVec2{-2 * kFixedOne, 2 * kFixedOne};
    acceleration = FixedVec2{0, kGravity};
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0x80;
    depthBias = 94;
}

void BossShipBarrel::UpdateState() {
    CollideWithTiles();
    StrikeHeroine(*this);
}

uint32_t BossShipBarrel::CollideWithTiles() {
    if (position.y < floorY) return 0;
    PlaySoundEffect(kSoundBounce);
    // One step of gravity added before turning makes the rise retrace the fall. Snapped to the floor, a
    // fall that overshot it would rise a little higher each time, so every later bounce takes the
    // first one's speed.
    if (bounceSpeed == 0) bounceSpeed = -(velocity.y + kGravity);
    velocity.y = bounceSpeed;
    position.y = floorY;
    return GameEntity::kContact_Bottom;
}
