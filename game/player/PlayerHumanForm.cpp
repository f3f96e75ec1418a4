/*
 * Sets the player up in a costume whose files load, then drives her frame by frame. UpdateState
 * reads the buttons, sets last frame's tile contacts aside, applies the state's gravity and runs
 * either the state groups or the level script; landing dust, sounds and water effects come after
 * that. CollideWithTiles refills the contacts that those steps read. The state number ties the
 * parts together: gravity, trail, landing and ledge rules branch on it, while a room entry or a
 * hit picks a new one through the shared form rules. Health goes into the save slot at the end of
 * each update.
 */
#include "game/player/PlayerHumanForm.h"

#include <cstdlib>

#include "engine/core/qzLog.h"
#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/effects/AirBubbles.h"
#include "game/effects/LandingDust.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/player/HumanStateSound.h"
#include "game/player/PlayerFormRules.h"
#include "game/progress/GameData.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameTick.h"
#include "game/world/TileCollision.h"

namespace {

constexpr int32_t kSoundLand2 = 195, kSoundLand3 = 196, kSoundLandFeet = 171;
// Her dust: row 3, five puffs spread 1 px.
constexpr uint8_t kHumanFormDustRow = 3;
constexpr uint16_t kHumanFormDustCount = 5, kEffectSpread = 1;
constexpr int32_t kBubblesAbovePixels = 10;

uint32_t AssetOf(uint8_t costume, bool palette) {
    if (costume == SlotBits::kCostumeSummer)
        return palette ? PlayerHumanClips::kPaletteAssetSummer : PlayerHumanClips::kAnimAssetSummer;
    return palette ? PlayerHumanClips::kPaletteAssetNormal : PlayerHumanClips::kAnimAssetNormal;
}

bool IsAnyOf(uint8_t value, std::initializer_list<uint8_t> set) {
    for (uint8_t v : set)
        if (v == value) return true;
    return false;
}

// The costume she is built in: a summer costume whose files cannot be worn leaves her in her own dress,
// so that a save naming it still plays.
uint8_t WornCostume(uint8_t asked) {
    // Folding every other value to 0 keeps sheet and clips in step: AssetOf reads an unknown
    // costume as normal, but PlayerHumanClips::Get reads it as summer.
    if (asked != SlotBits::kCostumeSummer) return 0;
    return PlayerHumanForm::CanWear(SlotBits::kCostumeSummer) ? SlotBits::kCostumeSummer : 0;
}

} // namespace

// Settles the worn costume once, before the base class is handed its sheet and palette, so the
// assets and the costume field cannot disagree.
PlayerHumanForm::PlayerHumanForm(EntityEnvironment* environment, EntityLayer* layer,
                                 const PlayerHumanSetup& setup)
    : PlayerHumanForm(environment, layer, setup, WornCostume(setup.costume)) {}

PlayerHumanForm::PlayerHumanForm(EntityEnvironment* environment, EntityLayer* layer,
                                 const PlayerHumanSetup& setup, uint8_t worn)
    : PlayerFormEntity(environment, layer, AssetOf(worn, false), AssetOf(worn, true)) {
    objectType = kObjectType;
    maxVelocity = FixedVec2{kVelocityLimit, kVelocityLimit};
    minVelocity = FixedVec2{-kVelocityLimit, -kVelocityLimit};
    // Both contact fields start on the ground, so the first frame is not taken for a landing with
    // dust and sound.
    tileContacts = kContact_Bottom;
    previousTileContact = kContact_Bottom;
    if (layer) tileProbe.layer = layer->GetCollisionLayer();
    tileProbe.filter.mode = TileFilter::kClassMask;
    // The value is a bit mask over tile classes: 64 is bit 6 and 128 is bit 7, together 192.
    tileProbe.filter.value = 192; // classes 6 and 7
    depthBias = 96;
    health = startHealth = setup.health;
    maxHealth = setup.maxHealth;
    position = previousPosition = setup.position;
    scriptObjectId = 1;
    // She owns this one record for life; WhipAttack refills its source, knock and hit point for
    // each target, and the destructor deletes it.
    attack =
        new AttackRecord(kAttack_HairWhip, 1, position.x, position.y, kFixedOne, 0, kFixedOne, 4, 0, 0, 0);
    squeezed = setup.squeezed;
    CreateFlamethrower();
    CreatePikeBall();
    trail.active = 0;
    alwaysRun = setup.alwaysRun;
    // Must be set before EnterStartState, which looks up its clips through ClipOf and so through
    // this field.
    costume = worn;
    EnterStartState();
    qzPrintf("\n\nCreating player, State set to:%d\n", state);
    tileContacts |= kContact_Bottom;
}

