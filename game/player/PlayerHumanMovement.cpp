// The human form's movement states: standing, walking, running, stopping, jumping, falling, landing,
// crouching, crawling, the ladder, the back-dash and the walks into a room.
#include "engine/core/qzLog.h"
#include "game/core/GameBits.h"
#include "game/core/GameSoundPlayer.h"
#include "game/player/PlayerHumanForm.h"
#include "game/world/GameTick.h"

namespace {

constexpr int32_t kSoundBackDash = 154, kSoundBackDashVoice = 192;
constexpr Fixed kAirStep = 4096;
constexpr Fixed kDashSlow = 256;
constexpr Fixed kDashJumpGravity = 819;
constexpr uint8_t kProbeTop = 1, kProbeAbove = 4;
constexpr uint8_t kStrideStep = 8;

Fixed ClampAirSpeed(Fixed speed) {
    return speed < 4096 ? 4096 : speed > 8192 ? 8192 : speed;
}

} // namespace

bool PlayerHumanForm::RunRule() const {
    return (alwaysRun != 0) != Held(kButton_Attack);
}

bool PlayerHumanForm::DashReady() const {
    return Pressed(kButton_Dash) && dashCooldown == 0;
}

bool PlayerHumanForm::AttackStart() const {
    return Pressed(kButton_Attack) && !Held(kButton_Dance);
}

bool PlayerHumanForm::InWater() {
    return ProbeWater() != 0;
}

bool PlayerHumanForm::UseCheck(uint8_t useVariant) {
    if (!Pressed(kButton_Magic)) return false;
    if (Host().MagicDrain() != 0) {
        StopSpells();
        return true;
    }
    if (!CanUseSelectedItem()) return false;
    variant = useVariant;
    UseSelectedItem();
    return true;
}

bool PlayerHumanForm::CrouchedUse() {
    if (!Pressed(kButton_Magic)) return false;
    if (Host().MagicDrain() != 0)
        StopSpells();
    else
        UseSelectedItemCrouched();
    return true;
}

void PlayerHumanForm::EnterJumpState() {
    if (IsOnClass6Ground())
        Go(24);
    else if (!IsCeilingAbove())
        Go(5);
}

void PlayerHumanForm::ChooseIdleClip() {
    HumanClip clip = HumanClip::kIdle;
    if (health == maxHealth)
        clip = HumanClip::kIdleFull;
    else if (health == 1)
        clip = HumanClip::kIdleWeak;
    SetAnimation(&ClipOf(clip), false);
}

// A stride is counted once each time the clip reaches the step, however long the step lasts.
void PlayerHumanForm::CountStride() {
    const uint8_t step = uint8_t(StepIndex());
    if (step == kStrideStep && strideStep != kStrideStep) ++strideCount;
    strideStep = step;
}

