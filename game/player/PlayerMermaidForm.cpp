/*
 * Moves and protects the mermaid around her state rules: gravity and buoyancy, tile collision,
 * shots, the ram, damage, water effects and scripted control. UpdateState fixes the order of a
 * frame. Last frame's tile contacts are saved and cleared, gravity is chosen from the saved ones,
 * then either the state rules or the script handler run the collision that fills them again. Water
 * effects come last because they compare the old contacts with the new to find a landing.
 */
#include "game/player/PlayerMermaidForm.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/effects/AirBubbles.h"
#include "game/effects/LandingDust.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/player/PlayerBubble.h"
#include "game/progress/GameData.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/TileCollision.h"

namespace {

constexpr uint32_t kClassWaterEdge = 4, kClassWater = 8;
// Dust: row 3, five puffs spread 1 px.
constexpr uint8_t kMermaidFormDustRow = 3;
constexpr uint16_t kMermaidFormDustCount = 5, kMermaidFormEffectSpread = 1;
constexpr int32_t kMermaidFormBubblesAbovePixels = 10;
// The wait between single bubbles is 30 plus a remainder of 0 to 44, so 30 to 74.
constexpr uint8_t kBubbleDelayBase = 30, kBubbleDelaySpread = 45;
constexpr uint8_t kEntryBurstFrames = 30, kEntryBurstSpacing = 5, kEntryBigBurstFrames = 10;
constexpr Fixed kFloatSpeedLimit = 8192;
constexpr int32_t kStepHeight = 2;
constexpr int32_t kSqueezeLimit = 8;
constexpr Fixed kLedgeNudge = 8192;
constexpr Fixed kRamStrength = 16;

} // namespace

PlayerMermaidForm::PlayerMermaidForm(EntityEnvironment* environment, EntityLayer* layer,
                                     const PlayerHumanSetup& setup)
    : PlayerFormEntity(environment, layer, PlayerMermaidClips::kAnimAsset,
                       PlayerMermaidClips::kPaletteAsset) {
    objectType = kObjectType;
    maxVelocity = FixedVec2{kVelocityLimit, kVelocityLimit};
    minVelocity = FixedVec2{-kVelocityLimit, -kVelocityLimit};
    // Starts her as if already grounded, so the first frame on a floor does not count as a landing
    // and raises no dust.
    tileContacts = kContact_Bottom;
    if (layer) tileProbe.layer = layer->GetCollisionLayer();
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 192; // classes 6 and 7
    maxHealth = setup.maxHealth;
    health = startHealth = setup.health;
    position = previousPosition = setup.position;
    depthBias = 96;
    scriptObjectId = 1;
    // The flag belongs to the caller and may be null; CollideWithTiles writes through it, so it
    // must outlive her.
    squeezed = setup.squeezed;
    // Her trail draws her own colours.
    AssignScenePaletteRef(trail.palette, paletteNode);
    trail.paletteRow = 0;
    trail.active = 0;
    // Owned here and deleted in the destructor. Source and knock direction are only starting
    // values, as RamAttack sets them again for each target.
    ram = new AttackRecord(AttackRecord::kKind_Elephant, 1, position.x, position.y, kFixedOne, 0,
                           kRamStrength, 0, 0, 0, 0);
    bubbleDelay = uint8_t(kBubbleDelayBase + GameRand() % kBubbleDelaySpread);
    PlayAnimation(&ClipOf(MermaidClip::kIdle), false);
    EnterStartState();
}

PlayerMermaidForm::~PlayerMermaidForm() {
    delete ram;
}

