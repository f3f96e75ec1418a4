// Traces paths over fuzzed tile-type maps: the first bytes pick the layer's size, a collision box, the
// traveller's place, speed, easing and mode; the rest are the cells' tile types (0 or the path types 15
// to 21). Every trace must end within one step per cell of the layer, and 600 frames of following must
// keep the traveller inside the span of its corner points after each path step, landing on a point at
// each arrival.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/qzFuzzSupport.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityLayer.h"
#include "game/world/PathFollower.h"
#include "tools/qzTileTypeGrid.h"

namespace {

class FuzzLayer : public EntityLayer {
public:
    explicit FuzzLayer(const qzTileTypeGrid& grid)
        : bytes(grid.WriteLayer()), types(qzTileTypeGrid::WriteTypeset()) {
        collision.Bind(bytes.data(), uint32_t(bytes.size()), types.data(), uint32_t(types.size()),
                       "fuzz.lyr");
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }

    std::vector<uint8_t> bytes, types;
    Zd::CollisionLayer collision;
};

class FuzzTraveller : public PathFollower {
public:
    FuzzTraveller(EntityLayer* layer, const LevelObjectRecord& record, const TileBody& box, Fixed ease)
        : PathFollower(nullptr, layer, record, nullptr), box(box) {
        acceleration = FixedVec2{};
        easeDistance = ease;
        BuildPath();
    }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        if (n == 0) out.left = box.left, out.right = box.right, out.top = box.top, out.bottom = box.bottom;
    }
    TileBody box;
};

constexpr uint8_t kCellTypes[] = {0, 0, 15, 15, 16, 17, 18, 19, 20, 21};
constexpr size_t kHeader = 12;
constexpr int kFrames = 600;
constexpr int kTracedStarts = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader || size > (1u << 16)) return 0;
    qzTileTypeGrid grid(uint16_t(1 + (data[0] & 1)), uint16_t(1 + ((data[0] >> 1) & 1)));
    for (size_t i = kHeader; i < size && i - kHeader < grid.types.size(); ++i)
        grid.types[i - kHeader] = kCellTypes[data[i] % sizeof(kCellTypes)];
    FuzzLayer layer(grid);
    const Zd::CollisionLayer& collision = layer.collision;
    TileBody box;
    box.left = int8_t(data[1]), box.right = int8_t(data[2]), box.top = int8_t(data[3]),
    box.bottom = int8_t(data[4]);

    // Traces from the first corner cells, as a box's probe there would start them.
    const uint32_t bound = PathTrace::StepBound(collision);
    int traced = 0;
    for (int32_t row = 0; row < grid.cellsHigh && traced < kTracedStarts; ++row) {
        for (int32_t column = 0; column < grid.cellsWide && traced < kTracedStarts; ++column) {
            if (!PathTrace::IsCorner(grid.At(column, row))) continue;
            ++traced;
            PathTrace trace;
            const FixedVec2 start{FixedFromInt(column * 16 + (data[7] & 15)),
                                  FixedFromInt(row * 16 + (data[7] >> 4))};
            const uint32_t count = trace.Run(collision, start, box, nullptr, 0);
            qzFuzz::Require(trace.steps <= bound);
            qzFuzz::Require(trace.end != PathTrace::kEnd_Bound || trace.steps == bound);
            qzFuzz::Require(count >= 1 && count <= bound + 1);
        }
    }

    LevelObjectRecord record{};
    record.type = 126;
    record.x = int16_t(data[5] % grid.cellsWide * 16 + (data[7] & 15));
    record.y = int16_t(data[6] % grid.cellsHigh * 16 + (data[7] >> 4));
    record.params[4] = data[8], record.params[5] = data[9] & 7;
    FuzzTraveller t(&layer, record, box, FixedFromInt(data[10] & 63));
    qzFuzz::Require(t.points.size() == t.pointCount && t.pointCount <= PathTrace::kMaxPoints);
    if (data[11] % 4 == 1) t.mode = PathFollower::kMode_StopAtEnd;
    if (t.pointCount == 0) return 0;
    Fixed minX = t.points[0].x, maxX = minX, minY = t.points[0].y, maxY = minY;
    for (const FixedVec2& p : t.points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        t.Move();
        // Now and then the traveller is stopped for a while and set going again as it was, between its
        // move and its path step as a subclass's update would.
        if (data[11] & 0x80 && frame % 97 == 50) t.Stop();
        if (data[11] & 0x80 && frame % 97 == 70) t.mode = t.savedMode, t.velocity = t.savedVelocity;
        t.FollowPath();
        qzFuzz::Require(t.currentPoint < t.pointCount);
        if (t.arrived) qzFuzz::Require(t.position == t.points[t.currentPoint]);
        // The first step after an arrival may pass the next point; the path step after it brings the
        // traveller back, unless a stop came between.
        if (t.mode != PathFollower::kMode_Stopped || t.arrived)
            qzFuzz::Require(t.position.x >= minX && t.position.x <= maxX && t.position.y >= minY &&
                            t.position.y <= maxY);
    }
    return 0;
}