bool PlayerHumanForm::EnterMovementState() {
    switch (state) {
    case 1:
    case 2:
        idleTimer = 0;
        velocity.x = 0;
        ChooseIdleClip();
        return true;
    case 3:
    case 66:
        strideCount = 0;
        strideStep = 0;
        SetAnimation(&ClipOf(HumanClip::kWalk), false);
        return true;
    case 4:
    case 65:
        strideCount = 0;
        strideStep = 0;
        SetAnimation(&ClipOf(HumanClip::kRun), false);
        return true;
    case 20:
    case 21:
        controlTaken = 1;
        strideCount = 0;
        velocity.x = 0;
        SetAnimation(&ClipOf(state == 20 ? HumanClip::kWalkStop : HumanClip::kRunStop), false);
        return true;
    case 22:
        velocity.x = 0;
        SetAnimation(&ClipOf(HumanClip::kCrouch), false);
        return true;
    case 23:
        velocity.x = 0;
        SetAnimation(&ClipOf(HumanClip::kStandUp), false);
        return true;
    case 5:
    case 6:
        if (state == 5 || enteredState != 5) {
            if (alwaysRun && !Held(kButton_Attack)) airSpeed = kRunSpeed;
            airSpeed = ClampAirSpeed(airSpeed);
        }
        if (state == 5) {
            strideCount = 0;
            velocity.y = IsCeilingAbove() ? 0 : kJumpTakeOff;
            SetAnimation(&ClipOf(HumanClip::kJump), false);
        } else {
            SetAnimation(&ClipOf(HumanClip::kFall), false);
            fallFrames = 0;
        }
        return true;
    case 24:
        airSpeed = ClampAirSpeed(airSpeed);
        velocity.y = 0;
        SetAnimation(&ClipOf(HumanClip::kFall), false);
        tileProbe.filter.value = 128; // thin floors let her through
        return true;
    case 25:
        SetAnimation(&ClipOf(HumanClip::kLand), false);
        strideCount = 0;
        velocity.x = 0;
        return true;
    case 26:
    case 69:
        SetAnimation(&ClipOf(HumanClip::kCrouchHold), false);
        return true;
    case 67:
        SetAnimation(&ClipOf(HumanClip::kCrawl), false);
        return true;
    case 27:
        EnterWhip();
        return true;
    case 28:
    case 8:
    case 29:
    case 30: {
        SetFlipX(false);
        position.x = FixedFromInt((FixedToInt(position.x) >> 4) * 16 + 8);
        velocity.x = 0;
        const HumanClip clip = state == 28   ? HumanClip::kHang
                               : state == 8  ? HumanClip::kClimbSlow
                               : state == 29 ? HumanClip::kClimbFast
                                             : HumanClip::kClimbDown;
        SetAnimation(&ClipOf(clip), false);
        return true;
    }
    case 72:
        dashReleased = 0;
        if (GameTick::Get().frameCounter % 3 == 0) PlaySoundEffect(kSoundBackDashVoice);
        PlaySoundEffect(kSoundBackDash);
        if (ProbeFrontTileId34(!FacingLeft())) {
            // Refused: she stands, with everything the idle entry does (the entry is not run again
            // for a state set inside an entry).
            Go(2);
            EnterState();
            return true;
        }
        velocity.x = FacingLeft() ? kDashSpeed : -kDashSpeed;
        dashCooldown = 15;
        dashMeter = 0;
        SetAnimation(&ClipOf(HumanClip::kDash), false);
        return true;
    case 73:
        SetAnimation(&ClipOf(HumanClip::kDashEnd), false);
        return true;
    case 79:
        transitionFrom = enteredState;
        SetFlipX(!Host().DoorEnteredFromLeft());
        return true;
    default:
        return false;
    }
}

bool PlayerHumanForm::RunMovementState() {
    const int32_t direction = Held(kButton_Right) ? 1 : Held(kButton_Left) ? -1 : 0;
    switch (state) {
    case 0:
    case 7:
        return true;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 65:
    case 66:
    case 67:
    case 69:
    case 72:
    case 73:
        break;
    case 79:
        // She walks on through the room switch's fade in sight: on the floor, not through it.
        CollideWithTiles();
        velocity.x = SignByFacing(transitionFrom == 3    ? kWalkSpeed
                                  : transitionFrom == 26 ? kCrawlSpeed
                                                         : kRunSpeed);
        return true;
    default:
        // States no group owns do nothing.
        return (state >= 12 && state <= 19) || state >= 81;
    }
    CollideWithTiles();
    const bool grounded = ((tileContacts | solidContacts) & kContact_Bottom) != 0;
    switch (state) {
    case 1:
    case 2:
        RunIdle(grounded, direction);
        break;
    case 3:
        RunWalk(grounded, direction);
        break;
    case 4:
        RunRun(grounded, direction);
        break;
    case 5:
        RunJump(direction);
        break;
    case 24:
        if (framesInState > 1) {
            tileProbe.filter.value = 192;
            Go(6);
        }
        break;
    case 6:
        RunFall(grounded, direction);
        break;
    case 20:
    case 21:
        RunStop(grounded, direction);
        break;
    case 22:
        RunCrouch(grounded, direction);
        break;
    case 23:
        RunStandUp(grounded, direction);
        break;
    case 25:
        RunLand(grounded, direction);
        break;
    case 26:
        RunCrawl(grounded, direction);
        break;
    case 27:
        RunWhip(grounded, direction);
        break;
    case 69:
        airSpeed = kCrawlSpeed;
        velocity.x = 0;
        SetAnimation(&ClipOf(HumanClip::kCrouchHold), false);
        break;
    case 8:
    case 28:
    case 29:
    case 30:
        RunLadder(direction);
        break;
    case 72:
    case 73:
        RunDash(grounded);
        break;
    default:
        RunWalkIn(grounded, direction);
        break;
    }
    return true;
}

