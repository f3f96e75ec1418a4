/*
 * Feeds the walking ship's state machine by pushing timed states onto a queue. PlanCommands aims
 * at the player, then switches on the mode and pushes that mode's states in the order they should
 * run. Some modes also set the mode for the next planning, so a hit leads on to the retreat and a
 * counterattack back to the cycle. HandleEvent cuts across the plan by clearing the queue or
 * changing the running state's timer. The second programme reuses the first one's aiming, position
 * test and shared event cases but plans its own moves.
 */
#include "game/bosses/ship/BossShipAi.h"

#include "game/core/GameRandom.h"
#include "game/bosses/ship/BossShip.h"
#include "game/world/EntityEnvironment.h"

namespace {

constexpr Fixed kNear = FixedFromInt(30);
using S = BossShip::State;

// The cast is unchecked, so the owner must be a BossShip. A null owner stays null, which is why
// callers test it before reading a point.
const BossShip* Ship(const EnemyBase* owner) {
    return static_cast<const BossShip*>(owner);
}

} // namespace

void BossShipAiA::Aim() {
    RefreshTargetPosition();
    hasTarget = true;
}

// Widened to 64 bits so the subtraction can't overflow. With B at 200 px, a ship at 169 px is
// short of it and one at 170 px is not. Without an owner the answer is false and no run is
// planned.
bool BossShipAiA::ShortOfB() const {
    return owner && int64_t(Ship(owner)->pointB.x) - owner->position.x > kNear;
}

bool BossShipAiA::HandleCommonEvent(uint32_t events, bool* answer) {
    // Death is tested first and wins over the other bits of the same call. It is the one shared
    // case that answers false.
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = kKilledFrames;
        *answer = false;
        return true;
    }
    *answer = true;
    // An interrupt returns at once, so a run-out bit in the same call is not looked at.
    if (events & kEvent_Interrupt) {
        queue.Clear();
        return true;
    }
    if (events & kEvent_RunOut) {
        stateTimer = kRunOutFrames;
        return true;
    }
    return false;
}

bool BossShipAiA::HandleEvent(uint32_t events) {
    bool answer = true;
    // Regroup is reached only when no shared case applied, so a dead ship is given no new moves
    // here.
    if (HandleCommonEvent(events, &answer)) return answer;
    if (events & kEvent_Regroup) {
        // The old moves go first, or the jump would wait behind them.
        queue.Clear();
        Run(S::kState_Jump, 1600);
        Run(S::kState_Fall, 1600);
        Run(S::kState_Stomp, 180);
        Run(S::kState_Idle, 6000);
        SetMode(kMode_Regroup);
    }
    return true;
}

void BossShipAiA::PlanCommands() {
    Aim();
    switch (mode) {
    case kMode_Cycle:
        Run(S::kState_Idle, 60);
        // The walk is planned only from more than 30 px right of A: with A at 100 px, a ship at
        // 131 px walks and one at 130 px grabs from where it stands.
        if (owner && int64_t(Ship(owner)->pointA.x) + kNear < owner->position.x) {
            Run(S::kState_Turn53, 300);
            Run(S::kState_SlowWalkLeft, 400);
            Run(S::kState_Turn55, 300);
        }
        Run(S::kState_Grab, 600);
        Run(S::kState_Hold, 180);
        Run(S::kState_Throw, 600);
        Run(S::kState_Idle, 60);
        Run(S::kState_Anchor, 600);
        return;
    case kMode_Beaten:
        Run(S::kState_Sink, 65535);
        return;
    case kMode_Start:
        Run(S::kState_Wait, 20000);
        return;
    case kMode_AfterHit:
        if (ShortOfB()) Run(S::kState_RunRight, 90);
        // The mode moves on before the fall through, so the run towards B is planned once and the
        // next planning starts with the leap.
        SetMode(kMode_Retreat);
        [[fallthrough]];
    case kMode_Retreat:
        Run(S::kState_LeapBack, 1600);
        Run(S::kState_Drop, 1600);
        Run(S::kState_Splash, 1600);
        return;
    case kMode_CounterAttack:
        Run(S::kState_GlideLeft, 60000);
        Run(S::kState_Wait, 120);
        Run(S::kState_FiringRun, 600);
        Run(S::kState_Wait, 60);
        Run(S::kState_Jump, 1600);
        Run(S::kState_Fall, 1600);
        Run(S::kState_Stomp, 180);
        SetMode(kMode_Cycle);
        return;
    case kMode_Regroup:
        Run(S::kState_Idle, 20000);
        return;
    case kMode_FirstGrab:
        Run(S::kState_Grab, 600);
        Run(S::kState_Hold, 180);
        Run(S::kState_Throw, 600);
        SetMode(kMode_Cycle);
        return;
    default:
        return;
    }
}

