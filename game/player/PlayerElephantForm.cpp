/*
 * Holds what the elephant's states share: set-up, the attack pass, the recoil from a blocked
 * charge, damage and the response to tiles. The state code runs CollideWithTiles before its own
 * logic; that settles position and velocity and fills tileContacts, which CheckLanding compares
 * with the last frame's contacts after the state has run. A blocked charge ends in state 23 by two
 * ways: OnChargeBlocked adds the slam and the shake, while ChargeAttack goes there quietly when an
 * enemy holds out. Turning back into the human is left to the host.
 */
#include "game/player/PlayerElephantForm.h"

#include <cstdlib>

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/core/Wobble2D.h"
#include "game/effects/LandingDust.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/TileCollision.h"

namespace {

// Her dust on landing: row 3, fifteen puffs spread 3 px each way.
constexpr uint8_t kDustRow = 3;
constexpr uint16_t kDustCount = 15, kDustSpread = 3;
constexpr uint8_t kTileIdChargeWall = 37;

} // namespace

PlayerElephantForm::PlayerElephantForm(EntityEnvironment* environment, EntityLayer* layer,
                                       const PlayerHumanSetup& setup)
    : PlayerFormEntity(environment, layer, PlayerElephantClips::kAnimAsset,
                       PlayerElephantClips::kPaletteAsset) {
    // Her silhouettes are drawn with her own palette.
    trail.Setup(paletteNode, 5, 2, 0x8888FF);
    trail.paletteRow = PlayerElephantClips::kPaletteRow;
    // Both records are made once and reused; ChargeAttack refreshes source, knockback and hit
    // point before each delivery, and the destructor frees them.
    chargeAttack = new AttackRecord(AttackRecord::kKind_Elephant, 2, position.x, position.y, kFixedOne, 0, 16,
                                    0, 0, 0, 0);
    stompAttack = new AttackRecord(AttackRecord::kKind_Elephant, 3, position.x, position.y, kFixedOne, 0, 16,
                                   0, 0, 0, 0);
    objectType = kObjectType;
    maxVelocity = FixedVec2{kVelocityLimit, kVelocityLimit};
    minVelocity = FixedVec2{-kVelocityLimit, -kVelocityLimit};
    // Starting with ground contact keeps the first real floor contact from counting as a landing.
    tileContacts = kContact_Bottom;
    if (layer) tileProbe.layer = layer->GetCollisionLayer();
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 192;
    maxHealth = setup.maxHealth;
    health = startHealth = setup.health;
    position = previousPosition = setup.position;
    squeezed = setup.squeezed;
    depthBias = 96;
    PlayAnimation(&PlayerElephantClips::Get(ElephantClip::kIdle), false);
    // Comes last because it asks the host for a room edge at the position set above.
    EnterStartState();
}

PlayerElephantForm::~PlayerElephantForm() {
    delete chargeAttack;
    delete stompAttack;
}

void PlayerElephantForm::EnterStartState(uint8_t roomEdge) {
    velocity.y = 0;
    if (roomEdge == HumanFormHost::kNoEdge) {
        Go(2);
        return;
    }
    // She faces into the room she enters, as every form does.
    SetFlipX(roomEdge == 1);
    // State 25 walks her the way she faces, so the facing has to be set first.
    Go(25);
}

void PlayerElephantForm::ReturnToHuman() {
    Host().StartTransformation(0);
}

void PlayerElephantForm::OnChargeBlocked() {
    // Several objects may report the same block; once she has left the charge, further calls add
    // no second slam.
    if (state != 22) return;
    Go(23);
    PlaySoundEffect(kSoundSlam);
    ShakeCamera();
    stompLanded = 1;
}

void PlayerElephantForm::ShakeCamera() {
    auto* shake = new Wobble2D;
    shake->Reset();
    shake->duration = kShakeFrames;
    shake->amplitude.y = kShakeAmplitude;
    shake->step[1] = kShakeHalfPeriod;
    shake->decay = FixedVec2{kShakeDecay, kShakeDecay};
    // The camera owns it from here on.
    Host().InstallCameraShake(shake);
}

