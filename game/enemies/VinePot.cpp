/*
 * Runs the pot as a loop between its AI and its entity. RunState turns the heroine's position into
 * event bits and hands them to HandleEvent, which changes the AI's mode; the mode selects a plan
 * in PlanFallback, and the plan queues the states that RunState and UpdateAnimation then act on.
 * The clips feed back too: RunState reads whether one has ended to cut a state short, fall asleep
 * or finish the death. shotsFired, wakeFlag and deathCounter carry what must outlast a single
 * call.
 */
#include "game/enemies/VinePot.h"

#include <cstdlib>

#include "game/core/GameSoundPlayer.h"
#include "game/effects/PopcornExplosion.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/ModePlans.h"
#include "game/enemies/Projectile.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr uint8_t kVinePotRow = 0;
constexpr uint16_t kAsleepFrame = 23;

const ClipRun kWake("vinepot.anm", kVinePotRow, 23, 33, VinePot::kStep, kAnimStep_End);
const ClipRun kVinePotRise("vinepot.anm", kVinePotRow, 83, 98, VinePot::kStep, kAnimStep_End);
const ClipRun kWatch("vinepot.anm", kVinePotRow, 34, 56, VinePot::kStep, kAnimStep_End);
const ClipRun kWatchLoop("vinepot.anm", kVinePotRow, 34, 56, VinePot::kStep, kAnimStep_Loop);
const ClipRun kVinePotSpit("vinepot.anm", kVinePotRow, MakeAnimRunWithMarker(58, 8, VinePot::kStep, 5, 16));
const ClipRun kClose("vinepot.anm", kVinePotRow, 33, 23, VinePot::kStep, kAnimStep_End);
const ClipRun kVinePotDeath("vinepot.anm", kVinePotRow, 0, 22, 5, kAnimStep_End);
const ClipRun kSeed("vinepot.anm", kVinePotRow, 67, 74, 4, kAnimStep_Loop);

} // namespace

bool VinePotAi::HandleEvent(uint32_t events) {
    // A kill or the dead state comes before all modes: the queue is emptied so that no command of
    // an earlier plan is left to run. All other paths return true.
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 1000;
        return false;
    }
    const bool near = (events & kEvent_Near) != 0, inLine = (events & kEvent_InLine) != 0;
    switch (mode) {
    case kMode_Asleep:
        if (near) SwitchTo(kMode_Wake);
        break;
    case kMode_Wake:
        if (events & kEvent_Awake) SwitchTo(kMode_Watch);
        break;
    case kMode_Watch:
        if (!near)
            SwitchTo(kMode_Close);
        else if (inLine)
            StartSpitting();
        break;
    case kMode_Spit:
        if (!near)
            SwitchTo(kMode_Close);
        else if (!inLine)
            SwitchTo(kMode_Watch);
        break;
    // RunState sends no events from kState_Close, so the way back to watching or spitting is open
    // only before the pot starts to shut.
    case kMode_Close:
        if (inLine)
            StartSpitting();
        else if (near)
            SwitchTo(kMode_Watch);
        break;
    default:
        break;
    }
    return true;
}

// Drops the old mode's queued commands and its remaining time together, so that nothing of the old
// plan delays the new one.
void VinePotAi::SwitchTo(uint8_t next) {
    queue.Clear();
    stateTimer = 0;
    mode = next;
}

void VinePotAi::StartSpitting() {
    SwitchTo(kMode_Spit);
    queue.Push(AiCommand::kTestCondition, 0, 0);
}

void VinePotAi::PlanCommands() {
    // Pairs of mode and plan kind. The kinds are the case numbers of PlanFallback, so kMode_Close
    // with 5 leads to two watch loops and then the closing.
    static constexpr ModePlan kPlans[] = {
        {kMode_Asleep, 1}, {kMode_Spit, 4}, {kMode_Watch, 3}, {kMode_Wake, 2}, {kMode_Close, 5}};
    PlanOfMode(*this, kPlans);
}

void VinePotAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    switch (kind) {
    case 1:
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, 5);
        return;
    case 2:
        queue.Push(AiCommand::kRunState, VinePot::kState_Wake, 100);
        return;
    case 3:
        queue.Push(AiCommand::kRunState, VinePot::kState_Rise, 160);
        queue.Push(AiCommand::kRunState, VinePot::kState_Watch, 250);
        return;
    case 4:
        for (int i = 0; i < 4; ++i) queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Attack, 90);
        return;
    case 5:
        queue.Push(AiCommand::kTestCondition, 1, 0);
        queue.Push(AiCommand::kRunState, VinePot::kState_WatchLoop, 250);
        queue.Push(AiCommand::kRunState, VinePot::kState_WatchLoop, 250);
        queue.Push(AiCommand::kRunState, VinePot::kState_Close, 120);
        return;
    default:
        // The queue was cleared above if asked, so the base is told not to clear.
        AiBehavior::PlanFallback(kind, false);
        return;
    }
}

