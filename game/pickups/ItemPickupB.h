// The beans (variant 0) or the grinder (variant 1), left by a chest.
#pragma once

#include <cstdint>

#include "game/pickups/Pickup.h"

class ItemPickupB : public Pickup {
public:
    static constexpr uint8_t kVariantBeans = 0, kVariantGrinder = 1;
    static constexpr Fixed kLaunch = -16384; // 4 px per frame up
    static constexpr uint8_t kFlagList = 5;

    // A variant other than 0 is the grinder.
    ItemPickupB(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                uint8_t variant, LevelObjectSpawn* spawn = nullptr);

    void EnterState() override;
    void OnCollect() override;

    uint8_t variant;
};
