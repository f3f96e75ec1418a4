// A transformation: the elephant (type 140) or the monkey (type 171) at its first level. One the slot
// already owns goes at once. Another type shows nothing and gives nothing but the presentation.
#pragma once

#include <cstdint>

#include "game/pickups/Pickup.h"

struct EntityConstructArgs;

class TransformationPickup : public Pickup {
public:
    static constexpr uint16_t kTypeElephant = 140, kTypeMonkey = 171;

    // The type is the spawn's, else the record's.
    TransformationPickup(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn = nullptr);

    void EnterState() override;
    void OnCollect() override;

    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);
};
