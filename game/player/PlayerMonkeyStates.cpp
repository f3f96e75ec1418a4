// The monkey form's states: on the ground, in the air, on vines, on a wall and in the wall leap.
#include "game/core/GameSoundPlayer.h"
#include "game/player/PlayerMonkeyForm.h"

namespace {

constexpr int32_t kSoundWallJump = 167;
constexpr Fixed kVelocityStep = 2048;
// Negative is up: she climbs at 1.5 px per frame and goes down at 3.
constexpr Fixed kClimbUpSpeed = -6144, kClimbDownSpeed = 12288;
constexpr Fixed kLandSlow = 1088, kFallSlow = 1536;
constexpr uint32_t kClingHoldFrames = 15;
constexpr uint32_t kJumpClingDelay = 10;
// ProbeTileClass3 returns bits, 1 for the upper point and 4 for the lower, so 5 means both are on
// a vine.
constexpr uint32_t kBothProbes = 5, kMonkeyStatesProbeTop = 1, kProbeLow = 4;

} // namespace

void PlayerMonkeyForm::RunState() {
    // Returns before any collision work. She walks on after 3 and runs on after 4 to 6; any other
    // previous state leaves her speed as it was.
    if (state == 28) {
        const Fixed speed = stateBefore == 3                         ? kWalkSpeed
                            : (stateBefore >= 4 && stateBefore <= 6) ? kRunSpeed
                                                                     : 0;
        if (speed) velocity.x = SignByFacing(speed);
        return;
    }
    // Must come before the handlers: UpdateState has cleared tileContacts, and Standing and the
    // floor checks in the handlers need the fresh bits.
    CollideWithTiles();
    switch (state) {
    case 2:
        RunIdle();
        break;
    case 3:
        RunWalk();
        break;
    case 4:
        RunRun();
        break;
    case 5:
        RunJump();
        break;
    case 6:
        RunFall();
        break;
    case 9:
        if (ProbeWater() != 0)
            ReturnToHuman();
        else if (Ended())
            Go((tileContacts & kContact_Bottom) ? 2 : 6);
        break;
    case 10:
    case 11:
        ApproachVelocityX(0, kVelocityStep);
        ApproachVelocityY(0, kVelocityStep);
        break;
    case 18:
        // Thin floors stay off until she has been dropping for more than 5 frames; restoring them
        // sooner could catch her on the floor she is leaving.
        if (framesInState > 5) {
            tileProbe.filter.value = 192;
            Go(6);
        }
        break;
    case 19:
        RunLand();
        break;
    case 20:
        RunHang();
        break;
    case 21:
        RunClimb();
        break;
    case 22:
        RunWallCling();
        break;
    case 23:
        RunWallClimb();
        break;
    case 24:
        RunWallLeap();
        break;
    case 25:
        acceleration.y = 0;
        velocity = FixedVec2{};
        break;
    case 26:
    case 27:
        RunWalkIn();
        break;
    default:
        break;
    }
}

void PlayerMonkeyForm::Jump() {
    Go(Held(kButton_Down) ? ChooseDownJumpState() : 5);
    // Standing jumps ask for walking speed; a jump out of a run sets its own speed in RunRun.
    moveSpeed = kWalkSpeed;
}

// The first matching branch wins. The one for BackToHuman is empty because the call has already
// asked for the transformation, and taking it keeps her from walking off in the same frame.
void PlayerMonkeyForm::RunIdle() {
    if (Pressed(kButton_Jump)) {
        Jump();
    } else if (BackToHuman()) {
    } else if (Held(kButton_Left) || Held(kButton_Right)) {
        Go(RunWanted() ? 4 : 3);
    } else if (Held(kButton_Up) && WallAhead() && !IsCeilingAbove()) {
        Go(23);
        // Lifts her off the floor, since RunWallClimb goes back to 2 while a tile is under her
        // feet.
        position.y -= 2 * kFixedOne;
    } else if (Standing()) {
        velocity.x = 0;
    } else {
        acceleration.y = kAirGravity;
        Go(6);
    }
}

