/*
 * Common behaviour of enemies: a state machine driven by an optional AI behaviour and by script
 * commands, with tile movement, contact damage, hit reactions and burning. In a state update the
 * behaviour picks the next state first, a script command may then override it, and only after that
 * does the state move the body and attack. Burning runs separately after the base entity's update
 * and hurts the enemy through the ordinary attack path. The state, its frame count and the
 * behaviour's timer are what tie these steps together.
 */
#include "game/world/EnemyBase.h"

#include <cstdlib>

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/core/RoomFlagTable.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/AiBehavior.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/SpawnZone.h"

namespace {

constexpr uint8_t kOnGround = GameEntity::kContact_Bottom;
constexpr uint32_t kActorBank = 2;
constexpr uint32_t kReplyBank = 3;

} // namespace

EnemyBase::EnemyBase(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     uint32_t animationAsset, uint32_t paletteAsset, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, animationAsset, paletteAsset, spawn) {
    classFlags |= kClassEnemy;
    objectType = record.type;
    if (record.FlipX()) SetFlipX(true);
    position = previousPosition = record.Position();
    // Zero means that no script addresses this enemy: HandleActorEvents then does nothing.
    scriptObjectId = record.params[0];
    depth = uint32_t(96 + depthSeed % 48);
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    // Bits 6 and 7 of the class mask: only tiles of class 6 or 7 pass the filter.
    tileProbe.filter.value = 0xC0;
    depthBias = 9;
    burnThreshold = 1;
    slashImpactsEnabled = 1;
    tileContacts = 0;
    contactAttack.flags = 1;
}

EnemyBase::~EnemyBase() {
    if (spawner) spawner->Unlink(this);
}

void EnemyBase::Update() {
    GameEntity::Update();
    UpdateBurning();
}

void EnemyBase::EnterState() {
    // Without a behaviour nobody hears of it.
    if (!ai) return;
    if (state == kState_Hurt)
        ai->HandleEvent(AiBehaviorBase::kEvent_Hurt);
    else if (state == kState_Dead)
        ai->HandleEvent(AiBehaviorBase::kEvent_Killed);
}

// While the spawn-in effect is in its first phases the enemy neither thinks, moves nor attacks,
// but it still obeys script commands and animates.
void EnemyBase::UpdateState() {
    if (spawnInEffect && spawnInEffect->phase < 2) {
        if (scriptObjectId != 0) HandleActorEvents();
        UpdateAnimation();
        return;
    }
    if (ai) UpdateBehavior();
    RunState();
    UpdateAnimation();
    AfterUpdate();
}

void EnemyBase::UpdateBehavior() {
    if (!ai) return;
    if (state == kState_Dead) {
        // The body stays until its countdown has run out and more than 10 frames have passed in
        // the state, so a very short death animation does not remove it at once.
        if (StepCountdown() == -1 && framesInState > 10) Destroy();
        return;
    }
    // A stateTimer of 0 is met at any frame count, so clearing it forces a new choice here on the
    // next pass; PlayAnimationOrFallback relies on this.
    if (uint16_t(framesInState) >= ai->stateTimer) {
        const uint8_t next = ai->NextState(state);
        if (next != 0) {
            state = next;
            forceEnter = 1;
            // RunState runs after this in the same update and starts an attack only at frame 0 of
            // its state.
            framesInState = 0;
        } else {
            qzPrintf("\n\nvoid EnemyBase::UpdateBehavior() NO State Returned!\n");
        }
    }
    // Comes after the behaviour's choice, so a scripted state wins over it.
    if (scriptObjectId != 0) HandleActorEvents();
}

