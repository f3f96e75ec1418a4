// The dust and shock a walking ship's foot throws up where it lands: one clip that hurts while it runs,
// then the shock is gone.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"

class FootfallShock : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 123; // "gs_footfalls.an4"
    static constexpr uint32_t kPaletteAsset = 326;   // "master_boss_palette_1.scn"

    // rocky: the second arena's stony dust.
    FootfallShock(EntityEnvironment* environment, EntityLayer* layer, bool rocky);

    void UpdateState() override;

    static const AnimSequenceDesc kDust, kRocks;
};