VinePot::VinePot(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                 LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(5);
    ai = new VinePotAi(this);
    ai->param = 128;
    EnemyBase::StartAttack();
    gravity = 0;
    airWalkGravity = 819;
    depthBias = 9;
    velocity = acceleration = FixedVec2{};
    // UpdateAnimation sets no clip while idle, so the closed frame has to be put up here.
    SetFrame(kAsleepFrame);
    playing = 0;
}

VinePot::~VinePot() {
    delete ai;
    ai = nullptr;
}

GameEntity* VinePot::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<VinePot>(args);
}

void VinePot::TakeHit(AttackRecord& record) {
    if (health == 0) return;
    // Read before the base call, which gets the record by non-const reference. Any fire hit on a
    // living pot completes the achievement, not just a killing one; hits at zero health are
    // dropped above.
    const bool fire = record.kind == AttackRecord::kKind_Fire;
    EnemyBase::TakeHit(record);
    blendFrames = 4;
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    if (fire) CompleteAchievement(kBonfireAchievement);
}

void VinePot::UpdateBehavior() {
    // Dead, it goes when its burst has run, not when the clip ends.
    if (state == kState_Dead) return;
    EnemyBase::UpdateBehavior();
}

void VinePot::ContactAttack() {
    EnemyContactAttack(*this);
}

uint32_t VinePot::SightBits() const {
    const GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != layer) return 0;
    const int64_t dx = std::llabs(int64_t(FixedToInt(heroine->position.x)) - FixedToInt(position.x));
    const int64_t dy = std::llabs(int64_t(FixedToInt(heroine->position.y)) - FixedToInt(position.y));
    uint32_t bits = 0;
    // Near includes its limits, in-line excludes its height limit: at dx 100, a dy of 59 gives
    // both bits, 60 to 125 only near, and 126 none.
    if (dy <= kNearY && dx <= kNearX) bits |= VinePotAi::kEvent_Near;
    if (dy < kInLineY && dx <= kNearX) bits |= VinePotAi::kEvent_InLine;
    return bits;
}

void VinePot::RunState() {
    const uint32_t sight = SightBits();
    const uint32_t near = sight & VinePotAi::kEvent_Near;
    const uint32_t f = framesInState;
    switch (state) {
    case kState_Idle:
        ai->HandleEvent(near);
        break;
    case kState_Wake:
        if (f == 1) PlaySoundEffect(kSound_Wake);
        ai->HandleEvent(f >= kAwakeFrame ? uint32_t(VinePotAi::kEvent_Awake) : 0u);
        break;
    case kState_Rise:
        shotsFired = 0;
        break;
    case kState_Watch:
    case kState_WatchLoop: {
        uint32_t bits = near;
        const GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
        const bool facing = heroine && const_cast<VinePot*>(this)->IsFacingX(heroine->position.x);
        // In-line counts only inside a window of the state, both ends included: frames 89 to 125
        // when the pot faces her, 17 to 53 when it does not. Outside the window she is merely
        // near, and the pot keeps watching.
        const uint32_t from = facing ? 15 * kStep - 1 : 3 * kStep - 1;
        const uint32_t to = facing ? 21 * kStep - 1 : 9 * kStep - 1;
        if (near && (sight & VinePotAi::kEvent_InLine) && f >= from && f <= to)
            bits |= VinePotAi::kEvent_InLine;
        // f > 10 keeps a kWatch clip that already ended as the fallback of kState_Rise from being
        // taken for this state's own.
        if (state == kState_Watch && f > 10 && Sequence() == &kWatch.desc && Ended()) ai->stateTimer = 0;
        if (state == kState_WatchLoop && bits == 0 && f >= 22 * kStep - 1) ai->stateTimer = 0;
        ai->HandleEvent(bits);
        break;
    }
    case kState_Attack: {
        uint32_t bits = near;
        // A round is four seeds. With the fourth out, the in-line bit is withheld from frame 47
        // on, so HandleEvent goes back to kMode_Watch if she is near, and kState_Rise in that plan
        // resets the count.
        if ((sight & VinePotAi::kEvent_InLine) && (shotsFired < kFullRound || f < kSpitCutFrame))
            bits |= VinePotAi::kEvent_InLine;
        ai->HandleEvent(bits);
        if (f == kSpitFrame) {
            ++shotsFired;
            SpitSeed();
        }
        break;
    }
    case kState_Close:
        if (f > 10 && Sequence() == &kClose.desc && Ended()) ai->mode = VinePotAi::kMode_Asleep;
        break;
    case kState_Dead:
        if (f == 0) {
            DropItem();
            PlaySoundEffect(kSound_LobbedOut);
        }
        // Counts ticks once the clip has ended: the first makes the burst, the 20th brings
        // deathCounter to 20 and the 21st destroys the pot. The return keeps the base's RunState
        // from running after Destroy.
        if (Sequence() == &kVinePotDeath.desc && Ended()) {
            // The burst goes off once and finishes alone after the pot has gone.
            if (deathCounter == 0 && layer) {
                CollisionBox box;
                GetCollisionBox(box, 0);
                auto* burst = new PopcornExplosion(environment, layer, box);
                const FixedVec2 at{position.x, FixedWrapAdd(position.y, FixedFromInt(kBurstBelow))};
                burst->SetPosition(at);
                burst->previousPosition = at;
                burst->particles->rate = kBurstRate;
                burst->particles->emissionMode = Particles2D::kEmit_Frames;
                burst->particles->emissionCount = kBurstFrames;
                burst->selfDelete = 1;
            }
            if (deathCounter > 19) {
                Destroy();
                return;
            }
            ++deathCounter;
        }
        break;
    default:
        break;
    }
    EnemyBase::RunState();
}