// Reads the command posted for this object in the actor bank. Payload byte 16 is the command, 18
// reverses the facing, 19 is the state to take, and 20 and 21 are the speed, low byte first.
// General word 1 packs the goal, x in the low half and y in the high half. A reply echoes both
// words, so the sender gets its own values back.
void EnemyBase::HandleActorEvents() {
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    if (!table || scriptObjectId == 0) return;
    const RoomFlag* flag = table->GetVisible(kActorBank, scriptObjectId);
    if (!flag) return;
    const uint8_t* p = flag->payload;
    const uint8_t code = p[16];
    const bool reverse = p[18] != 0;
    const uint8_t newState = p[19];
    const Fixed speed = Fixed(uint16_t(p[20] | p[21] << 8));
    const FixedVec2 goal{Fixed(flag->GeneralWord(1) & 0xFFFFFFFFu), Fixed(flag->GeneralWord(1) >> 32)};
    const uint64_t wordA = flag->GeneralWord(0), wordB = flag->GeneralWord(1);
    switch (code) {
    case kActor_WalkTo: {
        const int64_t dx = int64_t(goal.x) - position.x, dy = int64_t(goal.y) - position.y;
        // Speed 0 does not walk: it sets facing and state, then drops to the reply and the jump to
        // the goal below.
        if (speed == 0) {
            SetFlipX(reverse);
            state = newState;
            // Still more than two steps away on either axis: at speed 256 a distance of 513 keeps
            // walking, while 512 or less on both axes counts as arrived. No reply is posted on the
            // way.
            forceEnter = 0;
        } else if (std::llabs(dx) > 2 * int64_t(speed) || std::llabs(dy) > 2 * int64_t(speed)) {
            FixedVec2 d{FixedWrap(dx), FixedWrap(dy)};
            NormalizeFixed(d, d);
            ScaleFixed(d, speed, velocity);
            state = newState;
            forceEnter = 0;
            // Moving left, or straight up or down, flips the sprite unless reverse is set.
            SetFlipX(velocity.x < 1 ? !reverse : reverse);
            return;
        }
        table->Post(kReplyBank, scriptObjectId, wordA, wordB);
        position = goal;
        velocity = FixedVec2{};
        return;
    }
    case kActor_SetState:
        state = newState;
        forceEnter = 0;
        return;
    case kActor_Ping:
        table->Post(kReplyBank, scriptObjectId, wordA, wordB);
        return;
    default:
        return;
    }
}

void EnemyBase::RunState() {
    // Must come first, as the states below read tileContacts for friction, ledges and gravity.
    CollideWithTiles();
    acceleration.y = gravity;
    switch (state) {
    case 1:
    case 5:
        return;
    case kState_Idle:
    case kState_Turn:
        ContactAttack();
        ApplyFriction();
        return;
    case kState_Walk: {
        // A wall or a ledge is reported to the behaviour, and the enemy speeds up only if
        // HandleEvent returns true; without a behaviour it stops accelerating. Ledges are looked
        // for only on the ground.
        uint32_t events = IsBlockedFront() ? uint32_t(AiBehaviorBase::kEvent_Wall) : 0u;
        if ((tileContacts & kOnGround) && IsLedgeAhead(false)) events |= AiBehaviorBase::kEvent_NoGround;
        if (events == 0 || (ai && ai->HandleEvent(events)))
            ApproachVelocityX((flags & kFlag_FlipX) ? -Fixed(walkSpeed) : Fixed(walkSpeed), walkAccel);
        if (!(tileContacts & kOnGround)) acceleration.y = airWalkGravity;
        ContactAttack();
        return;
    }
    case kState_Hurt:
    case kState_Dead:
        ApplyFriction();
        return;
    case kState_Attack:
        if (framesInState == 0) StartAttack();
        ContactAttack();
        ApplyFriction();
        return;
    default:
        ContactAttack();
        ApplyFriction();
        return;
    }
}

void EnemyBase::ApplyFriction() {
    if (!(tileContacts & kOnGround)) return;
    Fixed& vx = velocity.x;
    // Takes off a quarter and 128 more a frame, then stops dead at 511 or below: 1024 goes to 640,
    // 352 and 0. Negative speeds mirror this.
    if (std::abs(vx) > 511)
        vx = vx >= 1 ? vx - (vx >> 2) - 128 : vx - (vx >> 2) + 128;
    else
        vx = 0;
}

void EnemyBase::StartAttack() {
    // One new id for each attack begun; ContactAttack delivers the same record on later frames and
    // refreshes only its source.
    contactAttack.attackId = AttackRecord::NextId();
    contactAttack.source = position;
    contactAttack.guardFrames = 120;
    contactAttack.reserved = 0;
    contactAttack.damage = 1;
    contactAttack.knockDirection = FixedVec2{};
    contactAttack.knockStrength = 0;
    contactAttack.kind = AttackRecord::kKind_EnemyContact;
}

// Tests the enemy's box 2 against the heroine's box 1, on the same layer only. An empty box or
// zero health means no attack.
void EnemyBase::ContactAttack() {
    CollisionBox box;
    GetCollisionBox(box, 2);
    if (box.left == box.right || box.top == box.bottom || health == 0) return;
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != layer) return;
    CollisionBox target;
    heroine->GetCollisionBox(target, 1);
    if (!OverlapsCollisionBox(2, target)) return;
    contactAttack.source = position;
    DeliverAttack(*heroine, contactAttack, false);
}