PlayerHumanForm::~PlayerHumanForm() {
    delete attack;
    ReleaseSpells();
}

// Starts from the idle clip with no vertical speed, then lets the entry code override facing, clip
// and state. A negative facingLeft means the current facing stays. The entry code is cleared only
// when the chosen start asks for it; otherwise it remains set for whoever reads it next.
void PlayerHumanForm::EnterStartState(uint8_t roomEdge) {
    qzPrintf("\n\nCreating player with State:%d\n", PlayerEntryCode);
    SetAnimation(&ClipOf(HumanClip::kIdle), false);
    velocity.y = 0;
    const HumanStart start = ChooseHumanStart(PlayerEntryCode, roomEdge);
    if (start.facingLeft >= 0) SetFlipX(start.facingLeft != 0);
    if (start.clip != HumanClip::kIdle) SetAnimation(&ClipOf(start.clip), false);
    if (start.clearEntryCode) PlayerEntryCode = 0;
    state = start.state;
    forceEnter = 0;
}

// Stops her whenever she had control, even if the call enables it again. When control comes back
// from a script, the speed the script gave her is kept. controlTaken is only raised here, never
// lowered.
void PlayerHumanForm::SetControlEnabled(bool enabled) {
    if (controlEnabled) {
        velocity = FixedVec2{};
        acceleration = FixedVec2{};
    }
    controlEnabled = enabled ? 1 : 0;
    if (!enabled) controlTaken = 1;
}

bool PlayerHumanForm::IsCrouching() const {
    return HumanIsCrouching(state, variant);
}

// Walks the layer's list 1 and tests the point against each body box, edges included. The class
// flag has to be checked before the cast, since the list may hold entities that are not
// GameEntity. Without a layer or list nothing blocks.
bool PlayerHumanForm::SolidObjectAt(int32_t x, int32_t y) {
    EntityList2D* list = layer ? layer->GetList(1) : nullptr;
    if (!list) return false;
    for (Entity2D* e = list->head; e; e = e->next) {
        if (!(e->classFlags & kClassGameEntity)) continue;
        GameEntity& other = static_cast<GameEntity&>(*e);
        const uint32_t t = other.objectType;
        if (!other.solidMode || !(t == 25 || t == 86 || (t >= 135 && t <= 138))) continue;
        const TileBody o = other.BodyBox();
        if (x >= o.x + o.left && x <= o.x + o.right && y >= o.y + o.top && y <= o.y + o.bottom) return true;
    }
    return false;
}

// Probes two heights on each side, 8 px outside the body, 3 px below its top and 9 px above its
// bottom. With x 100, left -8 and right 8 the columns are 84 and 116. One hit at either height, by
// a solid tile or a blocking object, closes that side; a single closed side still gives false.
bool PlayerHumanForm::CheckCorners() {
    const TileBody b = BodyBox();
    const int32_t top = b.y + b.top + 3, bottom = b.y + b.bottom - 9;
    const int32_t right = b.x + b.right + 8, left = b.x + b.left - 8;
    const uint32_t topR = TileClassAt(right, top), botR = TileClassAt(right, bottom);
    const uint32_t topL = TileClassAt(left, top), botL = TileClassAt(left, bottom);
    qzPrintf("topR %u, botR %u, topL %u, botL %u\n", topR, botR, topL, botL);
    auto blocked = [&](int32_t x, uint32_t classTop, uint32_t classBottom) {
        return classTop == kTileClass_Solid || classBottom == kTileClass_Solid || SolidObjectAt(x, top) ||
               SolidObjectAt(x, bottom);
    };
    return blocked(right, topR, botR) && blocked(left, topL, botL);
}

