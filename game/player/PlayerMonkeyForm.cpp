/*
 * Drives the monkey form each frame and moves it against the tiles. An update reads the buttons,
 * ages the tile contacts, sets gravity, runs the current state, then looks for water and for a
 * landing. RunState calls CollideWithTiles, which corrects position and velocity and leaves the
 * contact bits that the state handlers, the landing check and the next frame's gravity read.
 * EnterState sets up the clip, speeds and tile filter that belong to a state number.
 */
#include "game/player/PlayerMonkeyForm.h"

#include <cstdlib>

#include "game/core/GameSoundPlayer.h"
#include "game/core/PlayerGlobals.h"
#include "game/effects/LandingDust.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/GameData.h"
#include "game/world/EntityLayer.h"
#include "game/world/TileCollision.h"

namespace {

constexpr int32_t kSoundLand = 125, kSoundHurt = 141, kSoundLeap = 159;
constexpr uint8_t kMonkeyFormDustRow = 3;
constexpr uint16_t kMonkeyFormDustCount = 5, kMonkeyFormDustSpread = 1;
constexpr uint32_t kAttackRam = 9;
constexpr uint8_t kEntryWalkIn = 3, kEntryRammed = 36;
constexpr uint8_t kBlinkFrames = 80;
constexpr uint32_t kProbeAll = 192, kProbeSolidOnly = 128;
constexpr int32_t kMonkeyFormStepHeight = 2, kBumpDepth = 8;
constexpr uint8_t kSolidHeld = 0x10;

// The leap keeps her on one of two pixel rows of a 16-px tile row.
int32_t LeapRealign(int32_t pixelY) {
    // The mask keeps the index in 0 to 7 for negative rows too. Row 18 gives 2, so -3 moves it to
    // 15; row 20 gives 4, so +3 moves it to 23.
    static constexpr int8_t kShift[8] = {-1, -2, -3, 0, 3, 2, 1, 0};
    return kShift[pixelY & 7];
}

} // namespace

PlayerMonkeyForm::PlayerMonkeyForm(EntityEnvironment* environment, EntityLayer* layer,
                                   const PlayerHumanSetup& setup)
    : PlayerFormEntity(environment, layer, PlayerMonkeyClips::kAnimAsset, PlayerMonkeyClips::kPaletteAsset) {
    objectType = kObjectType;
    maxVelocity = FixedVec2{kVelocityLimit, kVelocityLimit};
    minVelocity = FixedVec2{-kVelocityLimit, -kVelocityLimit};
    tileContacts = 0;
    if (layer) tileProbe.layer = layer->GetCollisionLayer();
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kProbeAll;
    maxHealth = setup.maxHealth;
    health = startHealth = setup.health;
    position = previousPosition = setup.position;
    depthBias = 96;
    alwaysRun = setup.alwaysRun;
    squeezed = setup.squeezed;
    // Her silhouettes take her own palette's row 1.
    if (paletteNode) trail.Setup(paletteNode, 5, 2, 0x8888FF);
    trail.paletteRow = 1;
    trail.active = 0;
    SetAnimation(&ClipOf(MonkeyClip::kAirborne), true);
    EnterStartState();
}

PlayerMonkeyForm::~PlayerMonkeyForm() = default;

void PlayerMonkeyForm::EnterStartState(uint8_t roomEdge) {
    PlayAnimation(&ClipOf(MonkeyClip::kIdle), false);
    velocity.y = 0;
    if (roomEdge == HumanFormHost::kNoEdge) {
        Go(2);
        return;
    }
    // Into the room: from its left edge she faces right.
    SetFlipX(roomEdge != 0);
    Go(PlayerEntryCode == kEntryWalkIn ? 27 : 26);
}

void PlayerMonkeyForm::SetControlEnabled(bool enabled) {
    controlEnabled = enabled ? 1 : 0;
}

void PlayerMonkeyForm::ReturnToHuman() {
    Host().StartTransformation(0);
}

bool PlayerMonkeyForm::BackToHuman() {
    // Attack blocks dance only if both are pressed in the same frame. A true result tells the
    // caller to stop, as the transformation has already been requested.
    if (!Pressed(kButton_Dash) && !(Pressed(kButton_Dance) && !Pressed(kButton_Attack))) return false;
    ReturnToHuman();
    return true;
}

