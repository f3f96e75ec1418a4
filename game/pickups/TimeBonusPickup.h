// Extra time for a timed room: taken while the level's countdown runs it adds 20 s (large) or 10 s
// (small) and shows the rising digits; with no countdown it just goes. Jugs drop it.
#pragma once

#include <cstdint>

#include "game/pickups/Pickup.h"

class TimeBonusPickup : public Pickup {
public:
    static constexpr uint32_t kAnimationAssetLarge = 130; // "timeincrease_lg.an4"
    static constexpr uint32_t kAnimationAssetSmall = 131; // "timeincrease_sm.an4"
    static constexpr uint32_t kPaletteAsset = 336;        // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 15;
    static constexpr uint16_t kDepthBias = 97;
    static constexpr int32_t kFramesLarge = 1200, kFramesSmall = 600;
    static constexpr Fixed kLaunch = -16384;      // 4 px per frame up
    static constexpr Fixed kDigitsAbove = 172032; // 42 px
    static constexpr int32_t kSoundTaken = 109;

    // Record byte 1 non-zero: the large bonus; its word at byte 12: the animation asset.
    TimeBonusPickup(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record);
    // Leaves the list that holds it.
    ~TimeBonusPickup() override;

    void UpdateState() override;
    void OnCollect() override;

    LevelObjectRecord record;
    int32_t bonusFrames;
};
