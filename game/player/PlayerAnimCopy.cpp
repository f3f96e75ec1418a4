/*
 * The constructor fixes everything about the sprite, from place and facing to tint and clip, and
 * files it for display; after that the update just waits for the clip to end and destroys the
 * sprite.
 */
#include "game/player/PlayerAnimCopy.h"

#include "game/effects/EffectFamily.h"
#include "game/player/PlayerHumanClips.h"

PlayerAnimCopy::PlayerAnimCopy(EntityEnvironment* environment, EntityLayer* layer, bool vial,
                               const FixedVec2& at, bool facingLeft)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset) {
    tileContacts = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kProbeMask;
    depthBias = kDepthBias;
    position = previousPosition = startPosition = at;
    state = kState;
    SetFlipX(facingLeft);
    paletteRow = paletteRowOverride = vial ? kVialRow : kPotionRow;
    SetAnimation(&PlayerHumanClips::DrinkCopy(), false);
    EffectFamily::AppendToItemDisplay(layer, this);
}

void PlayerAnimCopy::UpdateState() {
    if (state == kState && Ended()) Destroy();
}