bool EnemyBase::OverlapsCollisionBox(uint32_t n, const TileBody& box) {
    CollisionBox own;
    GetCollisionBox(own, n);
    if (own.left == own.right || own.top == own.bottom) return false;
    return BoxesOverlap(own, box);
}

void EnemyBase::UpdateDrawDepth() {
    if (depthLocked) return;
    const int32_t layerDepth = layer ? layer->GetLayerDepth() : 0;
    // The seed spreads enemies over 40 depths. With seed 45, bias 9 and layer depth 8192 this is
    // -5 - 9 - 2 = -16, stored as its unsigned wrap.
    depth = uint32_t(-int32_t(depthSeed % 40) - int32_t(depthBias) - layerDepth / 4096);
}

bool EnemyBase::CanBeHit(const AttackRecord& record) {
    (void)record;
    return state != kState_Dead;
}

bool EnemyBase::CanTakeDamage(const AttackRecord& record) {
    (void)record;
    return state != kState_Dead;
}

void EnemyBase::TakeHit(AttackRecord& record) {
    auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get());
    if (record.kind == AttackRecord::kKind_Fire) {
        // The enemy's own burn hits do not start the burn again.
        if (!(burning && record.attackId == m_burnAttackId)) burnFrames = kBurnFrames;
        flashColour = 0xFF0000;
        flashFrames = 4;
        restoreColour = graphic ? graphic->color : 0xFFFFFF;
    } else {
        blendFrames = 4;
        if (graphic) graphic->additive = 1;
    }
    // Cleared before the base class sees the record, so hits do not knock enemies back.
    record.knockStrength = 0;
    GameEntity::TakeHit(record);
    const FixedVec2* listener = environment ? environment->GetPlayerPosition() : nullptr;
    const int32_t cry = (GameRand() & 1) == 0 ? kSoundHurtEven : kSoundHurtOdd;
    loopSound.Start(PlaySoundEffect(cry), 127, listener ? *listener : FixedVec2{});
}

// Fire has two stages: TakeHit fills burnFrames, and the next call here ignites once they reach
// burnThreshold. While burning, burnFrames runs down and burnTick runs up to time the damage; an
// interval of 0 burns without damage.
void EnemyBase::UpdateBurning() {
    if (flammable == 1 && state == kState_Dead) {
        flammable = 0;
        burning = 0;
        burnFrames = 0;
    }
    if (burning) {
        if (burnFrames % 6 == 0) SpawnBurnEffect();
        ++burnTick;
        if (burnFrames > 0) --burnFrames;
        if (burnInterval != 0 && burnTick % burnInterval == 0) {
            const AttackRecord fire(AttackRecord::kKind_Fire, 1, position.x, position.y, 0, 0, 0, 1,
                                    position.x, position.y, 1);
            // Stored before delivery, so that TakeHit can recognise the hit as the enemy's own.
            m_burnAttackId = fire.attackId;
            DeliverAttack(*this, fire, true);
        }
        if (burnFrames > 0) {
            targetColour = kBurnColour;
            fadeSpeed = 8192;
        } else {
            burning = 0;
            fadeSpeed = 4096;
            targetColour = 0xFFFFFF;
        }
        return;
    }
    if (flammable && burnFrames >= burnThreshold) {
        burning = 1;
        burnTick = 0;
        targetColour = kBurnColour;
        fadeSpeed = 8192;
    } else {
        fadeSpeed = 4096;
        targetColour = 0xFFFFFF;
    }
}

// A square range with its edge included, measured in 64 bits so that far apart positions cannot
// overflow.
bool EnemyBase::IsPlayerNear(Fixed range) {
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != layer) return false;
    return std::llabs(int64_t(heroine->position.x) - position.x) <= range &&
           std::llabs(int64_t(heroine->position.y) - position.y) <= range;
}

void EnemyBase::PlayAnimationOrFallback(const AnimSequenceDesc* wanted, const AnimSequenceDesc* fallback) {
    if (StepCountdown() == -1) {
        // When the countdown has run out, this makes UpdateBehavior ask for another state on its
        // next pass, with the fallback shown meanwhile.
        if (ai) ai->stateTimer = 0;
        SetAnimation(fallback, true);
    } else if (Sequence() == wanted) {
        return;
    } else {
        SetAnimation(wanted, true);
    }
    StepAnimation();
}
