// A key, left by a chest. It bounces three times and can be taken only once it lies still, by the
// human form standing on it (on the ground or on something solid); the key count rises when the
// presentation ends.
#pragma once

#include <cstdint>

#include "game/pickups/Pickup.h"

class KeyPickup : public Pickup {
public:
    static constexpr uint8_t kPaletteRow = 6;
    static constexpr Fixed kLaunch = -16384; // 4 px per frame up
    static constexpr uint16_t kDepthBias = 97;
    static constexpr uint32_t kConversation = 700;
    static constexpr uint16_t kCountAtFrame = 140; // the end of the presentation

    KeyPickup(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              LevelObjectSpawn* spawn = nullptr);
    ~KeyPickup() override;

    void EnterState() override;
    void UpdateState() override;
    void TryCollect() override;
    void OnCollect() override;

    LevelObjectRecord record;
};
