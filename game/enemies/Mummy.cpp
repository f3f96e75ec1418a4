/*
 * Runs a walking enemy that patrols, lunges when the player is near and dies in a state of its
 * own. The AI queues walk, idle and turn; UpdateAnimation, besides choosing clips, watches for
 * walls, ledges and the player while walking, and either ends the walk or sends the AI the event
 * that replaces the patrol with a wind-up and lunge. A kill moves her to the dying state, where
 * RunState drops the item and UpdateAnimation feeds the particle burst until the entity is
 * destroyed.
 */
#include "game/enemies/Mummy.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/enemies/EnemyClips.h"
#include "game/effects/SpawnInEffect.h"
#include "game/world/EntityFactory.h"

namespace {

// Each step is a duration and a sheet frame, and a marker in the duration's place closes the list:
// eight steps of 6 make a loop of 48 ticks.
constexpr AnimFrameStep kMummyIdleSteps[] = {
    {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}, {6, 7}, {6, 8}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kMummyWalkSteps[] = {{4, 9},
                                        {4, 10},
                                        {4, 11},
                                        {4, 12},
                                        {4, 13},
                                        {4, 14},
                                        {4, 15},
                                        {4, 16},
                                        {4, 17},
                                        {4, 18},
                                        {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kWindUpSteps[] = {{4, 19}, {4, 20}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kLungeSteps[] = {{4, 21}, {4, 22}, {4, 23}, {4, 24}, {4, 25}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kMummyTurnSteps[] = {{4, 26}, {4, 27}, {4, 28}, {4, 29}, {4, 30}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kDeadSteps[] = {{4, 29}, {kAnimStep_End, 0}};

constexpr Fixed kNearRange = FixedFromInt(64);
constexpr uint8_t kMummyOnGround = GameEntity::kContact_Bottom;

} // namespace

const AnimSequenceDesc Mummy::kIdle =
    MakeAnimSequence("mummy.anm", kPaletteRow, kMummyIdleSteps, std::size(kMummyIdleSteps));
const AnimSequenceDesc Mummy::kWalk =
    MakeAnimSequence("mummy.anm", kPaletteRow, kMummyWalkSteps, std::size(kMummyWalkSteps));
const AnimSequenceDesc Mummy::kWindUp =
    MakeAnimSequence("mummy.anm", kPaletteRow, kWindUpSteps, std::size(kWindUpSteps));
const AnimSequenceDesc Mummy::kLunge =
    MakeAnimSequence("mummy.anm", kPaletteRow, kLungeSteps, std::size(kLungeSteps));
const AnimSequenceDesc Mummy::kTurn =
    MakeAnimSequence("mummy.anm", kPaletteRow, kMummyTurnSteps, std::size(kMummyTurnSteps));
const AnimSequenceDesc Mummy::kDead =
    MakeAnimSequence("mummy.anm", kPaletteRow, kDeadSteps, std::size(kDeadSteps));

void MummyAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    if (kind != 0) return;
    // The walk gets 2000 to 2049 frames but normally ends sooner, when a wall or ledge zeroes the
    // timer; the idle and the turn behind it then send the mummy back the other way.
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, uint16_t(GameRand() % 50 + 2000));
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, uint16_t(GameRand() % 120));
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
}

bool MummyAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 600;
        return false;
    }
    if (mode == 0 && (events & 0x08)) {
        // The rest of the patrol is dropped and the running walk ended, so the attack starts at
        // once. With the player behind, the turn must come first or the lunge would go the wrong
        // way.
        queue.Clear();
        stateTimer = 0;
        if (events & kEvent_Behind) queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, uint16_t(GameRand() % 90));
        queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kRunState, Mummy::kState_WindUp, 30);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Attack, 60);
    }
    return true;
}

Mummy::Mummy(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(kHealth);
    flammable = 1;
    ai = new MummyAi(this);
    ai->param = 128;
    Mummy::StartAttack();
    if (scriptObjectId != 0) spawnInEffect = new SpawnInEffect(environment);
    CollisionBox box;
    GetCollisionBox(box, 0);
    // The result is not assigned: the burst gets the address of the member instead, so that it can
    // clear the pointer if the level deletes it first.
    new HeldBurst<PopcornExplosion>(&burst, environment, layer, box);
}

