// The spy's thrown vat: it flies straight until a solid floor stops it, then splits into two shots that
// run along the floor either way (kind 0) or bursts into a flame plume that burns whoever stands beside
// it a quarter of a second later (kind 1). It cannot be hit.
#pragma once

#include <cstdint>

#include "game/core/AttackRecord.h"
#include "game/world/GameEntity.h"

class BossSpyChemVat : public GameEntity {
public:
    enum Kind : uint8_t { kKind_Shots = 0, kKind_Plume = 1 };

    static constexpr uint32_t kAnimationAsset = 5;  // "boss_spy_chemvat.anm"
    static constexpr uint32_t kPaletteAsset = 303;  // "boss_spy_chemvat.scn"
    static constexpr uint8_t kPaletteRow = 7;
    static constexpr uint32_t kTileClasses = 0x80;  // solids only
    static constexpr int16_t kDepthBias = 2;
    static constexpr uint16_t kDamage = 2;
    static constexpr uint8_t kFuseFrames = 15;
    static constexpr Fixed kBurnReach = 81920;      // 20 px either side
    static constexpr Fixed kPlumeRate = 1638;
    static constexpr Fixed kPlumeVelocity[4] = {-4096, -53248, 4096, -40960};
    static constexpr uint16_t kPlumeFrames = 60;

    static constexpr uint32_t kShotAsset = 4;       // "boss_spy_attacks.anm"
    static constexpr uint32_t kShotPalette = 336;   // "master_global_palette_1.scn"
    static constexpr uint8_t kShotRow = 6;
    static constexpr int32_t kShotBelow = 5;        // px
    static constexpr Fixed kShotSpeed = 8192;
    static constexpr uint16_t kTrailImages = 4, kTrailInterval = 4;

    static constexpr int32_t kSound_Shatter = 34;
    static constexpr int32_t kSound_Plume = 80;

    // Placed, aimed and filed by the thrower.
    BossSpyChemVat(EntityEnvironment* environment, EntityLayer* layer, uint8_t kind);

    void UpdateState() override;

    uint8_t kind;
    uint8_t fuse = 0;
    AttackRecord burn;

private:
    void Burst();
    void Split();
};
