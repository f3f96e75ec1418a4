// The double's planner: a pause, then patterns picked at random without repeats (the last two in the
// first phase, only the last in the second), the death commands and the scripted wait.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"

class HeroineDoubleAi : public AiBehavior {
public:
    enum Mode : uint8_t {
        kMode_Start = 0,
        kMode_PhaseOne = 4,
        kMode_PhaseTwo = 5,
        kMode_Dying = 6,
        kMode_Waiting = 7,
    };
    enum Event : uint32_t { kEvent_ClearRing = 0x400, kEvent_PhaseChange = 0x800 };
    static constexpr uint32_t kPatterns = 8;
    static constexpr uint32_t kPicks = 6;
    static constexpr uint16_t kForever = 65535;

    explicit HeroineDoubleAi(EnemyBase* owner);

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t pattern, bool clear) override;

    // Draws the next pick of the current phase and moves the history on.
    uint8_t Pick();

    uint8_t lastPick = 0;
    uint8_t pickBefore = 0;

private:
    void Run(uint16_t state, uint16_t frames) { queue.Push(AiCommand::kRunState, state, frames); }
};
