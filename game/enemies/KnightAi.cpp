/*
 * Plans the knight's behaviour as queued states with time limits, in a patrol mode and an engaged
 * mode. PlanCommands fills the queue for the current mode, and HandleEvent interrupts that plan
 * when a report calls for it. An interruption clears the queue and zeroes the timer, so the new
 * commands take over at once.
 */
#include "game/enemies/KnightAi.h"

#include "game/core/GameRandom.h"
#include "game/world/EnemyBase.h"

namespace {

// These values are queued as plain state numbers, so they must stay equal to the knight's own.
enum KnightState : uint8_t {
    kKnightAiIdle = 2,
    kKnightAiWalk = 3,
    kKnightAiAttack = 12,
    kKnightAiTurn = 15,
    kRaiseShield = 20,
    kLowerShield = 21,
    kKnightAiGuard = 22,
    kKnightAiBlock = 23,
    kRetreat = 25,
};

uint16_t GuardFrames() {
    // Gives 60 to 239 frames, so the length of a guard cannot be predicted.
    return uint16_t(GameRand() % 180 + 60);
}

} // namespace

void KnightAi::PlanCommands() {
    if (mode == kMode_Patrol)
        PlanFallback(kPlan_Patrol, true);
    else if (mode == kMode_Engaged)
        PlanFallback(kPlan_Engage, true);
}

void KnightAi::QueueAttackTail() {
    RunState(kLowerShield, 240);
    queue.Push(AiCommand::kTestCondition, 0, 0);
    // The 300 is an upper limit; the knight zeroes the timer at attack frame 105.
    RunState(kKnightAiAttack, 300);
    RunState((GameRand() & 1) == 0 ? kRetreat : kKnightAiIdle, 60);
}

void KnightAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    if (kind == kPlan_Patrol) {
        RunState(kKnightAiWalk, 300);
        RunState(kKnightAiIdle, 60);
        RunState(kKnightAiTurn, 120);
    } else if (kind == kPlan_Engage) {
        RunState(kRaiseShield, 120);
        RunState(kKnightAiGuard, GuardFrames());
        QueueAttackTail();
    }
}

bool KnightAi::TurnBackAtEdges(uint32_t events) {
    if (!(events & (kEvent_NoGround | kEvent_Wall))) return true;
    queue.Clear();
    stateTimer = 0;
    RunState(kKnightAiIdle, 60);
    RunState(kKnightAiTurn, 120);
    // Only a wall yields false; a ledge alone queues the same turn but returns true.
    return (events & kEvent_Wall) == 0;
}

bool KnightAi::HandleEvent(uint32_t events) {
    // Death is tested first, so no later report can queue new commands for a dead knight.
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = kDeadTimer;
        return false;
    }
    if (mode == kMode_Patrol) {
        if (events & (kEvent_NoGround | kEvent_Wall)) return TurnBackAtEdges(events);
        if (events & kEvent_Near) {
            queue.Clear();
            stateTimer = 0;
            queue.Push(AiCommand::kTestCondition, 0, 0);
            queue.Push(AiCommand::kSetMode, kMode_Engaged, 0);
        }
        return true;
    }
    if (mode != kMode_Engaged) return true;
    // Must come before the kEvent_Near test: a blocked hit is reported without kEvent_Near and
    // would otherwise count as the heroine having left.
    if (events & kEvent_Hurt) {
        queue.Clear();
        stateTimer = 0;
        queue.Push(AiCommand::kTestCondition, 0, 0);
        RunState(kKnightAiBlock, 120);
        // Three times in four the block is followed by a short extra guard.
        if (GameRand() % 4 != 0) RunState(kKnightAiGuard, 15);
        QueueAttackTail();
    } else if (!(events & kEvent_Near)) {
        queue.Clear();
        stateTimer = 0;
        RunState(kLowerShield, 240);
        queue.Push(AiCommand::kSetMode, kMode_Patrol, 0);
    } else if (events & kEvent_HitWhileIdle) {
        queue.Clear();
        stateTimer = 0;
        RunState(kRaiseShield, 120);
        RunState(kKnightAiGuard, GuardFrames());
        QueueAttackTail();
    }
    if (!(events & (kEvent_NoGround | kEvent_Wall))) return true;
    const bool goOn = TurnBackAtEdges(events);
    // Pushed after the turn's commands, because TurnBackAtEdges clears the queue; patrol resumes
    // once the knight has turned.
    queue.Push(AiCommand::kSetMode, kMode_Patrol, 0);
    return goOn;
}
