#include "game/world/ScreenSprite.h"

ScreenSprite::ScreenSprite(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
                           uint32_t paletteAsset)
    : GameEntity(environment, layer, animationAsset, paletteAsset) {}

void ScreenSprite::Update() {
    // Not the level entity's update: no tile shade, tint, sound or attacks on the screen.
    AnimatedEntity2D::Update();
}

void ScreenSprite::Draw(const FixedVec2& camera) {
    (void)camera;
    if (flags & kFlag_Hidden) return;
    AnimatedEntity2D::Draw(FixedVec2{});
}
