// A half key, left by a chest: record byte 1 names it, object type 8 the first half, 9 the second.
// Another type shows nothing and gives nothing but the presentation.
#pragma once

#include <cstdint>

#include "game/pickups/Pickup.h"

class ItemPickupA : public Pickup {
public:
    static constexpr uint16_t kTypeHalfKey1 = 8, kTypeHalfKey2 = 9;
    static constexpr Fixed kLaunch = -16384; // 4 px per frame up
    static constexpr uint8_t kFlagList = 2;

    ItemPickupA(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                LevelObjectSpawn* spawn = nullptr);

    void EnterState() override;
    void OnCollect() override;

    uint8_t itemType;
};
