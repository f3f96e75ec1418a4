// The human form's hurt, pit and death states, swimming, and the dance that starts a transformation.
#include <cstdlib>

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/player/PlayerFormRules.h"
#include "game/player/PlayerHumanForm.h"

namespace {

constexpr uint8_t kAfterHurtBlink = 45;
constexpr Fixed kDeathSlow = 2048;
constexpr Fixed kSwimSpeed = 6144, kSwimStep = 1088, kWaterDrag = 640;
constexpr Fixed kBounceRise = -10854, kKnockRise = -12288, kKnockBack = 8192;
constexpr uint32_t kWaterFull = 7;
constexpr uint32_t kDanceQuickRelease = 15;
constexpr int16_t kDanceWindowSteps = 16;
constexpr int32_t kSoundNoRoom = 115;

// Item bits of the save slot that let the dance end in each animal form.
constexpr uint32_t kItemMonkey = 17, kItemElephant = 18, kItemMermaid = 19;

} // namespace

bool PlayerHumanForm::EnterHurtState() {
    switch (state) {
    case 9: {
        const bool wasGrounded = ((previousTileContact | solidContacts) & kContact_Bottom) != 0;
        velocity = FixedVec2{};
        SetAnimation(&ClipOf(wasGrounded ? HumanClip::kHurtGround : HumanClip::kHurtAir), false);
        return true;
    }
    case 34:
        velocity = FixedVec2{};
        SetAnimation(&ClipOf(HumanClip::kCrouchHurt), false);
        return true;
    case 35:
        velocity.y = kBounceRise;
        velocity.x /= 2;
        return true;
    case 36:
        velocity.y = kKnockRise;
        velocity.x = FacingLeft() ? kKnockBack : -kKnockBack;
        SetAnimation(&ClipOf(HumanClip::kKnockBack), false);
        return true;
    case 10:
        health = PlayerSharedHealth;
        velocity = FixedVec2{};
        Host().StartDeath(true);
        SetAnimation(&ClipOf(HumanClip::kCollapse), false);
        return true;
    case 11:
        velocity = FixedVec2{};
        health = 0;
        PlayerSharedHealth = 0;
        Host().StartDeath(false);
        SetAnimation(&ClipOf(HumanClip::kCollapse), false);
        Host().SetWorldFrozen(true);
        return true;
    case 31:
        if (enteredState != 31 && enteredState != 32 && enteredState != 33) {
            // How deep she plunges follows how fast she fell in.
            velocity.y = velocity.y > 14336 ? 26214 : velocity.y > 10240 ? 20480 : 10240;
        }
        SetAnimation(&ClipOf(HumanClip::kFloat), false);
        return true;
    case 32:
        SetAnimation(&ClipOf(HumanClip::kSwim), false);
        if (Held(kButton_Right))
            SetFlipX(false);
        else if (Held(kButton_Left))
            SetFlipX(true);
        return true;
    case 33:
        SetAnimation(&ClipOf(HumanClip::kDive), false);
        if (Held(kButton_Right) || Held(kButton_Left)) {
            const int32_t direction = Held(kButton_Right) ? 1 : -1;
            SetFlipX(direction < 0);
            ApproachVelocityX(direction * kSwimSpeed, kSwimStep);
        }
        return true;
    case 38:
        idleTimer = 0;
        velocity = FixedVec2{};
        // Dancing on a lift: she starts from where it carried her.
        position.y += carryOffset.y;
        Host().SetWorldFrozen(true);
        SetAnimation(&ClipOf(HumanClip::kDance), false);
        return true;
    case 80:
        controlTaken = 1;
        velocity = FixedVec2{};
        SetAnimation(&ClipOf(HumanClip::kTransform), false);
        return true;
    default:
        return false;
    }
}

