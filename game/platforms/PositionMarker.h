// Markers that tell the bosses where to go: when their watched room-flag entry is seen they post their
// position into bank 1 entry 7. Level scripts place the `PositionMarker` (actor type 206); the level
// places the `PositionMarkerTwin` (type 116). Neither is ever seen.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/ScriptedActor.h"

class EnvBase;
class GameLayer;
struct EntityConstructArgs;

// The room-flag ids and assets both markers share.
struct PositionMarkerIds {
    static constexpr uint8_t kPositionEntry = 7; // bank 1
    static constexpr uint32_t kPaletteAsset = 336;
};

class PositionMarker : public ScriptedActor {
public:
    static constexpr uint16_t kRecordType = 206;
    static constexpr uint32_t kAnimationAsset = 162; // "position_marker.an4"
    static constexpr uint8_t kPaletteRow = 6;
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint16_t kHealth = 3;

    PositionMarker(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record);

    // The position watcher stands in for gravity.
    void ApplyGravity() override { PublishPosition(*this); }
    // Keeps its clip and stays hidden.
    void UpdateAnimation() override;

    // When entry (bank, first id) of the marker's reference is visible, posts bank 1 entry (second id)
    // with its position; an occupied entry is left as it is.
    static void PublishPosition(GameEntity& marker);
    static const AnimSequenceDesc& Sequence();
    // The script machine's maker for records of type 206.
    static GameEntity* Make(EnvBase* env, GameLayer* layer, const LevelObjectRecord& record);
};

class PositionMarkerTwin : public GameEntity {
public:
    static constexpr uint16_t kType = 116;
    static constexpr uint16_t kDepthBias = 2;

    PositionMarkerTwin(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                       LevelObjectSpawn* spawn);

    void UpdateState() override { PositionMarker::PublishPosition(*this); }
    // Never drawn, never hit.
    void Draw(const FixedVec2& camera) override { (void)camera; }
    void TakeHit(AttackRecord& record) override { (void)record; }

    static GameEntity* Construct(const EntityConstructArgs& args);
};
