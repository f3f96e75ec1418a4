// A warp squid, placed by level records (type 131). Every one taken fills the slot's count of two
// bits; from the third on the story knows she has enough of them.
#pragma once

#include <cstdint>

#include "game/pickups/Pickup.h"

struct EntityConstructArgs;

class WarpSquid : public Pickup {
public:
    static constexpr uint16_t kType = 131;
    static constexpr uint8_t kPaletteRow = 3;
    static constexpr uint8_t kItemBit = 16;
    static constexpr uint32_t kItemWarpSquids = 16;
    static constexpr uint8_t kStoryList = 4, kStoryFlagEnough = 11;
    static constexpr uint32_t kConversation = 10002;

    WarpSquid(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              LevelObjectSpawn* spawn = nullptr);

    void EnterState() override;
    void UpdateState() override;
    void OnCollect() override;

    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);

    LevelObjectRecord record;
};