// Copies just the two whip items into a mask at their own bit positions, the layout the level rule
// takes.
uint8_t PlayerHumanForm::GetHairWhipLevel() const {
    uint64_t items = 0;
    for (uint32_t bit : {SlotBits::kItemHairWhip1, SlotBits::kItemHairWhip2})
        if (HasItem(bit)) items |= uint64_t(1) << bit;
    return HairWhipLevel(items);
}

bool PlayerHumanForm::HasItem(uint32_t bit) {
    return GameData::Get().TestList6Bit(uint8_t(bit));
}

// Last frame's contacts count too, because UpdateState has already cleared tileContacts when the
// states run; without them she would seem airborne until the next collision pass.
bool PlayerHumanForm::Grounded() const {
    return ((previousTileContact | tileContacts | solidContacts) & kContact_Bottom) != 0;
}

// Left wins when both directions are held.
int32_t PlayerHumanForm::HeldDirection() const {
    if (heldButtons & kButton_Left) return -1;
    if (heldButtons & kButton_Right) return 1;
    return 0;
}

void PlayerHumanForm::EnterState() {
    Host().SetWorldFrozen(false);
    playing = 1;
    ApplyStateGravity(false);
    // Restored before the groups run, so a filter changed by one state does not leak into the
    // next, while the new state may still set its own.
    tileProbe.filter.value = 192;
    // The first group that claims the state ends the search. The scripted group comes last and its
    // answer is not used.
    if (EnterMovementState() || EnterSpellState() || EnterHurtState()) return;
    EnterScriptedState();
}

void PlayerHumanForm::ApplyStateGravity(bool frame) {
    HumanGravityInput in;
    in.state = state;
    // Reads previousTileContact and not tileContacts, which is already zero when the frame's pass
    // gets here.
    in.grounded = ((previousTileContact | solidContacts) & kContact_Bottom) != 0;
    in.onSolidEntity = (solidContacts & kContact_Bottom) != 0;
    in.footTileMatch = MatchesFootTileIds();
    in.variant = variant;
    in.accelerationY = acceleration.y;
    const HumanGravity g = ChooseHumanGravity(in);
    if (g.waterGravity) {
        // Water gravity also slows her: only the frame's pass runs it.
        if (frame) ApplyGravity();
    } else {
        acceleration.y = g.accelerationY;
    }
    if (g.zeroAccelerationX) acceleration.x = 0;
    if (!frame) return;
    if (g.zeroVelocity) velocity = FixedVec2{};
    if (g.liftOnePixel) position.y -= kFixedOne;
}

void PlayerHumanForm::Update() {
    GameEntity::Update();
    trail.RecordOwnerFaded(*this);
    GameData& data = GameData::Get();
    // The slot holds one byte per save, so health has to stay at 255 or below to survive the
    // store.
    data.Block()[GameData::kHealthOffset + data.CurrentSlot()] = uint8_t(health);
}

void PlayerHumanForm::UpdateState() {
    ReadButtons();
    // The cooldown stands still during state 72 and otherwise drops by one a frame.
    if (dashCooldown != 0 && state != 72) {
        --dashCooldown;
        // Holding the button keeps the count at 1, going 1 to 0 and back to 1 each frame, so it
        // runs out only after a release.
        if (dashCooldown == 0 && Held(kButton_Dash)) dashCooldown = 1;
    }
    if (state == 6) ++fallFrames;
    if (state == 78) {
        // The short collapse holds her until a script moves her on, or six seconds have passed.
        acceleration = velocity = FixedVec2{};
        if (framesInState > 360) Go(57);
    }
    // The order matters: save the contacts, clear them, then apply gravity, which judges the
    // ground by the saved copy.
    previousTileContact = tileContacts;
    tileContacts = 0;
    ApplyStateGravity(true);
    UpdateFlamethrowerPosition();
    UpdateTrail();
    if (controlEnabled)
        RunState();
    else
        HandleScriptedEvent();
    UpdatePhysics();
}

