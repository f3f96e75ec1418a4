#include "game/script/QuilloRock.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr const char* kFile = "quillo_rock.anm";
constexpr uint32_t kRow = 11;

struct Clips {
    StoryClip whole{kFile, kRow, {0}, 6, kAnimStep_End};
    StoryClip crumbling{kFile, kRow, StoryClip::Frames(0, 13), 6, kAnimStep_End};
    StoryClip rubble{kFile, kRow, {13}, 6, kAnimStep_End};
};
const Clips& TheClips() {
    static const Clips clips;
    return clips;
}

} // namespace

QuilloRock::QuilloRock(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                       LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kUncommonPalette, spawn) {
    depthBias = kDepthBias;
    if (record.params[3] == 1) StoryNpcs::SetHidden(*this, StoryNpcs::StoryBit(4));
    SetAnimation(TheClips().whole, false);
}

const AnimSequenceDesc* QuilloRock::SequenceOf(uint8_t state) {
    if (state == kState_Crumbling) return TheClips().crumbling;
    if (state == kState_Rubble) return TheClips().rubble;
    return TheClips().whole;
}

void QuilloRock::EnterState() {
    if (state == kState_Crumbling || state == kState_Rubble) SetAnimation(SequenceOf(state), false);
}

void QuilloRock::UpdateAnimation() {
    SetAnimation(SequenceOf(state), false);
    if (state == kState_Crumbling && Ended()) state = kState_Rubble;
}

GameEntity* QuilloRock::Construct(const EntityConstructArgs& args) {
    return new QuilloRock(args.environment, args.layer, args.record, args.spawn);
}