// The vertical edge wins over the horizontal one: 0 sends her swimming up (37), 1 down (38). With
// neither edge she gets state 2, which EnterState turns into rest in water or on land.
void PlayerMermaidForm::EnterStartState(uint8_t roomEdge) {
    SetAnimation(&ClipOf(MermaidClip::kIdle), false);
    velocity.y = 0;
    const uint8_t vertical = Host().FindVerticalRoomEdge(position);
    if (vertical == 0) {
        Go(37);
    } else if (vertical == 1) {
        Go(38);
    } else if (vertical == HumanFormHost::kNoEdge) {
        if (roomEdge == HumanFormHost::kNoEdge) {
            Go(2);
            return;
        }
        // Facing into the room she enters, as the human form reads the edge.
        if (roomEdge == 0)
            SetFlipX(false);
        else if (!InZone())
            SetFlipX(true);
        // Swims in through water, flops in over land; both run until RunRoomEntry finds her clear
        // of the edge.
        Go(ProbeWater() ? 36 : 35);
    }
}

// Motion is dropped only on the change from on to off. Repeating the call while control is already
// off leaves alone a velocity that a scripted move has set.
void PlayerMermaidForm::SetControlEnabled(bool enabled) {
    if (controlEnabled && !enabled) {
        velocity = FixedVec2{};
        acceleration = FixedVec2{};
    }
    controlEnabled = enabled ? 1 : 0;
}

bool PlayerMermaidForm::IsWaterAt(int32_t x, int32_t y) const {
    const uint32_t c = TileClassAt(x, y);
    // The water's edge tiles count when water lies to their left.
    return c == kClassWater || (c == kClassWaterEdge && TileClassAt(x - 16, y) == kClassWater);
}

// Only the top point moves with the offset. Fully under water gives 1 + 2 + 4 = 7, a dry top gives
// 6, and wet feet alone give 4.
uint32_t PlayerMermaidForm::ProbeWaterAt(int32_t offset) {
    const TileBody b = BodyBox();
    const int32_t x = FixedToInt(position.x);
    const int32_t top = b.y + b.top, bottom = b.y + b.bottom;
    uint32_t bits = 0;
    if (IsWaterAt(x, top + offset)) bits |= 1;
    if (IsWaterAt(x, (top + bottom) / 2)) bits |= 2;
    if (IsWaterAt(x, bottom - 1)) bits |= 4;
    return bits;
}

void PlayerMermaidForm::ReturnToHuman() {
    Host().ClearMermaidRunMarker();
    Host().StartTransformation(0);
}

void PlayerMermaidForm::ShootBubble() {
    if (shotCooldown != 0) return;
    shotCooldown = InZone() ? kShotCooldownZone : kShotCooldown;
    if (!GameData::Get().TestList6Bit(uint8_t(kItemBubble))) return;
    PlaySoundEffect(kSoundShot);
    LaunchBubble(kShotAbove);
}

// The list is looked up before the bubble is created, so without a layer or list nothing is
// allocated. Both positions are set alike, so the bubble has no movement behind it on its first
// frame.
void PlayerMermaidForm::LaunchBubble(int32_t abovePixels) {
    EntityList2D* projectiles = layer ? layer->GetList(kEntityList_Projectiles) : nullptr;
    if (!projectiles) return;
    auto* bubble = new PlayerBubble(environment, layer, 0, false);
    const bool left = FacingLeft();
    bubble->position = bubble->previousPosition =
        FixedVec2{FixedWrapAdd(position.x, FixedFromInt(left ? -kShotAhead : kShotAhead)),
                  FixedWrapSub(position.y, FixedFromInt(abovePixels))};
    bubble->depth = depth + 1;
    bubble->velocity = FixedVec2{left ? -kShotSpeed : kShotSpeed, 0};
    bubble->SetFlipX(left);
    projectiles->Append(bubble);
}

void PlayerMermaidForm::RamAttack(AttackRecord& record) {
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return;
    CollisionBox box;
    GetCollisionBox(box, 2);
    // An animation frame may have no attack box; an empty one hits nothing.
    if (box.right <= box.left || box.bottom <= box.top) return;
    for (Entity2D* e = enemies->head; e; e = e->next) {
        // The cast below is valid only for entities carrying this class flag.
        if (!(e->classFlags & kClassGameEntity)) continue;
        auto& target = static_cast<GameEntity&>(*e);
        if (!target.OverlapsCollisionBox(1, box)) continue;
        record.source = position;
        record.knockDirection = FixedVec2{FacingLeft() ? -kFixedOne : kFixedOne, 0};
        DeliverAttack(target, record, true);
    }
}

