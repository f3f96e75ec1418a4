// The barrel the walking ship throws: it rolls left and bounces on the arena floor height for ever,
// every bounce as high as the last, hurting the heroine it touches.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"

class BossShipBarrel : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 122; // "gs_barrel.an4"
    static constexpr uint32_t kPaletteAsset = 326;   // "master_boss_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 12;
    static constexpr Fixed kGravity = 1638;
    static constexpr int32_t kSoundBounce = 22;

    BossShipBarrel(EntityEnvironment* environment, EntityLayer* layer, Fixed floorY);

    void UpdateState() override;
    // The floor is a height, not a tile: at or below it the barrel bounces.
    uint32_t CollideWithTiles() override;

    Fixed floorY;
    Fixed bounceSpeed = 0; // the first bounce's, kept for every later one
};
