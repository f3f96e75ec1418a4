/*
 * Drives an enemy that fights in two modes, on the ground and in the air, with a third for
 * standing guard. RunState calls the base step, then ReportWalk or ReportCharge turn what they
 * sense into event bits for OrcAi::HandleEvent. That restarts the queue with a short chain of
 * states, and a kSetMode command at the chain's end switches the mode, which decides what
 * PlanCommands queues next. TakeHit starts the move into the air and ReportCharge starts the one
 * back down. All orcs share one wing clip, whose speed EnterState rewrites.
 */
#include "game/enemies/Orc.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/Wobble2D.h"
#include "game/effects/SpawnInEffect.h"
#include "game/enemies/BoneBurst.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/EnemyClips.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/Mergirl.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"

namespace {

constexpr uint8_t kOrcOnGround = GameEntity::kContact_Bottom;
constexpr uint32_t kBlinkFrames = 4;

const ClipRun kIdleRun("orc.anm", Orc::kPaletteRow, 10, 21, 4, kAnimStep_Loop);
const ClipRun kWalkRun("orc.anm", Orc::kPaletteRow, 37, 46, 4, kAnimStep_Loop);
// Not const: the orcs rewrite its step durations as they fly.
ClipRun s_wingsRun("orc.anm", Orc::kPaletteRow, 0, 7, Orc::kWingTicksCharge, kAnimStep_Loop);
const ClipRun kHitRun("orc.anm", Orc::kPaletteRow, 8, 9, 5, kAnimStep_End);
const ClipRun kTurnRun("orc.anm", Orc::kPaletteRow, 28, 36, 5, kAnimStep_End);

// The grounded states from which a hit starts the take-off. kState_Hit is among them, so a second
// hit during the first restarts that chain.
bool HitSendsItUp(uint8_t state) {
    return state == EnemyBase::kState_Idle || state == EnemyBase::kState_Walk ||
           state == EnemyBase::kState_Turn || state == Orc::kState_Hit;
}

} // namespace

// These are references to the runs' own descriptions, not copies, so comparing Sequence() with
// &kTurn by address works.
const AnimSequenceDesc& Orc::kIdle = kIdleRun.desc;
const AnimSequenceDesc& Orc::kWalk = kWalkRun.desc;
const AnimSequenceDesc& Orc::kWings = s_wingsRun.desc;
const AnimSequenceDesc& Orc::kHit = kHitRun.desc;
const AnimSequenceDesc& Orc::kTurn = kTurnRun.desc;

void Orc::SetWingTicks(int16_t ticks) {
    for (AnimFrameStep& step : s_wingsRun.steps)
        if (step.code >= 0) step.code = ticks;
}

int16_t Orc::WingTicks() {
    // The first step can stand for all, since SetWingTicks gives every timed step the same
    // duration.
    return s_wingsRun.steps.front().code;
}

Orc::Orc(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
         LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    // A value of 1 makes a guard with a single point of health. The spawn-in effect below needs 0
    // here as well as a script id, so a guard goes without it.
    const bool guard = record.params[3] == 1;
    SetHealth(guard ? 1 : kHealth);
    offscreenImmune = 1;
    gravity = 8192;
    airWalkGravity = kAirGravity;
    depthBias = 9;
    velocity = acceleration = FixedVec2{};
    ai = new OrcAi(this);
    ai->param = 128;
    if (guard) ai->mode = OrcAi::kMode_Guard;
    // Inside a constructor this call reaches Orc::StartAttack even if a derived class overrides
    // it.
    StartAttack();
    SetAnimation(&kIdle, false);
    if (scriptObjectId != 0 && record.params[3] == 0) spawnInEffect = new SpawnInEffect(environment);
}

Orc::~Orc() {
    delete ai;
    ai = nullptr;
}

GameEntity* Orc::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Orc>(args);
}

void Orc::DropItem() {
    Mergirl::DropMediumGem(*this);
}

void Orc::StartAttack() {
    Mergirl::StartAttackDamage2(*this);
}

