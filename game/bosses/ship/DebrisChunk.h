// One piece of a beaten walking ship flying apart: a copy of one part's picture thrown up and
// sideways, spinning as it falls, gone once far below the view.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"

class DebrisChunk : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 2; // "boss_ship.anm"
    static constexpr uint32_t kPaletteAsset = 326; // "master_boss_palette_1.scn"
    static constexpr Fixed kGravity = 409;
    static constexpr uint16_t kSpin = 1229;

    // source: the sprite of the part the chunk copies.
    DebrisChunk(EntityEnvironment* environment, EntityLayer* layer, AnimatedEntity2D& source);

    void UpdateState() override;

    uint8_t spinDirection = 0;
    uint32_t shownFrame = 0; // the part's picture when the ship burst
};
