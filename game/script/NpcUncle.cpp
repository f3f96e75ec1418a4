/*
 * Plays a story character whose state picks his clip through SequenceOf, while the story bits pick
 * whether and where he appears. UpdateAnimation sets the clip first and then tests whether it has
 * ended, which moves Sit and Stand on to Idle and swings Breathe and BreatheOut back and forth.
 * States without such a step, such as Walk, Pose and Smash, last until something else changes
 * them.
 */
#include "game/script/NpcUncle.h"

#include "game/core/GameSoundPlayer.h"
#include "game/player/PlayerHumanForm.h"
#include "game/script/StoryNpcs.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr const char* kNpcUncleFile = "uncle_quillo.anm";
constexpr uint32_t kNpcUncleRow = 9;

struct NpcUncleClips {
    StoryClip idle{kNpcUncleFile, kNpcUncleRow, StoryClip::Frames(35, 45), 6, kAnimStep_Loop};
    StoryClip walk{kNpcUncleFile, kNpcUncleRow, StoryClip::Frames(48, 57), 4, kAnimStep_Loop};
    StoryClip pose{kNpcUncleFile, kNpcUncleRow, {46, 47}, 6, kAnimStep_Loop};
    StoryClip sit{kNpcUncleFile, kNpcUncleRow, {29, 30, 31}, 6, kAnimStep_End};
    StoryClip breathe{kNpcUncleFile, kNpcUncleRow, {28, 29}, 12, kAnimStep_End};
    StoryClip breatheOut{kNpcUncleFile, kNpcUncleRow, {28, 27}, 12, kAnimStep_End};
    StoryClip smash{kNpcUncleFile, kNpcUncleRow, StoryClip::Frames(0, 18), 6, kAnimStep_End};
    StoryClip stand{kNpcUncleFile, kNpcUncleRow, StoryClip::Frames(19, 25), 6, kAnimStep_End};
};
const NpcUncleClips& TheNpcUncleClips() {
    static const NpcUncleClips clips;
    return clips;
}

} // namespace

NpcUncle::NpcUncle(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kNpcPalette, spawn) {
    depthBias = kDepthBias;
    if (record.params[2] != 0) state = record.params[2];
    const bool storyBit4 = StoryNpcs::StoryBit(4);
    const bool list0Bit0 = StoryNpcs::ListBit(0, 0);
    const bool list2Bit0 = StoryNpcs::ListBit(2, 0);
    // Rules 1 and 2 never show him at the same time. Rule 1 needs story bit 4 set and list 0 bit 0
    // clear; rule 2 needs story bit 4 clear, or list 0 bit 0 set with list 2 bit 0 clear.
    switch (record.params[3]) {
    case 1:
        StoryNpcs::SetHidden(*this, !(storyBit4 && !list0Bit0));
        break;
    case 2:
        depthBias = kBehindDepthBias;
        if (!storyBit4) {
            StoryNpcs::SetHidden(*this, false);
        } else if (list0Bit0 && !list2Bit0) {
            StoryNpcs::SetHidden(*this, false);
            position.y = FixedWrapAdd(position.y, kLowered);
            // Moved along with the position, so the 31 px drop does not count as movement.
            previousPosition = position;
            // Replaces any first state taken from record byte 2.
            state = kState_Talk;
        } else {
            StoryNpcs::SetHidden(*this, true);
        }
        break;
    default:
        break;
    }
    // Only a starting clip: UpdateAnimation replaces it with the one for the first state.
    SetAnimation(TheNpcUncleClips().idle, false);
}

bool NpcUncle::HeroineResting() const {
    auto* her = dynamic_cast<const PlayerHumanForm*>(environment ? environment->GetPlayerEntity() : nullptr);
    return her && her->restFlag != 0;
}

void NpcUncle::EnterState() {
    velocity = acceleration = FixedVec2{};
    // Turn lasts no time of its own: it flips him and becomes Idle at once.
    if (state == kState_Turn) {
        SetFlipX(!(flags & kFlag_FlipX));
        state = kState_Idle;
    } else if (state == kState_Breathe) {
        SetAnimation(TheNpcUncleClips().breathe, true);
    }
}

void NpcUncle::ApplyGravity() {
    acceleration.y = gravity;
    // Repeated on each call, so he keeps facing her if she walks past him while he talks.
    if (state == kState_Talk) StoryNpcs::TurnToHeroine(*this);
    DampVelocityX();
}

const AnimSequenceDesc* NpcUncle::SequenceOf(uint8_t state) {
    switch (state) {
    case kState_Walk:
        return TheNpcUncleClips().walk;
    case kState_Pose:
        return TheNpcUncleClips().pose;
    case kState_Sit:
        return TheNpcUncleClips().sit;
    case kState_Breathe:
        return TheNpcUncleClips().breathe;
    case kState_BreatheOut:
        return TheNpcUncleClips().breatheOut;
    case kState_Smash:
        return TheNpcUncleClips().smash;
    case kState_Stand:
        return TheNpcUncleClips().stand;
    // Talk and Idle have no case of their own and share the idle clip.
    default:
        return TheNpcUncleClips().idle;
    }
}

void NpcUncle::UpdateAnimation() {
    const AnimSequenceDesc* clip = SequenceOf(state);
    SetAnimation(clip, false);
    switch (state) {
    case kState_Sit:
        // Three frames of 6 ticks take 18, longer than kSettleFrames, so in a full run the end of
        // the clip decides and the count only rules out an earlier answer.
        if (Ended() && framesInState > kSettleFrames) {
            SetAnimation(TheNpcUncleClips().idle, false);
            state = kState_Idle;
        }
        break;
    case kState_Breathe:
        if (Ended() && framesInState > kSettleFrames) state = kState_BreatheOut;
        break;
    case kState_BreatheOut:
        // He holds the last frame of breathing out until her rest flag is set; without her human
        // form he stays there.
        if (Ended() && HeroineResting()) state = kState_Breathe;
        break;
    case kState_Smash:
        // The rocks burst on the last tick of the sixth frame.
        if (framesInState == uint32_t(6 * clip->steps[0].code - 1)) PlaySoundEffect(kSoundSmash);
        break;
    case kState_Stand:
        if (Ended() && framesInState > kStandFrames) state = kState_Idle;
        break;
    default:
        break;
    }
}

GameEntity* NpcUncle::Construct(const EntityConstructArgs& args) {
    return new NpcUncle(args.environment, args.layer, args.record, args.spawn);
}