void Orc::EnterState() {
    switch (state) {
    case kState_Idle:
        velocity.x = 0;
        ApplyFriction();
        return;
    case kState_TakeOff:
        PlaySoundEffect(kSound_WingFlap);
        // Reset here and not on entering a charge, so that the count runs on over all charges of
        // one flight.
        flightFrames = 0;
        SetWingTicks(kWingTicksTakeOff);
        return;
    case kState_Pound:
        PlaySoundEffect(kSound_PoundWhoosh);
        SetWingTicks(kWingTicksPound);
        velocity.x = 0;
        ApplyFriction();
        return;
    case kState_Charge:
        PlaySoundEffect(kSound_WingFlap);
        SetWingTicks(kWingTicksCharge);
        // Stops the climb left over from the take-off. ReportCharge zeroes only the acceleration,
        // so without this the orc would go on rising.
        velocity = acceleration = FixedVec2{};
        ApplyFriction();
        return;
    // These two states serve as switches: entering one sets the mode and ends its own timer, so
    // the next plan is made under the new mode.
    case kState_ScriptGuard:
    case kState_ScriptGround:
        if (ai) {
            ai->stateTimer = 0;
            ai->mode = state == kState_ScriptGuard ? OrcAi::kMode_Guard : OrcAi::kMode_Ground;
        }
        return;
    case kState_Dead:
        PlaySoundEffect(kSound_Death);
        PlaySoundEffect(kSound_Bones);
        BurstIntoBones(*this, position);
        EnemyBase::EnterState();
        return;
    default:
        return;
    }
}

void Orc::TakeHit(AttackRecord& record) {
    // A dead orc makes no pain sound and reports no hurt event.
    if (health == 0) return;
    PlaySoundEffect(kSound_Pain);
    if (!HitSendsItUp(state)) {
        EnemyBase::TakeHit(record);
        return;
    }
    blendFrames = kBlinkFrames;
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    EnemyBase::TakeHit(record);
    // Sent after the base has dealt the damage, so HandleEvent can see an owner that is already
    // dead and drop the take-off. A flying or guarding orc ignores the event.
    if (ai) ai->HandleEvent(AiBehaviorBase::kEvent_Hurt);
}

void Orc::ShakeCamera() {
    // The cast yields null both for a missing environment and for one that is not an EnvBase, so a
    // single test covers the two.
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (!level || !level->camera) return;
    auto* shake = new Wobble2D;
    shake->Reset();
    // Set after Reset, so that resetting cannot undo them. The amplitude 0x6000 is 6 px, since
    // 4096 makes one pixel, and only y is given one.
    shake->duration = kShakeFrames;
    shake->amplitude.y = kShakeAmplitude;
    shake->step[1] = kShakeStep;
    // The camera owns it from here and deletes the one it replaces.
    level->camera->InstallShake(shake);
}

void Orc::ReportWalk() {
    uint32_t events = 0;
    if ((tileContacts & kOrcOnGround) && IsLedgeAhead(false)) {
        // Stops at the edge at once, without waiting for the queued turn to begin.
        velocity.x = 0;
        ApplyFriction();
        events |= AiBehaviorBase::kEvent_NoGround;
    }
    // From frame 240 on, each frame has a 1 in 10 chance. A queued walk may last 10000 frames, so
    // this is what usually ends one on long level ground.
    if (framesInState >= kLookAroundAfter && GameRand() % 10 == 0) events |= OrcAi::kEvent_LookAround;
    if (ai) ai->HandleEvent(events);
    acceleration.y = airWalkGravity;
}

void Orc::ReportCharge() {
    ++flightFrames;
    acceleration.y = 0;
    uint32_t events = IsBlockedFront() ? uint32_t(AiBehaviorBase::kEvent_Wall) : 0u;
    if ((tileContacts & kOrcOnGround) && IsLedgeAhead(false)) events |= AiBehaviorBase::kEvent_NoGround;
    const FixedVec2* heroine = environment ? environment->GetPlayerPosition() : nullptr;
    // Four full charges of 120 frames bring the count to 480, so the first frame of a fifth
    // exceeds it. The distance is widened to 64 bits before subtracting, so it cannot overflow,
    // and it is horizontal only: her height does not matter.
    if (flightFrames > kLongFlight ||
        (heroine && std::llabs(int64_t(heroine->x) - position.x) <= FixedFromInt(kAboveHer)))
        events |= OrcAi::kEvent_Pound;
    // Only a wall (or death) makes the answer false and withholds the push. A pound still returns
    // true, so the charge carries on until the hover begins.
    if (events == 0 || (ai && ai->HandleEvent(events)))
        ApproachVelocityX(SignByFacing(Fixed(walkSpeed)), walkAccel);
    ContactAttack();
}

