// The planning that several casters share: patrol in mode 0, their attack in mode 1, nothing in any
// other mode, each time from a cleared ring.
#pragma once

#include "game/world/AiBehavior.h"

class DragonHeadAi : public AiBehavior {
public:
    using AiBehavior::AiBehavior;

    void PlanCommands() override { PlanByMode(*this); }

    // The fallback of the current mode (0 or 1) into a cleared ring.
    static void PlanByMode(AiBehaviorBase& ai) {
        if (ai.mode == 0 || ai.mode == 1) ai.PlanFallback(ai.mode, true);
    }
};
