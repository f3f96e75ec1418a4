/*
 * Splits the skeleton between a planner and a body. SkeletonAi queues timed states for its current
 * mode, and Skeleton acts out whichever state it is in, then reports events that clear or replace
 * that queue. The body ends a state early by setting ai->stateTimer to 0, so most queued durations
 * are upper limits and not exact lengths. Going down crosses both halves: TakeHit or OnKilled sets
 * the state and reports to the planner, EnterState adds or removes the heap as a solid, and
 * RunState counts the frames until it rises or is destroyed.
 */
#include "game/enemies/Skeleton.h"

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/DebrisBurst.h"
#include "game/effects/SpawnInEffect.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/Mergirl.h"
#include "game/enemies/Projectile.h"
#include "game/gfx/EntityList2D.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint8_t kSkeletonRow = Skeleton::kPaletteRow;

const ClipRun kSkeletonIdle("skeleton.anm", kSkeletonRow, 38, 48, 5, kAnimStep_Loop);
// Shared by every skeleton: each walk rewrites its ticks for the pace it picked.
ClipRun s_walk("skeleton.anm", kSkeletonRow, 61, 72, Skeleton::kPaces[0].ticks, kAnimStep_Loop);
const ClipRun kWindUp("skeleton.anm", kSkeletonRow, 49, 53, 6, kAnimStep_End);
const ClipRun kAim("skeleton.anm", kSkeletonRow, 34, 37, 4, kAnimStep_Loop);
const ClipRun kSkeletonThrow("skeleton.anm", kSkeletonRow, 54, 60, 2, kAnimStep_End);
const ClipRun kLying("skeleton.anm", kSkeletonRow, 33, 33, 4, kAnimStep_End);
// Runs backwards from frame 33 to 12, the collapse clip in reverse. kLying holds frame 33, so
// lying, rising and collapsing join without a jump.
const ClipRun kGetUp("skeleton.anm", kSkeletonRow, 33, 12, 4, kAnimStep_End);
const ClipRun kCollapse("skeleton.anm", kSkeletonRow, 12, 33, 5, kAnimStep_End);
const ClipRun kBone("skeleton.anm", kSkeletonRow, 0, 11, 4, kAnimStep_Loop);

// Only codes of zero or more are tick counts and get rewritten. A negative code keeps its value.
void SetWalkTicks(int16_t ticks) {
    for (AnimFrameStep& step : s_walk.steps)
        if (step.code >= 0) step.code = ticks;
}

} // namespace

Skeleton::Skeleton(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(kHealth);
    gravity = airWalkGravity = kGravity;
    depthBias = 9;
    velocity = acceleration = FixedVec2{};
    ai = new SkeletonAi(this);
    ai->param = 128;
    if (record.type == kTypeLying) ai->mode = SkeletonAi::kMode_Lying;
    // A virtual call in a constructor stops at this class, so this runs Skeleton::StartAttack and
    // the contact damage of 3 is set from the first frame.
    StartAttack();
    if (scriptObjectId != 0) spawnInEffect = new SpawnInEffect(environment);
}

Skeleton::~Skeleton() {
    // Whatever state it went in, the layer must not keep a heap that is gone.
    if (layer && solidMode != 0) {
        qzPrintf("Removing skeleton platform\n");
        layer->RemoveSolid(this);
    }
    // The solid is removed first, while the skeleton is still whole. Nulling ai makes a late
    // Report do nothing instead of reaching a deleted planner.
    delete ai;
    ai = nullptr;
}

GameEntity* Skeleton::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Skeleton>(args);
}

// States without an entry, among them collapsed and shattered, fall back to the collapse clip.
// ClipEnded compares addresses, so this must keep returning the same descriptor for a state.
const AnimSequenceDesc& Skeleton::ClipOf(uint8_t state) {
    static const StateClip kClips[] = {
        {kState_Idle, &kSkeletonIdle}, {kState_Turn, &kSkeletonIdle},   {kState_Walk, &s_walk},  {kState_WindUp, &kWindUp},
        {kState_Aim, &kAim},   {kState_Throw, &kSkeletonThrow}, {kState_Lying, &kLying}, {kState_GetUp, &kGetUp}};
    return ClipOfState(kClips, state, kCollapse);
}