void Orc::RunState() {
    // A guard skips the base step altogether. The switch reads state after that call, so a change
    // made there takes effect in the same frame.
    if (state != kState_Guard) EnemyBase::RunState();
    switch (state) {
    case kState_Walk:
        ReportWalk();
        return;
    case kState_TakeOff:
        acceleration.y = kClimb;
        return;
    case kState_Pound:
        acceleration.y = kPoundFall;
        velocity.x = 0;
        ApplyFriction();
        if (tileContacts & kOrcOnGround) {
            PlaySoundEffect(kSound_Pound);
            ShakeCamera();
            // The landing, not the 300 frames of the command, ends the pound; next in the queue is
            // the switch back to ground mode.
            if (ai) ai->stateTimer = 0;
        }
        return;
    case kState_Charge:
        ReportCharge();
        return;
    case kState_Guard:
        ContactAttack();
        return;
    case kState_Hover:
        // Only the pull is removed here; the case below then stops sideways motion, and velocity.y
        // stays as it was.
        acceleration.y = 0;
        [[fallthrough]];
    case kState_Hit:
        velocity.x = 0;
        ApplyFriction();
        return;
    case kState_Dead:
        ++deathFrames;
        if (deathFrames >= 2) Mergirl::DestroyWithDrop(*this);
        return;
    case kState_Turn:
        velocity = FixedVec2{};
        // The first frame may still show the end of an earlier turn.
        if (framesInState != 0 && Sequence() == &kTurn && Ended()) {
            FlipFacing(*this);
            if (ai) ai->stateTimer = 0;
        }
        return;
    default:
        return;
    }
}

void Orc::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Idle:
        SetAnimation(&kIdle, false);
        return;
    case kState_Walk:
        SetAnimation(&kWalk, false);
        return;
    case kState_Fly:
    case kState_TakeOff:
    case kState_Pound:
    case kState_Charge:
        SetAnimation(&kWings, false);
        return;
    case kState_Hit:
    case kState_Recoil:
        // Asks for a fresh start on the first frame only, so the clip is not held at its
        // beginning.
        SetAnimation(&kHit, framesInState == 0);
        return;
    case kState_Dead:
        PlayDeathClip(*this, kHit);
        return;
    case kState_Turn:
        SetAnimation(&kTurn, framesInState == 0);
        return;
    case kState_AboutFace:
        TurnAtOnce(*this, kWings);
        return;
    case kState_Guard:
        SetAnimation(velocity.x != 0 ? &kWalk : &kIdle, false);
        return;
    default:
        return;
    }
}

void Orc::ContactAttack() {
    GameEntity* heroine = HeroineInContactBox(*this);
    if (!heroine) return;
    // Chosen anew at each contact, because the one record serves every state and would otherwise
    // keep the ramming kind after a pound.
    contactAttack.kind =
        state == kState_Pound ? AttackRecord::kKind_Ramming : AttackRecord::kKind_EnemyContact;
    contactAttack.source = position;
    DeliverAttack(*heroine, contactAttack, false);
}

void OrcAi::PlanCommands() {
    switch (mode) {
    case kMode_Ground:
        PlanFallback(0, true);
        return;
    case kMode_Flying:
        PlanFallback(1, true);
        return;
    case kMode_Guard:
        PlanFallback(2, true);
        return;
    default:
        return;
    }
}

void OrcAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    switch (kind) {
    case 0:
        if (GameRand() % 2 == 0)
            queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, 120);
        else
            queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, 10000);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
        return;
    case 1:
        // A charge and an about-face make one pass; planned again and again, they carry the orc
        // back and forth.
        queue.Push(AiCommand::kRunState, Orc::kState_Charge, 120);
        queue.Push(AiCommand::kRunState, Orc::kState_AboutFace, 120);
        return;
    case 2:
        queue.Push(AiCommand::kRunState, Orc::kState_Guard, 20000);
        return;
    default:
        return;
    }
}

bool OrcAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 300;
        return false;
    }
    auto restart = [this] {
        queue.Clear();
        stateTimer = 0;
    };
    if (mode == kMode_Flying) {
        // The wall comes first and returns, so a pound reported in the same frame is dropped and
        // the orc turns round instead.
        if (events & kEvent_Wall) {
            restart();
            queue.Push(AiCommand::kRunState, Orc::kState_AboutFace, 120);
            return false;
        }
        if (events & kEvent_Pound) {
            restart();
            queue.Push(AiCommand::kRunState, Orc::kState_Hover, 30);
            queue.Push(AiCommand::kRunState, Orc::kState_Pound, 300);
            queue.Push(AiCommand::kSetMode, kMode_Ground, 0);
        }
        return true;
    }
    if (mode != kMode_Ground) return true;
    // Only the first matching event is acted on, so a look-around hides a drop-off seen in the
    // same frame; both begin with a turn.
    if (events & kEvent_LookAround) {
        restart();
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
        // One turn sends the orc back the way it came; a second, on half the draws, leaves it
        // facing as before.
        if (GameRand() % 2 != 0) queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
    } else if (events & kEvent_NoGround) {
        restart();
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
    } else if (events & kEvent_Wall) {
        restart();
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
        return false;
    } else if (events & kEvent_Hurt) {
        restart();
        queue.Push(AiCommand::kRunState, Orc::kState_Hit, 30);
        queue.Push(AiCommand::kRunState, Orc::kState_TakeOff, 45);
        queue.Push(AiCommand::kSetMode, kMode_Flying, 0);
    }
    return true;
}