bool BossShipAiB::HandleEvent(uint32_t events) {
    bool answer = true;
    // Only the answer counts here. An event that no shared case knows leaves it true, so regroup
    // changes nothing in this programme.
    HandleCommonEvent(events, &answer);
    return answer;
}

void BossShipAiB::PlanFallback(uint32_t kind, bool clear) {
    // Clearing comes before the test of the kind, so another kind with clear set still empties the
    // queue.
    if (clear) queue.Clear();
    if (kind != 2) return;
    Run(S::kState_Grab, 600);
    Run(S::kState_Hold, 30);
    Run(S::kState_Throw, 600);
    Run(S::kState_QuickGrab, 600);
    Run(S::kState_Throw, 600);
    Run(S::kState_QuickGrab, 600);
    Run(S::kState_Throw, 600);
}

void BossShipAiB::WalkToA() {
    Run(S::kState_Turn53, 500);
    Run(S::kState_SlowWalkLeft, 500);
    Run(S::kState_Turn55, 600);
    Run(S::kState_Idle, 60);
}

void BossShipAiB::AnchorWithVolleys() {
    Run(S::kState_AnchorWithVolleys, 600);
    Run(S::kState_Idle, 60);
}

void BossShipAiB::WalkBackWithLobs(uint16_t frames) {
    Run(S::kState_Turn54, 600);
    Run(S::kState_WalkWithLobs, frames);
    Run(S::kState_Turn56, 600);
}

void BossShipAiB::PlanPattern(uint32_t r) {
    const uint16_t back = r <= 1 ? 240 : 600;
    // Clear must be false, because the barrel cycle goes behind moves this same pattern may
    // already have queued.
    auto barrels = [this] { PlanFallback(2, false); };
    switch (r) {
    case 0:
        // The comma operator works left to right, so the moves are queued in the order written.
        WalkToA(), AnchorWithVolleys(), WalkBackWithLobs(back), Run(S::kState_Idle, 60), barrels();
        return;
    case 1:
        AnchorWithVolleys(), WalkToA(), AnchorWithVolleys(), WalkBackWithLobs(back);
        Run(S::kState_Idle, 60), barrels();
        return;
    case 2:
        barrels(), Run(S::kState_Idle, 60), WalkToA(), AnchorWithVolleys(), WalkBackWithLobs(back);
        return;
    case 3:
        AnchorWithVolleys(), WalkToA(), barrels(), Run(S::kState_Idle, 60), WalkBackWithLobs(back);
        return;
    case 4:
        WalkToA(), barrels(), Run(S::kState_Idle, 60), WalkBackWithLobs(back), Run(S::kState_Idle, 60);
        Run(S::kState_AnchorWithVolleys, 600);
        return;
    default:
        AnchorWithVolleys(), WalkToA(), WalkBackWithLobs(back), Run(S::kState_Idle, 60), AnchorWithVolleys();
        barrels();
        return;
    }
}

void BossShipAiB::PlanCommands() {
    Aim();
    switch (mode) {
    case kMode_Cycle:
        Run(S::kState_Idle, 60);
        // The remainder is 0 to 5, and 5 lands in the default case of PlanPattern.
        PlanPattern(uint32_t(GameRand() % kPatterns));
        return;
    case kMode_Beaten:
        Run(S::kState_Death, 3600);
        return;
    case kMode_Start:
        Run(S::kState_Idle, 20000);
        return;
    case kMode_AfterHit:
        if (ShortOfB()) Run(S::kState_RunWithLobs, 600);
        SetMode(kMode_Retreat);
        [[fallthrough]];
    case kMode_Retreat:
        Run(S::kState_LeapBack, 1600);
        Run(S::kState_Drop, 1600);
        Run(S::kState_Splash, 1600);
        return;
    case kMode_CounterAttack:
        Run(S::kState_GlideLeft, 600);
        Run(S::kState_Wait, 30);
        Run(S::kState_FiringRun, 600);
        Run(S::kState_GlideLeft, 600);
        Run(S::kState_Wait, 30);
        Run(S::kState_FastFiringRun, 600);
        // At 3 health the ship makes two firing runs, at 2 or less a third.
        if (owner && owner->health <= 2) {
            Run(S::kState_GlideLeft, 600);
            Run(S::kState_Wait, 30);
            Run(S::kState_FasterFiringRun, 600);
            Run(S::kState_Wait, 60);
        }
        Run(S::kState_GlideLeftToB, 600);
        Run(S::kState_Jump, 1600);
        Run(S::kState_Fall, 1600);
        Run(S::kState_Stomp, 180);
        SetMode(kMode_Cycle);
        return;
    default:
        return;
    }
}
