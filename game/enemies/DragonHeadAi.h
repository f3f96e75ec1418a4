// The planning that several casters share: patrol in mode 0, their attack in mode 1, nothing in any
// other mode, each time from a cleared ring. The stone dragon head plans this way too: an idle moment,
// then its breath rhythm for good.
#pragma once

#include "game/world/AiBehavior.h"

class DragonHeadAi : public AiBehavior {
public:
    static constexpr uint32_t kEvent_Near = 0x08;
    static constexpr uint32_t kEvent_BreathDone = 0x200;
    static constexpr uint8_t kMode_Idle = 0;
    static constexpr uint8_t kMode_Breathe = 1;

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override { PlanByMode(*this); }
    void PlanFallback(uint32_t kind, bool clear) override;

    // The fallback of the current mode (0 or 1) into a cleared ring.
    static void PlanByMode(AiBehaviorBase& ai) {
        if (ai.mode == 0 || ai.mode == 1) ai.PlanFallback(ai.mode, true);
    }
};
