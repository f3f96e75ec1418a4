// Her cast (37), flamethrower (62) and drink (42 potion, 77 vial) states.
#include "engine/core/qzLog.h"
#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/effects/PickupSparkle.h"
#include "game/player/Fireball.h"
#include "game/player/FlamethrowerFlames.h"
#include "game/player/PlayerAnimCopy.h"
#include "game/player/PlayerHumanForm.h"
#include "game/world/GameTick.h"
#include "game/world/Particles2D.h"

namespace {

// Runs the states in which she spends magic or a recovery item. EnterSpellState picks the clip
// and, for a drink, freezes the world; RunSpellState then works by the frames since entry. A drink
// takes effect on one frame and ends with its clip. Casts and flames share a slowing down and a
// firing frame, then halt the clip by clearing playing, the cast for a fixed time and the flames
// until the button is released or the magic is gone. Gravity and the choice of the next state come
// last.
constexpr uint8_t kStateCast = 37, kStateFlames = 62, kStatePotion = 42, kStateVial = 77;
constexpr uint8_t kItemFireball = 4, kItemSpitfire = 5, kItemFlamethrower = 6;
constexpr uint16_t kFireballCost = 7, kSpitfireCost = 15, kFlamesCost = 5;
constexpr Fixed kSpitfireSpread = 8192; // the outer shots rise and fall 2 px a frame
constexpr Fixed kSettle = 2048;         // 0.5 px a frame towards rest while she raises her hands
constexpr Fixed kHoldSink = 2048, kHoldSinkStep = 304;
constexpr Fixed kFootTileGravity = 16384, kAirGravity = 819, kGroundGravity = 4096;
constexpr uint32_t kAimFrames = 15;
constexpr uint32_t kCastHold = 24, kCastHoldEnd = 30;
constexpr uint32_t kFlamesHold = 27, kFlamesLoopFirst = 29, kFlamesLoopPeriod = 41, kFlamesLeastHold = 32;
constexpr uint32_t kDrinkTakesEffect = 45;
constexpr uint8_t kFlamesDrain = 3;
constexpr uint16_t kVialMagic = 100;
constexpr uint16_t kSparkleCount = 2;
constexpr uint8_t kHealthSparkleRow = 5, kMagicSparkleRow = 12, kHealthSparklePeriod = 8;

constexpr int32_t kSoundFireballVoice1 = 190, kSoundFireballVoice2 = 191;
constexpr int32_t kSoundLaunchFireball = 172;
constexpr int32_t kSoundFlamesStart = 164, kSoundFlamesLoop = 165, kSoundFlamesRelease = 166;
constexpr int32_t kSoundDrink = 109, kSoundPotion = 2, kSoundVial = 1;

} // namespace

bool PlayerHumanForm::EnterSpellState() {
    switch (state) {
    case kStateCast:
    case kStateFlames:
        // Begun as variant 6, the cast stops her dead; otherwise she keeps her speed and
        // RunSpellState slows her over the first frames.
        if (variant == 6) {
            velocity = FixedVec2{};
            SetAnimation(&ClipOf(HumanClip::kCastAir), false);
        } else {
            SetAnimation(&ClipOf(HumanClip::kCastStand), false);
        }
        if (state == kStateCast)
            PlaySoundEffect(GameTick::Get().frameCounter % 4 != 0 ? kSoundFireballVoice1
                                                                  : kSoundFireballVoice2);
        return true;
    case kStatePotion:
    case kStateVial: {
        const bool vial = state == kStateVial;
        // Her entry lowered the freeze flag; the drink holds the world until she is done.
        Host().SetWorldFrozen(true);
        velocity = FixedVec2{};
        if (layer) new PlayerAnimCopy(environment, layer, vial, position, FacingLeft());
        SetAnimation(&ClipOf(HumanClip::kDrink), false);
        PlaySoundEffect(kSoundDrink);
        BossFightRecoveryItemUsed = 1;
        return true;
    }
    default:
        return false;
    }
}

