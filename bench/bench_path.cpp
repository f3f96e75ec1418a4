// Path travellers: one tick of 256 followers moving along rectangular loops of path tiles, as a share of
// the 1/60 s frame budget; and tracing a closed loop of 255 corner cells against reading the same cells
// with the collision layer's tile-type lookup alone.
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityLayer.h"
#include "game/world/PathFollower.h"
#include "tools/qzTileTypeGrid.h"

namespace {

constexpr int kFollowers = 256;
constexpr uint16_t kBottomCentre = 17, kPlain = 15;

class GridLayer : public EntityLayer {
public:
    explicit GridLayer(const qzTileTypeGrid& grid)
        : layerBytes(grid.WriteLayer()), typeBytes(qzTileTypeGrid::WriteTypeset()) {
        collision.Bind(layerBytes.data(), uint32_t(layerBytes.size()), typeBytes.data(),
                       uint32_t(typeBytes.size()), "bench-path.lyr");
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }
    EntityList2D* GetObjectList() override { return &objects; }

    std::vector<uint8_t> layerBytes, typeBytes;
    Zd::CollisionLayer collision;
    EntityList2D objects;
};

// Box 0 of 9 x 17 px above its feet; follows its path every frame.
class BenchFollower : public PathFollower {
public:
    BenchFollower(EntityLayer* layer, int16_t x, int16_t y, uint16_t speed)
        : PathFollower(nullptr, layer, Place(x, y, speed), nullptr) {
        acceleration = FixedVec2{};
        BuildPath();
    }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        if (n == 0) out.left = -4, out.right = 4, out.top = -16, out.bottom = 0;
    }
    void UpdateState() override { FollowPath(); }

    static LevelObjectRecord Place(int16_t x, int16_t y, uint16_t speed) {
        LevelObjectRecord record{};
        record.type = 172;
        record.x = x, record.y = y;
        record.params[4] = uint8_t(speed), record.params[5] = uint8_t(speed >> 8);
        return record;
    }
};

// A ring of cells from (c0, r0) to (c1, r1): corners of the bottom-centre type, one cell left plain.
void Ring(qzTileTypeGrid& grid, int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t plainCells) {
    int32_t n = 0;
    const auto put = [&](int32_t c, int32_t r) {
        grid.Set(c, r, uint8_t(n++ < plainCells ? kPlain : kBottomCentre));
    };
    for (int32_t c = c1; c > c0; --c) put(c, r0);
    for (int32_t r = r0; r < r1; ++r) put(c0, r);
    for (int32_t c = c0; c < c1; ++c) put(c, r1);
    for (int32_t r = r1; r > r0; --r) put(c1, r);
}

void PathFollowers256Tick(benchmark::State& state) {
    // 16 x 16 loops of 4 x 3 cells on a 4 x 4 block layer, 16 followers on each at several speeds.
    qzTileTypeGrid grid(4, 4);
    for (int32_t ly = 0; ly < 4; ++ly)
        for (int32_t lx = 0; lx < 4; ++lx)
            Ring(grid, 2 + lx * 16, 2 + ly * 16, 13 + lx * 16, 12 + ly * 16, 0);
    GridLayer layer(grid);
    for (int i = 0; i < kFollowers; ++i) {
        const int loop = i % 16, slot = i / 16;
        // On the ring's bottom row, one slot a cell.
        const auto x = int16_t((2 + (loop % 4) * 16 + slot % 11) * 16 + 8);
        const auto y = int16_t((12 + (loop / 4) * 16) * 16 + 8);
        layer.objects.Append(new BenchFollower(&layer, x, y, uint16_t(50 + 25 * (i % 8))));
    }
    int moving = 0;
    for (Entity2D* e = layer.objects.head; e; e = e->next)
        moving += static_cast<BenchFollower*>(e)->pointCount >= 2;
    if (moving != kFollowers) state.SkipWithError("a follower found no path");
    for (auto _ : state) {
        layer.objects.UpdateAll();
        benchmark::DoNotOptimize(layer.objects.head);
    }
}

// A ring of 256 cells, 255 of them corners, on a 5 x 5 block layer.
struct RingFixture {
    RingFixture() : grid(Grid()), layer(grid) {}
    static qzTileTypeGrid Grid() {
        qzTileTypeGrid g(5, 5);
        Ring(g, 4, 4, 68, 68, 1);
        return g;
    }
    qzTileTypeGrid grid;
    GridLayer layer;
};

void BuildPath255CornerLoop(benchmark::State& state) {
    RingFixture ring;
    // Feet in the ring's bottom-left cell.
    BenchFollower follower(&ring.layer, 4 * 16 + 8, 68 * 16 + 8, 100);
    if (follower.pointCount != 255 || follower.mode != PathFollower::kMode_Loop)
        state.SkipWithError("the ring did not trace as a 255-corner loop");
    for (auto _ : state) {
        follower.BuildPath();
        benchmark::DoNotOptimize(follower.points.data());
    }
}

void ReadRingCells(benchmark::State& state) {
    RingFixture ring;
    std::vector<std::pair<uint16_t, uint16_t>> cells;
    for (int32_t r = 0; r < ring.grid.cellsHigh; ++r)
        for (int32_t c = 0; c < ring.grid.cellsWide; ++c)
            if (ring.grid.At(c, r) != 0) cells.emplace_back(uint16_t(c * 16 + 8), uint16_t(r * 16 + 8));
    if (cells.size() != 256) state.SkipWithError("the ring is not 256 cells");
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const auto& [x, y] : cells) sum += ring.layer.collision.GetTileType(x, y);
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(PathFollowers256Tick)->UseRealTime();
BENCHMARK(BuildPath255CornerLoop)->UseRealTime();
BENCHMARK(ReadRingCells)->UseRealTime();

QZ_FIGURE_CONST(pathFollowers, "path-followers-256-share", "PathFollowers256Tick/real_time", 1.0 / 60,
                "<0.00074", "1/60 s frame budget");
QZ_FIGURE(buildPath, "build-path-255-vs-tile-reads", "BuildPath255CornerLoop/real_time",
          "ReadRingCells/real_time", "<=2.9", "GetTileType over the ring's cells");