const AnimSequenceDesc& Skeleton::BoneClip() {
    return kBone.desc;
}

// The first step can speak for the whole clip because SetWalkTicks gives each timed step the same
// value.
int16_t Skeleton::WalkTicks() {
    return s_walk.steps.front().code;
}

void Skeleton::ResetWalkClip() {
    SetWalkTicks(kPaces[0].ticks);
}

void Skeleton::Report(uint32_t events) {
    if (ai) ai->HandleEvent(events);
}

// The clip must be the one that belongs to the state. Otherwise a finished clip left over from the
// state before would end the new state at once.
bool Skeleton::ClipEnded(uint8_t clipState) const {
    return Sequence() == &ClipOf(clipState) && Ended();
}

void Skeleton::EnterState() {
    switch (state) {
    case kState_Idle:
        if (GameRand() % kNoticeOddsIdle == 0) Report(SkeletonAi::kEvent_Notice);
        return;
    case kState_Walk: {
        // Speed and ticks are picked as a pair so the feet keep up with the ground. The walk clip
        // has 12 frames, so a loop takes 36 frames at speed 2048, 24 at 4608 and 12 at 9216.
        const Pace& pace = kPaces[GameRand() % 3];
        walkSpeed = pace.speed;
        SetWalkTicks(pace.ticks);
        velocity.x = 0;
        ApplyFriction();
        return;
    }
    // Shows the get-up clip on entry instead of leaving the heap's picture up until the next
    // animation update.
    case kState_GetUp:
        UpdateAnimation();
        return;
    case kState_Collapsed:
        // The solidMode test keeps a heap from joining the layer's solids twice.
        if (layer && solidMode == 0) layer->AddSolid(this, kSolidMode);
        return;
    case kState_Shattered:
        PlaySoundEffect(kSound_Shatter);
        if (layer) {
            layer->RemoveSolid(this);
            auto* rubble = new DebrisBurst(environment, layer, "bashblock_pieces.anm", kRubblePieces,
                                           kRubblePalette, kRubbleRow);
            rubble->SetPosition(position);
            rubble->previousPosition = position;
            // Equal minimum and maximum leave no spread, so the pieces share the skeleton's own
            // depth, cut to eight bits.
            rubble->particles->depthKeyMin = rubble->particles->depthKeyMax = uint8_t(depth);
        }
        return;
    default:
        EnemyBase::EnterState();
        return;
    }
}

// An upright skeleton accepts any kind of attack, a heap only the elephant's. A shattered one
// still passes here and is turned away in TakeHit.
bool Skeleton::CanBeHit(const AttackRecord& record) {
    if (state == kState_Dead) return false;
    if (state == kState_Collapsed) return record.kind == AttackRecord::kKind_Elephant;
    return true;
}

void Skeleton::TakeHit(AttackRecord& record) {
    if (health == 0 || state == kState_Shattered) return;
    if (state == kState_Collapsed) {
        // Only the elephant breaks a heap; emptying its health shatters it through OnKilled.
        if (record.kind == AttackRecord::kKind_Elephant) EnemyBase::TakeHit(record);
        return;
    }
    EnemyBase::TakeHit(record);
    // Starting from 6 points, a hit of 4 leaves 2 and it fights on, while a hit of 5 leaves 1 and
    // it collapses. It gets up with that single point, so the next hit brings it down again.
    if (health > 1) return;
    // A hit that emptied the health has already dropped the gem; it still only collapses.
    health = 1;
    // If the hit emptied the health, OnKilled has already set the shattered state and the dead
    // timer. This event replaces that timer with the switch to collapsed mode, and the state is
    // overwritten below, before the shattering can play out.
    Report(SkeletonAi::kEvent_Collapse);
    PlaySoundEffect(kSound_Collapse);
    state = kState_Collapsed;
}

void Skeleton::OnKilled(const AttackRecord& record) {
    (void)record;
    state = kState_Shattered;
    DropItem();
    // Empties the queue and sets a timer of 600, so no planned state replaces the shattered one
    // during the two frames it needs.
    Report(AiBehaviorBase::kEvent_Killed);
}