bool PlayerHumanForm::RunSpellState() {
    switch (state) {
    case kStateCast:
    case kStateFlames:
    case kStatePotion:
    case kStateVial:
        break;
    default:
        return false;
    }
    // States that are not handled here have returned above without a collision, unlike in
    // RunScriptedState, whose default runs one before it returns false.
    CollideWithTiles();
    const uint32_t frame = framesInState;
    if (state == kStatePotion || state == kStateVial) {
        if (Ended()) {
            Go(2);
            return true;
        }
        // Compared for equality, so that the item is used once. A drink that is left before frame
        // 45 has used up nothing.
        if (frame != kDrinkTakesEffect) return true;
        if (state == kStatePotion) {
            Host().PlayEffectSound(kSoundPotion);
            if (layer) {
                auto* sparkle = new PickupSparkle(environment, layer, "health_pickup.anm", kSparkleCount,
                                                  kHealthSparkleRow);
                sparkle->particles->animationMode = Particles2D::kAnim_Fixed;
                sparkle->particles->frameTicks = kHealthSparklePeriod;
            }
            AddHealth(maxHealth);
            Host().UseRecoveryItem(1);
        } else {
            PlaySoundEffect(kSoundVial);
            if (layer)
                new PickupSparkle(environment, layer, "magic_particle.anm", kSparkleCount, kMagicSparkleRow);
            Host().AddMagic(kVialMagic);
            Host().UseRecoveryItem(2);
        }
        return true;
    }

    // Each frame takes up to half a pixel off both speeds: 8192, or 2 px a frame, is gone after
    // four.
    if (frame <= kAimFrames) {
        ApproachVelocityX(0, kSettle);
        ApproachVelocityY(0, kSettle);
    }
    if (state == kStateFlames) {
        if (Held(kButton_Right) && FacingLeft())
            SetFlipX(false);
        else if (Held(kButton_Left) && !FacingLeft())
            SetFlipX(true);
    }
    if (frame == kAimFrames) {
        const uint16_t magic = Host().Magic();
        if (state == kStateCast) {
            if (castItem == kItemFireball || castItem == kItemSpitfire) {
                const bool spitfire = castItem == kItemSpitfire;
                const uint16_t cost = MagicCost(spitfire ? kSpitfireCost : kFireballCost);
                // There must be magic left over: at a cost of 7, 7 magic fires nothing and 8
                // leaves 1. The clip plays on either way. The three spitfire shots are paid for
                // once.
                if (magic > cost) {
                    PlaySoundEffect(kSoundLaunchFireball);
                    if (spitfire) {
                        for (const Fixed vy : {Fixed(0), -kSpitfireSpread, kSpitfireSpread})
                            Fireball::Launch(environment, layer, position, FacingLeft(), depth, vy);
                    } else {
                        Fireball::Launch(environment, layer, position, FacingLeft(), depth);
                    }
                    Host().SetMagic(uint16_t(magic - cost));
                }
            } else {
                qzPrintf("Switching powers after a fireball, foolish, but accepted\n");
            }
        } else {
            // Only reported: the flames still start. A cast differs, firing nothing when castItem
            // is neither the fireball nor the spitfire by this frame.
            if (selectedItem != kItemFlamethrower)
                qzPrintf("You foolishly switched powers within 15 ticks of flamethrower, sigh\n");
            const uint16_t cost = MagicCost(kFlamesCost);
            if (flames && magic > cost) {
                Host().PlayEffectSound(kSoundFlamesStart);
                Host().SetMagic(uint16_t(magic - cost));
                flames->SetSpawnRate(FlamethrowerFlames::kSprayRate);
                Host().SetMagicDrain(kFlamesDrain);
            }
        }
    }

    if (state == kStateCast) {
        // The clip halts at 24 and runs again at 31. Falling from rest, she gains 304 a frame,
        // reaches 1824 after six frames and is held at 2048 from the seventh, frame 30.
        if (frame == kCastHold) playing = 0;
        if (!playing) {
            ApproachVelocityX(0, kSettle);
            ApproachVelocityY(kHoldSink, kHoldSinkStep);
            if (frame > kCastHoldEnd) playing = 1;
        }
        if (frame <= kCastHoldEnd) return true;
    } else {
        if (frame == kFlamesHold) playing = 0;
        if (frame <= kFlamesHold) return true;
        // Sounds at frames 29, 70, 111 and so on.
        if (frame >= kFlamesLoopFirst && (frame - kFlamesLoopFirst) % kFlamesLoopPeriod == 0)
            PlaySoundEffect(kSoundFlamesLoop);
        if (!playing) {
            velocity = FixedVec2{};
            // Even a short tap holds the pose through frame 32. Running out of magic ends it just
            // as letting go does, and the ways out below are first reached on the next frame.
            if (frame > kFlamesLeastHold && (!Held(kButton_Magic) || Host().Magic() == 0)) {
                PlaySoundEffect(kSoundFlamesRelease);
                playing = 1;
                StopSpells();
            }
            return true;
        }
    }
    if (!playing) return true;

    // Running again: her clip follows where she stands, keeping its step.
    if (InWater()) {
        ApplyGravity();
        Go(31);
        return true;
    }
    const bool grounded = ((tileContacts | solidContacts) & kContact_Bottom) != 0;
    HumanClip clip = HumanClip::kCastStand;
    // Foot tiles are asked before the contacts, so she keeps the standing clip on them even with
    // no floor contact, under the strongest pull, 4 px a frame gained each frame.
    if (MatchesFootTileIds()) {
        acceleration.y = kFootTileGravity;
    } else if (!grounded) {
        clip = HumanClip::kCastAir;
        acceleration.y = kAirGravity;
    } else {
        acceleration.y = kGroundGravity;
    }
    if (Sequence() != &ClipOf(clip)) RestartAnimation(&ClipOf(clip));
    // The variant decides, not her footing now: 7 ends in 2 and any other in 6, even if the clip
    // was switched above.
    if (Ended()) Go(variant == 7 ? 2 : 6);
    return true;
}
