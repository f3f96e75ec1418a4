// Pieces thrown out at once that fall, bounce on floor tiles, turn back at walls and settle: block,
// statue and skeleton rubble and bones. The rule reads the layer's tiles itself rather than the
// emitter's tile test, so pieces land instead of ending in the floor.
#pragma once

#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;
class EntityLayer;
struct TileType;
namespace Zd {
class CollisionLayer;
}

class DebrisBurst : public ParticleEmitter {
public:
    static constexpr uint32_t kFloorBit = 4, kCeilingBit = 1;
    static constexpr uint32_t kSolidKind = 7;
    static constexpr uint32_t kFloorId = 23, kLedgeId = 36;
    static constexpr uint16_t kShortLifetime = 8;

    // count pieces of animation, all born on the first frame, in row of the palette of the asset index;
    // registers itself in the layer's effect list.
    DebrisBurst(EntityEnvironment* env, EntityLayer* layer, const char* animation, uint32_t count,
                uint16_t paletteAsset, uint8_t row);

    void UpdateState() override;
    // kFloorBit when the piece stands on a floor, kCeilingBit when its head touches one; sets probe to
    // the point below it.
    uint32_t TestFloor(const Particle2D& p);
    // A solid tile just left or right of the piece.
    bool TestWall(const Particle2D& p) const;
    // Hits the player with the contact attack when the piece lies in her box 1 on this layer.
    void HurtPlayer(const Particle2D& p);

    // The tile at a pixel; the empty tile for points at or left of / above 0, none outside the layer.
    static const TileType* TileAt(const Zd::CollisionLayer* collision, int32_t px, int32_t py);
    // A solid tile at one pixel left or right of the particle.
    static bool WallBeside(const Zd::CollisionLayer* collision, const Particle2D& p);

    uint32_t pieceCount;
    uint32_t landings = 0;
    Fixed velocityBox[4] = {-6144, -24576, 6144, -12288};
    FixedVec2 probe;
    uint8_t bounce = 1;
    uint8_t hurt = 0;
    EntityEnvironment* env;

private:
    const Zd::CollisionLayer* Collision() const;
};
