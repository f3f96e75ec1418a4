/*
 * Chooses an enemy's next state from a ring of queued commands. NextState has PlanCommands fill an
 * empty ring, then pops until a command or a condition gives a state other than 0, and leaves its
 * duration in stateTimer. HandleEvent works on the same ring, timer and mode: it drops the current
 * plan and may queue a reaction, which the following NextState picks up. The mode selects both the
 * plan and the answers to events.
 */
#include "game/world/AiBehavior.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityEnvironment.h"

namespace {

// A remainder below n, which must not be 0: R(30) + 102 is at most 131.
uint16_t R(int n) {
    return uint16_t(GameRand() % n);
}

} // namespace

// Equal indexes mean an empty ring, so a write that would make them meet is refused. After slot 29
// the index goes back to 0.
void AiCommandQueue::Push(uint16_t kind, uint16_t value, uint16_t frames) {
    if (Full()) return;
    commands[writeIndex % kSize] = AiCommand{kind, value, frames};
    writeIndex = uint16_t(writeIndex == kSize - 1 ? 0 : writeIndex + 1);
}

// Does not check for an empty ring: it would return a stale command and move the read index past
// the write index. Callers test Empty first, as NextState does.
AiCommand AiCommandQueue::Pop() {
    const AiCommand command = commands[readIndex % kSize];
    readIndex = uint16_t(readIndex == kSize - 1 ? 0 : readIndex + 1);
    return command;
}

AiBehaviorBase::AiBehaviorBase(EnemyBase* owner) : owner(owner) {
    if (owner) targetPosition = owner->position;
}

uint8_t AiBehaviorBase::OwnerState() {
    return owner ? owner->state : 0;
}

GameEntity* AiBehaviorBase::Target() const {
    return hasTarget && owner && owner->environment ? owner->environment->GetPlayerEntity() : nullptr;
}

void AiBehaviorBase::RefreshTargetPosition() {
    // Without a target the last known position stays; at first that is where the owner was
    // created.
    if (const GameEntity* target = Target()) targetPosition = target->position;
}

void AiBehaviorBase::AcquireTarget() {
    hasTarget = true;
    RefreshTargetPosition();
}

bool AiBehaviorBase::Near(int32_t rx, int32_t ry) const {
    return owner &&
           owner->IsNearPoint(targetPosition.x, targetPosition.y, FixedFromInt(rx), FixedFromInt(ry));
}

uint8_t AiBehaviorBase::NextState(uint8_t current) {
    (void)current;
    if (queue.Empty()) {
        queue.Clear();
        PlanCommands();
    }
    while (!queue.Empty()) {
        const AiCommand command = queue.Pop();
        switch (command.kind) {
        case AiCommand::kRunState:
            stateTimer = command.frames;
            return uint8_t(command.value);
        case AiCommand::kSetMode:
            SetMode(command.value);
            // A mode switch at the end of the ring plans at once in the new mode, so this same
            // call can still find a state. Commands queued behind the switch run first.
            if (queue.Empty()) PlanCommands();
            continue;
        case AiCommand::kTestCondition:
            // A condition that holds has set stateTimer itself; 0 means it failed and the next
            // command gets its turn. Commands behind a successful test stay queued for the next
            // call.
            if (const uint8_t s = EvaluateCondition(command.value, command.frames)) return s;
            continue;
        default:
            return 0;
        }
    }
    return 0;
}

int32_t AiBehaviorBase::ChaseSpeed(uint32_t k) {
    const GameEntity* target = Target();
    if (!target) return 0;
    const int64_t v = target->velocity.x;
    const int64_t speed = std::llabs(v);
    const uint32_t factor = uint16_t(k);
    // Target() is null without an owner, so owner is valid from here on.
    const bool facingLeft = (owner->flags & Entity2D::kFlag_FlipX) != 0;
    const bool away = (owner->position.x >= target->position.x && v < 0) ||
                      (owner->position.x < target->position.x && v > 0);
    // With k = 11, a target speed of 3 and the owner facing right, a target moving away gives -33
    // and one coming closer gives 18 * 3 = 54. Facing left swaps the signs.
    if (away) return int32_t((facingLeft ? 1 : -1) * int64_t(factor) * speed);
    return int32_t((facingLeft ? -1 : 1) * int64_t(factor + 7) * speed);
}

void AiBehavior::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    if (kind != 0) return;
    queue.Push(AiCommand::kRunState, 2, uint16_t(R(30) + 102));
    queue.Push(AiCommand::kRunState, 15, 120);
    queue.Push(AiCommand::kRunState, 3, 200);
}

