// The lounge, the house and the tent that stand in the towns: still or gently moving pictures with
// nothing to do but be there.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"

struct EntityConstructArgs;

class NpcDwelling : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 101;
    static constexpr uint16_t kTypeLounge = 107, kTypeHouse = 111, kTypeTent = 112;

    NpcDwelling(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                uint32_t paletteAsset, LevelObjectSpawn* spawn);

    // Shown on entering state 2.
    void EnterState() override;

    // The clip of a dwelling type; none for another type.
    static const AnimSequenceDesc* SequenceOf(uint16_t type);
    // The palette comes from the factory row.
    static GameEntity* Construct(const EntityConstructArgs& args);
};
