/*
 * Throws a copy of one ship part upward and to a random side, then lets gravity and spin carry it
 * until it is far below the view.
 */
#include "game/bosses/ship/DebrisChunk.h"

#include "game/core/GameRandom.h"
#include "game/bosses/ship/BossShipCannonball.h"

DebrisChunk::DebrisChunk(EntityEnvironment* environment, EntityLayer* layer, AnimatedEntity2D& source)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, nullptr) {
    acceleration.y = kGravity;
    const int32_t n = GameRand() % 30;
    // Negative y is up; an n of 29 launches at 5.9 pixels per frame.
    velocity.y = -TenthsOfPixel(30 + n);
    const bool left = GameRand() % 2 == 0;
    const int32_t m = GameRand() % 45;
    velocity.x = left ? -TenthsOfPixel(m) : TenthsOfPixel(m);
    position = previousPosition = source.position;
    if (auto* picture = dynamic_cast<SpriteGraphic*>(source.sprite.get())) {
        shownFrame = picture->frameIndex;
        if (shownFrame < GetFrameCount()) SetFrame(shownFrame);
    }
    depth = source.depth;
    depthLocked = 1;
    paletteRow = source.paletteRow;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0;
    spinDirection = GameRand() % 2 == 1 ? 1 : 0;
}

void DebrisChunk::UpdateState() {
    // The cast wraps the angle at 65536, so the spin can run on in either direction.
    angle = uint16_t(angle + (spinDirection ? kSpin : -kSpin));
    if (IsFarBelowView(*this, CannonballShell::kFarBelow)) Destroy();
}
