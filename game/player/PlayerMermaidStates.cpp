// The mermaid form's states: the clip and entry actions of each, and the rules she follows while the
// player drives her, under water, at the surface, in the air and on land.
#include "game/core/PlayerGlobals.h"
#include "game/core/Wobble2D.h"
#include "game/gfx/Camera2D.h"
#include "game/player/PlayerMermaidForm.h"
#include "game/progress/GameData.h"
#include "game/world/EntityEnvironment.h"

namespace {

// Speeds are in 4096ths of a pixel per frame: 8192 is 2 px, 6144 is 1.5 px and 10240 is 2.5 px.
constexpr Fixed kMermaidStatesSwimSpeed = 8192, kSwimClimb = 6144, kSwimUpSpeed = 10240;
// These are changes per frame. At 768 a swim from rest needs 11 frames to reach 8192.
constexpr Fixed kMermaidStatesSwimStep = 768, kIdleDrag = 384, kSurfaceBrake = 2048, kLandBrake = 2048;
constexpr Fixed kDiveRise = -6144, kDiveRiseStep = 1536, kDiveDrift = 3072;
constexpr Fixed kFlopSpeed = 3072, kRoomSwimSpeed = 8192, kRoomSwimVertical = 10240;
constexpr Fixed kSlamFall = 16384, kZoneDrift = 2048, kZoneWidth = 1048576;
constexpr uint32_t kLeapWaterFrames = 10, kDropThroughFrames = 6;
constexpr uint32_t kDiveRiseFrom = 15, kDiveRiseTo = 25, kDiveSwimFrom = 20;
constexpr uint32_t kBurstShotFrame = 2, kBurstEndFrame = 5;
constexpr uint16_t kBurstMagic = 3;
// Middle and bottom wet, top dry (2 + 4), as ProbeWaterAt reports it.
constexpr uint8_t kSurface = 6;
constexpr uint32_t kTopWet = 1;
// The slam's shake: 20 frames of 2 px swings, 4 frames each way, halved every cycle.
constexpr int32_t kShakeFrames = 20;
constexpr Fixed kShakeAmplitude = 8192, kShakeDecay = 2048;
constexpr uint16_t kShakeStep = 4;

// Entering 24, 31 or 33 passes the hop speed through here, so whatever was stored ends up between
// 0.75 and 1.5 px per frame.
Fixed ClampHop(Fixed speed) {
    return speed < PlayerMermaidForm::kHopSlowest   ? PlayerMermaidForm::kHopSlowest
           : speed > PlayerMermaidForm::kHopFastest ? PlayerMermaidForm::kHopFastest
                                                    : speed;
}

} // namespace

