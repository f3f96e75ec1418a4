/*
 * Alternates a slime between walking to and fro and boiling in place. SlimeAi fills the queue with
 * one of two plans, and Slime plays the matching clip, sound and spit by counting the frames spent
 * in the current state. The blobs are handed over to SlimeParticles and live on without the slime.
 * Sounds for walking and boiling depend on the view, while the spitting does not.
 */
#include "game/enemies/Slime.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/SpawnInEffect.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/Mergirl.h"
#include "game/enemies/SlimeParticles.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint8_t kSlimeRow = Slime::kPaletteRow;
constexpr uint32_t kClassSolid = 7, kClassFloor = 6;

const ClipRun kBoil("slime.anm", kSlimeRow, 0, 4, 4, kAnimStep_Loop);
const ClipRun kSlimeIdle("slime.anm", kSlimeRow, 21, 26, 4, kAnimStep_Loop);
const ClipRun kSlimeWalk("slime.anm", kSlimeRow, 27, 35, 4, kAnimStep_Loop);
const ClipRun kSlimeDeath("slime.anm", kSlimeRow, 5, 20, 4, kAnimStep_End);

} // namespace

Slime::Slime(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(kHealth);
    walkSpeed = kWalkSpeed;
    depthBias = 9;
    ai = new SlimeAi(this);
    ai->param = 128;
    EnemyBase::StartAttack();
    if (scriptObjectId != 0) spawnInEffect = new SpawnInEffect(environment);
}

Slime::~Slime() {
    delete ai;
    ai = nullptr;
}

GameEntity* Slime::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Slime>(args);
}

const AnimSequenceDesc& Slime::ClipOf(uint8_t state) {
    static const StateClip kClips[] = {
        {kState_Boil, &kBoil}, {kState_Walk, &kSlimeWalk}, {kState_Dead, &kSlimeDeath}, {kState_Idle, &kSlimeIdle}};
    return ClipOfState(kClips, state, kSlimeIdle);
}

void Slime::Destroy() {
    Mergirl::DestroyWithDrop(*this);
}

// Looks at two points 8 px apart, both 8 px below y. With x at 100, n of 1 and heading right, they
// are 108 and 116. It is a ledge only if the nearer is solid or floor and the farther is class 0
// or 2, so a slime already over a gap finds none.
bool Slime::IsLedgeAt(Fixed x, Fixed y, int32_t n, bool toLeft) {
    const int32_t dir = toLeft ? -1 : 1;
    const int32_t x1 = FixedToInt(x) + dir * n * 8, y1 = FixedToInt(y) + kLedgeProbeBelow;
    const uint32_t c1 = TileClassAt(x1, y1), c2 = TileClassAt(x1 + dir * 8, y1);
    return (c1 == kClassSolid || c1 == kClassFloor) && (c2 == 0 || c2 == 2);
}

void Slime::PlayOnScreen(int32_t sound) {
    if (!IsPointOnScreen(position.x, position.y, 0, 0)) return;
    // Without an environment or a player position the sound starts with the zero point as
    // listener.
    const FixedVec2* listener = environment ? environment->GetPlayerPosition() : nullptr;
    loopSound.Start(PlaySoundEffect(sound), 127, listener ? *listener : FixedVec2{});
}

void Slime::RunState() {
    switch (state) {
    case kState_Walk:
        // The clip's 9 frames of 4 ticks make the 36-frame period, so the sound falls on frames
        // 16, 52, 88 and so on, at the same step of each loop.
        if (framesInState % kWalkSoundPeriod == kWalkSoundFrame) PlayOnScreen(kSound_Walk);
        break;
    case kState_Boil:
        // It spits wherever it is; only the sound waits for the view.
        if (framesInState == kSpitFrame) Spit();
        // The remainder is 0 on frame 0 too, so a boil of 90 frames sounds at 0, 20, 40, 60 and
        // 80. The spit above matches one frame and happens once.
        if (framesInState % kBoilSoundPeriod == 0) PlayOnScreen(kSound_Boil);
        break;
    default:
        break;
    }
    EnemyBase::RunState();
}

void Slime::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Boil:
        SetAnimation(&kBoil.desc, false);
        return;
    case kState_Dead:
        // An exact frame is compared so that the sound plays once, though this runs on each
        // update.
        if (framesInState == kDeathSoundFrame) PlaySoundEffect(kSound_Die);
        PlayDeathClip(*this, kSlimeDeath.desc);
        return;
    case kState_Turn:
        TurnAtOnce(*this, kSlimeIdle.desc);
        return;
    default: {
        // In the air it shows the idle clip whatever its state. An idle slime that is still
        // sliding keeps the walk clip until its speed reaches 0.
        const bool still = !(tileContacts & kContact_Bottom) || (state == kState_Idle && velocity.x == 0);
        SetAnimation(still ? &kSlimeIdle.desc : &kSlimeWalk.desc, false);
        return;
    }
    }
}

SlimeParticles* Slime::Spit() {
    if (!layer) return nullptr;
    // The constructor registers the blobs with the layer's effect list, so nothing is appended
    // here.
    auto* blobs = new SlimeParticles(environment, layer, uint8_t(depth));
    const FixedVec2 at{position.x, FixedWrapSub(position.y, FixedFromInt(kSpitAbove))};
    blobs->SetPosition(at);
    blobs->previousPosition = at;
    return blobs;
}

void SlimeAi::PlanCommands() {
    RefreshTargetPosition();
    if (mode != 0 || !owner || owner->objectType != Slime::kType) return;
    PlanFallback(kPlan_Patrol, true);
    // Half of the time the boil plan clears the patrol just queued and takes its place; the two
    // are not run one after the other.
    if (GameRand() & 1) PlanFallback(kPlan_Boil, true);
}

void SlimeAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    switch (kind) {
    case kPlan_Patrol:
        // The ranges are 20 to 34 frames of standing, a turn, 150 to 164 of walking and 20 to 29
        // of standing, so slimes placed together drift out of step.
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, uint16_t(GameRand() % 15 + 20));
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, uint16_t(GameRand() % 15 + 150));
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, uint16_t(GameRand() % 10 + 20));
        return;
    case kPlan_Boil:
        queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kRunState, Slime::kState_Boil, SlimeAi::kBoilFrames);
        return;
    default:
        return;
    }
}