uint8_t PlayerMermaidForm::ChooseDownHopState() {
    // Thin ground is tested before the ceiling because dropping through needs no headroom.
    if (IsOnClass6Ground()) return 32;
    if (IsCeilingAbove()) return state;
    return 31;
}

void PlayerMermaidForm::UpdateState() {
    ReadButtons();
    // The speed she moved with this frame: the water slows her before the splash is sized.
    entrySpeed = velocity.y;
    // A new form starts at 60, so her first shot has to wait; later shots wait 20 frames, or 10 in
    // an underwater zone.
    if (shotCooldown != 0) --shotCooldown;
    GameData& data = GameData::Get();
    // Mirrors health into the current slot's byte every frame; state 10 reads it back from there.
    // Only the low 8 bits are kept.
    data.Block()[GameData::kHealthOffset + data.CurrentSlot()] = uint8_t(health);
    UpdateTrail();
    // Must come before the clearing below: gravity, landing dust and the end of state 26 need last
    // frame's contacts.
    previousTileContacts = tileContacts;
    tileContacts = 0;
    ApplyStateGravity(previousTileContacts);
    // States 29 and 30 test these buttons in RunState; 28 is handled here, outside the control
    // check.
    if (state == 28 && BackToHumanPressed()) ReturnToHuman();
    if (controlEnabled)
        RunState();
    else
        HandleScriptedEvent();
    UpdateWaterEffects();
}

// Some states fix their own gravity; the others take the first match of special foot tiles (4 px),
// ground or state 30 (1 px), water buoyancy, and air (819, about 0.2 px per frame).
void PlayerMermaidForm::ApplyStateGravity(uint8_t ground) {
    switch (state) {
    case 9:
    case 34:
        acceleration = FixedVec2{};
        return;
    case 20:
        // Lifts her one pixel off a solid she touches from above, so that swimming up can part her
        // from it.
        if (solidContacts & kContact_Bottom) {
            acceleration.y = 0;
            position.y -= kFixedOne;
        } else {
            ApplySwimGravity();
        }
        return;
    case 21:
    case 25:
        acceleration.y = 0;
        return;
    // Air gravity is forced here because a hop still carries last frame's ground contact, and a
    // leap starts in water; the default rules would give both the wrong pull.
    case 23:
    case 24:
    case 31:
        acceleration.y = 819;
        return;
    default:
        break;
    }
    if (MatchesFootTileIds())
        acceleration.y = 16384;
    else if ((ground & kContact_Bottom) || state == 30)
        acceleration.y = 4096;
    else if (ProbeWater())
        ApplySwimGravity();
    else
        acceleration.y = 819;
}

// Probes 8 px below her box top. If that point is wet she is deep enough to float without gravity.
// Otherwise her speed is braked and gravity draws her back under: with the middle wet, a rise of
// 6144 is cut to 4096 and a downward pull of 2048 is set.
void PlayerMermaidForm::ApplySwimGravity() {
    const uint32_t w = ProbeWaterAt(8);
    if (w & 1) {
        acceleration.y = 0;
    } else if ((w & 2) || velocity.y > kFloatSpeedLimit) {
        ApproachVelocityY(0, (w & 2) ? 2048 : 4096);
        acceleration.y = 2048;
    } else {
        ApproachVelocityY(0, 640);
        acceleration.y = 1088;
    }
}

void PlayerMermaidForm::UpdateTrail() {
    const uint8_t on = state == 23 ? 1 : 0;
    // Turned on, it shows only frames from now on.
    if (on && !trail.active) trail.Reset();
    trail.active = on;
    if (trail.active) trail.RecordOwnerFaded(*this);
}

