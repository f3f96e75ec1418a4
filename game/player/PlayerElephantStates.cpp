// The elephant form's state machine: entry of each state and its frame.
#include "game/player/PlayerElephantForm.h"

#include <algorithm>

#include "game/progress/GameData.h"

namespace {

constexpr Fixed kSettleStep = 2048;

// The charge starts on a whole row: feet low in a tile row go up, high in it go down.
int32_t ChargeAlignment(int32_t pixelY) {
    // Offsets near a row boundary are moved to offset 15, the last pixel of a row: 98 has offset 2
    // and goes up 3 to 95, 107 has offset 11 and goes down 4 to 111. Offsets 4 to 10 are too far
    // away and stay, as does 15.
    switch (pixelY & 15) {
    case 0:
        return -1;
    case 1:
        return -2;
    case 2:
        return -3;
    case 3:
        return -4;
    case 11:
        return 4;
    case 12:
        return 3;
    case 13:
        return 2;
    case 14:
        return 1;
    default:
        return 0;
    }
}

} // namespace

bool PlayerElephantForm::StompAllowed() const {
    return Pressed(kButton_Down) && GameData::Get().TestList6Bit(uint8_t(kItemStomp));
}

// A true result means the transformation has already been asked for, which is why the callers'
// branches for it are empty.
bool PlayerElephantForm::BackToHuman(bool byHeld) {
    const uint16_t buttons = byHeld ? heldButtons : pressedButtons;
    if (!(buttons & kButton_Dash) && !((buttons & kButton_Dance) && !(buttons & kButton_Attack)))
        return false;
    ReturnToHuman();
    return true;
}

// Right wins when both directions are held. It turns her at once, so ByFacing called afterwards
// already gives the new direction.
int32_t PlayerElephantForm::FaceHeld() {
    if (Held(kButton_Right)) {
        SetFlipX(false);
        return 1;
    }
    if (Held(kButton_Left)) {
        SetFlipX(true);
        return -1;
    }
    return 0;
}

void PlayerElephantForm::EnterState() {
    // Each entry restores the full mask, 128 + 64, so however state 19 is left, by a hit for
    // example, thin floors hold her again.
    tileProbe.filter.value = 192;
    // On entry enteredState still names the state being left; it is kept for PreviousState and for
    // the jump.
    const uint8_t leaving = enteredState;
    previousState = leaving;
    switch (state) {
    case 2:
        acceleration.y = kGroundGravity;
        velocity.x = 0;
        Clip(ElephantClip::kIdle);
        break;
    case 3:
    case 25:
        acceleration.y = kGroundGravity;
        Clip(ElephantClip::kWalk);
        break;
    case 5:
        // Keeps the air speed between 4096 and 8192, 1 to 2 px per frame. A charge jump uses the
        // upper limit, which UpdateTrail also takes as its sign to show the trail.
        moveSpeed = std::clamp(moveSpeed, kWalkSpeed, kChargeJumpSpeed);
        // RunJump reads this to keep a charge jump moving when no direction is held.
        stateBeforeJump = leaving;
        acceleration.y = kAirGravity;
        velocity.y = kJumpTakeOff;
        Clip(ElephantClip::kJump);
        break;
    case 6:
        moveSpeed = std::clamp(moveSpeed, kWalkSpeed, kChargeJumpSpeed);
        acceleration.y = kAirGravity;
        Clip(ElephantClip::kFall);
        break;
    case 9:
        PlaySoundEffect(kSoundHurt);
        acceleration.y = 0;
        velocity = FixedVec2{};
        // A hit while hurt plays the clip again.
        SetAnimation(&PlayerElephantClips::Get(ElephantClip::kHurt), true);
        break;
    case 10:
        health = GameData::Get().Health();
        velocity = FixedVec2{};
        Host().StartDeath(true);
        break;
    case 11:
        velocity = acceleration = FixedVec2{};
        // UpdateState copies health into the save slot, so her next update stores this zero there
        // as well.
        health = 0;
        Host().StartDeath(false);
        break;
    case 19:
        acceleration.y = kAirGravity;
        velocity.y = 0;
        Clip(ElephantClip::kFall);
        tileProbe.filter.value = 128; // thin floors let her through
        break;
    case 20:
        acceleration.y = kGroundGravity;
        velocity.x = 0;
        Clip(ElephantClip::kLand);
        break;
    case 21:
        acceleration.y = kGroundGravity;
        velocity.y = kStompSpeed;
        velocity.x = 0;
        // Arms the slam for this stomp; RunStomp sets it again after the first landing frame.
        stompLanded = 0;
        Clip(ElephantClip::kStomp);
        break;
    case 22:
        PlaySoundEffect(kSoundCharge);
        // Counts from the start of the charge, not its end. A full charge of 37 frames outlasts
        // these 15, so the wait is felt after one cut short.
        chargeCooldown = kChargeCooldown;
        acceleration.y = kChargeGravity;
        chargeCounter = 0;
        // Lines her up with the tile rows before the charge, which holds this height over gaps.
        position.y += FixedFromInt(ChargeAlignment(FixedToInt(position.y)));
        Clip(ElephantClip::kCharge);
        break;
    case 23:
        acceleration.y = kAirGravity;
        velocity.x = 0;
        break;
    case 24:
        acceleration.y = 0;
        Clip(ElephantClip::kIdle);
        break;
    default:
        break;
    }
}