void PlayerHumanForm::RunIdle(bool grounded, int32_t direction) {
    if (idleTimer == 0) {
        idleTimer = 1;
    } else if (idleTimer++ == kIdleSpecialFrames) {
        SetAnimation(&ClipOf(HumanClip::kIdleSpecial), false);
    } else if (Ended()) {
        idleTimer = 0;
        ChooseIdleClip();
    }
    if (Pressed(kButton_Jump)) {
        Go(5);
        airSpeed = kWalkSpeed;
    } else if (Held(kButton_Down)) {
        Go(22);
    } else if (DashReady()) {
        Go(72);
    } else if (AttackStart()) {
        variant = 2;
        Go(27);
    } else if (DanceOn()) {
        Go(38);
    } else if (UseCheck(7)) {
    } else if (Held(kButton_Up) && (ProbeTileClass3() & (kProbeTop | kProbeAbove))) {
        Go(28);
    } else if (direction != 0) {
        Go(RunRule() ? 4 : 3);
    } else if (grounded || !IsFreeBelow()) {
        velocity.x = 0;
    } else {
        velocity.y = 0;
        Go(6);
    }
}

void PlayerHumanForm::RunWalk(bool grounded, int32_t direction) {
    CountStride();
    if (Pressed(kButton_Jump)) {
        strideCount = 0;
        Go(5);
        airSpeed = kWalkSpeed;
    } else if (DanceOn()) {
        Go(38);
    } else if (Held(kButton_Down)) {
        Go(22);
    } else if (UseCheck(7)) {
    } else if (RunRule()) {
        Go(4);
    } else if (!grounded) {
        velocity.y = 0;
        airSpeed = kWalkSpeed;
        if (AttackStart()) {
            variant = 0;
            Go(27);
        } else {
            Go(6);
        }
    } else if (DashReady()) {
        Go(72);
    } else if (Pressed(kButton_Attack)) {
        variant = 2;
        Go(27);
    }
    // Whatever was chosen, letting go of the direction ends the walk.
    if (direction != 0) {
        SetFlipX(direction < 0);
        velocity.x = direction * kWalkSpeed;
    } else {
        Go(strideCount > 1 ? 20 : 2);
    }
}

void PlayerHumanForm::RunRun(bool grounded, int32_t direction) {
    CountStride();
    if (Pressed(kButton_Jump)) {
        strideCount = 0;
        Go(5);
        airSpeed = kRunSpeed;
    } else if (Held(kButton_Down)) {
        Go(22);
    } else if (UseCheck(7)) {
    } else if (!grounded) {
        if (IsOnTileId11Or14()) acceleration.y = 0;
        airSpeed = kRunSpeed;
        velocity.y = 0;
        if (IsFreeBelow()) Go(6);
    } else if (DanceOn()) {
        Go(38);
    } else if (DashReady()) {
        Go(72);
    } else if (Pressed(kButton_Attack)) {
        variant = 2;
        Go(27);
    } else if (direction != 0 && RunRule()) {
        SetFlipX(direction < 0);
        velocity.x = direction * kRunSpeed;
    } else if (direction != 0) {
        Go(3);
    } else {
        Go(strideCount > 1 ? 21 : 2);
    }
}

