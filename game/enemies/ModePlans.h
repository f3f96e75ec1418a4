// Plans that depend only on the mode: each mode names one fallback plan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/world/AiBehavior.h"

struct ModePlan {
    uint8_t mode;
    uint8_t kind;
};

// The ring is cleared; the current mode's plan is queued, none for a mode not listed.
template <size_t N> void PlanOfMode(AiBehaviorBase& ai, const ModePlan (&table)[N]) {
    ai.queue.Clear();
    for (const ModePlan& entry : table)
        if (entry.mode == ai.mode) {
            ai.PlanFallback(entry.kind, false);
            return;
        }
}
