/*
 * Plays one of two fixed clips once and then destroys the entity. The constructor picks the clip
 * from the animation asset and starts it, and UpdateState only watches the step countdown for the
 * end. The clips are constants of this file, so the pointer given to PlayAnimation stays valid for
 * as long as the sprite lives.
 */
#include "game/effects/ImpactSprite.h"

#include <iterator>

namespace {

// Seven frames of 4 ticks, 28 ticks in all; the popcorn clip below has twelve frames and takes 48.
constexpr AnimFrameStep kFlameSteps[] = {{4, 0}, {4, 1}, {4, 2}, {4, 3},
                                         {4, 4}, {4, 5}, {4, 6}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kPopcornSteps[] = {{4, 0},
                                           {4, 1},
                                           {4, 2},
                                           {4, 3},
                                           {4, 4},
                                           {4, 5},
                                           {4, 6},
                                           {4, 7},
                                           {4, 8},
                                           {4, 9},
                                           {4, 10},
                                           {4, 11},
                                           {kAnimStep_End, 0}};
constexpr AnimSequenceDesc kFlame =
    MakeAnimSequence("flame_impact.anm", 15, kFlameSteps, std::size(kFlameSteps));
constexpr AnimSequenceDesc kPopcorn =
    MakeAnimSequence("popcorn_explosion.anm", 11, kPopcornSteps, std::size(kPopcornSteps));

} // namespace

ImpactSprite::ImpactSprite(EntityEnvironment* env, EntityLayer* layer, uint32_t animationAsset)
    : GameEntity(env, layer, animationAsset ? animationAsset : kPopcornAsset, kPaletteAsset) {
    depthBias = kDepthBias;
    // ClipOf gets the asset as passed, not the replacement: 0 is not the flame asset, so it
    // selects the popcorn clip, which matches the sprite made above.
    PlayAnimation(&ClipOf(animationAsset), true);
}

const AnimSequenceDesc& ImpactSprite::ClipOf(uint32_t animationAsset) {
    return animationAsset == kFlameAsset ? kFlame : kPopcorn;
}

void ImpactSprite::UpdateState() {
    // The end step has been reached.
    if (StepCountdown() == -1) Destroy();
}