// Input, health and trail come first, then the contacts are turned over, then the state runs.
// Asking for the human form on water does not skip the state's own frame.
void PlayerElephantForm::UpdateState() {
    ReadButtons();
    if (chargeCooldown != 0) --chargeCooldown;
    GameData& data = GameData::Get();
    data.Block()[GameData::kHealthOffset + data.CurrentSlot()] = uint8_t(health);
    UpdateTrail();
    // Must be saved before the reset below: CollideWithTiles fills in the new contacts and
    // CheckLanding needs both sets to spot a landing.
    previousTileContacts = tileContacts;
    tileContacts = 0;
    // The elephant cannot swim.
    if (state != 14 && ProbeWater() != 0) ReturnToHuman();
    RunState();
}

void PlayerElephantForm::UpdateTrail() {
    uint8_t on = 0;
    switch (state) {
    case 21:
    case 22:
        on = 1;
        break;
    case 5:
    case 6:
        // In the air, charge jump speed turns the trail on; at a lower speed it stays as it was.
        on = moveSpeed == kChargeJumpSpeed ? 1 : trail.active;
        break;
    default:
        break;
    }
    // Turned on, it shows only frames from now on.
    if (on && !trail.active) trail.Reset();
    trail.active = on;
    if (trail.active) trail.RecordOwnerFaded(*this);
}

// States that handle tiles do so before their logic, so that decisions use this frame's contacts.
// CheckLanding follows the logic because it judges by the state just left.
void PlayerElephantForm::RunState() {
    switch (state) {
    case 2:
        CollideWithTiles();
        RunIdle();
        break;
    case 3:
        CollideWithTiles();
        RunWalk();
        break;
    case 5:
        CollideWithTiles();
        RunJump();
        break;
    case 6:
        CollideWithTiles();
        RunFall();
        break;
    case 9:
        CollideWithTiles();
        if (ProbeWater() != 0) ReturnToHuman();
        if (Ended()) Go((tileContacts & kContact_Bottom) ? 2 : 6);
        break;
    case 10:
    case 11:
    case 24:
        CollideWithTiles();
        ApproachVelocityX(0, kSettleStep);
        ApproachVelocityY(0, kSettleStep);
        break;
    case 19:
        CollideWithTiles();
        // The short wait lets her sink through the thin floor; with the full mask back too early,
        // it could catch her again.
        if (framesInState > 5) {
            tileProbe.filter.value = 192;
            Go(6);
        }
        break;
    case 20:
        CollideWithTiles();
        RunLand();
        break;
    case 21:
        CollideWithTiles();
        RunStomp();
        break;
    case 22:
        CollideWithTiles();
        RunCharge();
        break;
    case 23:
        CollideWithTiles();
        // The recoil settles at its first update: idle on the ground, a fall otherwise.
        if (Standing()) {
            velocity.x = 0;
            Go(2);
        } else {
            Go(6);
        }
        break;
    case 25:
        CollideWithTiles();
        RunWalkIn();
        break;
    case 26:
        CollideWithTiles();
        velocity.x = ByFacing(kWalkSpeed);
        break;
    default:
        break;
    }
    CheckLanding();
}

// The order is the priority: jump, charge, back to human, walk, then falling when the ground is
// gone. One branch runs per frame.
void PlayerElephantForm::RunIdle() {
    if (Pressed(kButton_Jump)) {
        Go(Held(kButton_Down) ? ChooseDownJumpState() : 5);
        moveSpeed = kWalkSpeed;
    } else if (ChargeAllowed()) {
        Go(22);
    } else if (BackToHuman(false)) {
    } else if (Held(kButton_Left | kButton_Right)) {
        Go(3);
    } else if (!Standing()) {
        velocity.y = 0;
        Go(6);
    } else {
        velocity.x = 0;
    }
}

void PlayerElephantForm::RunWalk() {
    if (Pressed(kButton_Jump)) {
        Go(Held(kButton_Down) ? ChooseDownJumpState() : 5);
        moveSpeed = kWalkSpeed;
    } else if (!Standing()) {
        acceleration.y = kAirGravity;
        velocity.y = 0;
        moveSpeed = kWalkSpeed;
        Go(6);
    } else if (ChargeAllowed()) {
        Go(22);
    } else {
        BackToHuman(false);
    }
    if (FaceHeld() == 0) Go(2);
    // Set after FaceHeld, so a change of direction moves her the new way in the same frame.
    velocity.x = ByFacing(kWalkSpeed);
}