void Skeleton::DropItem() {
    Mergirl::DropMediumGem(*this);
}

void Skeleton::HandleActorEvents() {
    if (state == kState_Collapsed || state == kState_Shattered) return;
    EnemyBase::HandleActorEvents();
}

void Skeleton::StartAttack() {
    EnemyBase::StartAttack();
    contactAttack.damage = kContactDamage;
}

// A heap must not hurt, since the heroine can stand on it.
void Skeleton::ContactAttack() {
    if (state == kState_Collapsed || state == kState_Shattered) return;
    EnemyContactAttack(*this);
}

// A layer before the current playfield is not met on the walk, so a skeleton there plays its throw
// clip without releasing a bone.
bool Skeleton::MayThrow() {
    // Its playfield's index less the current one must not be negative: walk on from the current one.
    bool ahead = false;
    if (environment && layer)
        for (EntityLayer* field = environment->GetCurrentPlayfield(); field && !ahead;
             field = environment->GetNextPlayfield(field))
            ahead = field == layer;
    return ahead && IsPointOnScreen(position.x, position.y, FixedFromInt(kThrowViewMarginX),
                                    FixedFromInt(kThrowViewMarginY));
}

Projectile* Skeleton::ThrowBone() {
    PlaySoundEffect(kSound_Throw);
    EntityList2D* shots = layer ? layer->GetList(kEntityList_Projectiles) : nullptr;
    // Tested before the bone is created, so none is left without a list to hold it. The sound has
    // already played by then.
    if (!shots) return nullptr;
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    const int32_t side = facingLeft ? -1 : 1;
    auto* bone = new Projectile(environment, layer, Projectile::kBoneAsset, kPaletteAsset, &kBone.desc,
                                kPaletteRow, true);
    bone->position = bone->previousPosition =
        FixedVec2{FixedWrapAdd(position.x, FixedFromInt(side * kBoneAhead)),
                  FixedWrapSub(position.y, FixedFromInt(kBoneAbove))};
    bone->depth = depth - 1;
    bone->velocity = FixedVec2{side * kBoneSpeedX, kBoneSpeedY};
    // The bone starts upwards at 14336 and loses 409 a frame, so it climbs for about 35 frames
    // before it falls.
    bone->acceleration.y = kBoneFall;
    bone->attack->damage = kBoneDamage;
    bone->SetFlipX(facingLeft);
    shots->Append(bone);
    return bone;
}

void Skeleton::RunState() {
    switch (state) {
    case kState_Walk:
        // Rolled on each walking frame, a chance of 1 in 200. Reporting 0 still lets HandleEvent
        // see that its owner is dead.
        Report(GameRand() % kNoticeOddsWalking == 0 ? SkeletonAi::kEvent_Notice : 0u);
        acceleration.y = airWalkGravity;
        break;
    case kState_WindUp:
        ApplyFriction();
        if (ClipEnded(kState_WindUp) && ai) ai->stateTimer = 0;
        break;
    case kState_Throw:
        // Comparing with one exact frame gives at most one bone per throw. A throw that MayThrow
        // refuses does not count.
        if (framesInState == kThrowFrame && MayThrow()) {
            ++bonesThrown;
            ThrowBone();
        }
        if (ClipEnded(kState_Throw)) {
            // After the first and second bone the timer is cleared and the attack plan runs again;
            // the third sends it back to patrol. The count is not reset, so the attacks that
            // follow end after one throw.
            if (bonesThrown < kBonesBeforeShortAttacks) {
                if (ai) ai->stateTimer = 0;
            } else {
                Report(SkeletonAi::kEvent_DoneThrowing);
            }
        }
        break;
    case kState_Lying:
        if (IsPlayerNear(FixedFromInt(kLyingWakeRange)) && ai) ai->stateTimer = 0;
        ApplyFriction();
        break;
    case kState_Idle:
        ApplyFriction();
        break;
    case kState_GetUp:
        // The mode is still lying or collapsed here, and in both a notice leads straight to an
        // attack.
        if (ClipEnded(kState_GetUp)) Report(SkeletonAi::kEvent_Notice);
        break;
    case kState_Collapsed:
        ApplyFriction();
        if (framesInState > kCollapsedFrames) {
            // The solid goes before it rises, so nobody is carried on a moving skeleton.
            if (layer) layer->RemoveSolid(this);
            ++collapses;
            state = kState_GetUp;
            if (collapses >= kGetUpsForAchievement) CompleteAchievement(kAchievementAndStayDown);
        }
        break;
    case kState_Shattered:
        ++shatterFrames;
        // Destroyed on the second shattered frame. The qualified call bypasses overrides of
        // Destroy, and OnKilled has already dropped the item.
        if (shatterFrames >= 2) GameEntity::Destroy();
        break;
    default:
        break;
    }
    EnemyBase::RunState();
}

