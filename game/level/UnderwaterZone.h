// An invisible marker that turns a stretch of level into an auto-scrolling underwater run: the camera
// follows it while it drifts right, and the heroine is turned into the mermaid.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class UnderwaterZone : public GameEntity {
public:
    static constexpr uint16_t kType = 88;
    static constexpr uint32_t kAnimationAsset = 93, kPaletteAsset = 336;
    static constexpr uint32_t kTileFilterValue = 448;
    // 0.5 px a frame to the right.
    static constexpr Fixed kDriftPerFrame = 2048;

    UnderwaterZone(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn);

    // The zone's start, run by the constructor and again on its first update.
    void EnterState() override { Start(); }
    void UpdateState() override;
    // The camera takes the zone, she is asked to become the mermaid unless she is one or is already
    // changing, and the form manager learns she is in a zone.
    void Start();

    // Registers the class with the entity factory.
    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);
};