uint32_t PlayerMonkeyForm::TileIdAt(int32_t x, int32_t y) const {
    const TileType* tile = tileProbe.layer ? tileProbe.layer->GetTileTypeInfoAt(x, y) : nullptr;
    return tile ? tile->id : 0;
}

bool PlayerMonkeyForm::HasItem(uint32_t bit) {
    return GameData::Get().TestList6Bit(uint8_t(bit));
}

uint32_t PlayerMonkeyForm::WallGrip(uint32_t side) {
    if (solidContacts & kSolidHeld) return 0;
    const uint8_t sideBit = side ? kContact_Right : kContact_Left;
    // An exact comparison: contact on this side must be the only one, in this frame or the last. A
    // solid object that also touches her feet fails it, and the tiles decide.
    if (solidContacts == sideBit || solidContactsPrevious == sideBit) return kGripWall;
    const TileBody b = BodyBox();
    const int32_t x = side ? b.x + b.right + 1 : b.x + b.left - 1;
    // The probes sit one pixel outside her body, 8 px below its top and 5 px above its bottom.
    // Tile 34 at both points gives 1 | 4 = 5, the same as kGripWall; 36, 44 and 45 hold only the
    // upper point.
    uint32_t grip = 0;
    const uint32_t upper = TileIdAt(x, b.y + b.top + 8);
    if (upper == 34 || upper == 36 || upper == 44 || upper == 45) grip |= kGripUpper;
    if (TileIdAt(x, b.y + b.bottom - 5) == 34) grip |= kGripLower;
    return grip;
}

uint8_t PlayerMonkeyForm::ChooseDownJumpState() {
    if (IsOnClass6Ground()) return 18;
    if (IsCeilingAbove()) return state;
    return 5;
}

void PlayerMonkeyForm::ApplyStateGravity(bool frame) {
    switch (state) {
    case 9:
    case 25:
        acceleration = FixedVec2{};
        return;
    case 5:
    case 6:
    case 18:
        acceleration.y = kAirGravity;
        return;
    case 20:
    case 21:
    case 23:
    case 24:
        acceleration.y = 0;
        return;
    case 22:
        acceleration.y = 0;
        if (Held(kButton_Left) || Held(kButton_Right))
            ApproachVelocityY(0, 1088);
        else
            velocity.y = kClingSlide;
        return;
    default:
        break;
    }
    // The frame's pass runs after this frame's contacts were cleared: last frame's tell.
    const uint8_t tiles = frame ? previousTileContacts : tileContacts;
    // With 4096 units to the pixel, air gravity adds about 0.2 px per frame each frame, a fifth of
    // the pull she gets while standing.
    if (MatchesFootTileIds())
        acceleration.y = 4 * kFixedOne;
    else if ((tiles | solidContacts) & kContact_Bottom)
        acceleration.y = kFixedOne;
    else
        acceleration.y = kAirGravity;
}

void PlayerMonkeyForm::UpdateState() {
    ReadButtons();
    // Comes after ReadButtons, which would otherwise fill them again; the rest of the frame then
    // sees no input.
    if (!controlEnabled) heldButtons = pressedButtons = 0;
    GameData& data = GameData::Get();
    // Kept as one byte in the current slot, so health must stay within 0 to 255. EnterState reads
    // it back for state 10.
    data.Block()[GameData::kHealthOffset + data.CurrentSlot()] = uint8_t(health);
    UpdateTrail();
    // The old contacts move over before the clear: CheckLanding needs both sets to tell a landing
    // from standing, and RunState fills the new one.
    previousTileContacts = tileContacts;
    tileContacts = 0;
    ApplyStateGravity(true);
    RunState();
    // Once the manager has her transforming (25) she asks no more.
    if (state != 14 && state != 25 && ProbeWater() != 0) ReturnToHuman();
    CheckLanding();
}

void PlayerMonkeyForm::CheckLanding() {
    // Tiles and solid objects are compared separately, so stepping from a tile onto a solid object
    // also counts as a landing.
    const bool solidLanded = (solidContacts & kContact_Bottom) && !(solidContactsPrevious & kContact_Bottom);
    const bool tileLanded = (tileContacts & kContact_Bottom) && !(previousTileContacts & kContact_Bottom);
    // The state she was in when the frame began: walking and running feet land quietly.
    if (!(solidLanded || tileLanded) || enteredState == 3 || enteredState == 4 || state == 2) return;
    PlaySoundEffect(kSoundLand);
    if (!layer) return;
    for (const bool right : {true, false}) {
        auto* dust =
            new LandingDust(environment, layer, "landing_dust.anm", kMonkeyFormDustRow, right, kMonkeyFormDustCount, kMonkeyFormDustSpread);
        dust->SetPosition(position);
    }
}

