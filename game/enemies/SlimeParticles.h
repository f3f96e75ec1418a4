// The four blobs a boiling slime spits: they fly up, fall, turn back at walls and stick where they land,
// hurting the heroine on touch (each blob every other frame) until the emitter ends. They share the
// debris burst's floor, wall and hurt tests.
#pragma once

#include <cstdint>

#include "game/effects/DebrisBurst.h"

class SlimeParticles : public DebrisBurst {
public:
    static constexpr uint32_t kCount = 4;
    static constexpr uint16_t kPaletteAsset = 333; // "master_enemy_palette_1.scn"
    static constexpr Fixed kLift = 2 * kFixedOne;

    // Registers itself in the layer's effect list; drawn at depth.
    SlimeParticles(EntityEnvironment* env, EntityLayer* layer, uint8_t depth);

    // The per-frame rule of the blobs.
    void UpdateState() override;
};
