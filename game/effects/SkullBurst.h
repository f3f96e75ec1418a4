// The skull emitter's cloud: for its first 29 frames skulls appear on a line sweeping up from below it,
// each fainter than the last; from then on a few rise from a band above it, swaying as they fade.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;

class SkullBurst : public ParticleEmitter {
public:
    static constexpr uint16_t kCount = 30;
    static constexpr uint8_t kSweepFrames = 30;

    // Spread ±64 px for width 0, else ±(width + 2) × 8 px; filed into the layer's effect list.
    SkullBurst(EntityEnvironment* env, EntityLayer* layer, uint8_t width);

    void UpdateState() override;
    // Half the spread in px.
    static int32_t HalfWidth(uint8_t width) { return width == 0 ? 64 : (int32_t(width) + 2) * 8; }

    uint8_t counter = 0;
};
