// A heart holder: one more heart in the row for good. Placed by level records (type 158) or left by a
// chest; it rises, bounces once and never expires.
#pragma once

#include <cstdint>

#include "game/pickups/Pickup.h"

struct EntityConstructArgs;

class HeartHolder : public Pickup {
public:
    static constexpr uint16_t kType = 158;
    static constexpr uint8_t kPaletteRow = 7;
    static constexpr Fixed kLaunch = -16384; // 4 px per frame up
    static constexpr uint16_t kHealthPerHolder = 4;
    static constexpr uint32_t kItemHearts = 14;
    static constexpr uint32_t kConversation = 10024;
    static constexpr uint16_t kSparkles = 4;
    static constexpr uint8_t kSparkleRow = 5;

    HeartHolder(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                LevelObjectSpawn* spawn = nullptr);

    void EnterState() override;
    void OnCollect() override;

    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);

    LevelObjectRecord record;
};