void PlayerMonkeyForm::RunWalk() {
    moveSpeed = kWalkSpeed;
    if (Pressed(kButton_Jump)) {
        Go(Held(kButton_Down) ? ChooseDownJumpState() : 5);
        return;
    }
    if (RunWanted()) {
        Go(4);
        return;
    }
    if (!Standing()) {
        acceleration.y = kAirGravity;
        Go(6);
        return;
    }
    if (BackToHuman()) return;
    // With both directions held the later call wins: left here, right in RunRun.
    if (Held(kButton_Right)) SetFlipX(false);
    if (Held(kButton_Left)) SetFlipX(true);
    if (!Held(kButton_Left) && !Held(kButton_Right)) {
        Go(2);
        return;
    }
    velocity.x = SignByFacing(kWalkSpeed);
    if (Held(kButton_Up) && WallAhead() && !IsCeilingAbove()) {
        Go(22);
        position.y -= 2 * kFixedOne;
    }
}

void PlayerMonkeyForm::RunRun() {
    if (Pressed(kButton_Jump)) {
        Go(5);
        moveSpeed = kRunSpeed;
        return;
    }
    if (!Standing()) {
        if (IsOnTileId11Or14()) {
            acceleration.y = 0;
            return;
        }
        moveSpeed = kRunSpeed;
        velocity.y = 0;
        if (IsFreeBelow()) Go(6);
        return;
    }
    if (BackToHuman()) return;
    if (Held(kButton_Left)) SetFlipX(true);
    if (Held(kButton_Right)) SetFlipX(false);
    if (!Held(kButton_Left) && !Held(kButton_Right)) {
        ApproachVelocityX(0, 2048);
        Go(2);
        return;
    }
    if (Held(kButton_Up) && WallAhead() && !IsCeilingAbove()) {
        Go(22);
        position.y -= 2 * kFixedOne;
        return;
    }
    if (!RunWanted()) {
        Go(3);
        return;
    }
    velocity.x = SignByFacing(kRunSpeed);
}

void PlayerMonkeyForm::RunJump() {
    // Letting go of jump early shortens the rise: -20000 is cut to -10240, or 2.5 px per frame,
    // while -8000 is already slower and stays.
    if (!Held(kButton_Jump) && velocity.y < kJumpCut) velocity.y = kJumpCut;
    if (Held(kButton_Up) && ProbeTileClass3() == kBothProbes) {
        Go(21);
        return;
    }
    const bool right = Held(kButton_Right), left = Held(kButton_Left);
    if (right || left) {
        const uint32_t side = right ? 1 : 0;
        // She must already face the wall and be more than 10 frames into the jump, or a jump off a
        // wall could grab it again at once.
        if (FacingSide() == side && framesInState > kJumpClingDelay && WallGrip(side) == kGripWall) {
            velocity = FixedVec2{};
            acceleration.y = 0;
            Go(22);
            return;
        }
        SetFlipX(!right);
        velocity.x = SignByFacing(moveSpeed);
    } else {
        velocity.x = 0;
    }
    // Her feet can still touch the floor at take-off; without the speed test the jump would end
    // there.
    if (velocity.y >= 0 && Standing()) {
        if (right || left)
            Go(RunWanted() ? 4 : 3);
        else
            Go(19);
    }
}

void PlayerMonkeyForm::RunFall() {
    const bool right = Held(kButton_Right), left = Held(kButton_Left);
    if (right || left) {
        // The turn comes before the wall test because state 22 looks for the wall on the side she
        // faces. Unlike a jump, a fall needs no delay before gripping.
        SetFlipX(!right);
        if (WallGrip(right ? 1 : 0) == kGripWall) {
            velocity = FixedVec2{};
            acceleration.y = 0;
            Go(22);
            return;
        }
        SetClip(MonkeyClip::kAirborne);
        velocity.x = SignByFacing(moveSpeed);
    } else {
        SetClip(MonkeyClip::kAirborne);
        ApproachVelocityX(0, kFallSlow);
    }
    if (Standing()) {
        Go(19);
    } else if (Held(kButton_Up) && ProbeTileClass3() == kBothProbes) {
        acceleration.y = kAirGravity;
        Go(21);
    }
}