void PlayerHumanForm::UpdateTrail() {
    // Starting from the current value lets some states leave the trail as it is: 72 and 78, state
    // 27 below whip level 2, and 49 and 60 during frames 0 to 15. States not listed switch it off.
    uint8_t on = trail.active;
    switch (state) {
    case 27:
        if (GetHairWhipLevel() >= 2) on = 1;
        break;
    case 50:
    case 61:
        on = 1;
        break;
    case 49:
    case 60:
        if (framesInState >= 16) on = 1;
        break;
    case 72:
    case 78:
        break;
    default:
        on = 0;
        break;
    }
    // Turned on, it shows only frames from now on.
    if (on && !trail.active) trail.Reset();
    trail.active = on;
    if (trail.active) trail.RecordOwnerFaded(*this);
}

void PlayerHumanForm::Draw(const FixedVec2& camera) {
    GameEntity::Draw(camera);
    // The camera 1 px lower: the images sit 1 px above where she was.
    trail.Draw(FixedVec2{camera.x, camera.y + kFixedOne});
}

void PlayerHumanForm::RunState() {
    if (RunMovementState() || RunSpellState() || RunHurtState()) return;
    RunScriptedState();
}

void PlayerHumanForm::UpdatePhysics() {
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    const bool grounded = ((tileContacts | solidContacts) & kContact_Bottom) != 0;
    auto dust = [&](Fixed x, uint8_t direction) {
        if (!layer) return;
        auto* puff = new LandingDust(environment, layer, "landing_dust.anm", kHumanFormDustRow, direction != 0,
                                     kHumanFormDustCount, kEffectSpread);
        puff->SetPosition(FixedVec2{x, position.y});
    };
    // A landing is the frame on which bottom contact appears, tested separately for solid entities
    // and tiles.
    const bool solidLanded = (solidContacts & kContact_Bottom) && !(solidContactsPrevious & kContact_Bottom);
    const bool tileLanded = (tileContacts & kContact_Bottom) && !(previousTileContact & kContact_Bottom);
    if (controlEnabled && (solidLanded || tileLanded)) {
        // The state already left the air: the one before it is what she landed from.
        const uint8_t from = enteredState;
        qzPrintf("Prev state: %u\n", from);
        // Coming from the first set or already being in one of the second makes a landing without
        // sound or dust.
        if (!IsAnyOf(from, {3, 4, 69, 79}) && !IsAnyOf(state, {2, 26, 46, 65, 66})) {
            // The landing sound plays only when the frame counter divides by 3, while the feet
            // sound plays each time. A fall of 28 counted frames still gives the lighter choice,
            // 29 the other.
            if (GameTick::Get().frameCounter % 3 == 0)
                PlaySoundEffect(fallFrames > 28 ? kSoundLand3 : kSoundLand2);
            PlaySoundEffect(kSoundLandFeet);
            dust(position.x, 1);
            dust(position.x, 0);
        }
    }
    if (state == 21 && framesInState < 2) dust(position.x, facingLeft ? 0 : 1);
    // One puff on frames 0, 3, 6 and so on, while on the ground. At x 100 it appears at 96 when
    // she faces left and at 107 when she faces right.
    if (state == 72 && framesInState % 3 == 0 && grounded)
        dust(position.x + (facingLeft ? -4 : 7) * kFixedOne, facingLeft ? 0 : 1);
    UpdateWater();
}