void PlayerMonkeyForm::UpdateTrail() {
    const uint8_t on = state == 24 ? 1 : 0;
    // Switched on, it shows only frames from now on.
    if (on && !trail.active) trail.Reset();
    trail.active = on;
    if (!on) return;
    SpriteGraphic* graphic = dynamic_cast<SpriteGraphic*>(sprite.get());
    if (!graphic || alpha >= 31) {
        trail.RecordOwner(*this);
        return;
    }
    const uint32_t saved = graphic->color;
    uint32_t scaled = 0;
    // Each colour channel is dimmed by alpha out of 31: 255 at alpha 15 becomes 255 * 15 / 31 =
    // 123. The dimmed colour is in place only while the trail records, then the saved one returns.
    for (uint32_t shift : {16u, 8u, 0u}) scaled |= ((saved >> shift & 0xFF) * alpha / 31) << shift;
    graphic->color = scaled;
    trail.RecordOwner(*this);
    graphic->color = saved;
}

void PlayerMonkeyForm::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    if (trail.active) trail.Draw(camera);
}

bool PlayerMonkeyForm::CanBeHit(const AttackRecord& record) {
    (void)record;
    return state != 9 && state != 14;
}

void PlayerMonkeyForm::TakeHit(AttackRecord& record) {
    if (Host().WearsSummerCostume()) record.damage = uint16_t(record.damage * 2);
    GameEntity::TakeHit(record);
}

void PlayerMonkeyForm::OnHurt(const AttackRecord& record) {
    blinkFrames = kBlinkFrames;
    if (record.kind == kAttackRam) {
        PlayerEntryCode = kEntryRammed;
        Host().StartTransformation(0);
        return;
    }
    state = 9;
    forceEnter = 1;
}

void PlayerMonkeyForm::SnapToColumn() {
    // Clearing the low four bits finds the left edge of the 16-px column: x 37 gives 32, so she
    // hangs at 39 facing left or 40 facing right. The fraction is dropped.
    const int32_t column = FixedToInt(position.x) & ~15;
    position.x = FixedFromInt(column + (FacingLeft() ? 7 : 8));
    velocity.x = 0;
}

void PlayerMonkeyForm::EnterState() {
    ApplyStateGravity(false);
    // Ends the narrowed probe of state 18 on entry to any other; 18 narrows it again below.
    tileProbe.filter.value = kProbeAll;
    // enteredState still holds the old number here; RunState uses it to keep her speed in state
    // 28.
    stateBefore = enteredState;
    switch (state) {
    case 1:
        acceleration = velocity = FixedVec2{};
        break;
    case 2:
        velocity.x = 0;
        SetAnimation(&ClipOf(MonkeyClip::kIdle), true);
        break;
    case 3:
    case 27:
        SetClip(MonkeyClip::kWalk);
        break;
    case 4:
    case 26:
        SetClip(MonkeyClip::kRun);
        break;
    case 5:
    case 6:
        // Always-run raises the speed of a jump at once, but of a fall only while attack is not
        // held; the next line then keeps it between 4096 and 8192.
        if (alwaysRun && (state == 5 || !Held(kButton_Attack))) moveSpeed = kRunSpeed;
        moveSpeed = moveSpeed < kWalkSpeed ? kWalkSpeed : moveSpeed > kRunSpeed ? kRunSpeed : moveSpeed;
        // Under a ceiling she doesn't take off. Otherwise 24576 upwards against 819 per frame
        // gives about 30 frames of rise while jump stays held.
        if (state == 5) velocity.y = IsCeilingAbove() ? 0 : kJumpTakeOff;
        SetClip(MonkeyClip::kAirborne);
        break;
    case 9:
        PlaySoundEffect(kSoundHurt);
        velocity.x = 0;
        SetClip(MonkeyClip::kHurt);
        break;
    case 10:
    case 11: {
        const GameData& data = GameData::Get();
        health = state == 10 ? data.Block()[GameData::kHealthOffset + data.CurrentSlot()] : 0;
        velocity = FixedVec2{};
        Host().StartDeath(state == 10);
        SetClip(MonkeyClip::kHurt);
        break;
    }
    case 18:
        velocity.y = 0;
        SetClip(MonkeyClip::kAirborne);
        tileProbe.filter.value = kProbeSolidOnly; // thin floors let her through
        break;
    case 19:
        velocity.x = 0;
        SetClip(MonkeyClip::kLand);
        break;
    case 20:
        SnapToColumn();
        SetClip(MonkeyClip::kHang);
        break;
    case 21:
        SnapToColumn();
        SetClip(Held(kButton_Up) ? MonkeyClip::kClimbUp : MonkeyClip::kClimbDown);
        break;
    case 22:
        SetClip(MonkeyClip::kWallCling);
        MoveX(FacingLeft() ? -1 : 1);
        velocity.x = 0;
        break;
    case 23:
        SetClip(MonkeyClip::kWallClimb);
        velocity.x = 0;
        break;
    case 24:
        acceleration = FixedVec2{};
        PlaySoundEffect(kSoundLeap);
        position.y += FixedFromInt(LeapRealign(FixedToInt(position.y)));
        SetClip(MonkeyClip::kWallLeap);
        break;
    case 25:
        velocity = FixedVec2{};
        SetClip(MonkeyClip::kIdle);
        break;
    default:
        break;
    }
}

