/*
 * Shows a character whose clip follows from the state number, both on entering a state and on
 * every later update. States without a clip leave the current one playing. Two states return to
 * idle by themselves: turning does so at once on entry, and 22 does so when its clip ends.
 */
#include "game/script/NpcMarrowin.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr const char* kNpcMarrowinFile = "npc_marrowin.anm";
constexpr uint32_t kNpcMarrowinRow = 12;

struct NpcMarrowinClips {
    StoryClip idle{kNpcMarrowinFile, kNpcMarrowinRow, StoryClip::Frames(6, 21), 4, kAnimStep_Loop};
    StoryClip rise{kNpcMarrowinFile, kNpcMarrowinRow,           StoryClip::Join({22, 23, 24, 25}, StoryClip::Frames(0, 5)),
                   6,     kAnimStep_Loop, 4};
    StoryClip stand{kNpcMarrowinFile, kNpcMarrowinRow, StoryClip::Frames(22, 28), 6, kAnimStep_End};
    StoryClip sway{kNpcMarrowinFile, kNpcMarrowinRow, StoryClip::Frames(28, 35), 6, kAnimStep_Loop};
    // Plays the frames of stand backwards. Frame 28 ends stand and begins both sway and sink, so
    // the three follow each other without a visible jump.
    StoryClip sink{kNpcMarrowinFile, kNpcMarrowinRow, StoryClip::Frames(28, 22), 6, kAnimStep_End};
    StoryClip reach{kNpcMarrowinFile, kNpcMarrowinRow, StoryClip::Frames(44, 51), 6, kAnimStep_End};
    StoryClip beckon{kNpcMarrowinFile, kNpcMarrowinRow, StoryClip::Frames(36, 43), 6, kAnimStep_Loop};
};
const NpcMarrowinClips& TheNpcMarrowinClips() {
    static const NpcMarrowinClips clips;
    return clips;
}

} // namespace

NpcMarrowin::NpcMarrowin(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kNpcPalette, spawn) {
    depthBias = kDepthBias;
    // A zero byte keeps the state set by the base constructor.
    if (record.params[2] != 0) state = record.params[2];
    // Both conditions are needed: with the rule but without the story bit he stays visible.
    if (record.params[3] == kHiddenRule && StoryNpcs::StoryBit(kHiddenStoryBit))
        StoryNpcs::SetHidden(*this, true);
    SetAnimation(TheNpcMarrowinClips().idle, false);
}

const AnimSequenceDesc* NpcMarrowin::SequenceOf(uint8_t state) {
    switch (state) {
    case 19:
        return TheNpcMarrowinClips().rise;
    case 20:
        return TheNpcMarrowinClips().stand;
    case 21:
        return TheNpcMarrowinClips().sway;
    case 22:
        return TheNpcMarrowinClips().sink;
    case 24:
        return TheNpcMarrowinClips().reach;
    case 25:
        return TheNpcMarrowinClips().beckon;
    case kState_Attack:
    case 23:
        // Null tells the callers to set no clip.
        return nullptr;
    default:
        return TheNpcMarrowinClips().idle;
    }
}

void NpcMarrowin::EnterState() {
    velocity = acceleration = FixedVec2{};
    // Turning mirrors him and becomes idle before the clip is looked up, so the idle clip is set
    // in the same call.
    if (state == kState_Turn) {
        SetFlipX(!(flags & kFlag_FlipX));
        state = kState_Idle;
    }
    if (const AnimSequenceDesc* clip = SequenceOf(state)) SetAnimation(clip, false);
}

void NpcMarrowin::UpdateAnimation() {
    if (const AnimSequenceDesc* clip = SequenceOf(state)) SetAnimation(clip, false);
    if (state == kState_Idle) StoryNpcs::TurnToHeroine(*this);
    // This comes after the idle check, so he starts facing the heroine on the next update.
    if (state == 22 && Ended()) state = kState_Idle;
}

GameEntity* NpcMarrowin::Construct(const EntityConstructArgs& args) {
    return new NpcMarrowin(args.environment, args.layer, args.record, args.spawn);
}