void PlayerMonkeyForm::RunLand() {
    if (!Standing()) {
        Go(6);
        acceleration.y = kAirGravity;
        velocity.y = 0;
    } else if (Pressed(kButton_Jump)) {
        Jump();
    } else if (Held(kButton_Dance) || Pressed(kButton_Dance)) {
        ReturnToHuman();
    } else if (Held(kButton_Left) || Held(kButton_Right)) {
        const bool run = RunWanted();
        Go(run ? 4 : 3);
        // Set here because the walking or running handler doesn't run until the next frame.
        velocity.x = SignByFacing(run ? kRunSpeed : kWalkSpeed);
    } else if (Ended()) {
        Go(2);
    } else {
        ApproachVelocityX(0, kLandSlow);
    }
}

void PlayerMonkeyForm::RunWalkIn() {
    const bool run = state == 26;
    const Fixed speed = run ? kRunSpeed : kWalkSpeed;
    const uint32_t period = run ? 16 : 32;
    // The edge is tested once per 32 px: 16 frames at 2 px or 32 frames at 1 px. Until a test
    // finds no edge under her she keeps going, whatever the buttons say.
    if (framesInState % period != 0 || Host().FindHorizontalRoomEdge(position) != HumanFormHost::kNoEdge) {
        velocity.x = SignByFacing(speed);
        return;
    }
    // Inside the room: she goes on as the buttons say.
    if (Held(kButton_Right) || Held(kButton_Left)) {
        SetFlipX(!Held(kButton_Right));
        Go(run ? 4 : 3);
        velocity.x = SignByFacing(speed);
    } else {
        Go(2);
    }
    Host().ShowAreaTitle();
}

void PlayerMonkeyForm::RunHang() {
    moveSpeed = kRunSpeed;
    ApproachVelocityY(0, kVelocityStep);
    if (Held(kButton_Right) || Held(kButton_Left)) {
        // Turning on the vine snaps her to its other side.
        SetFlipX(!Held(kButton_Right));
        state = 20;
        // Entering 20 again reruns SnapToColumn, which picks column pixel 7 or 8 from the new
        // facing. The checks below may still replace the state.
        forceEnter = 1;
    }
    if (tileContacts & kContact_Bottom)
        Go(2);
    else if (ProbeTileClass3() != kBothProbes)
        Go(6);
    else if (Pressed(kButton_Jump))
        Go(Held(kButton_Down) ? 6 : 5);
    else if (Held(kButton_Up) || Held(kButton_Down))
        Go(21);
}

void PlayerMonkeyForm::RunClimb() {
    if (Held(kButton_Up))
        SetClip(MonkeyClip::kClimbUp);
    else if (Held(kButton_Down))
        SetClip(MonkeyClip::kClimbDown);
    moveSpeed = kRunSpeed;
    if (Held(kButton_Right)) SetFlipX(false);
    if (Held(kButton_Left)) SetFlipX(true);
    if (tileContacts & kContact_Bottom) {
        Go(2);
    } else if (Pressed(kButton_Jump)) {
        Go(Held(kButton_Down) ? 6 : 5);
    } else if (Held(kButton_Down)) {
        // Going down needs only the lower point, and past the vine's end she falls; going up needs
        // only the upper one, and at the top she stops.
        if (ProbeTileClass3() & kProbeLow)
            ApproachVelocityY(kClimbDownSpeed, kVelocityStep);
        else
            Go(6);
    } else if (Held(kButton_Up)) {
        if (ProbeTileClass3() & kMonkeyStatesProbeTop)
            ApproachVelocityY(kClimbUpSpeed, kVelocityStep);
        else
            velocity.y = 0;
    } else {
        Go(20);
        ApproachVelocityY(0, kVelocityStep);
    }
}