void VinePot::UpdateAnimation() {
    playing = state != kState_Idle;
    switch (state) {
    case kState_Idle:
        return;
    case kState_Wake:
        wakeFlag = 0;
        SetAnimation(&kWake.desc, false);
        return;
    case kState_Rise:
        // After a wake the rise clip is set even if this first runs at a frame later than 0; later
        // visits restart it at frame 0 through ShowClipOnEntry.
        if (!wakeFlag) {
            SetAnimation(&kVinePotRise.desc, framesInState == 0);
            wakeFlag = 1;
        } else {
            ShowClipOnEntry(kVinePotRise.desc, kWatch.desc);
        }
        return;
    case kState_Watch:
        ShowClipOnEntry(kWatch.desc, kVinePotRise.desc);
        return;
    case kState_WatchLoop:
        SetAnimation(&kWatchLoop.desc, false);
        return;
    case kState_Attack:
        SetAnimation(&kVinePotSpit.desc, false);
        return;
    case kState_Turn:
        SetFlipX((flags & kFlag_FlipX) == 0);
        ai->stateTimer = 0;
        SetAnimation(&kVinePotSpit.desc, true);
        return;
    case kState_Close:
        SetAnimation(&kClose.desc, false);
        return;
    case kState_Dying:
    case kState_Dead:
        // From frame 10 the death clip is left alone, so it can reach the end that RunState waits
        // for.
        if (state == kState_Dead && framesInState >= 10 && Sequence() == &kVinePotDeath.desc) return;
        SetAnimation(&kVinePotDeath.desc, false);
        return;
    default:
        return;
    }
}

// Two states pair the same clips in opposite order: kState_Rise goes from kVinePotRise to kWatch,
// kState_Watch from kWatch to kVinePotRise. Neither clip loops, so the fallback keeps the pot
// moving when the state outlasts the first one.
void VinePot::ShowClipOnEntry(const AnimSequenceDesc& clip, const AnimSequenceDesc& fallback) {
    // Started afresh on entry: the last state may have left the same clip half played.
    if (framesInState == 0)
        SetAnimation(&clip, true);
    else if (Sequence() == &clip && Ended())
        SetAnimation(&fallback, false);
}

Projectile* VinePot::SpitSeed() {
    EntityList2D* shots = Projectile::ShotList(*this);
    // Both checks come before the allocation, so a refusal leaves nothing to free.
    if (!shots || state != kState_Attack) return nullptr;
    auto* seed = new Projectile(environment, layer, kAnimationAsset, kPaletteAsset, &kSeed.desc, kVinePotRow, true);
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    seed->velocity = FixedVec2{facingLeft ? -kSeedSpeed : kSeedSpeed, 0};
    Projectile::Launch(*this, seed, kSeedAhead, kSeedAbove, *shots);
    seed->SetFlipX(!facingLeft);
    return seed;
}
