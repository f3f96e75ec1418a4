// A camera shake generator: per axis a swing of +current for `step` frames, -current for `step` frames,
// then `hold` frames at rest, with the amplitude decaying from cycle to cycle. Game code sets the fields
// (after Reset) or calls Start; the camera that holds it reads GetOffset once per frame.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class Wobble2D {
public:
    static constexpr int32_t kEndless = -1;

    Wobble2D() { Reset(); }
    virtual ~Wobble2D() = default;

    // Every field back to rest: endless, no amplitude, factor 1.0, one-frame steps, no hold.
    virtual void Reset();
    // One frame: advances the cycles and sets offset.
    virtual void Update();
    virtual FixedVec2 GetOffset() const { return offset; }

    // The game's camera shake: 450 frames of 5 px swings (3 frames each way, 6 at rest), y six frames
    // behind x.
    void Start();

    int32_t duration = kEndless; // frames to run; kEndless runs for ever
    uint8_t randomize = 0;       // 1: each cycle swings by a random amount below the amplitude
    FixedVec2 offset;            // the output
    uint32_t frameCount = 0;
    FixedVec2 amplitude;
    FixedVec2 current;            // the amplitude of the running cycle
    FixedVec2 decay;              // factor applied to the amplitude at each new cycle
    FixedVec2 decaySub;           // subtracted after the factor
    uint16_t counter[2] = {0, 0}; // frames left in the running cycle, x and y
    uint16_t step[2] = {1, 1};    // frames of each swing phase
    uint16_t hold[2] = {0, 0};    // frames at rest at the end of a cycle
};