void PlayerElephantForm::ChargeAttack(AttackRecord& record) {
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return;
    CollisionBox box;
    GetCollisionBox(box, PlayerElephantClips::kChargeBox);
    // A frame without an attack box gives zero width and height and strikes nothing.
    if (box.left == box.right && box.top == box.bottom) return;
    const bool facingLeft = FacingLeft();
    for (Entity2D* e = enemies->head; e; e = e->next) {
        if (!(e->classFlags & kClassGameEntity) || e == this) continue;
        GameEntity& target = static_cast<GameEntity&>(*e);
        if (!target.OverlapsCollisionBox(1, box)) continue;
        record.source = position;
        record.knockDirection = FixedVec2{facingLeft ? -kFixedOne : kFixedOne, 0};
        record.knockStrength = kKnockStrength;
        // A target facing the other way adds its own speed to the knock: moving at 4096 it is
        // thrown with 12288 + 4096 = 16384.
        if (((target.flags & kFlag_FlipX) != 0) != facingLeft)
            record.knockStrength += std::abs(target.velocity.x);
        // The front edge of the box that hit, where she is now.
        record.hitPoint =
            FixedVec2{FixedFromInt(box.x + (facingLeft ? box.left : box.right)), FixedFromInt(box.y)};
        DeliverAttack(target, record, true);
        // An enemy that can still be hit and has more health than the record's damage turns her
        // back; with a damage of 2, health 3 stops her and health 2 lets her through. The stomp
        // shares this test.
        if (record.kind == AttackRecord::kKind_Elephant && target.health > record.damage &&
            target.CanBeHit(record))
            Go(23);
    }
}

uint32_t PlayerElephantForm::TileIdAt(int32_t x, int32_t y) const {
    const TileType* tile = tileProbe.layer ? tileProbe.layer->GetTileTypeInfoAt(x, y) : nullptr;
    return tile ? tile->id : 0;
}

// Probes 2 px outside the body, 8 px below its top and 7 px above its bottom. For a body at y 200
// with top -32 and bottom 0 that is y 176 and 193. Id 37 at both gives 1 | 4 = 5, to which the
// bits for id 34 are added; the charge just tests for nonzero.
uint32_t PlayerElephantForm::ChargeWall(bool right) {
    const TileBody b = BodyBox();
    const int32_t x = right ? b.x + b.right + 2 : b.x + b.left - 2;
    uint32_t out = 0;
    if (TileIdAt(x, b.y + b.top + 8) == kTileIdChargeWall) out |= 1;
    if (TileIdAt(x, b.y + b.bottom - 7) == kTileIdChargeWall) out |= 4;
    return out | ProbeFrontTileId34(right);
}

// Dropping through the floor needs no headroom, so it is tested before the ceiling. Under a
// ceiling the current state comes back, which leaves the jump out.
uint8_t PlayerElephantForm::ChooseDownJumpState() {
    if (IsOnClass6Ground()) return 19;
    if (IsCeilingAbove()) return state;
    return 5;
}

uint16_t PlayerElephantForm::AnimalHitDamage(uint16_t damage) {
    const GameData& data = GameData::Get();
    // The save block holds 80 bytes a slot, so slot 2's costume lies 160 bytes past slot 0's.
    const uint8_t costume = data.Block()[GameData::kCostumeOffset + 80 * data.CurrentSlot()];
    return costume == SlotBits::kCostumeSummer ? uint16_t(damage * 2) : damage;
}

bool PlayerElephantForm::RammedBackToHuman(const AttackRecord& record, HumanFormHost& to) {
    if (record.kind != AttackRecord::kKind_Ramming) return false;
    // Set before the transformation starts; the true result tells OnHurt to leave out the hurt
    // state.
    PlayerEntryCode = kEntryCodeRammed;
    to.StartTransformation(0);
    return true;
}

void PlayerElephantForm::TakeHit(AttackRecord& record) {
    record.damage = AnimalHitDamage(record.damage);
    GameEntity::TakeHit(record);
}

void PlayerElephantForm::OnHurt(const AttackRecord& record) {
    blinkFrames = kHurtBlinkFrames;
    if (RammedBackToHuman(record, Host())) return;
    state = 9;
    // Forces the entry to run even if she is already in state 9, so a second hit restarts the
    // reaction.
    forceEnter = 1;
}

void PlayerElephantForm::CheckLanding() {
    // A landing is contact now without contact the frame before, so standing still does not repeat
    // the sound and dust.
    const bool solidLanded = (solidContacts & kContact_Bottom) && !(solidContactsPrevious & kContact_Bottom);
    const bool tileLanded = (tileContacts & kContact_Bottom) && !(previousTileContacts & kContact_Bottom);
    if (!solidLanded && !tileLanded) return;
    // The state code may already have moved on this frame: a fall that lands in state 20 still
    // reports 6 here, so it counts as a landing, while leaving a walk does not.
    const uint8_t from = PreviousState();
    if (from == 3 || from == 4 || state == 2) return;
    PlaySoundEffect(kSoundLand);
    if (!layer) return;
    for (const bool right : {true, false}) {
        auto* dust =
            new LandingDust(environment, layer, "landing_dust.anm", kDustRow, right, kDustCount, kDustSpread);
        dust->SetPosition(position);
    }
}

