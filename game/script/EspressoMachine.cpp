#include "game/script/EspressoMachine.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr const char* kFile = "espresso_machine.anm";
constexpr uint32_t kRow = 12;

struct Clips {
    StoryClip idle{kFile, kRow, {0, 1}, 6, kAnimStep_Loop};
    StoryClip waiting{kFile, kRow, {2, 3, 4, 5, 4, 3}, 6, kAnimStep_Loop};
    StoryClip heating{kFile, kRow, {6, 7, 8}, 6, kAnimStep_Loop, 1};
    StoryClip pouring{kFile, kRow, StoryClip::Frames(9, 15), 6, kAnimStep_End};
    StoryClip done{kFile, kRow, {16, 17}, 6, kAnimStep_Loop};
};
const Clips& TheClips() {
    static const Clips clips;
    return clips;
}

} // namespace

EspressoMachine::EspressoMachine(EntityEnvironment* environment, EntityLayer* layer,
                                 const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kUncommonPalette, spawn) {
    depthBias = kDepthBias;
    if (record.params[3] == 1) StoryNpcs::SetHidden(*this, true);
    SetAnimation(TheClips().idle, false);
}

void EspressoMachine::EnterState() {
    if (state == kState_Waiting) StoryNpcs::SetHidden(*this, false);
}

void EspressoMachine::ApplyGravity() {
    switch (state) {
    case kState_Waiting:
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
    ScriptedActor::ApplyGravity();
}

const AnimSequenceDesc* EspressoMachine::SequenceOf(uint8_t state) {
    switch (state) {
    case kState_Waiting:
        return TheClips().waiting;
    case kState_Heating:
        return TheClips().heating;
    case kState_Pouring:
        return TheClips().pouring;
    case kState_Done:
        return TheClips().done;
    default:
        return TheClips().idle;
    }
}

void EspressoMachine::UpdateAnimation() {
    SetAnimation(SequenceOf(state), false);
}

GameEntity* EspressoMachine::Construct(const EntityConstructArgs& args) {
    return new EspressoMachine(args.environment, args.layer, args.record, args.spawn);
}
