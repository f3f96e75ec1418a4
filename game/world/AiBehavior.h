// The default enemy behaviour: a ring of queued commands (run a state for some frames, switch the
// planner's mode, test a condition) that a small patrol-and-attack planner refills, and the answers to
// the events an enemy reports (wall or ledge ahead, trigger, hurt, killed).
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class EnemyBase;
class GameEntity;

struct AiCommand {
    enum Kind : uint16_t { kRunState = 1, kSetMode = 2, kTestCondition = 3 };
    uint16_t kind = 0;
    uint16_t value = 0; // state, mode or condition
    uint16_t frames = 0;
};

// Thirty commands with one slot kept free: full holds 29.
struct AiCommandQueue {
    static constexpr uint16_t kSize = 30;

    // Dropped when full.
    void Push(uint16_t kind, uint16_t value, uint16_t frames);
    bool Empty() const { return readIndex == writeIndex; }
    bool Full() const {
        return uint16_t(writeIndex + 1) == readIndex || (readIndex == 0 && writeIndex == kSize - 1);
    }
    // The command at the read index; the index advances.
    AiCommand Pop();
    void Clear() { readIndex = writeIndex = 0; }
    uint16_t Count() const { return uint16_t((writeIndex + kSize - readIndex) % kSize); }

    AiCommand commands[kSize];
    uint16_t readIndex = 0;
    uint16_t writeIndex = 0;
};

class AiBehaviorBase {
public:
    enum Event : uint32_t {
        kEvent_NoGround = 0x02,
        kEvent_Wall = 0x04,
        kEvent_Trigger = 0x10,
        kEvent_Hurt = 0x20,
        kEvent_Killed = 0x40,
    };

    explicit AiBehaviorBase(EnemyBase* owner);
    virtual ~AiBehaviorBase() = default;
    AiBehaviorBase(const AiBehaviorBase&) = delete;
    AiBehaviorBase& operator=(const AiBehaviorBase&) = delete;

    // The state after current: runs queued commands (planning when the ring runs dry) until one names a
    // state; 0 when none does.
    virtual uint8_t NextState(uint8_t current);
    // True lets the reporting step go on as if nothing had happened.
    virtual bool HandleEvent(uint32_t events) = 0;
    virtual void EmptyHook(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        (void)a, (void)b, (void)c, (void)d;
    }
    virtual void SetMode(uint32_t newMode) { mode = uint8_t(newMode); }
    // How fast to chase the target: with it moving away, k times its speed; standing or coming closer,
    // (k + 7) times, in the other direction. Signed by the owner's facing; 0 without a target.
    virtual int32_t ChaseSpeed(uint32_t k);
    virtual void RefreshTargetPosition();
    virtual void PlanCommands() {}
    virtual void PlanFallback(uint32_t kind, bool clear) { (void)kind, (void)clear; }
    virtual uint8_t EvaluateCondition(uint32_t condition, uint16_t frames) {
        (void)condition, (void)frames;
        return 0;
    }
    virtual uint8_t OwnerState();

    // The current player form becomes the target; then its position is refreshed.
    void AcquireTarget();
    // The player's entity once a target was acquired, else null. Asked of the environment each time: a
    // form change or a respawn replaces the entity and frees the old one.
    GameEntity* Target() const;
    // The owner is within rx, ry pixels of the target position.
    bool Near(int32_t rx, int32_t ry) const;

    EnemyBase* owner;
    AiCommandQueue queue;
    uint8_t mode = 0;
    uint16_t stateTimer = 0;
    FixedVec2 targetPosition;
    bool hasTarget = false;
    uint16_t param = 128;
    uint16_t range1 = 0;
    uint16_t range2 = 0;
};

class AiBehavior : public AiBehaviorBase {
public:
    using AiBehaviorBase::AiBehaviorBase;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
    uint8_t EvaluateCondition(uint32_t condition, uint16_t frames) override;
    virtual uint8_t GetAttackState() { return 12; }
};