// Resolves a copy of the body against the tiles, then decides which corrections she takes over.
// Solid entities keep their contacts in solidContacts, which bends the rules: they can cancel a
// floor contact or let her pass a side wall. The result is stored in tileContacts and returned.
uint32_t PlayerElephantForm::CollideWithTiles() {
    if (!tileProbe.layer) {
        tileContacts = 0;
        return 0;
    }
    const TileBody before = BodyBox();
    TileBody after = before;
    uint32_t r = SnapTileBodyToFloor(after, tileProbe, 3);
    r |= ResolveTileCollisionIterative(after, tileProbe);
    auto snapY = [&]() {
        velocity.y = 0;
        // Puts her on the last fraction of the pixel: y 100 becomes 409600 | 0xFFF = 413695, still
        // pixel 100, so the slightest move down reaches 101 and meets the floor again.
        position.y = Fixed(uint32_t(FixedFromInt(after.y)) | 0xFFF);
    };
    if ((velocity.y > 0 && (r & kContact_Bottom)) || (velocity.y < 0 && (r & kContact_Top))) snapY();
    const bool onSolid = (solidContacts & kContact_Bottom) != 0;
    if (r & (kContact_Top | kContact_Bottom)) {
        const int32_t moved = std::abs(int32_t(after.y) - int32_t(before.y));
        // A push of more than 8 px while a solid entity carries her marks her as squeezed, and a
        // push of 8 px or less clears the mark. A larger push off such an entity leaves it as it
        // was.
        if (squeezed) {
            if (moved <= 8)
                *squeezed = 0;
            else if (onSolid)
                *squeezed = 1;
        }
        if (!(solidContacts & (kContact_Left | kContact_Right))) {
            snapY();
        } else {
            // Pressed sideways by a solid entity: only ground or a ceiling of her own holds her.
            const Zd::CollisionLayer& tiles = *tileProbe.layer;
            const TileFilter& filter = tileProbe.filter;
            const bool face = tileProbe.checkSolidFace != 0;
            const int32_t px = FixedToInt(position.x), py = FixedToInt(position.y);
            // Looks 2 px to either side of her, 8 px below and 40 px above. If all four probes
            // miss, the ground contact is dropped, so a corner brushed while being pushed does not
            // count as standing.
            const bool held = tiles.GetPenetration(px + 2, py + 8, 3, filter, face) ||
                              tiles.GetPenetration(px + 2, py - 40, 2, filter, face) ||
                              tiles.GetPenetration(px - 2, py + 8, 3, filter, face) ||
                              ProbeCollisionLayer(px - 2, py - 40, 2, tileProbe);
            if (held)
                snapY();
            else
                r &= ~uint32_t(kContact_Bottom);
        }
    }
    if ((r | solidContacts) & (kContact_Left | kContact_Right)) {
        if (state == 6 && velocity.x == 0 && velocity.y > 0 && solidContacts == 0) {
            // Falling against a ledge's side: she steps onto it.
            position.x += ByFacing(12288);
            // Takes last frame's height down to the end of its 16 px tile row: pixel 100 becomes
            // 111. With the ground bit set below, the fall state sees her standing in this same
            // frame.
            position.y = Fixed(uint32_t(previousPosition.y) | 0xFFFF);
            velocity.y = 0;
            r |= kContact_Bottom;
        } else {
            // Standing on a solid entity, only a wall close to her top or bottom stops her.
            const bool stops = !onSolid || WallBeside(before, 8);
            if (stops) {
                velocity.x = 0;
                position.x = Fixed(uint32_t(FixedFromInt(after.x)) | 0xFFF);
            }
        }
    }
    tileContacts = uint8_t(r);
    return r;
}

void PlayerElephantForm::PlayStateSound() {
    // The walk clip carries this marker after frames 33, 35 and 38, so the footfalls follow the
    // clip and need no timer.
    if (Marker() == PlayerElephantClips::kMarker_Step) PlaySoundEffect(kSoundWalk);
}

void PlayerElephantForm::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    if (trail.active) trail.Draw(camera);
}
