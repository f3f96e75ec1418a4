// One shard of a broken jug: it flies up, turns through its group of frames, bounces three times on
// floor tiles, turning back at walls, and ends at its next contact. Its creator places it, sets its
// spawn box and files it into a list.
#pragma once

#include <cstdint>
#include <vector>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;
class EntityLayer;

class JugShards : public ParticleEmitter {
public:
    static constexpr uint32_t kFloorBit = 4;
    static constexpr uint32_t kFloorIdFirst = 23, kFloorIdLast = 33;
    static constexpr uint8_t kBounces = 3;
    static constexpr uint8_t kPaletteRow = 8;
    static constexpr uint16_t kLifetime = 120;

    // Loops frames firstFrame..lastFrame of the shard sheet.
    JugShards(EntityEnvironment* env, EntityLayer* layer, uint8_t firstFrame, uint8_t lastFrame);

    void UpdateState() override;
    // kFloorBit on a floor tile; sets probe to the point below the shard.
    uint32_t TestFloor(const Particle2D& p);

    uint8_t shardCount = 1;
    std::vector<uint8_t> landed;
    Fixed velocityBox[4] = {-8192, -12288, 8192, -8192};
    FixedVec2 probe;
    EntityEnvironment* env;
};