uint32_t PlayerMonkeyForm::CollideWithTiles() {
    if (!tileProbe.layer) {
        tileContacts = 0;
        return 0;
    }
    const TileBody before = BodyBox();
    TileBody after = before;
    uint32_t r = SnapTileBodyToFloor(after, tileProbe, kMonkeyFormStepHeight);
    r |= ResolveTileCollisionIterative(after, tileProbe);
    const bool onSolid = (solidContacts & kContact_Bottom) != 0;
    const int32_t facing = FacingLeft() ? -1 : 1;
    if (r & (kContact_Top | kContact_Bottom)) {
        const int32_t moved = std::abs(int32_t(after.y) - int32_t(before.y));
        // Pushes up to 8 px are accepted. A longer one is accepted too when she stands on a solid
        // object, but raises the squeeze flag; with no such footing it is refused and becomes a
        // bounce.
        if (moved <= kBumpDepth) {
            if (squeezed) *squeezed = 0;
        } else if (onSolid) {
            if (squeezed) *squeezed = 1;
        } else {
            // Pushed far out of a tile: she bounced off it, back the way she came.
            bumped = 1;
            velocity.x = -facing * std::abs(velocity.x);
            // Pushed from y 100 to 112 without that footing, she ends at 92, not 112.
            after = before;
            after.y = int16_t(after.y - kBumpDepth);
            after.x = int16_t(after.x - facing * kBumpDepth);
        }
        // A top contact during a fall in 5 or 6 must not clear the speed, or she would hang under
        // the tile.
        const bool headOnly = (state == 5 || state == 6) && (r & kContact_Top) && velocity.y >= 0;
        if (!headOnly) velocity.y = 0;
        position.y = FixedFromInt(after.y);
        // Fills the fraction, so the slightest downward speed crosses into the next pixel and
        // meets the floor again next frame.
        if (r & kContact_Bottom) position.y = Fixed(uint32_t(position.y) | 0xFFF);
    }
    if (!(r & kContact_Bottom) && state == 4 && IsOnTileId11Or14()) {
        // She runs across these tiles.
        position.y = previousPosition.y;
        velocity.y = 0;
        r |= kContact_Bottom;
    }
    if ((r & (kContact_Left | kContact_Right)) || (solidContacts & (kContact_Left | kContact_Right))) {
        if ((state == 5 || state == 6) && velocity.x == 0 && velocity.y > 0 && solidContacts == 0) {
            // Sliding down past a ledge's corner: onto the last row of its tile.
            MoveX(facing);
            // Setting the 16 low bits covers the fraction and the row within a 16-px tile: from
            // row 100 she goes to 111.
            position.y = Fixed(uint32_t(previousPosition.y) | 0xFFFF);
            velocity.y = 0;
            r |= kContact_Bottom;
        } else if (!onSolid || std::abs(FixedToInt(position.x) - int32_t(after.x)) > 1) {
            velocity.x = 0;
            position.x = Fixed(uint32_t(FixedFromInt(after.x)) | 0xFFF);
        }
    }
    tileContacts = uint8_t(r);
    return r;
}
