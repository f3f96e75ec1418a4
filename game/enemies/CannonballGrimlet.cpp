/*
 * Runs a grimlet that only walks until a killing hit switches it to being blown away. The hit sets
 * nothing but the state; RunState then plays the sound and drops the item, while UpdateAnimation
 * launches, spins and finally destroys the body. The blowAway counter links these frames: its full
 * value marks the launch, and its end or leaving the screen marks the removal.
 */
#include "game/enemies/CannonballGrimlet.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/enemies/EnemyClips.h"
#include "game/world/EntityEnvironment.h"

namespace {

constexpr AnimFrameStep kWalkSteps[] = {
    {4, 36}, {4, 37}, {4, 38}, {4, 39}, {4, 40}, {4, 41}, {4, 42}, {4, 43}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kTumbleSteps[] = {{4, 39}, {kAnimStep_End, 0}};

LevelObjectRecord NoRecord() {
    LevelObjectRecord r{};
    return r;
}

} // namespace

const AnimSequenceDesc CannonballGrimlet::kWalk =
    MakeAnimSequence("grimlet.anm", CannonballGrimlet::kPaletteRow, kWalkSteps, std::size(kWalkSteps));
const AnimSequenceDesc CannonballGrimlet::kTumble =
    MakeAnimSequence("grimlet.anm", CannonballGrimlet::kPaletteRow, kTumbleSteps, std::size(kTumbleSteps));

void CannonballGrimletAi::PlanFallback(uint32_t kind, bool clear) {
    (void)kind, (void)clear;
    queue.Clear();
    // A walk of 2000 to 2049 frames; the leading clear drops whatever was queued, regardless of
    // the clear argument.
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, uint16_t(GameRand() % 50 + 2000));
}

CannonballGrimlet::CannonballGrimlet(EntityEnvironment* environment, EntityLayer* layer)
    : EnemyBase(environment, layer, NoRecord(), kAnimationAsset, kPaletteAsset, nullptr) {
    SetHealth(1);
    ai = new CannonballGrimletAi(this);
    ai->param = 128;
    depthBias = 9;
    flammable = 1;
    EnemyBase::StartAttack();
    velocity = acceleration = FixedVec2{};
    gravity = 0;
    airWalkGravity = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0;
    state = kState_Walk;
}

CannonballGrimlet::~CannonballGrimlet() {
    delete ai;
    // The base destructor runs next and must not find the deleted planner.
    ai = nullptr;
}

void CannonballGrimlet::OnKilled(const AttackRecord& record) {
    (void)record;
    state = kState_BlownAway;
}

void CannonballGrimlet::RunState() {
    if (state != kState_BlownAway) {
        EnemyBase::RunState();
        return;
    }
    // Only the first frame in the state acts, so the sound and the drop happen once.
    if (framesInState != 1) return;
    PlaySoundEffect(kSound_LobbedOut);
    DropItem();
}

void CannonballGrimlet::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Walk:
        SetAnimation(&kWalk, false);
        return;
    case kState_Hurt:
        PlayAnimationOrFallback(&kTumble, &kWalk);
        return;
    case kState_Turn:
        if (Ended()) {
            FlipFacing(*this);
            if (ai) ai->stateTimer = 0;
        }
        SetAnimation(&kWalk, false);
        return;
    case kState_BlownAway: {
        SetAnimation(&kTumble, false);
        // True only before the first countdown, so the launch speed is set once and gravity then
        // bends the flight.
        if (blowAway == kBlowAwayFrames) {
            velocity.y = kFlingUp;
            acceleration.y = kFlingGravity;
            const FixedVec2* heroine = environment ? environment->GetPlayerPosition() : nullptr;
            // Level with her, or with no heroine, it flies right.
            velocity.x = !heroine || position.x >= heroine->x ? kFlingAway : -kFlingAway;
        }
        if (blowAway != 0 && IsPointOnScreen(position.x, position.y, 0, 0)) {
            --blowAway;
            // The 16-bit angle wraps: 16 steps of 4096 bring it back to its starting value.
            angle = uint16_t(angle + (velocity.x > 0 ? kSpinStep : uint16_t(-kSpinStep)));
        } else {
            if (ai) ai->stateTimer = 0;
            Destroy();
        }
        return;
    }
    default:
        if ((tileContacts & kContact_Bottom) && velocity.x == 0 && state == kState_Idle) {
            if (ai) ai->stateTimer = 0;
            return;
        }
        SetAnimation(&kWalk, false);
        return;
    }
}