void PlayerHumanForm::RunJump(int32_t direction) {
    if (!Held(kButton_Jump) && velocity.y < kJumpCut) velocity.y = kJumpCut;
    if (Held(kButton_Up) && (ProbeTileClass3() & (kProbeTop | kProbeAbove))) {
        Go(28);
        return;
    }
    const bool canAttack = AttackStart() && framesInState >= 1;
    if (direction != 0) {
        if (!(tileContacts & kContact_Sides)) {
            SetFlipX(direction < 0);
            ApproachVelocityX(direction * airSpeed, kAirStep);
        }
        if (canAttack) {
            variant = 0;
            Go(27);
        } else {
            UseCheck(6);
        }
    } else if (canAttack) {
        variant = 0;
        Go(27);
    } else if (!UseCheck(6)) {
        velocity.x = 0;
    }
    if (state != 5) return;
    if (velocity.y >= kJumpCut) {
        const AnimSequenceDesc* peak = &ClipOf(HumanClip::kJumpPeak);
        SetAnimation(peak, false);
        if ((Sequence() == peak && Ended()) || velocity.y >= 0) Go(6);
    }
}

void PlayerHumanForm::RunFall(bool grounded, int32_t direction) {
    if (AttackStart()) {
        variant = 0;
        Go(27);
    } else if (UseCheck(6)) {
    } else if (Held(kButton_Up) && (ProbeTileClass3() & (kProbeTop | kProbeAbove))) {
        Go(28);
    } else if (direction != 0) {
        SetFlipX(direction < 0);
        SetAnimation(&ClipOf(HumanClip::kFall), false);
        ApproachVelocityX(direction * airSpeed, kAirStep);
    } else {
        SetAnimation(&ClipOf(HumanClip::kFall), false);
        velocity.x = 0;
    }
    if (grounded && velocity.y >= 0) {
        if (AttackStart()) {
            variant = 2;
            Go(27);
        } else if (DashReady()) {
            Go(72);
        } else if (Pressed(kButton_Jump)) {
            if (direction != 0) SetFlipX(direction < 0);
            Go(5);
        } else if (direction == 0) {
            Go(Held(kButton_Down) ? 22 : 25);
        } else {
            Go(RunRule() ? 4 : 3);
        }
    } else if (ProbeWater() & 6) {
        Go(31);
    }
}

void PlayerHumanForm::RunStop(bool grounded, int32_t direction) {
    const uint8_t from = state;
    if (Pressed(kButton_Jump)) {
        Go(5);
        airSpeed = kWalkSpeed;
    } else if (DanceOn()) {
        Go(38);
    } else if (Held(kButton_Down)) {
        Go(22);
    } else if (UseCheck(7)) {
    } else if (!grounded) {
        velocity.y = 0;
        airSpeed = kWalkSpeed;
        if (InWater()) {
            Go(31);
        } else if (AttackStart()) {
            variant = 0;
            Go(27);
        } else if (IsFreeBelow()) {
            Go(6);
        }
    } else if (DashReady()) {
        Go(72);
    } else if (Pressed(kButton_Attack)) {
        variant = 2;
        Go(27);
    } else if (direction != 0) {
        Go(RunRule() ? 4 : 3);
    }
    velocity.x = 0;
    if (state == from && Ended()) Go(2);
}

