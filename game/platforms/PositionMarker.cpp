/*
 * Posts a marker's position into the room-flag table while the entry it watches is visible.
 * WatchFor stores the watched id and the id to post in the marker's flagRef at construction, and
 * PublishPosition reads both back. The scripted marker calls it from its gravity step and the twin
 * from its state update, so both share one static method that takes a plain GameEntity.
 */
#include "game/platforms/PositionMarker.h"

#include <iterator>

#include "game/core/RoomFlagTable.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"

namespace {

// A single frame with a count of 60, then a loop step, so the clip has no end.
constexpr AnimFrameStep kSteps[] = {{60, 0}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kClip =
    MakeAnimSequence("position_marker.an4", PositionMarker::kPaletteRow, kSteps, std::size(kSteps));

void WatchFor(GameEntity& marker, uint8_t watchedId) {
    marker.flagRef.firstId = watchedId;
    marker.flagRef.secondId = PositionMarkerIds::kPositionEntry;
    marker.flagRef.bank = 0;
}

} // namespace

PositionMarker::PositionMarker(EntityEnvironment* environment, EntityLayer* layer,
                               const LevelObjectRecord& record)
    : ScriptedActor(environment, layer, record, kAnimationAsset, PositionMarkerIds::kPaletteAsset) {
    depthBias = kDepthBias;
    SetHealth(kHealth);
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0;
    flags &= ~kFlag_Hidden;
    state = kState_Idle;
    // Scripts that give no watched id in byte 1 name it in byte 0.
    WatchFor(*this, record.params[1] ? record.params[1] : record.params[0]);
}

GameEntity* PositionMarker::Make(EnvBase* env, GameLayer* layer, const LevelObjectRecord& record) {
    return new PositionMarker(env, layer, record);
}

const AnimSequenceDesc& PositionMarker::Sequence() {
    return kClip;
}

void PositionMarker::UpdateAnimation() {
    PlayAnimation(&kClip, false);
    // Set at every call, since the constructor clears the flag.
    flags |= kFlag_Hidden;
}

void PositionMarker::PublishPosition(GameEntity& marker) {
    // The test repeats at every call: nothing here remembers an earlier post.
    if (!marker.IsWatchedFlagVisible()) return;
    RoomFlagTable* table = marker.environment ? marker.environment->GetRoomFlagTable() : nullptr;
    if (table) table->PostBank1(marker.flagRef.secondId, marker.position);
}

PositionMarkerTwin::PositionMarkerTwin(EntityEnvironment* environment, EntityLayer* layer,
                                       const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, uint32_t(record.params[12] | record.params[13] << 8),
                 PositionMarkerIds::kPaletteAsset, spawn) {
    PlaceByRecord(record, 0);
    SetHealth(1);
    velocity = acceleration = FixedVec2{};
    depthBias = kDepthBias;
    // There is no fallback here: a 0 in byte 1 is watched as id 0, and byte 0 is not consulted.
    WatchFor(*this, record.params[1]);
}

GameEntity* PositionMarkerTwin::Construct(const EntityConstructArgs& args) {
    return new PositionMarkerTwin(args.environment, args.layer, args.record, args.spawn);
}
