// The UI tweens' shared use of an easing curve: one unit of progress spread over the tween's seconds.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/core/qzEasingCurve.h"

// Starts the curve of the given type from 0 over one unit of progress.
inline void BeginUnitEasing(qzEasingCurve& easing, int32_t type) {
    easing.type = type;
    easing.value = 0.0f;
    easing.previousValue = 0.0f;
    easing.progress = 0.0f;
    easing.start = 0.0f;
    easing.change = 1.0f;
    easing.duration = 1.0f;
}

// Moves the curve on by step out of seconds, stopping at the end of its unit.
inline void AdvanceUnitEasing(qzEasingCurve& easing, float step, float seconds) {
    if (easing.progress == 1.0f) return;
    easing.progress = std::min(easing.progress + step / seconds, 1.0f);
    easing.previousValue = easing.value;
    easing.value = easing.Evaluate(easing.progress);
}