void PlayerHumanForm::RunCrouch(bool grounded, int32_t direction) {
    if (Sequence() == &ClipOf(HumanClip::kCrouch) && Ended())
        SetAnimation(&ClipOf(HumanClip::kCrouchHold), false);
    const bool ceiling = IsCeilingAbove();
    if (!Held(kButton_Down) && !ceiling) {
        Go(23);
    } else if (direction != 0) {
        Go(26);
    } else if (Pressed(kButton_Jump)) {
        EnterJumpState();
        airSpeed = kWalkSpeed;
    } else if (!grounded) {
        velocity.y = 0;
        airSpeed = kRunSpeed;
        Go(InWater() ? 31 : 6);
    } else if (DashReady() && !ceiling) {
        Go(72);
    } else if (AttackStart()) {
        variant = 4;
        Go(27);
    } else if (!CrouchedUse()) {
        velocity.x = 0;
    }
}

void PlayerHumanForm::RunStandUp(bool grounded, int32_t direction) {
    const bool ceiling = IsCeilingAbove();
    if (Ended()) {
        Go(ceiling ? 22 : 2);
    } else if (DashReady() && !ceiling) {
        Go(72);
    } else if (AttackStart()) {
        variant = ceiling ? 4 : 2;
        Go(27);
    } else if (CrouchedUse()) {
    } else if (!grounded) {
        velocity.y = 0;
        airSpeed = kWalkSpeed;
        Go(InWater() ? 31 : 6);
    } else if (Pressed(kButton_Jump)) {
        Go(5);
        airSpeed = kWalkSpeed;
    } else if (direction != 0) {
        Go(RunRule() ? 4 : 3);
    } else {
        velocity.x = 0;
    }
}

void PlayerHumanForm::RunLand(bool grounded, int32_t direction) {
    if (!grounded) {
        velocity.y = 0;
        Go(6);
    } else if (Pressed(kButton_Jump)) {
        Go(5);
        airSpeed = kWalkSpeed;
    } else if (Held(kButton_Down)) {
        Go(22);
    } else if (DanceOn()) {
        Go(38);
    } else if (DashReady()) {
        Go(72);
    } else if (Pressed(kButton_Attack)) {
        variant = 2;
        Go(27);
    } else if (UseCheck(7)) {
    } else if (direction != 0) {
        SetFlipX(direction < 0);
        const bool run = RunRule();
        Go(run ? 4 : 3);
        velocity.x = direction * (run ? kRunSpeed : kWalkSpeed);
    } else {
        velocity.x = 0;
        if (Ended()) Go(2);
    }
}

void PlayerHumanForm::RunCrawl(bool grounded, int32_t direction) {
    airSpeed = kCrawlSpeed;
    const bool ceiling = IsCeilingAbove();
    auto actions = [&] {
        if (AttackStart()) {
            variant = 4;
            Go(27);
            return true;
        }
        if (DashReady() && !ceiling) {
            Go(72);
            return true;
        }
        return CrouchedUse();
    };
    if (direction != 0) {
        SetFlipX(direction < 0);
        velocity.x = direction * kCrawlSpeed;
        SetAnimation(&ClipOf(HumanClip::kCrawl), false);
        actions();
    } else if (!actions()) {
        velocity.x = 0;
        SetAnimation(&ClipOf(HumanClip::kCrouchHold), false);
    }
    if (!grounded) {
        velocity.y = 0;
        Go(6);
    } else if (Pressed(kButton_Jump)) {
        EnterJumpState();
        airSpeed = kWalkSpeed;
    }
    if (!Held(kButton_Down) && !ceiling) Go(23);
}