void PlayerMermaidForm::EnterState() {
    ApplyStateGravity(tileContacts);
    // Defaults are restored on every entry. States 32 and 23 change the filter and the solids flag
    // below, and she may leave them by any route, such as a hit; without this reset she would keep
    // falling through thin floors or ignoring solids.
    tileProbe.filter.value = 192;
    ignoresSolids = 0;
    if (state == 2) {
        // Settles into the water's or the land's resting state as if she had always been in it.
        state = ProbeWater() ? 18 : 28;
        enteredState = state;
    }
    switch (state) {
    case 9:
        PlaySoundEffect(kSoundHurt);
        velocity = FixedVec2{};
        SetAnimation(&ClipOf(MermaidClip::kHurt), false);
        break;
    case 10: {
        const GameData& data = GameData::Get();
        // Takes back the byte that UpdateState stored for this slot, whereas state 11 forces
        // health to 0.
        health = data.Block()[GameData::kHealthOffset + data.CurrentSlot()];
        velocity = FixedVec2{};
        Host().StartDeath(true);
        SetAnimation(&ClipOf(MermaidClip::kHurt), false);
        break;
    }
    case 11:
        velocity = FixedVec2{};
        health = 0;
        Host().StartDeath(false);
        SetAnimation(&ClipOf(MermaidClip::kHurt), false);
        break;
    case 18:
        SetAnimation(&ClipOf(InZone() ? MermaidClip::kSwim : MermaidClip::kIdle), false);
        break;
    case 19:
    case 27:
        if (state == 27) PlaySoundEffect(kSoundShot);
        SetAnimation(&ClipOf(MermaidClip::kSwim), false);
        break;
    case 20:
    case 37:
        FaceFromInput();
        SetAnimation(&ClipOf(MermaidClip::kSwimUp), false);
        break;
    case 21:
    case 38:
        FaceFromInput();
        SetAnimation(&ClipOf(MermaidClip::kSwimDown), false);
        break;
    case 22:
        SetAnimation(&ClipOf(MermaidClip::kHover), false);
        break;
    case 23:
        // Lasts until the next state entry clears it.
        ignoresSolids = 1;
        SetAnimation(&ClipOf(MermaidClip::kRam), false);
        break;
    case 24:
    case 31:
        PlaySoundEffect(kSoundJump);
        hopSpeed = ClampHop(hopSpeed);
        // Under a ceiling she gets no take-off speed. Otherwise the leap starts at about 5.85 px
        // per frame and the hop at 5.3, which against a gravity of 819 gives rises of roughly 85
        // and 70 px.
        velocity.y = IsCeilingAbove() ? 0 : (state == 24 ? kLeapTakeOff : kHopTakeOff);
        SetAnimation(&ClipOf(MermaidClip::kLeap), false);
        break;
    case 25:
        SetAnimation(&ClipOf(MermaidClip::kDive), false);
        break;
    case 26:
        PlaySoundEffect(kSoundHurt);
        SetAnimation(&ClipOf(MermaidClip::kHurt), false);
        break;
    case 28:
    case 34:
        SetAnimation(&ClipOf(MermaidClip::kRest), false);
        break;
    case 29:
    case 35:
        SetAnimation(&ClipOf(MermaidClip::kFlop), false);
        break;
    case 30:
        SetAnimation(&ClipOf(MermaidClip::kLand), false);
        break;
    case 32:
        // 192 is bits 6 and 7; 128 keeps class 7 solid and drops class 6, the ground that
        // ChooseDownHopState looks for.
        tileProbe.filter.value = 128; // thin floors let her through
        SetAnimation(&ClipOf(MermaidClip::kLand), false);
        break;
    case 33:
        hopSpeed = ClampHop(hopSpeed);
        SetAnimation(&ClipOf(MermaidClip::kFall), false);
        break;
    case 36:
        // Raises her 10 px before she swims in.
        position.y -= 40960;
        acceleration.y = 0;
        SetAnimation(&ClipOf(MermaidClip::kSwim), false);
        break;
    case 39:
        if (Host().DoorEnteredFromLeft())
            SetFlipX(false);
        else if (!InZone())
            SetFlipX(true);
        break;
    default:
        break;
    }
}

// Right wins when both keys are held, as in HeldDirection.
void PlayerMermaidForm::FaceFromInput() {
    if (Held(kButton_Right))
        SetFlipX(false);
    else if (Held(kButton_Left) && !InZone())
        SetFlipX(true);
}

int32_t PlayerMermaidForm::HeldDirection() const {
    if (Held(kButton_Right)) return 1;
    if (Held(kButton_Left)) return -1;
    return 0;
}

void PlayerMermaidForm::PlaySwimSound() {
    // Once a cycle: as the clip's second step is about to end.
    if (StepIndex() == 1 && StepCountdown() == 1) PlaySoundEffect(kSoundSwim);
}

void PlayerMermaidForm::Leap() {
    hopSpeed = kHopSlowest;
    Go(24);
}

