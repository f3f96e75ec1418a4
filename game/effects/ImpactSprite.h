// A one-shot impact or small explosion: a flame splash for the fire asset, a popcorn burst for any
// other; it removes itself when its clip reaches the end. The creator places it and files it.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"

class ImpactSprite : public GameEntity {
public:
    static constexpr uint32_t kFlameAsset = 15;
    // Asset 0 names no file: the sprite the clip binds to is made from this one instead, so the clip
    // still runs to its end.
    static constexpr uint32_t kPopcornAsset = 23;
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint16_t kDepthBias = 99;

    ImpactSprite(EntityEnvironment* env, EntityLayer* layer, uint32_t animationAsset);

    void UpdateState() override;

    // The clip an animation asset plays.
    static const AnimSequenceDesc& ClipOf(uint32_t animationAsset);
};