void PlayerMonkeyForm::RunWallCling() {
    moveSpeed = kRunSpeed;
    // ApplyStateGravity may already have given her a slide for this frame. With the speed limited
    // to 2458 either way, one step of the same size stops her, so she hangs still for the first 15
    // frames.
    if (velocity.y > kClingSlide) velocity.y = kClingSlide;
    if (velocity.y < -kClingSlide) velocity.y = -kClingSlide;
    if (framesInState < kClingHoldFrames) ApproachVelocityY(0, kClingSlide);
    const bool pushingAway = Held(FacingLeft() ? kButton_Right : kButton_Left);
    if (Standing()) {
        Go(2);
        return;
    }
    if (!WallAhead()) {
        Go(6);
        return;
    }
    if (Pressed(kButton_Jump)) {
        // Steps off the wall first. Down turns the jump into a plain fall, unless she is also
        // pushing away from the wall.
        MoveX(FacingLeft() ? 1 : -1);
        PlaySoundEffect(kSoundWallJump);
        Go(Held(kButton_Down) && !pushingAway ? 6 : 5);
        return;
    }
    if (Held(kButton_Up) || Held(kButton_Down)) {
        Go(23);
    } else if (HasItem(kItemWallLeap) && Pressed(kButton_Attack) && pushingAway) {
        // Turned before the step, so both the pixel and the leap go away from the wall.
        SetFlipX(!FacingLeft());
        MoveX(FacingLeft() ? -1 : 1);
        Go(24);
        return;
    } else if (Held(kButton_Left) || Held(kButton_Right)) {
        // A held direction restarts the count, so the 15 still frames don't run out while she
        // holds it.
        framesInState = 0;
    }
    SetClip(pushingAway ? MonkeyClip::kWallLean : MonkeyClip::kWallCling);
}

// Callers choose the height by what grip is left: 4 px with only the lower point, 2 px with none,
// 6 px at a lip.
void PlayerMonkeyForm::TopOut(int32_t up) {
    Host().ResetCameraFollow(kCameraCatchUpGain);
    MoveX(FacingLeft() ? -8 : 8);
    position.y -= FixedFromInt(up);
    Go(2);
}

void PlayerMonkeyForm::RunWallClimb() {
    moveSpeed = kRunSpeed;
    const bool standing = (tileContacts & kContact_Bottom) != 0;
    const uint32_t grip = WallGrip(FacingSide());
    if (!standing && grip == kGripWall) {
        if (Pressed(kButton_Jump) && Held(kButton_Down)) {
            Go(6);
        } else if (Pressed(kButton_Jump)) {
            PlaySoundEffect(kSoundWallJump);
            Go(5);
        } else if (Held(kButton_Down)) {
            ApproachVelocityY(kClimbDownSpeed, kVelocityStep);
        } else if (Held(kButton_Up)) {
            ApproachVelocityY(kClimbUpSpeed, kVelocityStep);
        } else {
            Go(22);
            ApproachVelocityY(0, kVelocityStep);
        }
    } else if (!standing && grip == kGripLower) {
        TopOut(4);
    } else if (grip == 0) {
        TopOut(2);
        velocity.y = 0;
    } else if (grip == kGripUpper) {
        // A corner tile under her feet on the wall's side: the ledge's lip.
        const TileBody b = BodyBox();
        const int32_t x = FacingLeft() ? b.x + b.left - 1 : b.x + b.right + 1;
        if (TileIdAt(x, b.y + b.bottom - 1) == 36) TopOut(6);
    } else if (standing) {
        Go(2);
    }
}

void PlayerMonkeyForm::RunWallLeap() {
    if (framesInState > kLeapFrames || bumped) {
        // Cleared here, or the next leap would end on its first frame.
        bumped = 0;
        Go(6);
        return;
    }
    // From rest she reaches 6 px per frame after six frames, gaining 1 px per frame each time.
    ApproachVelocityX(SignByFacing(kLeapSpeed), kFixedOne);
    ApproachVelocityY(0, kVelocityStep);
    // Contacts behind her are left out, as the wall she leaves is there.
    const uint32_t ahead = FacingLeft() ? kContact_Left : kContact_Right;
    if (WallGrip(FacingSide()) != 0 || (tileContacts & (ahead | kContact_Top | kContact_Bottom))) Go(6);
}