void AiBehavior::PlanCommands() {
    AcquireTarget();
    switch (mode) {
    case 0:
        PlanFallback(0, true);
        return;
    case 1:
        // The tests run in this order until one gives a state: 15 if the target is not faced, 4 if
        // it is faced but outside range2, the attack state if it is within range1. State 2 comes
        // up when all three fail.
        queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kTestCondition, 3, 0);
        queue.Push(AiCommand::kTestCondition, 2, 0);
        queue.Push(AiCommand::kRunState, 2, uint16_t(R(25) + 30));
        return;
    case 2:
        RefreshTargetPosition();
        [[fallthrough]];
    case 3:
        break;
    default:
        return;
    }
    queue.Clear();
    bool toMode0 = false;
    if (Near(32, 32)) {
        queue.Push(AiCommand::kRunState, 2, uint16_t(R(60) + 20));
        queue.Push(AiCommand::kRunState, 15, 180);
        queue.Push(AiCommand::kRunState, 2, uint16_t(R(60) + 20));
        toMode0 = true;
    } else if (!Near(48, 48) && Near(48, 150)) {
        // The target is within 48 pixels across but between 48 and 150 up or down, so it is
        // roughly above or below the owner.
        queue.Push(AiCommand::kRunState, 2, uint16_t(R(20) + 10));
        queue.Push(AiCommand::kTestCondition, 0, 0);
        if (GameRand() % 8 == 0) queue.Push(AiCommand::kTestCondition, 5, uint16_t(R(45) + 45));
    } else if (!owner->IsFacingX(targetPosition.x)) {
        queue.Push(AiCommand::kRunState, 15, 120);
    } else if (!owner->IsWallAhead()) {
        queue.Push(AiCommand::kTestCondition, 5, uint16_t(R(20) + 10));
    } else if (GameRand() % 4 != 0) {
        // A wall is ahead of an owner that faces its target: three remainders in four give state 2
        // for a while, the fourth returns to mode 0.
        queue.Push(AiCommand::kTestCondition, 9, uint16_t(R(30) + 20));
    } else {
        toMode0 = true;
    }
    // Queued last, so the commands above run out before mode 0 makes its own plan.
    if (toMode0) queue.Push(AiCommand::kSetMode, 0, 0);
}

// Returns the state to enter, or 0 when the condition fails or has no case, such as 7. Each
// success must set stateTimer, because NextState passes the state on without touching it.
uint8_t AiBehavior::EvaluateCondition(uint32_t condition, uint16_t frames) {
    AcquireTarget();
    const bool facing = owner && owner->IsFacingX(targetPosition.x);
    switch (condition) {
    case 0:
        if (facing) return 0;
        stateTimer = 120;
        return 15;
    case 1:
        if (!facing) return 0;
        stateTimer = 120;
        return 15;
    case 2:
        if (!Near(range1, 32)) return 0;
        stateTimer = 120;
        return GetAttackState();
    case 3:
        if (Near(range2, 32) || !facing) return 0;
        stateTimer = frames;
        return 4;
    case 4:
        stateTimer = frames;
        return 3;
    case 5:
        stateTimer = frames;
        return owner && !owner->IsWallAhead() ? 4 : 2;
    case 6:
        if (Near(128, 32) || !facing) return 0;
        stateTimer = frames;
        return 4;
    case 8:
        // ChaseSpeed(11) is at least 11 times the target's horizontal speed, so a result under 10
        // means the target is standing still, or there is none.
        if (std::abs(ChaseSpeed(11)) >= 10 || !facing || !Near(range1, 32)) return 0;
        stateTimer = frames;
        return 2;
    case 9:
        stateTimer = frames;
        return 2;
    default:
        return 0;
    }
}

bool AiBehavior::HandleEvent(uint32_t events) {
    // Death comes before the modes: the plan is dropped, and other events in the same call get no
    // answer.
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 120;
        return false;
    }
    switch (mode) {
    case 0:
        // The wall answer returns at once, so it hides the other events of the same call. The ones
        // below can combine, and a trigger, tested last, sets the timer back to 0 even after a
        // hurt.
        if (events & kEvent_Wall) {
            queue.Clear();
            stateTimer = 0;
            queue.Push(AiCommand::kRunState, 2, uint16_t(R(20) + 60));
            return false;
        }
        if (events & kEvent_NoGround) {
            queue.Clear();
            stateTimer = 0;
        }
        if (events & kEvent_Hurt) {
            queue.Clear();
            stateTimer = 120;
        }
        if (events & kEvent_Trigger) {
            queue.Clear();
            stateTimer = 0;
            // The switch is queued and not made here, so mode 0 lasts until the next NextState
            // pops it and plans for mode 1.
            queue.Push(AiCommand::kSetMode, 1, 0);
            return true;
        }
        return false;
    case 1:
        if (events & kEvent_Wall) stateTimer = 0;
        if (events & kEvent_NoGround) {
            stateTimer = 0;
            return false;
        }
        if (events & kEvent_Hurt) stateTimer = 120;
        return (events & kEvent_Trigger) != 0;
    case 2:
        RefreshTargetPosition();
        [[fallthrough]];
    case 3:
        if (events & kEvent_Wall) {
            queue.Clear();
            // On an odd roll a reaction is queued and the timer is cut to 0. On an even one the
            // ring stays empty, so the planner refills it, and the timer runs on.
            if (GameRand() & 1) {
                queue.Push(AiCommand::kRunState, 2, 20);
                queue.Push(AiCommand::kRunState, 15, 120);
                queue.Push(AiCommand::kRunState, 3, uint16_t(R(20) + 50));
                queue.Push(AiCommand::kRunState, 3, uint16_t(R(20) + 50));
                stateTimer = 0;
            }
        }
        if (events & kEvent_NoGround) {
            queue.Clear();
            queue.Push(AiCommand::kRunState, 2, 20);
            queue.Push(AiCommand::kRunState, 15, 120);
            queue.Push(AiCommand::kRunState, 3, uint16_t(R(30) + 45));
            stateTimer = 0;
        }
        // Later tests override earlier ones: a hurt replaces the reaction a wall or ledge has just
        // queued, and a trigger then empties the ring again and sets mode 1 directly.
        if (events & kEvent_Hurt) {
            queue.Clear();
            queue.Push(AiCommand::kSetMode, 2, 0);
            stateTimer = 120;
        }
        if (events & kEvent_Trigger) {
            queue.Clear();
            SetMode(1);
        }
        return false;
    default:
        return true;
    }
}
