// A spinning blade that travels along a path of path tiles (type 126) and cuts the heroine on contact.
// Nothing hurts it.
#pragma once

#include <cstdint>

#include "game/core/AttackRecord.h"
#include "game/world/PathFollower.h"

struct EntityConstructArgs;

class PathHazard : public PathFollower {
public:
    static constexpr uint16_t kType = 126;
    static constexpr uint32_t kObjectType = 13;
    static constexpr int32_t kSoundReverse = 66; // "EFFECTS_ENEMY_SAW_REVERSE"
    static constexpr int32_t kSoundSlash = 67;   // "EFFECTS_ENEMY_SAW_SLASH"
    static constexpr uint16_t kSpinStep = 4096;  // 1/16 turn a frame
    static constexpr Fixed kViewMargin = 40960;  // 10 px around the view
    static constexpr uint8_t kPaletteRow = 6;
    static constexpr uint16_t kDepthBias = 2;
    static constexpr uint32_t kFilterValue = 0xC0;

    PathHazard(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
               LevelObjectSpawn* spawn);

    void UpdateState() override;
    // Attacks of every kind pass through it.
    void TakeHit(AttackRecord& record) override { (void)record; }
    // Cuts the heroine when her box 1 meets its box 2.
    void HitPlayer();

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t lastDirection;
    uint16_t spinAngle = 0;
    // One record for every contact: repeated touches count as one attack.
    AttackRecord contactAttack;
};
