// The one-shot sprite of the bottle she drinks from: it plays the drink copy clip once over her, tinted
// for a potion or a vial, and goes when the clip ends. It lives in the item display list, which keeps
// updating while the drink holds the world still.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"

class PlayerAnimCopy : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 101;
    static constexpr uint32_t kPaletteAsset = 338; // "master_global_palette_2.scn"
    static constexpr uint32_t kProbeMask = 448;
    static constexpr uint16_t kDepthBias = 97;
    static constexpr uint8_t kState = 18;
    static constexpr uint8_t kPotionRow = 9, kVialRow = 8;

    // At the drinker's position, facing her way; filed into the layer's item display list.
    PlayerAnimCopy(EntityEnvironment* environment, EntityLayer* layer, bool vial, const FixedVec2& at,
                   bool facingLeft);
    ~PlayerAnimCopy() override = default;

    void UpdateState() override;

    FixedVec2 startPosition;
};
