// A spiked block that rides a path of path tiles (type 178). It is a solid box she can stand on, and
// standing on it hurts her; nothing hurts it.
#pragma once

#include <cstdint>

#include "game/core/AttackRecord.h"
#include "game/world/PathFollower.h"

struct EntityConstructArgs;

class TopSpike : public PathFollower {
public:
    static constexpr uint16_t kType = 178;
    static constexpr uint16_t kAnimationAsset = 161; // "topspike.anm"

    TopSpike(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
             LevelObjectSpawn* spawn);

    // Strikes her while she stands on it, then follows the path; it stays solid.
    void UpdateState() override;
    void TakeHit(AttackRecord& record) override { (void)record; }

    static GameEntity* Construct(const EntityConstructArgs& args);

    AttackRecord spikeAttack;
};
