/*
 * Restores magic by an amount that depends on the bottle's size. SetAnimation sets picture and
 * amount together, UpdateState limits the movement after the shared pickup update, and OnCollect
 * hands the amount to the form manager and leaves sparkles behind.
 */
#include "game/pickups/MagicRefill.h"

#include "game/core/GameSoundPlayer.h"
#include "game/effects/PickupSparkle.h"
#include "game/world/PlayerFormManager.h"

namespace {

// One frame a size: frame 0 the small bottle, frame 1 the large one.
constexpr AnimFrameStep kSmallRefillSteps[] = {{60, 0}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kLargeRefillSteps[] = {{60, 1}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kSmallRefill = MakeAnimSequence("magic.anm", MagicRefill::kPaletteRow, kSmallRefillSteps, 2);
constexpr AnimSequenceDesc kLargeRefill = MakeAnimSequence("magic.anm", MagicRefill::kPaletteRow, kLargeRefillSteps, 2);

} // namespace

// The size is stored as given, unlike a heart's. No spawn is passed on, so the base class receives
// null for it.
MagicRefill::MagicRefill(EntityEnvironment* environment, EntityLayer* layer, int32_t size,
                         const LevelObjectRecord& record)
    : Pickup(environment, layer, record, nullptr, kPaletteAsset), size(size) {
    // The amount is known from the start, not only after the first state change.
    SetAnimation();
}

// A size that is neither small nor large is worth 0, and SequenceOf gives it no picture.
int32_t MagicRefill::AmountOf(int32_t size) {
    return size == kSizeSmall ? kAmountSmall : size == kSizeLarge ? kAmountLarge : 0;
}

const AnimSequenceDesc* MagicRefill::SequenceOf(int32_t size) {
    return size == kSizeSmall ? &kSmallRefill : size == kSizeLarge ? &kLargeRefill : nullptr;
}

void MagicRefill::SetAnimation() {
    if (const AnimSequenceDesc* sequence = SequenceOf(size)) PlayAnimation(sequence, true);
    amount = AmountOf(size);
}

void MagicRefill::UpdateState() {
    Pickup::UpdateState();
    // Asked for on each update, but without forcing it, so the clip already playing carries on.
    if (const AnimSequenceDesc* sequence = SequenceOf(size)) PlayAnimation(sequence, false);
    // Unless attraction is steering it, the bottle drops straight down at no more than kMaxFall.
    // This has to follow the base update, which could otherwise change the velocity after the
    // limit.
    if (!UpdateAttraction()) {
        velocity.x = 0;
        if (velocity.y > kMaxFall) velocity.y = kMaxFall;
    }
}

void MagicRefill::OnCollect() {
    PlaySoundEffect(kSoundTaken);
    if (PlayerFormManager* manager = PlayerFormManager::Live()) manager->AddMagic(uint16_t(amount));
    // The sparkle is made after Destroy, so this relies on layer and environment still being
    // readable then.
    Destroy();
    if (layer) new PickupSparkle(environment, layer, "magic_particle.anm", kSparkles, kSparkleRow);
}
