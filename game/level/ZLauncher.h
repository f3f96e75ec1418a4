// A pad the human form jumps from to the playfield in front of (type 105) or behind (type 106) her
// own. Other forms pressing jump on it turn back into the human first.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class ZLauncher : public GameEntity {
public:
    static constexpr uint16_t kTypeForward = 105, kTypeBack = 106;
    static constexpr uint32_t kAnimationAsset = 111, kPaletteAsset = 336;
    static constexpr uint8_t kPaletteRow = 8;
    // The story flag that opens the launchers: list 4, bit 4.
    static constexpr uint8_t kGateList = 4, kGateBit = 4;
    // The human form's jumps between playfields.
    static constexpr uint8_t kStateJumpForward = 49, kStateJumpBack = 60, kStateBetweenPlayfields = 62;

    ZLauncher(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateState() override;
    // Launches the player when jump was pressed this frame and there is a playfield to go to.
    void Launch();

    // The looping sequence of a launcher type.
    static const AnimSequenceDesc& SequenceOf(uint16_t type);
    // Registers the class with the entity factory.
    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);
};