void PlayerElephantForm::RunJump() {
    // Letting go early cuts the rise from at most 18842 to 10240. Gravity of 819 a frame gets
    // there by itself in about 11 frames, after which letting go changes nothing.
    if (!Held(kButton_Jump) && velocity.y < kJumpCut) velocity.y = kJumpCut;
    if (FaceHeld() != 0)
        velocity.x = ByFacing(moveSpeed);
    else
        velocity.x = stateBeforeJump == 22 ? ByFacing(moveSpeed) : 0;
    if (StompAllowed()) Go(21);
    // The same limit starts the apex clip, so a cut jump shows it at once. The fall waits for both
    // the end of that clip and the end of the rise.
    if (velocity.y >= kJumpCut) {
        Clip(ElephantClip::kApex);
        if (ClipEnded(ElephantClip::kApex) && velocity.y >= 0) Go(6);
    }
}

void PlayerElephantForm::RunFall() {
    Clip(ElephantClip::kFall);
    // Only a fall straight out of the charge keeps its speed; a charge jump's fall drops straight down
    // unless a direction is held.
    const bool charged = PreviousState() == 22;
    if (FaceHeld() != 0)
        velocity.x = ByFacing(moveSpeed);
    else
        velocity.x = charged ? ByFacing(moveSpeed) : 0;
    if (StompAllowed()) Go(21);
    if (!Standing()) return;
    // On touchdown a held direction goes before the charge, and the landing clip plays when
    // neither applies.
    if (Held(kButton_Left | kButton_Right))
        Go(3);
    else if (ChargeAllowed())
        Go(22);
    else
        Go(20);
}

void PlayerElephantForm::RunLand() {
    const bool standing = Standing();
    if (!standing) {
        Go(6);
        acceleration.y = kAirGravity;
        velocity.y = 0;
    }
    if (Pressed(kButton_Jump) && standing) {
        Go(5);
        moveSpeed = kWalkSpeed;
    } else if (ChargeAllowed()) {
        // Tests held buttons, so a dash pressed in the air and kept down still counts on landing.
        Go(22);
    } else if (BackToHuman(true)) {
    } else if (Held(kButton_Left | kButton_Right)) {
        Go(3);
        velocity.x = ByFacing(kWalkSpeed);
    } else if (ClipEnded(ElephantClip::kLand)) {
        Go(2);
    } else {
        velocity.x = 0;
    }
}

void PlayerElephantForm::RunStomp() {
    ChargeAttack(*stompAttack);
    // A tile counts at once, but a solid entity has to carry her for two frames running, so a
    // brief touch does not end the stomp.
    const bool landed = (tileContacts & kContact_Bottom) ||
                        ((solidContacts & kContact_Bottom) && (solidContactsPrevious & kContact_Bottom));
    if (!landed) return;
    if (!stompLanded) {
        PlaySoundEffect(kSoundSlam);
        ShakeCamera();
        stompLanded = 1;
    }
    Clip(ElephantClip::kStompImpact);
    // The clip is named so that the end of the falling stomp clip cannot be taken for the end of
    // the impact.
    if (ClipEnded(ElephantClip::kStompImpact)) Go(2);
}

void PlayerElephantForm::RunCharge() {
    const bool standing = Standing();
    if (!standing) {
        // Over a gap the charge keeps its height.
        position.y = previousPosition.y;
        acceleration.y = 0;
        velocity.y = 0;
    }
    // From rest, steps of 2048 reach the full 14336, or 3.5 px per frame, in 7 frames.
    ApproachVelocityX(ByFacing(kChargeSpeed), kChargeStep);
    chargeCounter += kChargePerFrame;
    // The counter grows by 3 a frame whatever the distance covered: 36 frames give 108, the 37th
    // gives 111 and ends the charge.
    if (chargeCounter >= kChargeEnd) {
        Go(2);
    } else if (ChargeWall(!FacingLeft()) != 0 || (solidContacts & (kContact_Left | kContact_Right))) {
        OnChargeBlocked();
    } else if (Pressed(kButton_Jump) && standing) {
        acceleration.y = kAirGravity;
        // Raises the air speed before the jump, so that the jump's entry keeps 8192 and the trail
        // stays on.
        moveSpeed = kChargeJumpSpeed;
        Go(5);
    } else if (!Pressed(kButton_Jump) && StompAllowed() && !standing) {
        Go(21);
    }
    // Runs after the exits above, so enemies in the box are struck even in the frame the charge
    // ends.
    ChargeAttack(*chargeAttack);
}

void PlayerElephantForm::RunWalkIn() {
    // Asks about the edge once in 32 frames and walks on in between, or for as long as she is
    // still at it. Buttons have no say until she is clear.
    if (framesInState % 32 != 0 || Host().FindHorizontalRoomEdge(position) != HumanFormHost::kNoEdge) {
        velocity.x = ByFacing(kWalkSpeed);
        return;
    }
    if (FaceHeld() != 0) {
        Go(3);
        velocity.x = ByFacing(kWalkSpeed);
    } else {
        Go(2);
    }
    // Reached in the frame she gets clear, when both branches above leave this state, so the title
    // is asked for once per walk-in.
    Host().ShowAreaTitle();
}
