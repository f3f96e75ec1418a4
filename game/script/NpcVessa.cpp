/*
 * Plays a story character whose longer scene runs by itself once started: Cast gives way to
 * Release, Release to Glow and Glow to Idle. UpdateState runs the usual actor steps first and then
 * checks timers and clip ends, so a new state gets its clip after the check that chose it. Rise
 * and KneelDown join standing and kneeling in the same way, while Wait holds until something
 * outside changes the state.
 */
#include "game/script/NpcVessa.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr const char* kNpcVessaFile = "npc_vessa.anm";
constexpr uint32_t kNpcVessaRow = 10;

struct NpcVessaClips {
    StoryClip idle{kNpcVessaFile, kNpcVessaRow, StoryClip::Frames(0, 6), 6, kAnimStep_Loop};
    StoryClip kneel{kNpcVessaFile, kNpcVessaRow, StoryClip::Frames(8, 13), 6, kAnimStep_Loop};
    StoryClip rise{kNpcVessaFile, kNpcVessaRow, StoryClip::Frames(14, 19), 6, kAnimStep_End};
    // The frames of rise in reverse order.
    StoryClip kneelDown{kNpcVessaFile, kNpcVessaRow, StoryClip::Frames(19, 14), 6, kAnimStep_End};
    StoryClip wait{kNpcVessaFile, kNpcVessaRow, {20, 21, 22, 23, 22, 21}, 6, kAnimStep_Loop};
    StoryClip cast{kNpcVessaFile, kNpcVessaRow, {24, 25, 26}, 6, kAnimStep_Loop, 1};
    StoryClip release{kNpcVessaFile, kNpcVessaRow, StoryClip::Frames(27, 33), 6, kAnimStep_End};
    StoryClip glow{kNpcVessaFile, kNpcVessaRow, {34, 35}, 6, kAnimStep_Loop};
};
const NpcVessaClips& TheNpcVessaClips() {
    static const NpcVessaClips clips;
    return clips;
}

} // namespace

NpcVessa::NpcVessa(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kNpcPalette, spawn) {
    depthBias = kDepthBias;
    if (record.params[2] != 0) state = record.params[2];
    const bool list2Bit0 = StoryNpcs::ListBit(2, 0);
    // Rules 4 and 6 hand over to each other: setting list 2 bit 0 hides her under 4 and shows her
    // under 6. Rule 4 leaves her visibility alone while the bit is clear.
    switch (record.params[3]) {
    case 6:
        StoryNpcs::SetHidden(*this, !list2Bit0);
        break;
    case 5:
        StoryNpcs::SetHidden(*this, StoryNpcs::StoryBit(4));
        break;
    case 4:
        if (list2Bit0) StoryNpcs::SetHidden(*this, true);
        break;
    default:
        break;
    }
    SetAnimation(TheNpcVessaClips().idle, false);
}

const AnimSequenceDesc* NpcVessa::SequenceOf(uint8_t state) {
    switch (state) {
    case kState_Kneel:
        return TheNpcVessaClips().kneel;
    case kState_Rise:
        return TheNpcVessaClips().rise;
    case kState_KneelDown:
        return TheNpcVessaClips().kneelDown;
    case kState_Wait:
        return TheNpcVessaClips().wait;
    case kState_Cast:
        return TheNpcVessaClips().cast;
    case kState_Release:
        return TheNpcVessaClips().release;
    case kState_Glow:
        return TheNpcVessaClips().glow;
    default:
        return TheNpcVessaClips().idle;
    }
}

void NpcVessa::EnterState() {
    velocity = acceleration = FixedVec2{};
    switch (state) {
    case kState_Idle:
    case kState_Watch:
        // On entering Idle she turns once; in Watch, UpdateState repeats the turn on each update.
        StoryNpcs::TurnToHeroine(*this);
        break;
    case kState_Turn:
        SetFlipX(!(flags & kFlag_FlipX));
        // The flip is the whole of this state, so she is idle again before any clip is chosen for
        // it.
        state = kState_Idle;
        break;
    default:
        SetAnimation(SequenceOf(state), false);
        break;
    }
}

void NpcVessa::UpdateAnimation() {
    SetAnimation(SequenceOf(state), false);
}

void NpcVessa::UpdateState() {
    HandleScriptEvent();
    ApplyGravity();
    // Has to come before the switch below, so that Ended speaks of the clip of the current state
    // and not of the one before.
    UpdateAnimation();
    PostUpdate();
    switch (state) {
    case kState_Watch:
        StoryNpcs::TurnToHeroine(*this);
        break;
    case kState_Rise:
        if (Ended()) state = kState_Idle;
        break;
    case kState_KneelDown:
        if (Ended()) state = kState_Kneel;
        break;
    case kState_Wait:
        // Keeps the frame count from growing however long she waits.
        framesInState = 0;
        break;
    case kState_Cast:
        // The cast clip loops and never ends, so a count of 121 frames has to close this step.
        // Glow does the same with 139.
        if (framesInState >= kCastFrames) state = kState_Release;
        break;
    case kState_Release:
        // Release plays once: seven frames of 6 ticks, 42 in all.
        if (Ended()) state = kState_Glow;
        break;
    case kState_Glow:
        if (framesInState >= kGlowFrames) state = kState_Idle;
        break;
    default:
        break;
    }
}

GameEntity* NpcVessa::Construct(const EntityConstructArgs& args) {
    return new NpcVessa(args.environment, args.layer, args.record, args.spawn);
}
