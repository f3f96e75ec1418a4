// The "+20" or "+10" that rises from where a time bonus was taken, stops, fades and goes.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"

class TimeBonusDigits : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 12; // "digits_time_increase.an4"
    static constexpr uint32_t kPaletteAsset = 336;  // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 15;
    static constexpr uint16_t kDepthBias = 104;
    static constexpr uint8_t kStateShown = 2;
    static constexpr Fixed kRise = -2048; // 0.5 px per frame up
    static constexpr Fixed kSlowing = 41;
    static constexpr uint32_t kFadeFrom = 61, kGoneAt = 91;
    static constexpr uint32_t kDrawDepth = 30;

    // large: the 20-second bonus (frame 0), else the 10-second one (frame 1).
    TimeBonusDigits(EntityEnvironment* environment, EntityLayer* layer, bool large);

    void EnterState() override;
    void UpdateState() override;

    static const AnimSequenceDesc& SequenceOf(bool large);
};
