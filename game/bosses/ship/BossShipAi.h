// The walking ship's two fights: each programme turns the AI mode into a queue of ship states. The
// first fight also answers the level script's regroup; the second mixes six attack patterns.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"

class BossShipAiA : public AiBehavior {
public:
    enum Mode : uint8_t {
        kMode_Cycle = 4,
        kMode_Beaten = 5,
        kMode_Start = 6,
        kMode_Retreat = 7,
        kMode_CounterAttack = 9,
        kMode_AfterHit = 10,
        kMode_Regroup = 11,
        kMode_FirstGrab = 12,
    };
    enum Event : uint32_t {
        kEvent_Interrupt = 0x1000, // empties the queue
        kEvent_RunOut = 0x2000,    // the current state runs until it ends itself
        kEvent_Regroup = 0x4000,
    };
    static constexpr uint16_t kRunOutFrames = 9999;
    static constexpr uint16_t kKilledFrames = 120;

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;

protected:
    // Cases the two programmes share; false for an event neither knows.
    bool HandleCommonEvent(uint32_t events, bool* answer);
    // The player form becomes the target, its position refreshed.
    void Aim();
    void Run(uint16_t state, uint16_t frames) { queue.Push(AiCommand::kRunState, state, frames); }
    // The ship stands more than 30 px left of its point B.
    bool ShortOfB() const;
};

class BossShipAiB : public BossShipAiA {
public:
    static constexpr uint32_t kPatterns = 6;

    using BossShipAiA::BossShipAiA;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    // Kind 2 appends the barrel cycle: grab, a short hold, throw, then two quick grabs and throws.
    void PlanFallback(uint32_t kind, bool clear) override;
    // Appends attack pattern r (0-5) of the cycle.
    void PlanPattern(uint32_t r);

private:
    void WalkToA();
    void AnchorWithVolleys();
    void WalkBackWithLobs(uint16_t frames);
};