void PlayerMermaidForm::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    if (trail.active) trail.Draw(camera);
}

void PlayerMermaidForm::TakeHit(AttackRecord& record) {
    if (Host().WearsSummerCostume()) record.damage = uint16_t(record.damage * 2);
    GameEntity::TakeHit(record);
}

void PlayerMermaidForm::OnHurt(const AttackRecord& record) {
    blinkFrames = kHurtBlinkFrames;
    // This kind of hit ends the form instead of playing the hurt state. The entry code is set
    // before the change to human is requested.
    if (record.kind == AttackRecord::kKind_Ramming) {
        PlayerEntryCode = 36;
        ReturnToHuman();
        return;
    }
    state = 9;
    forceEnter = 1;
}

void PlayerMermaidForm::UpdateWaterEffects() {
    const uint32_t w = ProbeWater();
    // A landing is a bottom contact that was absent last frame; tiles and solids are tracked
    // apart, and either one counts.
    const bool solidLanded = (solidContacts & kContact_Bottom) && !(solidContactsPrevious & kContact_Bottom);
    const bool tileLanded = (tileContacts & kContact_Bottom) && !(previousTileContacts & kContact_Bottom);
    if ((solidLanded || tileLanded) && enteredState != 3 && enteredState != 4 && state != 28 && w == 0) {
        PlaySoundEffect(kSoundLand);
        if (layer) {
            for (const bool right : {true, false}) {
                auto* puff = new LandingDust(environment, layer, "landing_dust.anm", kMermaidFormDustRow, right,
                                             kMermaidFormDustCount, kMermaidFormEffectSpread);
                puff->SetPosition(position);
            }
        }
    }
    if (w == 0) {
        inWater = 0;
        waterTime = 0;
        return;
    }
    // Stops at 250 so that the byte does not wrap to 0, which would start the entry burst again.
    if (waterTime < kMaxWaterFrames) ++waterTime;
    if (!inWater) {
        PlaySoundEffect(kSoundSplash);
        inWater = 1;
        Splash(entrySpeed);
    }
    // Rising, level or long submerged, she gives off one bubble at random intervals. While sinking
    // in the first 30 frames she gives bursts instead: six bubbles at frames 1 and 6, then three
    // at 11, 16, 21 and 26.
    if (velocity.y < 1 || waterTime >= kEntryBurstFrames) {
        if (++bubbleTimer > bubbleDelay) {
            bubbleTimer = 0;
            bubbleDelay = uint8_t(kBubbleDelayBase + GameRand() % kBubbleDelaySpread);
            Bubbles(1);
        }
    } else if (waterTime % kEntryBurstSpacing == 1) {
        // Sinking in after the splash: a burst on the first frame and every five after it.
        Bubbles(waterTime < kEntryBigBurstFrames ? 6 : 3);
    }
}

void PlayerMermaidForm::Bubbles(uint32_t count) {
    if (!layer) return;
    auto* group = new AirBubbles(environment, layer, count);
    group->SetPosition(FixedVec2{position.x, position.y - FixedFromInt(kMermaidFormBubblesAbovePixels)});
}