// Collision runs first, because the water probe and Standing() need this frame's position and
// contacts. A Go does not leave the function: the rest of the case and the zone drift still run.
void PlayerMermaidForm::RunState() {
    // In states 39 to 42 she moves between rooms, so tiles do not stop her and water is not
    // probed.
    if (state < 39 || state > 42) CollideWithTiles();
    const uint32_t w = (state >= 39 && state <= 42) ? 0 : ProbeWater();
    const bool jump = Pressed(kButton_Jump);
    const Fixed facing = FacingLeft() ? -kFixedOne : kFixedOne;
    switch (state) {
    case 9:
        if (Ended()) Go(w ? 18 : 28);
        break;
    case 10:
    case 11:
    case 34:
        ApproachVelocityX(0, kLandBrake);
        ApproachVelocityY(0, kLandBrake);
        break;
    case 18:
        // The order sets the priority: leaving the water, then a shot, a leap, and last the
        // direction keys. An attack press uses up the frame even if the cooldown stops the shot.
        if (!w) {
            Go(33);
        } else if (Pressed(kButton_Attack)) {
            ShootBubble();
        } else if (!(w & kTopWet) && jump) {
            Leap();
        } else if (Held(kButton_Left | kButton_Right)) {
            Go(19);
        } else if (Held(kButton_Up)) {
            Go(20);
        } else if (Held(kButton_Down)) {
            Go(21);
        } else if (InZone()) {
            // In a zone she stops dead, and DriftInZone alone carries her on.
            velocity = FixedVec2{};
        } else {
            ApproachVelocityX(0, kIdleDrag);
            ApproachVelocityY(0, kIdleDrag);
        }
        break;
    case 19:
        RunSwim(w);
        break;
    case 20:
    case 21:
        RunSwimVertical(w, state == 20);
        break;
    case 22:
        break;
    case 23:
        // Falls at up to 4 px per frame until a floor tile stops her. On dry ground the following
        // 18 finds no water and passes her on to 33.
        ApproachVelocityY(kSlamFall, kMermaidStatesSwimStep);
        if (tileContacts & kContact_Bottom) {
            PlaySoundEffect(kSoundSlam);
            auto* shake = new Wobble2D();
            shake->duration = kShakeFrames;
            shake->amplitude.x = kShakeAmplitude;
            shake->step[0] = kShakeStep;
            shake->decay = FixedVec2{kShakeDecay, kShakeDecay};
            Host().InstallCameraShake(shake);
            Go(18);
        }
        // Comes after the landing check, so the ram also strikes on the frame she touches down.
        if (ram) RamAttack(*ram);
        break;
    case 24:
        PlaySwimSound();
        // She takes off from water, so it is ignored for the first 10 frames; otherwise the leap
        // would turn into a dive at once.
        if (framesInState > kLeapWaterFrames && w) {
            Go(25);
        } else if (Standing()) {
            Go(30);
        } else {
            // With no direction held the target is 0, so she slows in the air.
            ApproachVelocityX(HeldDirection() * hopSpeed, kMermaidStatesSwimStep);
        }
        break;
    case 25:
        RunDive();
        break;
    case 26:
        if (Ended()) {
            if (w)
                Go(18);
            else
                Go(((previousTileContacts | solidContacts) & kContact_Bottom) ? 28 : 33);
        }
        break;
    case 27:
        RunBubbleBurst();
        break;
    case 28:
        // Braking is doubled at rest: 2048 here and 768 in the last branch take off 2816 per
        // frame.
        ApproachVelocityX(0, kLandBrake);
        if (w) {
            Go(18);
        } else if (!Standing()) {
            Go(33);
        } else if (jump) {
            hopSpeed = kHopSlowest;
            Go(Held(kButton_Down) ? ChooseDownHopState() : 31);
        } else if (Held(kButton_Left | kButton_Right)) {
            Go(29);
        } else {
            ApproachVelocityX(0, kMermaidStatesSwimStep);
            ApproachVelocityY(0, kMermaidStatesSwimStep);
        }
        break;
    case 29:
        FaceFromInput();
        if (w) {
            Go(18);
        } else if (!Standing()) {
            Go(33);
        } else if (jump) {
            hopSpeed = kHopSlowest;
            Go(Held(kButton_Down) ? ChooseDownHopState() : 31);
        } else if (BackToHumanPressed()) {
            ReturnToHuman();
        } else if (Held(kButton_Left | kButton_Right)) {
            ApproachVelocityX(FacingLeft() ? -kFlopSpeed : kFlopSpeed, kMermaidStatesSwimStep);
        } else {
            Go(28);
        }
        break;
    case 30:
        ApproachVelocityX(0, kLandBrake);
        if (Ended()) {
            Go(w ? 18 : Standing() ? 28 : 33);
        } else if (w) {
            Go(18);
        } else if (BackToHumanPressed()) {
            ReturnToHuman();
        }
        break;
    case 31:
        if (w) {
            // A hop that comes down in water becomes a dive.
            Go(25);
        } else if ((tileContacts & kContact_Bottom) ||
                   ((solidContacts & kContact_Bottom) && framesInState > 2)) {
            Go(30);
        } else {
            ApproachVelocityX(HeldDirection() * hopSpeed, kMermaidStatesSwimStep);
        }
        break;
    case 32:
        // Thin floors stay out of the filter for six frames, long enough to start falling past the
        // one she stood on. Landing is not tested meanwhile.
        if (framesInState >= kDropThroughFrames) {
            tileProbe.filter.value = 192;
            Go(33);
        }
        break;
    case 33:
        FaceFromInput();
        if (w) {
            Go(18);
        } else if (Standing()) {
            // With no key held the horizontal speed is kept, unlike in 31, where it runs down to
            // 0.
            Go(30);
        } else if (Held(kButton_Left | kButton_Right)) {
            ApproachVelocityX(FacingLeft() ? -hopSpeed : hopSpeed, kMermaidStatesSwimStep);
        }
        break;
    case 35:
    case 36:
    case 37:
    case 38:
        RunRoomEntry();
        break;
    case 39:
    case 40:
        // The facing is plus or minus one, so this is 2 px per frame the way she looks.
        velocity.x = FixedMul(facing, kRoomSwimSpeed);
        break;
    case 41:
        velocity.y = -kRoomSwimVertical;
        break;
    case 42:
        velocity.y = kRoomSwimVertical;
        break;
    default:
        break;
    }
    // Comes after the state rules because it moves her position directly and must not be mixed
    // into the velocity they steer.
    DriftInZone();
}