void Skeleton::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Turn:
        TurnAtOnce(*this, kSkeletonIdle.desc);
        return;
    case kState_Dead:
        PlayDeathClip(*this, kCollapse.desc);
        return;
    default:
        SetAnimation(&ClipOf(state), false);
        return;
    }
}

void SkeletonAi::TurnBack() {
    Restart();
    if (GameRand() & 1) RunState(EnemyBase::kState_Idle, 60);
    RunState(EnemyBase::kState_Turn, 120);
}

void SkeletonAi::FaceHerAndAttack() {
    Restart();
    queue.Push(AiCommand::kTestCondition, 0, 0);
    queue.Push(AiCommand::kSetMode, kMode_Attack, 0);
}

bool SkeletonAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = kDeadTimer;
        return false;
    }
    switch (mode) {
    case kMode_Patrol:
        // With both a ledge and a wall, TurnBack runs twice, but its Restart throws away the first
        // plan and leaves a single turn. A ledge also outranks a notice, so it does not start an
        // attack at an edge.
        if (events & kEvent_NoGround) TurnBack();
        if (events & kEvent_Wall) {
            TurnBack();
            return false;
        }
        if (!(events & kEvent_NoGround) && (events & kEvent_Notice)) FaceHerAndAttack();
        break;
    case kMode_Attack:
        if (events & kEvent_DoneThrowing) {
            Restart();
            queue.Push(AiCommand::kSetMode, kMode_Patrol, 0);
        }
        break;
    case kMode_Lying:
    case kMode_Collapsed:
        if (events & kEvent_Notice) FaceHerAndAttack();
        break;
    default:
        break;
    }
    // Handled last so that its Restart overrides whatever the mode queued above.
    if (events & kEvent_Collapse) {
        Restart();
        queue.Push(AiCommand::kSetMode, kMode_Collapsed, 0);
    }
    return true;
}

void SkeletonAi::PlanCommands() {
    switch (mode) {
    case kMode_Patrol:
        PlanFallback(kPlan_Patrol, true);
        return;
    case kMode_Attack:
        PlanFallback(kPlan_Attack, true);
        return;
    case kMode_Lying:
        PlanFallback(kPlan_Lying, true);
        return;
    case kMode_Collapsed:
        PlanFallback(kPlan_Collapsed, true);
        return;
    default:
        return;
    }
}

void SkeletonAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    switch (kind) {
    case kPlan_Patrol:
        RunState(EnemyBase::kState_Walk, 10000);
        RunState(EnemyBase::kState_Idle, 60);
        RunState(EnemyBase::kState_Turn, 120);
        return;
    case kPlan_Attack:
        // The wind-up clip lasts 5 frames of 6 ticks, 30 in all, and the throw clip 7 of 2, 14 in
        // all, so both normally end before their 60. Only the aim, 30 to 59 frames, runs its full
        // time.
        RunState(Skeleton::kState_WindUp, 60);
        RunState(Skeleton::kState_Aim, uint16_t(GameRand() % 30 + 30));
        RunState(Skeleton::kState_Throw, 60);
        return;
    case kPlan_Collapsed:
        // Far longer than the 600 frames RunState waits, so the heap rises by that count and not
        // because the command ran out.
        RunState(Skeleton::kState_Collapsed, 65535);
        return;
    case kPlan_Lying:
        RunState(Skeleton::kState_Lying, 10000);
        RunState(Skeleton::kState_GetUp, 10000);
        return;
    default:
        return;
    }
}
