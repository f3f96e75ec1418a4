/*
 * Gives a scripted bubble its two looks and its way of moving, both driven by state: 18 means
 * held, anything else floating. The constructor applies the record and sets the first clip, and
 * from then on UpdateAnimation and ApplyGravity test the same state, so look and motion change
 * together.
 */
#include "game/script/ScriptBubble.h"

#include <iterator>

#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"

namespace {

constexpr uint32_t kScriptBubbleRow = 6;
constexpr AnimFrameStep kFloatingSteps[] = {{12, 0}, {12, 1}, {12, 2}, {12, 3}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kHeldSteps[] = {{6, 0}, {kAnimStep_End, 0}};
constexpr AnimSequenceDesc kFloating =
    MakeAnimSequence("player_bubble.anm", kScriptBubbleRow, kFloatingSteps, std::size(kFloatingSteps));
constexpr AnimSequenceDesc kHeld =
    MakeAnimSequence("player_bubble.anm", kScriptBubbleRow, kHeldSteps, std::size(kHeldSteps));

} // namespace

ScriptBubble::ScriptBubble(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record)
    : ScriptedActor(env, layer, record, kAnimationAsset, kPaletteAsset) {
    depthBias = kDepthBias;
    SetHealth(kHealth);
    if (record.params[1] == 0) flags |= kFlag_Hidden;
    // The sheet the base loaded gives way to the bubble's own at once.
    UpdateAnimation();
}

GameEntity* ScriptBubble::Make(EnvBase* env, GameLayer* layer, const LevelObjectRecord& record) {
    return new ScriptBubble(env, layer, record);
}

const AnimSequenceDesc& ScriptBubble::FloatingClip() {
    return kFloating;
}

const AnimSequenceDesc& ScriptBubble::HeldClip() {
    return kHeld;
}

// The base version is not called, so no falling speed is added here. A floating bubble keeps both
// speeds unchanged.
void ScriptBubble::ApplyGravity() {
    if (state != kState_Held) return;
    DampVelocityX();
    DampVelocityY();
}

void ScriptBubble::UpdateAnimation() {
    SetAnimation(state == kState_Held ? &kHeld : &kFloating, false);
}
