// An entity that falls under gravity and resolves itself against a level's collision each update, for
// the scene tests on the recording and the OpenGL device.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/gfx/AnimatedEntity2D.h"
#include "game/world/TileCollision.h"

namespace scene_test {

// A probe of layer's solid tiles (classes 6 and 7), as the game's entities stand on them.
inline TileProbe SolidProbe(const Zd::CollisionLayer* layer) {
    TileProbe probe;
    probe.layer = layer;
    probe.filter.mode = TileFilter::kClassMask;
    probe.filter.value = 0xC0;
    return probe;
}

class Faller : public AnimatedEntity2D {
public:
    Faller(Scene2D* scene, const TileProbe& probe) : AnimatedEntity2D(scene), probe(probe) {
        acceleration.y = 4096 / 4;
        maxVelocity.y = 6 * 4096;
    }
    void UpdateState() override {
        TileBody body;
        body.x = int16_t(position.x >> 12), body.y = int16_t(position.y >> 12);
        body.prevX = int16_t(previousPosition.x >> 12), body.prevY = int16_t(previousPosition.y >> 12);
        body.left = -6, body.right = 6, body.top = -20, body.bottom = 0;
        uint32_t bits = SnapTileBodyToFloor(body, probe, 3);
        bits |= ResolveTileCollision(body, probe, true);
        if (bits & 8) {
            position.y = FixedFromInt(body.y);
            velocity.y = 0;
        }
        position.x = FixedFromInt(body.x);
    }
    TileProbe probe;
};

} // namespace scene_test