void PlayerHumanForm::UpdateWater() {
    if (ProbeWater() == 0) {
        // Leaving the water rearms the splash; gasped is reset by the next splash instead.
        waterFrames = splashed = 0;
        bubbleTimer = 0;
        return;
    }
    // The cap keeps the byte from wrapping to 0, which would bring back the large bubble groups
    // meant for the first frames.
    if (waterFrames < kMaxWaterFrames) ++waterFrames;
    if (!splashed) {
        splashed = 1;
        PlaySoundEffect(kSoundSplash);
        Splash(velocity.y);
        gasped = 0;
    }
    // A group comes when the timer has passed its mark; the frame it comes the timer starts over.
    auto bubbles = [&](uint16_t mark, uint8_t count) {
        // With mark 3 the timer climbs from 0 to 4 in four calls and the fifth releases a group;
        // with mark 15 it is the seventeenth. Sinking and rising share the timer, so a count of 10
        // gathered while rising releases a group on the first sinking frame.
        if (bubbleTimer <= mark) {
            ++bubbleTimer;
            return;
        }
        bubbleTimer = 0;
        if (!layer) return;
        auto* group = new AirBubbles(environment, layer, count);
        group->SetPosition(FixedVec2{position.x, position.y - FixedFromInt(kBubblesAbovePixels)});
    };
    if (velocity.y > 0) {
        // If she sinks from the moment she enters, the first group comes at waterFrames 5 with
        // five bubbles and the next at 10 with two.
        bubbles(3, waterFrames < 8 ? 5 : 2);
    } else if (velocity.y < 0) {
        bubbles(15, 1);
    } else if (!gasped) {
        const TileBody b = BodyBox();
        const TileType* below =
            tileProbe.layer ? tileProbe.layer->GetTileTypeInfoAt(b.x, b.y + b.bottom + 4) : nullptr;
        // With no vertical speed she gasps once per dive, provided the tile 4 px under her feet is
        // missing or has id 0. The frame counter's lowest bit picks between the two sounds.
        if (!below || below->id == 0) {
            gasped = 1;
            PlaySoundEffect(GameTick::Get().frameCounter & 1 ? kSoundGaspB : kSoundGaspA);
        }
    }
}

void PlayerHumanForm::PlayStateSound() {
    const TileBody b = BodyBox();
    PlayHumanStateSound(Marker(), tileProbe.layer, b.x, b.y + b.bottom + 4, GameTick::Get().frameCounter);
}

bool PlayerHumanForm::CanBeHit(const AttackRecord& record) {
    (void)record;
    // The record plays no part: control and state alone decide, and CanTakeDamage gives the same
    // answer.
    return HumanCanBeHit(controlEnabled != 0, state);
}

void PlayerHumanForm::TakeHit(AttackRecord& record) {
    // Changes the caller's record, so one passed in twice would go through the costume rule twice.
    record.damage = HumanDamage(record.damage, costume);
    GameEntity::TakeHit(record);
}

// Gathers her surroundings and the side the hit came from, and leaves the choice of state and
// facing to ChooseHurtState. A negative facingLeft keeps her facing.
void PlayerHumanForm::OnHurt(const AttackRecord& record) {
    blinkFrames = 240;
    HurtInput in;
    in.ceilingAbove = IsCeilingAbove();
    in.downHeld = (heldButtons & kButton_Down) != 0;
    in.crouching = IsCrouching();
    in.attackKind = int32_t(record.kind);
    in.inWater = ProbeWater() != 0;
    in.x = position.x;
    in.sourceX = record.source.x;
    const HurtState hurt = ChooseHurtState(in);
    if (hurt.facingLeft >= 0) SetFlipX(hurt.facingLeft != 0);
    state = hurt.state;
    forceEnter = 1;
}

uint32_t PlayerHumanForm::WhipAttack(EntityList2D& enemies) {
    CollisionBox whip;
    GetCollisionBox(whip, 2);
    // An empty whip box means this animation frame has no lash, so nothing is tested.
    if (whip.right <= whip.left || whip.bottom <= whip.top || !attack) return 0;
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    uint32_t reached = 0;
    // The next link is read after the attack is delivered, so a hit must not free or unlink its
    // target on the spot.
    for (Entity2D* e = enemies.head; e; e = e->next) {
        if (!(e->classFlags & kClassGameEntity)) continue;
        GameEntity& target = static_cast<GameEntity&>(*e);
        CollisionBox body;
        target.GetCollisionBox(body, 1);
        if (!BoxesOverlap(body, whip)) continue;
        attack->source = position;
        attack->knockDirection = FixedVec2{facingLeft ? -kFixedOne : kFixedOne, 0};
        attack->knockStrength =
            WhipKnockBack(facingLeft, (target.flags & kFlag_FlipX) != 0, target.velocity.x);
        // Halfway across the target but at the whip's height: a body at x 200 with left -10 and
        // right 20 gives 205.
        attack->hitPoint = FixedVec2{FixedFromInt(body.x + (body.left + body.right) / 2),
                                     FixedFromInt(whip.y + (whip.top + whip.bottom) / 2)};
        // A landed lash holds her for the hit-stop frames with her victim.
        if (DeliverAttack(target, *attack, false)) ++reached;
    }
    return reached;
}

