// A bottle of magic that enemies and jugs drop: size 2 restores 20 points, size 4 restores 50.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/pickups/Pickup.h"

class MagicRefill : public Pickup {
public:
    static constexpr uint32_t kAnimationAsset = 149; // "magic.anm"
    static constexpr uint32_t kPaletteAsset = 336;   // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 7;
    static constexpr int32_t kSizeSmall = 2, kSizeLarge = 4;
    static constexpr int32_t kAmountSmall = 20, kAmountLarge = 50;
    static constexpr int32_t kSoundTaken = 2;
    static constexpr uint16_t kSparkles = 2;
    static constexpr uint8_t kSparkleRow = 12;

    MagicRefill(EntityEnvironment* environment, EntityLayer* layer, int32_t size,
                const LevelObjectRecord& record);

    void EnterState() override { SetAnimation(); }
    void UpdateState() override;
    void OnCollect() override;
    // Starts the size's sequence from its first step and sets the amount.
    void SetAnimation();

    // The points a size restores; none for sizes other than 2 and 4.
    static int32_t AmountOf(int32_t size);
    // The size's sequence; none for sizes other than 2 and 4.
    static const AnimSequenceDesc* SequenceOf(int32_t size);

    int32_t size;
    int32_t amount = 0;
};