Mummy::~Mummy() {
    // Null here means the level has already deleted the burst, so there is nothing to hand over.
    if (burst) {
        HandOverPopcornBurst(*burst);
        burst->Release();
    }
    delete ai;
    ai = nullptr;
}

GameEntity* Mummy::Construct(const EntityConstructArgs& args) {
    return new Mummy(args.environment, args.layer, args.record, args.spawn);
}

void Mummy::StartAttack() {
    EnemyBase::StartAttack();
    contactAttack.damage = kDamage;
    // The kind depends on the state at the time of the call, so the state must be set before the
    // record is made. A ram also records where the blow came from.
    if (state == kState_Attack) {
        contactAttack.source = position;
        contactAttack.kind = AttackRecord::kKind_Ramming;
    } else {
        contactAttack.kind = AttackRecord::kKind_EnemyContact;
    }
}

void Mummy::EnterState() {
    EnemyBase::EnterState();
    if (state == kState_WindUp)
        PlaySoundEffect(kSound_WindUp);
    else if (state == kState_Attack)
        PlaySoundEffect(kSound_Lunge);
}

bool Mummy::CanBeHit(const AttackRecord& record) {
    (void)record;
    // Being hurt does not protect it; only the two death states do.
    return state != kState_Dead && state != kState_Dying;
}

void Mummy::TakeHit(AttackRecord& record) {
    if (state != kState_Dying) EnemyBase::TakeHit(record);
}

void Mummy::OnKilled(const AttackRecord& record) {
    (void)record;
    FlipFacing(*this);
    // The kill leads to kState_Dying, not kState_Dead, so the AI must be told by event: its own
    // state test would miss it. The event empties the queue and sets the timer to 600, well past
    // the 120 frames the dying state needs.
    state = kState_Dying;
    forceEnter = 0;
    if (ai) ai->HandleEvent(AiBehaviorBase::kEvent_Killed);
}

void Mummy::RunState() {
    if (state != kState_Dying) {
        EnemyBase::RunState();
        return;
    }
    // The base step is skipped while dying. The exact match makes the howl and the drop happen
    // once, early in the death rather than at removal.
    if (framesInState == 1) {
        PlaySoundEffect(kSound_Howl);
        DropItem();
    }
}

void Mummy::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Idle:
        velocity.x = 0;
        if (framesInState == 0) StartAttack();
        SetAnimation(&kIdle, false);
        return;
    case kState_Walk:
        // Tested before walls and ledges, so an attack wins over turning round. A player behind
        // adds 0x800 to 0x08, giving 0x808.
        if (IsPlayerNear(kNearRange)) {
            if (ai) ai->HandleEvent(0x08 | (IsFacingPlayer() ? 0u : MummyAi::kEvent_Behind));
            return;
        }
        // In the air neither edges nor the clip are looked at, so a fall does not end the walk.
        if (tileContacts & kMummyOnGround) {
            if (IsBlockedFront() || IsLedgeAhead(false)) {
                if (ai) ai->stateTimer = 0;
            } else {
                SetAnimation(&kWalk, false);
            }
        }
        return;
    case kState_Attack:
        velocity.x = 0;
        SetAnimation(&kLunge, false);
        // The lunge clip lasts 5 steps of 4, or 20 ticks, so this ends the state long before its
        // queued 60 frames.
        if (Ended() && ai) ai->stateTimer = 0;
        return;
    case kState_Turn:
        ShowTurnClip(*this, &kTurn, &kWalk);
        return;
    case kState_Dying:
        SetAnimation(&kDead, false);
        // Checked each frame because the level may delete the burst during the death. Its rate is
        // set only here, and its position follows the body.
        if (burst) {
            burst->particles->rate = kBurstRate;
            burst->SetPosition(position);
        }
        // Destroy drops nothing here, as the item already fell at frame 1.
        if (framesInState >= kDeadFrames) {
            if (ai) ai->stateTimer = 0;
            Destroy();
        }
        return;
    case kState_WindUp:
        velocity.x = 0;
        SetAnimation(&kWindUp, false);
        return;
    case kState_Hurt:
        ShowClipThenFallBack(*this, &kLunge, &kWalk);
        return;
    default:
        SetAnimation(&kIdle, false);
        return;
    }
}