// The exits are tested first, and each returns before any speed is changed. A shot does not
// interrupt the stroke.
void PlayerMermaidForm::RunSwim(uint32_t w) {
    FaceFromInput();
    PlaySwimSound();
    if (!w) {
        Go(33);
        return;
    }
    if (Pressed(kButton_Attack)) ShootBubble();
    // A dry top is enough here, even with only her feet wet; RunSwimVertical asks for exactly 6.
    if (!(w & kTopWet) && Pressed(kButton_Jump)) {
        Leap();
        return;
    }
    const int32_t direction = HeldDirection();
    if (direction == 0) {
        // Releasing both sides hands over to the vertical states if up or down is held, otherwise
        // to rest.
        Go(Held(kButton_Up) ? 20 : Held(kButton_Down) ? 21 : 18);
        return;
    }
    const bool zone = InZone();
    auto clip = [&](MermaidClip c) {
        // The new clip takes over where the stroke stands.
        if (Sequence() != &ClipOf(c)) RestartAnimation(&ClipOf(c));
    };
    if (Held(kButton_Up)) {
        clip(MermaidClip::kSwimUp);
        // The brake of 2048 outweighs the climb step of 768 that follows, so a climb of 6144
        // becomes 4864, then 3584, and settles at 768. It keeps her from shooting out of the
        // water.
        if (w == kSurface) ApproachVelocityY(0, kSurfaceBrake);
        if (zone)
            velocity.y = -kSwimClimb;
        else
            ApproachVelocityY(-kSwimClimb, kMermaidStatesSwimStep);
    } else if (Held(kButton_Down)) {
        clip(MermaidClip::kSwimDown);
        // In a zone speeds are set outright, so she answers the keys without building up speed.
        if (zone)
            velocity.y = kSwimClimb;
        else
            ApproachVelocityY(kSwimClimb, kMermaidStatesSwimStep);
    } else {
        clip(MermaidClip::kSwim);
        ApproachVelocityY(0, kMermaidStatesSwimStep);
    }
    if (zone)
        velocity.x = direction * kMermaidStatesSwimSpeed;
    else
        ApproachVelocityX(direction * kMermaidStatesSwimSpeed, kMermaidStatesSwimStep);
}

void PlayerMermaidForm::RunSwimVertical(uint32_t w, bool up) {
    FaceFromInput();
    PlaySwimSound();
    if (!w) {
        Go(33);
        return;
    }
    if (Pressed(kButton_Attack)) ShootBubble();
    if (w == kSurface && Pressed(kButton_Jump)) {
        Leap();
        return;
    }
    // Goes through 19 even when all keys are released; from there the next run finds no direction
    // and moves on to 18, 20 or 21.
    if (Held(kButton_Left | kButton_Right) || !Held(up ? kButton_Up : kButton_Down)) {
        Go(19);
        return;
    }
    const Fixed speed = up ? -kSwimUpSpeed : kSwimUpSpeed;
    if (InZone())
        velocity.y = speed;
    else if (up && w == kSurface)
        ApproachVelocityY(0, kSurfaceBrake);
    else
        ApproachVelocityY(speed, kMermaidStatesSwimStep);
    ApproachVelocityX(0, kMermaidStatesSwimStep);
}

