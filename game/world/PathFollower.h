// The base of entities that travel along a path drawn into the collision layer with path tiles (types
// 15 to 21): blades, biter fish, moving platforms, flippers and top spikes. The subclass builds the path
// once after construction and follows it every frame before the entity moves.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/AttackRecord.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

namespace Zd {
class CollisionLayer;
}

// The tracer over a collision layer: from a start point it walks the chain of path cells and lists the
// corner points it meets, each turned into an entity position by the box that sits on its anchor.
struct PathTrace {
    static constexpr uint8_t kTypePlain = 15, kTypeFirstCorner = 16, kTypeLastCorner = 21;
    static constexpr uint8_t kNoDirection = 8;
    static constexpr uint32_t kMaxPoints = 255;
    enum End : uint8_t { kEnd_DeadEnd = 0, kEnd_Closed = 1, kEnd_Bound = 2 };

    // One cell found from the cursor: its direction (8 none), its tile type, its anchor in pixels.
    struct Step {
        uint8_t direction = kNoDirection;
        uint8_t type = 0;
        int32_t anchorX = 0, anchorY = 0;
    };

    static uint8_t Reverse(uint8_t direction);
    static bool IsPathType(uint8_t type) { return type >= kTypePlain && type <= kTypeLastCorner; }
    static bool IsCorner(uint8_t type) { return type >= kTypeFirstCorner && type <= kTypeLastCorner; }
    // The direction pointing back to the cell visited two moves ago (moved d, then c); 8 when that cell is
    // not a neighbour.
    static uint8_t Excluded(uint8_t current, uint8_t previous);
    // The first neighbour cell of the cursor's pixel, by the candidate order from current, that is a path
    // cell.
    static Step FindNext(const Zd::CollisionLayer& layer, int32_t cursorX, int32_t cursorY, uint8_t current,
                         uint8_t excluded);
    // The entity position that puts box's point of a corner type on anchor; whole pixels.
    static FixedVec2 PositionOnAnchor(uint8_t type, int32_t anchorX, int32_t anchorY, const TileBody& box);
    // The steps a trace may take on a layer: one per cell.
    static uint32_t StepBound(const Zd::CollisionLayer& layer);

    // Walks from start (whose cell is the first point). With out, fills points 1.. while fewer than
    // capacity points are held (point 0 stays the caller's); returns the corner count, the start's included
    // once.
    uint32_t Run(const Zd::CollisionLayer& layer, const FixedVec2& start, const TileBody& box, FixedVec2* out,
                 uint32_t capacity);

    // What the last run saw.
    uint32_t steps = 0;
    uint8_t end = kEnd_DeadEnd;
    uint8_t endType = 0; // the tile type under the cursor where the trace stopped
};

class PathFollower : public GameEntity {
public:
    enum Mode : uint8_t { kMode_PingPong = 0, kMode_StopAtEnd = 1, kMode_Loop = 2, kMode_Stopped = 3 };
    static constexpr uint32_t kPaletteAsset = 336; // "master_global_palette_1.scn"
    static constexpr Fixed kMinEasedSpeed = 409;   // 0.1 px per frame

    PathFollower(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
                 LevelObjectSpawn* spawn);
    ~PathFollower() override = default;

    // Snaps onto the path tile under box 0 and traces the path into the point list; heads for point 1.
    void BuildPath();
    // This frame's velocity toward the target point, arrival, the point index by mode, easing, clipping.
    void FollowPath();
    void HeadForPoint(uint32_t from, uint32_t to);
    // The speed scaled down by distance / ease distance, at least kMinEasedSpeed, along from -> to.
    void EaseToward(uint32_t from, uint32_t to, Fixed distance);
    void Stop();

    // Record speed / 100 px per frame in 20.12; 0 gives 1 px.
    static Fixed SpeedFromRecord(uint16_t recordSpeed);
    // The distance of two points in 20.12: the root of the sum of the rounded squares.
    static Fixed Distance(const FixedVec2& a, const FixedVec2& b);
    // What a path traveller deals on contact: one hit knocked straight up, guarded 120 frames, no slash
    // impact.
    static AttackRecord ContactAttack(const FixedVec2& source);

    uint32_t LastIndex() const { return pointCount ? pointCount - 1u : 0u; }

    Fixed speed;
    Fixed easeDistance = 0;
    uint8_t pointCount = 0;
    uint8_t currentPoint = 0;
    std::vector<FixedVec2> points;
    uint8_t forward = 1;
    uint8_t mode = kMode_PingPong;
    uint8_t savedMode = kMode_PingPong;
    FixedVec2 savedVelocity;
    uint8_t arrived = 0;

private:
    FixedVec2 VelocityAlong(uint32_t from, uint32_t to, Fixed pathSpeed) const;
    // The velocity at an end point of the path by mode.
    void TurnAtEnd(uint32_t end);
    void Ease();
};