// Works on a copy of her body: first a snap to floors within 2 px, then the full resolution. Her
// position and velocity change only on the axes where contact was found.
uint32_t PlayerMermaidForm::CollideWithTiles() {
    if (!tileProbe.layer) {
        tileContacts = 0;
        return 0;
    }
    const TileBody before = BodyBox();
    TileBody after = before;
    uint32_t r = SnapTileBodyToFloor(after, tileProbe, kStepHeight);
    r |= ResolveTileCollisionIterative(after, tileProbe);
    const bool onSolid = (solidContacts & kContact_Bottom) != 0;
    if (r & (kContact_Top | kContact_Bottom)) {
        const int32_t moved = std::abs(int32_t(after.y) - int32_t(before.y));
        // The flag is set when tiles push her more than 8 px vertically while a solid is under
        // her, and cleared by a push of 8 px or less. A larger push without a solid leaves it as
        // it was.
        if (squeezed) {
            if (moved <= kSqueezeLimit)
                *squeezed = 0;
            else if (onSolid)
                *squeezed = 1;
        }
        // Touching a ceiling while falling keeps the fall speed; zeroing it each frame would hold
        // her up there.
        if ((state == 33 || state == 31) && (r & kContact_Top) && velocity.y >= 0) {
            position.y = FixedFromInt(after.y);
        } else {
            velocity.y = 0;
            // On a floor the fraction is filled up, so y 100 becomes 100 * 4096 + 4095 and the
            // smallest downward move reaches the next pixel.
            position.y = (r & kContact_Bottom) ? Fixed(uint32_t(FixedFromInt(after.y)) | 0xFFF)
                                               : FixedFromInt(after.y);
        }
    }
    if (r & (kContact_Left | kContact_Right)) {
        // Has to be read before the next line clears velocity.x, or every side contact in a fall
        // would pass for a ledge.
        const bool ledge = (state == 33 || state == 31) && velocity.x == 0 && velocity.y > 0 && !onSolid;
        velocity.x = 0;
        position.x = Fixed(uint32_t(FixedFromInt(after.x)) | 0xFFF);
        if (ledge) {
            // Falling past a ledge corner: onto it, on the last pixel row of the tile row she was in.
            position.x += FacingLeft() ? -kLedgeNudge : kLedgeNudge;
            // A tile row is 65536 units: from a previous y of 100 px she lands on pixel 111, the
            // last of 96 to 111.
            position.y = Fixed(uint32_t(previousPosition.y) | 0xFFFF);
            velocity.y = 0;
            // The added contact makes Standing() true, so states 31 and 33 go on to the landing
            // state 30.
            r |= kContact_Bottom;
        }
    }
    tileContacts = uint8_t(r);
    return r;
}

void PlayerMermaidForm::HandleScriptedEvent() {
    // RunState is skipped while control is off, so collision has to run here, event or not.
    CollideWithTiles();
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    RoomFlag* entry = ScriptEvent::TakeFrom(table, scriptObjectId, scriptEventSweep);
    if (!entry) return;
    const ScriptEvent event = ScriptEvent::From(*entry);
    const uint64_t wordA = entry->GeneralWord(0), wordB = entry->GeneralWord(1);
    switch (event.type) {
    case kScriptEvent_Show:
        if (event.show)
            flags &= ~kFlag_Hidden;
        else
            flags |= kFlag_Hidden;
        break;
    case kScriptEvent_SetState:
        state = event.state;
        forceEnter = 0;
        // Here facing means turn round; in a move with speed 0 it gives the direction itself.
        if (event.facing) SetFlipX(!FacingLeft());
        break;
    case kScriptEvent_MoveTo: {
        const Fixed s = event.speed;
        // Speed 0 places her at the point and replies at once.
        if (s == 0) {
            SetFlipX(event.facing != 0);
            state = event.state;
            table->Post(ScriptEvent::kReplyBank, scriptObjectId, wordA, wordB);
            velocity = FixedVec2{};
            position = event.point;
        } else if (std::abs(int64_t(position.x) - event.point.x) > 2 * int64_t(s) ||
                   int64_t(position.y) - event.point.y > 4 * int64_t(s)) {
            FixedVec2 direction;
            NormalizeFixed(FixedVec2{event.point.x - position.x, event.point.y - position.y}, direction);
            ScaleFixed(direction, s, velocity);
            state = event.state;
            // With facing 0 she looks the way she travels, otherwise backwards; a purely vertical
            // move counts as leftward.
            SetFlipX(velocity.x > 0 ? event.facing != 0 : event.facing == 0);
        } else {
            table->Post(ScriptEvent::kReplyBank, scriptObjectId, wordA, wordB);
            position = event.point;
            acceleration = velocity = FixedVec2{};
        }
        break;
    }
    default:
        break;
    }
}