void PlayerHumanForm::RunLadder(int32_t direction) {
    const uint32_t probe = ProbeTileClass3();
    const bool up = Held(kButton_Up), down = Held(kButton_Down), jump = Pressed(kButton_Jump);
    switch (state) {
    case 28:
        airSpeed = RunRule() ? kRunSpeed : kWalkSpeed;
        velocity.y = 0;
        if (!probe)
            Go(6);
        else if (UseCheck(6)) {
        } else if (up)
            Go(RunRule() ? 29 : 8);
        else if (jump)
            Go(direction == 0 && down ? 6 : 5);
        else if (down)
            Go(probe & kProbeAbove ? 30 : 6);
        break;
    case 8: {
        bool used = false;
        if (!(probe & kProbeTop) && !down && velocity.y > 0)
            velocity.y = 0;
        else
            used = UseCheck(6);
        if (used) {
        } else if (down) {
            Go(probe ? 30 : 6);
        } else if (!probe) {
            Go(6);
        } else if (jump && (direction != 0 || !up)) {
            Go(5);
        } else if (!up) {
            Go(28);
        } else if (!(probe & kProbeTop)) {
            velocity.y = 0; // the top of the ladder
        } else {
            velocity.y = kClimbSlow;
            if (RunRule()) Go(29);
        }
        break;
    }
    case 29:
        if (up && !RunRule()) {
            Go(8);
        } else if (!probe) {
            Go(6);
        } else if (UseCheck(6)) {
        } else if (down) {
            Go(30);
        } else if (jump && direction != 0) {
            Go(5);
        } else if (!up) {
            Go(jump ? 5 : 28);
        } else if (probe & kProbeTop) {
            velocity.y = kClimbFast;
            if (!RunRule()) Go(8);
        } else {
            velocity.y = 0;
        }
        break;
    default: // 30
        if (!probe)
            Go(6);
        else if (UseCheck(6)) {
        } else if (up)
            Go(RunRule() ? 29 : 8);
        else if (jump)
            Go(down ? 6 : 5);
        else if (down && (probe & (kProbeTop | kProbeAbove)))
            velocity.y = kClimbDown;
        else
            Go(28);
        break;
    }
}

void PlayerHumanForm::JumpOutCheck() {
    const bool grounded = ((tileContacts | solidContacts) & kContact_Bottom) != 0;
    if (Pressed(kButton_Jump) && grounded) {
        acceleration.y = kDashJumpGravity;
        // Facing left this is negative: the jump's entry raises it to its least air speed.
        airSpeed = FacingLeft() ? -kRunSpeed : kRunSpeed;
        state = 5;
        forceEnter = 1;
    } else if (!Pressed(kButton_Jump) && (ProbeWater() & 6)) {
        Go(31);
    }
}

void PlayerHumanForm::RunDash(bool grounded) {
    if (state == 73) {
        if (Ended())
            Go(grounded ? 2 : 6);
        else
            JumpOutCheck();
        return;
    }
    if (!Held(kButton_Dash)) dashReleased = 1;
    ApproachVelocityX(0, kDashSlow);
    dashMeter += 3;
    if (dashMeter < kDashMeterEnd && Held(kButton_Dash) && !ProbeFrontTileId34(!FacingLeft()))
        JumpOutCheck();
    else
        Go(73);
}

void PlayerHumanForm::RunWalkIn(bool grounded, int32_t direction) {
    const bool atEdge = Host().FindHorizontalRoomEdge(position) != HumanFormHost::kNoEdge;
    if (state == 67) {
        if (framesInState % 64 != 0) {
            if (!grounded) {
                velocity.y = 0;
                airSpeed = kWalkSpeed;
                Go(InWater() ? 31 : 6);
            } else {
                velocity.x = SignByFacing(kCrawlSpeed);
            }
        } else if (atEdge) {
            velocity.x = SignByFacing(kCrawlSpeed);
        } else {
            Go(Held(kButton_Down) || IsCeilingAbove() ? 26 : 23);
            Host().ShowAreaTitle();
        }
        return;
    }
    const bool run = state == 65;
    const uint32_t period = run ? 16 : 32;
    const Fixed speed = run ? kRunSpeed : kWalkSpeed;
    if (framesInState % period != 0 || atEdge) {
        velocity.x = SignByFacing(speed);
        return;
    }
    if (direction != 0) {
        SetFlipX(direction < 0);
        Go(run ? 4 : 3);
        velocity.x = direction * speed;
    } else {
        Go(run ? 21 : 20);
    }
    Host().ShowAreaTitle();
}
