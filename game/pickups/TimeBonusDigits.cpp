/*
 * Shows a short-lived number that floats up, halts, fades and destroys itself. The constructor
 * sets the motion and picks the sequence; UpdateState then works from velocity and framesInState
 * alone.
 */
#include "game/pickups/TimeBonusDigits.h"

namespace {

constexpr AnimFrameStep kLargeDigitSteps[] = {{1, 0}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kSmallDigitSteps[] = {{1, 1}, {kAnimStep_End, 0}};
constexpr AnimSequenceDesc kLargeDigits =
    MakeAnimSequence("digits_time_increase.an4", TimeBonusDigits::kPaletteRow, kLargeDigitSteps, 2);
constexpr AnimSequenceDesc kSmallDigits =
    MakeAnimSequence("digits_time_increase.an4", TimeBonusDigits::kPaletteRow, kSmallDigitSteps, 2);

} // namespace

TimeBonusDigits::TimeBonusDigits(EntityEnvironment* environment, EntityLayer* layer, bool large)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset) {
    tileContacts = 0;
    tileProbe.filter.mode = 1;
    tileProbe.filter.value = 1;
    state = kStateShown;
    velocity.y = kRise;
    acceleration.y = kSlowing;
    ignoreShade = 1;
    depthBias = kDepthBias;
    PlayAnimation(&SequenceOf(large), true);
}

// Both sequences have static storage, so the pointer the constructor passes on stays valid.
const AnimSequenceDesc& TimeBonusDigits::SequenceOf(bool large) {
    return large ? kLargeDigits : kSmallDigits;
}

void TimeBonusDigits::EnterState() {
    if (state == kStateShown) flags &= ~kFlag_Hidden;
}

void TimeBonusDigits::UpdateState() {
    if (state != kStateShown) return;
    // Rises, slows down and stops.
    if (velocity.y > 0) {
        velocity.y = 0;
        acceleration.y = 0;
    }
    // Alpha falls from 30 at frame 61 to 1 at frame 90; frame 91 hides and destroys it.
    if (framesInState >= kFadeFrom && framesInState < kGoneAt) alpha = uint8_t(kGoneAt - framesInState);
    if (framesInState >= kGoneAt) {
        flags |= kFlag_Hidden;
        Destroy();
    }
    depth = kDrawDepth;
}
