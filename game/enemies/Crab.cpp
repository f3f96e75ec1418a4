/*
 * Runs a walking enemy from a queued plan of turning and long walking, through a fatal hit, to a
 * spin that ends in Destroy. RunState settles the state each frame and UpdateAnimation picks the
 * clip. During the spin UpdateAnimation also sets the launch speeds and counts spinFrames down,
 * and RunState reads that count to drop the item once. Both end a state early by setting
 * ai->stateTimer to 0.
 */
#include "game/enemies/Crab.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/enemies/EnemyClips.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr AnimFrameStep kCrabWalkSteps[] = {{4, 8}, {4, 9}, {4, 10}, {4, 11}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kTurnSteps[] = {{4, 1}, {4, 2}, {4, 3}, {4, 4},
                                        {4, 5}, {4, 6}, {4, 7}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kHitSteps[] = {{4, 0}, {kAnimStep_End, 0}};

constexpr uint8_t kCrabOnGround = GameEntity::kContact_Bottom;
constexpr uint32_t kFootTileEvery = 3;
constexpr Fixed kFootTileStep = FixedFromInt(2);

} // namespace

const AnimSequenceDesc Crab::kWalk =
    MakeAnimSequence("crab.anm", kPaletteRow, kCrabWalkSteps, std::size(kCrabWalkSteps));
const AnimSequenceDesc Crab::kTurn =
    MakeAnimSequence("crab.anm", kPaletteRow, kTurnSteps, std::size(kTurnSteps));
const AnimSequenceDesc Crab::kHit =
    MakeAnimSequence("crab.anm", kPaletteRow, kHitSteps, std::size(kHitSteps));

void CrabAi::PlanCommands() {
    RefreshTargetPosition();
    PlanFallback(0, true);
}

// A kind other than 0 adds nothing, though clear still empties the queue. The 120 frames for the
// turn are an upper limit: its clip has 7 steps of 4 ticks, about 28, and ShowTurnClip ends the
// state after them. The walk lasts 2000 to 2049 frames.
void CrabAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    if (kind != 0) return;
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, uint16_t(GameRand() % 50 + 2000));
}

Crab::Crab(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(1);
    flammable = 1;
    ai = new CrabAi(this);
    ai->param = 128;
    EnemyBase::StartAttack();
    // Assigned after StartAttack, so the crab begins by walking whatever that call leaves in
    // state.
    state = kState_Walk;
    SetAnimation(&kTurn, true);
}

Crab::~Crab() {
    delete ai;
    ai = nullptr;
}

GameEntity* Crab::Construct(const EntityConstructArgs& args) {
    return new Crab(args.environment, args.layer, args.record, args.spawn);
}

// One hit is fatal whatever its damage, because health is forced to 0 after the base handling.
// killed stays set, and RunState uses it to force the spin-off state again on later frames.
void Crab::TakeHit(AttackRecord& record) {
    if (health != 0) {
        EnemyBase::TakeHit(record);
        health = 0;
        blendFrames = 4;
        if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    }
    killed = 1;
    OnKilled(record);
}

void Crab::OnKilled(const AttackRecord& record) {
    (void)record;
    state = kState_SpinOff;
    forceEnter = 0;
    PlaySoundEffect(kSound_LobbedOut);
    if (ai) ai->HandleEvent(AiBehaviorBase::kEvent_Killed);
}

void Crab::RunState() {
    if (killed) state = kState_SpinOff;
    // On matching foot tiles every third frame of the walk adds 2 px, rightward when flipped, and
    // ends the state so that the plan moves on.
    if (state == kState_Walk && framesInState % kFootTileEvery == 0 && MatchesFootTileIds()) {
        position.x = (flags & kFlag_FlipX) ? FixedWrapAdd(position.x, kFootTileStep)
                                           : FixedWrapSub(position.x, kFootTileStep);
        if (ai) ai->stateTimer = 0;
    }
    // The first spin frame in UpdateAnimation lowers spinFrames from 220 to 219, so 219 here marks
    // a spin that has just begun.
    if (state != kState_SpinOff)
        EnemyBase::RunState();
    else if (framesInState == 1 && spinFrames == kSpinFrames - 1)
        DropItem(); // a replan that re-enters the spin-off does not drop again
}

void Crab::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Hurt:
        ShowClipThenFallBack(*this, &kHit, &kWalk);
        return;
    case kState_Turn:
        ShowTurnClip(*this, &kTurn, &kWalk);
        return;
    case kState_SpinOff: {
        if (ai) ai->HandleEvent(AiBehaviorBase::kEvent_Killed);
        SetAnimation(&kHit, false);
        if (spinFrames == kSpinFrames) {
            velocity.y = kSpinUpSpeed;
            acceleration.y = kSpinGravity;
            const FixedVec2* heroine = environment ? environment->GetPlayerPosition() : nullptr;
            // With the heroine to the right it flies left; if she is level, to the left or absent,
            // it flies right.
            velocity.x = heroine && position.x < heroine->x ? -kSpinAwaySpeed : kSpinAwaySpeed;
        }
        if (spinFrames != 0 && IsPointOnScreen(position.x, position.y, 0, 0)) {
            --spinFrames;
            // The angle wraps at 65536, so 16 steps of 4096 bring it back to where it began.
            angle = uint16_t(angle + (velocity.x < 1 ? uint16_t(-kSpinStep) : kSpinStep));
        } else {
            if (ai) ai->stateTimer = 0;
            Destroy();
        }
        return;
    }
    default:
        if (tileContacts & kCrabOnGround) {
            if (velocity.x == 0 && state == kState_Idle) {
                if (ai) ai->stateTimer = 0;
                return;
            }
        }
        SetAnimation(&kWalk, false);
        return;
    }
}

void Crab::ContactAttack() {
    if (state == kState_SpinOff) return;
    EnemyBase::ContactAttack();
}
