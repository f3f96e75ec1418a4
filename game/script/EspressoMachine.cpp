/*
 * Drives a brewing cycle from states that scripts can start and that then advance by themselves.
 * ApplyGravity decides each change of state, by frame count for heating and done and by the end of
 * the clip for pouring, and UpdateAnimation picks the clip for whatever state results. Waiting has
 * no way out here, so it lasts until something outside these methods changes the state.
 */
#include "game/script/EspressoMachine.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr const char* kEspressoMachineFile = "espresso_machine.anm";
constexpr uint32_t kEspressoMachineRow = 12;

struct EspressoMachineClips {
    StoryClip idle{kEspressoMachineFile, kEspressoMachineRow, {0, 1}, 6, kAnimStep_Loop};
    StoryClip waiting{kEspressoMachineFile, kEspressoMachineRow, {2, 3, 4, 5, 4, 3}, 6, kAnimStep_Loop};
    StoryClip heating{kEspressoMachineFile, kEspressoMachineRow, {6, 7, 8}, 6, kAnimStep_Loop, 1};
    StoryClip pouring{kEspressoMachineFile, kEspressoMachineRow, StoryClip::Frames(9, 15), 6, kAnimStep_End};
    StoryClip done{kEspressoMachineFile, kEspressoMachineRow, {16, 17}, 6, kAnimStep_Loop};
};
const EspressoMachineClips& TheEspressoMachineClips() {
    // Built on the first call and then shared by all machines.
    static const EspressoMachineClips clips;
    return clips;
}

} // namespace

EspressoMachine::EspressoMachine(EntityEnvironment* environment, EntityLayer* layer,
                                 const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kUncommonPalette, spawn) {
    depthBias = kDepthBias;
    // A machine hidden here comes into view when it enters the waiting state.
    if (record.params[3] == 1) StoryNpcs::SetHidden(*this, true);
    SetAnimation(TheEspressoMachineClips().idle, false);
}

void EspressoMachine::EnterState() {
    if (state == kState_Waiting) StoryNpcs::SetHidden(*this, false);
}

void EspressoMachine::ApplyGravity() {
    switch (state) {
    case kState_Waiting:
        // The count is held at zero, so time spent waiting cannot add to the 120 frames of
        // heating.
        framesInState = 0;
        break;
    case kState_Heating:
        if (framesInState > kHeatingFrames) state = kState_Pouring;
        break;
    case kState_Pouring:
        if (Ended()) state = kState_Done;
        break;
    case kState_Done:
        if (framesInState > kDoneFrames) state = kState_Idle;
        break;
    default:
        break;
    }
    // The base step comes last and so works with the state chosen above.
    ScriptedActor::ApplyGravity();
}

const AnimSequenceDesc* EspressoMachine::SequenceOf(uint8_t state) {
    switch (state) {
    case kState_Waiting:
        return TheEspressoMachineClips().waiting;
    case kState_Heating:
        return TheEspressoMachineClips().heating;
    case kState_Pouring:
        return TheEspressoMachineClips().pouring;
    case kState_Done:
        return TheEspressoMachineClips().done;
    default:
        return TheEspressoMachineClips().idle;
    }
}

void EspressoMachine::UpdateAnimation() {
    // The same clip is set again for as long as a state lasts. Pouring depends on this not
    // restarting it, because its exit waits for the clip's end.
    SetAnimation(SequenceOf(state), false);
}

GameEntity* EspressoMachine::Construct(const EntityConstructArgs& args) {
    return new EspressoMachine(args.environment, args.layer, args.record, args.spawn);
}
