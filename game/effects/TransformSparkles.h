// The sparkles drawn in to the heroine while she changes form: born anywhere within 128 px, pulled to
// the emitter, fading as they go. They stop being born after 60 frames; the form manager removes the
// emitter.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityLayer;
class Scene2D;

class TransformSparkles : public ParticleEmitter {
public:
    static constexpr uint16_t kCount = 30;
    static constexpr uint16_t kBirthFrames = 60;

    // At position; registers itself in the layer's effect list.
    TransformSparkles(Scene2D* scene, EntityLayer* layer, const FixedVec2& position);

    void UpdateState() override;

    uint16_t frames = 0;
};
