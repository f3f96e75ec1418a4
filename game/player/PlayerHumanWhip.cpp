// The hair-whip attack, state 27, in its least form: the swing's clip by variant, the hit test each
// frame, the landing of an air swing, the drift, a jump out of a standing swing and the way out when the
// clip ends. Chains, the dash and the water exit come with the rest of her attacks.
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

} // namespace

void PlayerHumanForm::EnterWhip() {
    if (attack) attack->attackId = AttackRecord::NextId();
    tileProbe.filter.value = 192;
    if (variant >= 2) velocity.x = 0;
    SetAnimation(&ClipOf(WhipClipOf(variant)), variant == 1);
}

void PlayerHumanForm::RunWhip(bool grounded, int32_t direction) {
    if (layer)
        if (EntityList2D* enemies = layer->GetList(kEnemyList)) WhipAttack(*enemies);
    const bool airSwing = variant == 0 || variant == 1;
    if (airSwing && grounded && !Ended()) {
        velocity.x = 0;
        if (Held(kButton_Down))
            variant = variant == 1 ? 5 : 4;
        else
            variant = variant == 1 ? 3 : 2;
        RestartAnimation(&ClipOf(WhipClipOf(variant)));
    }
    if (!grounded)
        ApproachVelocityX(direction * airSpeed, direction != 0 ? kAirDrift : kAirStop);
    else
        ApproachVelocityX(0, kGroundSlow);
    if (grounded && Pressed(kButton_Jump) && !IsCeilingAbove()) {
        airSpeed = RunRule() ? kRunSpeed : kWalkSpeed;
        Go(5);
        return;
    }
    if (!Ended()) return;
    if (!grounded) {
        if (IsFreeBelow()) Go(6);
    } else if (Held(kButton_Down) || variant == 4 || variant == 5) {
        Go(26);
    } else {
        Go(2);
    }
}
