// A magic jam, left by a chest: one more jam in the slot's count, announced to the analytics service.
// It flies up, or down when the record says so, and bounces once.
#pragma once

#include <cstdint>

#include "game/pickups/Pickup.h"

class MagicJam : public Pickup {
public:
    static constexpr uint8_t kPaletteRow = 14;
    static constexpr Fixed kLaunch = 16384; // 4 px per frame
    static constexpr uint8_t kLaunchDownBit = 0x20;
    static constexpr uint8_t kFlagList = 5, kFlagFound = 26;
    static constexpr uint8_t kItemBit = 15;
    static constexpr uint32_t kItemMagicJams = 15;
    static constexpr uint8_t kCountMask = 31;
    static constexpr uint32_t kConversation = 10000;

    MagicJam(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn = nullptr);

    void EnterState() override;
    void OnCollect() override;

    LevelObjectRecord record;
};
