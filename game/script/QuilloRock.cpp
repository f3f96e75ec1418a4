/*
 * Shows a rock that stays whole until its state is set to Crumbling, plays the break once and then
 * rests as rubble. SequenceOf ties each state to a clip, and UpdateAnimation makes the one change
 * of state found here.
 */
#include "game/script/QuilloRock.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr const char* kQuilloRockFile = "quillo_rock.anm";
constexpr uint32_t kQuilloRockRow = 11;

struct QuilloRockClips {
    StoryClip whole{kQuilloRockFile, kQuilloRockRow, {0}, 6, kAnimStep_End};
    // Fourteen frames of 6 ticks, 84 in all. The last is frame 13, the one rubble holds, so the
    // change of clip does not show.
    StoryClip crumbling{kQuilloRockFile, kQuilloRockRow, StoryClip::Frames(0, 13), 6, kAnimStep_End};
    StoryClip rubble{kQuilloRockFile, kQuilloRockRow, {13}, 6, kAnimStep_End};
};
const QuilloRockClips& TheQuilloRockClips() {
    static const QuilloRockClips clips;
    return clips;
}

} // namespace

QuilloRock::QuilloRock(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                       LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kUncommonPalette, spawn) {
    depthBias = kDepthBias;
    if (record.params[3] == 1) StoryNpcs::SetHidden(*this, StoryNpcs::StoryBit(4));
    SetAnimation(TheQuilloRockClips().whole, false);
}

const AnimSequenceDesc* QuilloRock::SequenceOf(uint8_t state) {
    if (state == kState_Crumbling) return TheQuilloRockClips().crumbling;
    if (state == kState_Rubble) return TheQuilloRockClips().rubble;
    // Any other state, the first one included, shows the whole rock.
    return TheQuilloRockClips().whole;
}

void QuilloRock::EnterState() {
    if (state == kState_Crumbling || state == kState_Rubble) SetAnimation(SequenceOf(state), false);
}

void QuilloRock::UpdateAnimation() {
    SetAnimation(SequenceOf(state), false);
    // Asked after the crumbling clip is set, so an ended whole clip cannot skip the break.
    if (state == kState_Crumbling && Ended()) state = kState_Rubble;
}

GameEntity* QuilloRock::Construct(const EntityConstructArgs& args) {
    return new QuilloRock(args.environment, args.layer, args.record, args.spawn);
}