bool PlayerHumanForm::RunHurtState() {
    const int32_t direction = Held(kButton_Right) ? 1 : Held(kButton_Left) ? -1 : 0;
    switch (state) {
    case 10:
    case 11:
        ApproachVelocityX(0, kDeathSlow);
        ApproachVelocityY(0, kDeathSlow);
        return true;
    case 38:
        solidContacts = solidContactsPrevious = kContact_Bottom;
        previousTileContact = tileContacts = kContact_Bottom;
        velocity = FixedVec2{};
        if (!DanceOn()) ReleaseDance();
        return true;
    case 9:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 80:
        break;
    default:
        return false;
    }
    CollideWithTiles();
    const bool grounded = ((tileContacts | solidContacts) & kContact_Bottom) != 0;
    switch (state) {
    case 9:
        if (!Ended()) break;
        blinkFrames = kAfterHurtBlink;
        if (InWater())
            Go(31);
        else if (Sequence() == &PlayerHumanClips::Get(HumanClip::kHurtAir, 0) ||
                 Sequence() == &PlayerHumanClips::Get(HumanClip::kHurtAir, 1))
            Go(6);
        else
            Go(2);
        break;
    case 34:
        if (Ended()) Go(InWater() ? 31 : grounded ? 26 : 6);
        break;
    case 36:
        if (!grounded) {
            if (InWater()) {
                blinkFrames = kAfterHurtBlink;
                velocity.x = 0;
                Go(31);
                break;
            }
        } else {
            velocity.x = 0;
            SetAnimation(&ClipOf(HumanClip::kKnockBackLand), false);
        }
        if (Ended()) {
            blinkFrames = kAfterHurtBlink;
            Go(grounded ? 2 : 6);
        }
        break;
    case 35:
        if (InWater()) {
            blinkFrames = kAfterHurtBlink;
            Go(31);
        } else if (Ended()) {
            blinkFrames = kAfterHurtBlink;
            Go(!grounded ? 6 : Held(kButton_Down) ? 22 : 25);
        }
        break;
    case 80:
        solidContacts = solidContactsPrevious = kContact_Bottom;
        tileContacts = kContact_Bottom;
        acceleration = velocity = FixedVec2{};
        break;
    default:
        RunWater(grounded, direction);
        break;
    }
    return true;
}

void PlayerHumanForm::RunWater(bool grounded, int32_t direction) {
    (void)grounded;
    const uint32_t water = ProbeWater();
    const bool drainStop = Pressed(kButton_Magic) && Host().MagicDrain() != 0;
    const bool jumpOut = Pressed(kButton_Jump) && std::abs(velocity.y) < kFixedOne;
    if (state == 33) {
        if (water != kWaterFull) {
            Go(direction != 0 ? 32 : 31);
        } else if (drainStop) {
            StopSpells();
        } else if (direction != 0) {
            SetFlipX(direction < 0);
            ApproachVelocityX(direction * kSwimSpeed, kSwimStep);
        } else {
            ApproachVelocityX(0, kWaterDrag);
        }
        return;
    }
    if (state == 31) ApproachVelocityX(0, kWaterDrag);
    if (water == 0) {
        Go(6);
    } else if (water == kWaterFull) {
        Go(33);
    } else if (drainStop) {
        StopSpells();
    } else if (jumpOut) {
        // Out of still water she leaves at walking speed, out of a swim at swimming speed.
        airSpeed = state == 31 ? kWalkSpeed : kSwimSpeed;
        Go(5);
    } else if (state == 31) {
        if (direction != 0) Go(32);
    } else if (direction != 0) {
        SetFlipX(direction < 0);
        ApproachVelocityX(direction * kSwimSpeed, kSwimStep);
    } else {
        Go(31);
    }
}

void PlayerHumanForm::ReleaseDance() {
    uint8_t form = kForm_Human;
    if (framesInState > kDanceQuickRelease) {
        const int16_t window = StepIndex() / kDanceWindowSteps;
        if (window == 0 && HasItem(kItemMonkey)) {
            form = kForm_Monkey;
        } else if (window == 1 && HasItem(kItemElephant)) {
            if (CheckCorners())
                Host().PlayEffectSound(kSoundNoRoom);
            else
                form = kForm_Elephant;
        } else if (window == 2 && HasItem(kItemMermaid)) {
            form = kForm_Mermaid;
        }
    }
    idleTimer = 0;
    if (form == kForm_Human) {
        Go(2);
        return;
    }
    StopSpells();
    Host().StartTransformation(form);
}
