/*
 * Computes a shake offset frame by frame from one down-counter per axis. When a counter is 0,
 * Update loads a new cycle, decays the amplitude and picks the swing; the counter's value then
 * selects the phase. Start builds on Reset, so fields set before Start are lost.
 */
#include "game/core/Wobble2D.h"

#include <cstdlib>

#include "game/core/GameRandom.h"

void Wobble2D::Reset() {
    duration = kEndless;
    randomize = 0;
    offset = FixedVec2::kZero;
    frameCount = 0;
    amplitude = FixedVec2::kZero;
    current = FixedVec2::kZero;
    decay = {kFixedOne, kFixedOne};
    decaySub = FixedVec2::kZero;
    counter[0] = counter[1] = 0;
    step[0] = step[1] = 1;
    hold[0] = hold[1] = 0;
}

void Wobble2D::Update() {
    // frameCount stops here, so the offset stays zero on later calls: with 450, the frames 0 to
    // 449 move.
    if (duration != kEndless && frameCount == static_cast<uint32_t>(duration)) {
        offset = FixedVec2::kZero;
        return;
    }
    if (!amplitude.IsNonZero()) {
        offset = FixedVec2::kZero;
        return;
    }
    Fixed* const amp[2] = {&amplitude.x, &amplitude.y};
    Fixed* const cur[2] = {&current.x, &current.y};
    Fixed* const out[2] = {&offset.x, &offset.y};
    const Fixed factor[2] = {decay.x, decay.y};
    const Fixed sub[2] = {decaySub.x, decaySub.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (counter[axis] == 0) {
            counter[axis] = static_cast<uint16_t>(2 * step[axis] + hold[axis]);
            // The first cycles keep the full amplitude: with 12-frame cycles from frame 0, reloads
            // come at 0, 12 and 24, and 24 is the first above 12.
            if (frameCount > counter[axis]) {
                Fixed a = FixedWrapSub(FixedMulRound(factor[axis], *amp[axis]), sub[axis]);
                if (a > -kFixedOne && a < kFixedOne) a = 0;
                *amp[axis] = a;
            }
            const Fixed a = *amp[axis];
            if (randomize && a != 0) {
                // Widened before the negation, which could overflow for the lowest Fixed value.
                const int64_t magnitude = a < 0 ? -static_cast<int64_t>(a) : a;
                const Fixed r = static_cast<Fixed>(GameRand() % magnitude);
                *cur[axis] = a < 0 ? -r : r;
            } else {
                *cur[axis] = a;
            }
        }
        const uint32_t c = counter[axis];
        // With step 3 and hold 6 the counter starts at 12: 12 to 10 give +current, 9 to 7 give
        // -current, 6 to 1 give rest.
        if (c > static_cast<uint32_t>(step[axis]) + hold[axis])
            *out[axis] = *cur[axis];
        else if (c > hold[axis])
            *out[axis] = FixedWrapSub(0, *cur[axis]);
        else
            *out[axis] = 0;
        if (counter[axis] > 0) --counter[axis];
    }
    ++frameCount;
}

void Wobble2D::Start() {
    Reset();
    duration = 450;
    amplitude = {FixedFromInt(5), FixedFromInt(5)};
    step[0] = step[1] = 3;
    hold[0] = hold[1] = 6;
    // A counter no larger than hold means rest, so y idles for six frames before it loads its
    // first cycle.
    counter[1] = 6;
}