// Resolves a copy of the body first, then decides from the contacts and the state how much of the
// correction reaches her position. Without a tile layer she has no tile contacts at all.
uint32_t PlayerHumanForm::CollideWithTiles() {
    if (!tileProbe.layer) {
        tileContacts = 0;
        return 0;
    }
    const TileBody before = BodyBox();
    TileBody after = before;
    uint32_t r = SnapTileBodyToFloor(after, tileProbe, 3);
    r |= ResolveTileCollision(after, tileProbe, true);
    const bool onSolid = (solidContacts & kContact_Bottom) != 0;
    if (r & kContact_Vertical) {
        const int32_t moved = std::abs(int32_t(after.y) - int32_t(before.y));
        if (squeezed) {
            // A vertical correction of up to 8 px clears the manager's flag; a larger one sets it
            // only while she stands on a solid entity. So 5 px clears it, 12 px on a platform sets
            // it, and 12 px elsewhere leaves it alone.
            if (moved <= 8)
                *squeezed = 0;
            else if (onSolid)
                *squeezed = 1;
        }
        TileFilter below = tileProbe.filter, above = tileProbe.filter;
        below.mode = TileFilter::kIdMask, above.mode = TileFilter::kClassEquals;
        const int32_t px = FixedToInt(position.x), py = FixedToInt(position.y);
        if ((state == 6 || state == 27) && (r & kContact_Top) && velocity.y >= 0) {
            // Touching a ceiling while not rising moves her out but keeps her speed, so the fall
            // goes on.
            position.y = FixedFromInt(after.y);
        } else if ((solidContacts & kContact_Sides) &&
                   !tileProbe.layer->TestTile(px, py + 8, 3, below, false, false) &&
                   !tileProbe.layer->TestTile(px, py - 40, 2, above, false, false)) {
            // Pressed sideways by a solid entity with no ground of her own under her.
            r &= ~uint32_t(kContact_Bottom);
        } else {
            velocity.y = 0;
            // A pixel is 4096 units, so the OR puts her at the last fraction of the corrected
            // pixel, and the slightest downward step reaches the next one.
            position.y = Fixed(uint32_t(FixedFromInt(after.y)) | 0xFFF);
        }
    } else if (state == 4 && IsOnTileId11Or14()) {
        // No vertical contact was found, yet these tiles still carry her in state 4: she keeps
        // last frame's height and counts as grounded.
        position.y = previousPosition.y;
        velocity.y = 0;
        r |= kContact_Bottom;
    }
    if (r & kContact_Sides) {
        const int32_t pushed = int32_t(after.x) - int32_t(before.x);
        if ((state == 6 || state == 27) && velocity.x == 0 && velocity.y > 0 && !onSolid) {
            if (std::abs(pushed) == 1) {
                // Falling past a ledge corner by one pixel: step onto it instead.
                position.x -= FixedFromInt(pushed);
                // Sets the low 16 bits, which is the end of a 16 px row: from pixel 100 (0x64000)
                // she goes to 0x6FFFF, the last fraction of pixel 111.
                position.y = Fixed(uint32_t(previousPosition.y) | 0xFFFF);
                velocity.y = 0;
                r |= kContact_Bottom;
                // This early return skips the wall stop below, which would undo the step, so the
                // contacts have to be stored here as well.
                tileContacts = uint8_t(r);
                return r;
            }
        }
        // Standing on a solid entity, only a wall close to her top or bottom stops her.
        const bool stops = !onSolid || WallBeside(before, 8);
        // Even when the wall does not stop her, the side bits stay in the result for the states to
        // read.
        if (stops) {
            velocity.x = 0;
            position.x = Fixed(uint32_t(FixedFromInt(after.x)) | 0xFFF);
        }
    }
    tileContacts = uint8_t(r);
    return r;
}