void PlayerMermaidForm::RunDive() {
    // The dive bobs up between frames 15 and 25, reaching 1.5 px per frame in four steps of 1536,
    // and is braked towards 0 before and after.
    if (framesInState >= kDiveRiseFrom && framesInState <= kDiveRiseTo)
        ApproachVelocityY(kDiveRise, kDiveRiseStep);
    else
        ApproachVelocityY(0, kMermaidStatesSwimStep);
    if (Ended()) {
        Go(ProbeWater() ? 18 : 33);
        return;
    }
    const bool left = FacingLeft();
    // Only the key she faces has an effect: it drifts her forward and from frame 20 breaks the
    // dive off into swimming. The other key merely lets her slow down, and she cannot turn.
    if (Held(left ? kButton_Left : kButton_Right)) {
        if (framesInState >= kDiveSwimFrom) Go(19);
        ApproachVelocityX(left ? -kDiveDrift : kDiveDrift, kMermaidStatesSwimStep);
    } else {
        ApproachVelocityX(0, kMermaidStatesSwimStep);
    }
}

// Held directions set full speed at once, without the usual build-up. There is no water test;
// state 18 sorts out a burst that ends in the air.
void PlayerMermaidForm::RunBubbleBurst() {
    const int32_t direction = HeldDirection();
    if (direction != 0)
        velocity.x = direction * kMermaidStatesSwimSpeed;
    else
        ApproachVelocityX(0, kMermaidStatesSwimStep);
    if (Held(kButton_Up))
        velocity.y = -kSwimUpSpeed;
    else if (Held(kButton_Down))
        velocity.y = kSwimUpSpeed;
    else
        ApproachVelocityY(0, kMermaidStatesSwimStep);
    // Tested for equality so that one burst launches one bubble.
    if (framesInState == kBurstShotFrame) {
        PlaySoundEffect(kSoundShot);
        // The burst takes no magic; it only needs some.
        if (Host().Magic() >= kBurstMagic) LaunchBubble(kBurstShotAbove);
    }
    if (framesInState > kBurstEndFrame) Go(18);
}

// Keeps her moving at a fixed speed and looks for the edge only every 32 frames sideways or every
// 16 vertically. If nothing stops her, she covers 24 px flopping, 64 px swimming or 40 px
// vertically between two looks.
void PlayerMermaidForm::RunRoomEntry() {
    const bool horizontal = state == 35 || state == 36;
    const uint32_t period = horizontal ? 32 : 16;
    const bool inside = framesInState % period == 0 &&
                        (horizontal ? Host().FindHorizontalRoomEdge(position)
                                    : Host().FindVerticalRoomEdge(position)) == HumanFormHost::kNoEdge;
    if (!inside) {
        if (horizontal) {
            const Fixed speed = state == 35 ? kFlopSpeed : kRoomSwimSpeed;
            velocity.x = FacingLeft() ? -speed : speed;
        } else {
            velocity.y = state == 37 ? -kRoomSwimVertical : kRoomSwimVertical;
        }
        return;
    }
    const bool sideways = Held(kButton_Left | kButton_Right);
    // Facing has to be set before the switch hands her over, so that she moves off the way the
    // player holds.
    if (sideways) FaceFromInput();
    switch (state) {
    case 35:
        Go(sideways ? 29 : 28);
        break;
    case 36:
        Go(sideways ? 19 : 18);
        break;
    case 37:
        // Without a side key she carries on in her direction of entry; 20 or 21 then drops out by
        // itself if its key is not held.
        Go(sideways ? 19 : 20);
        break;
    default:
        Go(sideways ? 19 : 21);
        break;
    }
    // Reached once per entry, on the frame she is found inside the room.
    Host().ShowAreaTitle();
}

void PlayerMermaidForm::DriftInZone() {
    if (!InZone()) return;
    // Half a pixel per frame to the right, whatever her speed; walls are dealt with by the next
    // collision pass.
    position.x += kZoneDrift;
    // The view's 256 px hold her.
    const Camera2D* camera = environment ? environment->GetCamera() : nullptr;
    // Without a camera she still drifts, but nothing bounds her.
    if (!camera) return;
    const Fixed left = camera->position.x, right = camera->position.x + kZoneWidth;
    if (position.x < left) position.x = left;
    if (position.x > right) position.x = right;
}
