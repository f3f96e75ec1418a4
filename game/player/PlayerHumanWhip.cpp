// The hair-whip attack, state 27: the swing's clip by variant, the hit test each frame, the chain window
// by whip level, the landing of an air swing, the drift and the crouch switch, and the ways out.
#include <algorithm>

#include "game/core/AttackRecord.h"
#include "game/player/PlayerHumanClips.h"
#include "game/player/PlayerHumanForm.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameTick.h"

namespace {

constexpr Fixed kAirDrift = 2048;   // 0.5 px a frame towards the held direction's air speed
constexpr Fixed kAirStop = 4096;    // 1 px a frame towards rest with nothing held
constexpr Fixed kGroundSlow = 2048; // 0.5 px a frame towards rest
constexpr int32_t kEnemyList = 1;
constexpr uint8_t kHumanWhipProbeTop = 1, kHumanWhipProbeAbove = 4;
constexpr uint32_t kWaterMiddle = 2, kWaterBottom = 4;
constexpr int32_t kSoundWhipCrack = 168;
constexpr int32_t kSoundVoiceA = 197, kSoundVoiceB = 198;
constexpr int16_t kCrackStep = 3;

// The frame from which a released button lets holding it chain, by whip level; level 0 arms late.
constexpr uint32_t kHoldFrom[3] = {12, 10, 8};
constexpr uint32_t kLevel0Arms = 26;

HumanClip WhipClipOf(uint8_t variant) {
    switch (variant) {
    case 0:
        return HumanClip::kWhipAir;
    case 1:
        return HumanClip::kWhipAirFast;
    case 3:
        return HumanClip::kWhipStandFast;
    case 4:
        return HumanClip::kWhipCrouch;
    case 5:
        return HumanClip::kWhipCrouchFast;
    default:
        return HumanClip::kWhipStand;
    }
}

bool Crouched(uint8_t variant) {
    return variant == 4 || variant == 5;
}

// Her shout with a swing: only on some frames, so that a chain is not one long yell.
void PlayWhipVoice(uint32_t frameCounter) {
    switch (frameCounter % 10) {
    case 0:
        PlaySoundEffect(kSoundVoiceA);
        break;
    case 2:
    case 5:
    case 7:
        PlaySoundEffect(kSoundVoiceB);
        break;
    default:
        break;
    }
}

} // namespace

void PlayerHumanForm::EnterWhip() {
    if (attack) attack->attackId = AttackRecord::NextId();
    whipChainArmed = 0;
    whipChainByHold = 0;
    tileProbe.filter.value = 192;
    if (variant >= 2) velocity.x = 0;
    // The fast air swing starts over when chained into itself; the standing one always starts over.
    const bool fromFirstStep = variant == 1 || variant == 2 || variant > 5;
    SetAnimation(&ClipOf(WhipClipOf(variant)), fromFirstStep);
    PlayWhipVoice(GameTick::Get().frameCounter);
}

void PlayerHumanForm::RunWhip(bool grounded, int32_t direction) {
    if (layer)
        if (EntityList2D* enemies = layer->GetList(kEnemyList)) WhipAttack(*enemies);
    if (StepIndex() == kCrackStep && StepCountdown() == 1) PlaySoundEffect(kSoundWhipCrack);

    const uint8_t level = std::min<uint8_t>(GetHairWhipLevel(), 2);
    if (framesInState >= kHoldFrom[level] && !Held(kButton_Attack)) whipChainByHold = 1;
    if ((level == 2 && Marker() == kMarker_WhipChainOpen) ||
        (level == 1 && Marker() == kMarker_WhipChainClose) || (level == 0 && framesInState == kLevel0Arms))
        whipChainArmed = 1;

    // Each clip switch below keeps the swing where it is.
    auto switchTo = [&](uint8_t next) {
        if (next == variant) return;
        variant = next;
        RestartAnimation(&ClipOf(WhipClipOf(variant)));
    };
    const bool airSwing = variant == 0 || variant == 1;
    if (airSwing && grounded && !Ended()) {
        velocity.x = 0;
        if (Held(kButton_Down))
            switchTo(variant == 1 ? 5 : 4);
        else
            switchTo(variant == 1 ? 3 : 2);
    }
    const bool ceiling = IsCeilingAbove();
    const bool airborne = !((tileContacts | previousTileContact | solidContacts) & kContact_Bottom);
    if (airborne) {
        ApproachVelocityX(direction * airSpeed, direction != 0 ? kAirDrift : kAirStop);
    } else {
        ApproachVelocityX(0, kGroundSlow);
        if (Held(kButton_Down)) {
            if (variant == 2 || variant == 3) switchTo(variant + 2);
        } else if (Crouched(variant) && !ceiling) {
            switchTo(variant - 2);
        }
    }

    if (ProbeWater() & (kWaterMiddle | kWaterBottom)) {
        Go(31);
        return;
    }

    const bool chainPressed = Pressed(kButton_Attack) || (whipChainByHold && Held(kButton_Attack));
    if (whipChainArmed && chainPressed && !Held(kButton_Dance)) {
        if (direction != 0) SetFlipX(direction < 0);
        whipChainArmed = 0;
        if (level >= 1) {
            if (!grounded)
                variant = 1;
            else if (Held(kButton_Down) || (Crouched(variant) && ceiling))
                variant = 5;
            else
                variant = 3;
        }
        state = 27;
        forceEnter = 1;
        return;
    }

    if (Pressed(kButton_Jump) && !ceiling) {
        // In the air the press is spent on nothing.
        if (grounded) {
            airSpeed = RunRule() ? kRunSpeed : kWalkSpeed;
            Go(5);
        }
    } else if (Pressed(kButton_Dash) || (dashReleased && Held(kButton_Dash))) {
        if (grounded) Go(72);
    } else if (Ended()) {
        if (!grounded) {
            if (IsFreeBelow()) Go(6);
        } else if (Held(kButton_Down) || (Crouched(variant) && ceiling)) {
            Go(26);
        } else if (Held(kButton_Up) && (ProbeTileClass3() & (kHumanWhipProbeTop | kHumanWhipProbeAbove))) {
            Go(28);
        } else {
            Go(2);
        }
    }
}
