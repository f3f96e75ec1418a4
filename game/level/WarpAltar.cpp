/*
 * Shows an altar that loops its clip on one spot. The constructor starts it idle with the clip
 * already set, and EnterState, which acts for the idle state alone, makes it visible and sets the
 * clip again.
 */
#include "game/level/WarpAltar.h"

#include <iterator>

#include "game/world/EntityFactory.h"

namespace {

// Four pictures of 6 ticks each make a 24-tick cycle, and std::size below counts the loop step
// too.
constexpr AnimFrameStep kAltarSteps[] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kAltarClip =
    MakeAnimSequence("warp_altar.an4", WarpAltar::kPaletteRow, kAltarSteps, std::size(kAltarSteps));

} // namespace

WarpAltar::WarpAltar(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    objectType = record.type;
    position = previousPosition = record.Position();
    depthBias = kDepthBias;
    state = kState_Idle;
    SetAnimation(&kAltarClip, true);
}

void WarpAltar::EnterState() {
    if (state != kState_Idle) return;
    flags &= ~uint32_t(kFlag_Hidden);
    SetAnimation(&kAltarClip, false);
}

const AnimSequenceDesc& WarpAltar::Clip() {
    return kAltarClip;
}

GameEntity* WarpAltar::Construct(const EntityConstructArgs& args) {
    return new WarpAltar(args.environment, args.layer, args.record, args.spawn);
}
