/*
 * Plays a hidden spider's appearance, dance and withdrawal. ApplyGravity makes it visible while it
 * unfolds, and UpdateAnimation moves it on to the dance when that clip ends. The dance loops until
 * the state is changed from elsewhere, and the end of the folding clip hides the spider again.
 */
#include "game/script/NpcMarroSpider.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr const char* kNpcMarroSpiderFile = "npc_marro_spider.anm";
constexpr uint32_t kNpcMarroSpiderRow = 9;

struct NpcMarroSpiderClips {
    // Uses the folding frames from 15 down to 0, so its last step is the closed pose with which
    // unfolding begins.
    StoryClip folded{kNpcMarroSpiderFile, kNpcMarroSpiderRow, StoryClip::Frames(15, 0), 6, kAnimStep_End};
    StoryClip unfold{kNpcMarroSpiderFile, kNpcMarroSpiderRow, StoryClip::Frames(0, 15), 6, kAnimStep_End};
    StoryClip dance{kNpcMarroSpiderFile, kNpcMarroSpiderRow, StoryClip::Frames(16, 24), 6, kAnimStep_Loop};
    // Its own clip, so that folding always plays even from the folded pose.
    StoryClip fold{kNpcMarroSpiderFile, kNpcMarroSpiderRow, StoryClip::Frames(15, 0), 6, kAnimStep_End};
};
const NpcMarroSpiderClips& TheNpcMarroSpiderClips() {
    static const NpcMarroSpiderClips clips;
    return clips;
}

} // namespace

NpcMarroSpider::NpcMarroSpider(EntityEnvironment* environment, EntityLayer* layer,
                               const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, StoryNpcs::kUncommonPalette, spawn) {
    depthBias = kDepthBias;
    StoryNpcs::SetHidden(*this, true);
    SetAnimation(TheNpcMarroSpiderClips().folded, false);
}

void NpcMarroSpider::ApplyGravity() {
    if (state == kState_Unfold) StoryNpcs::SetHidden(*this, false);
    ScriptedActor::ApplyGravity();
}

const AnimSequenceDesc* NpcMarroSpider::SequenceOf(uint8_t state) {
    switch (state) {
    case kState_Unfold:
        return TheNpcMarroSpiderClips().unfold;
    case kState_Dance:
        return TheNpcMarroSpiderClips().dance;
    case kState_Fold:
        return TheNpcMarroSpiderClips().fold;
    default:
        return TheNpcMarroSpiderClips().folded;
    }
}

void NpcMarroSpider::UpdateAnimation() {
    // The clip is set before the end test, so a state just entered is not judged by the previous
    // state's finished clip.
    SetAnimation(SequenceOf(state), false);
    if (!Ended()) return;
    if (state == kState_Unfold) state = kState_Dance;
    // The state stays at folding, so the spider is hidden again on each update until another state
    // is chosen.
    if (state == kState_Fold) StoryNpcs::SetHidden(*this, true);
}

GameEntity* NpcMarroSpider::Construct(const EntityConstructArgs& args) {
    return new NpcMarroSpider(args.environment, args.layer, args.record, args.spawn);
}
