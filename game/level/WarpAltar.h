// The animated altar of a warp room. It takes every attack, so the strike lands (the attacker gets its
// hit-stop), but nothing ever harms or moves it.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class WarpAltar : public GameEntity {
public:
    static constexpr uint16_t kType = 132;
    static constexpr uint32_t kAnimationAsset = 101; // "drip.anm"
    static constexpr uint32_t kPaletteAsset = 338;   // "master_global_palette_2.scn"
    static constexpr uint8_t kPaletteRow = 3;
    static constexpr uint16_t kDepthBias = 2;

    WarpAltar(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              LevelObjectSpawn* spawn);

    void EnterState() override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }

    static const AnimSequenceDesc& Clip();
    static GameEntity* Construct(const EntityConstructArgs& args);
};
