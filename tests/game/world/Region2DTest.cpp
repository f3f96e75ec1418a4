#include "game/world/Region2D.h"

#include <gtest/gtest.h>

#include "game/world/EnvBase.h"
#include "game/world/RoomRectList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzLayerWriter.h"

namespace {

class CountingRegion : public Region2D {
public:
    explicit CountingRegion(int32_t px, int32_t py) { position = {px * 4096, py * 4096}; }
    void Update() override { ++updates; }
    int updates = 0;
};

Rect PixelRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return Rect{l * 4096, t * 4096, r * 4096, b * 4096};
}

TEST(Region2DTest, GridQueriesAtCellEdges) {
    SpatialGrid2D grid;
    grid.Init(3, 2, FixedVec2{100 * 4096, 0}); // cells of 256 px from x 100
    struct Cell {
        int32_t x, y, index;
    };
    const Cell cells[] = {{100, 0, 0},   {355, 255, 0}, {356, 0, 1},   {99, 0, -1},
                          {867, 511, 5}, {868, 0, -1},  {100, 512, -1}};
    for (const Cell& c : cells)
        EXPECT_EQ(grid.CellIndex(FixedVec2{c.x * 4096, c.y * 4096}), c.index) << c.x << "," << c.y;

    auto* edge = new CountingRegion(355, 10); // last pixel of cell 0
    auto* next = new CountingRegion(356, 10); // first pixel of cell 1
    auto* low = new CountingRegion(356, 256); // cell 4
    grid.Insert(edge);
    grid.Insert(next);
    grid.Insert(low);
    grid.Insert(new CountingRegion(50, 10)); // outside: deleted
    EXPECT_EQ(grid.Cell(2), nullptr);

    RegionGroup2D group;
    grid.Query(PixelRect(0, 0, 355, 100), group); // ends on the edge pixel: only cell 0
    EXPECT_EQ(group.activeCount, 1);
    EXPECT_EQ(edge->inside, 1);
    EXPECT_EQ(next->inside, 0);
    grid.Query(PixelRect(356, 0, 356, 255), group); // rows of cell 1 only
    EXPECT_EQ(group.activeCount, 2);
    EXPECT_EQ(low->inside, 0);
    grid.Query(PixelRect(0, 0, 2000, 2000), group); // clamped to the grid; the active ones stay once
    EXPECT_EQ(group.activeCount, 3);
    grid.Query(PixelRect(-50, -50, -1, 10), group); // right of the origin's left: nothing
    EXPECT_EQ(group.activeCount, 3);
    group.UpdateActive();
    EXPECT_EQ(edge->updates, 1);

    // A spawn list keeps what its rectangles cover and lets the rest go.
    RegionSpawnList2D spawns(&group);
    group.grids.push_back(&grid);
    group.spawnList = &spawns;
    auto* view = new RegionRect2D;
    view->rect = PixelRect(300, 0, 360, 100);
    spawns.Append(view);
    group.UpdateSpawnList();
    EXPECT_EQ(group.activeCount, 2);
    EXPECT_EQ(low->inside, 0);
    EXPECT_EQ(edge->inside, 1);
    EXPECT_EQ(group.activeHead, edge);
}

TEST(Region2DTest, RoomRectListReadsEitherKind) {
    sprite_test::ResourceService resources;
    qzLayerWriter writer(1, 1);
    writer.AddRect8({0, 0, 255, 191});
    writer.AddRect16({10, 20, 30, 40, 5, 6, 7, 8});
    writer.AddRect16({1, 2, 3, 4, 9, 0, 0, 1});
    qzResourceHandle* handle = resources.Add("test:rooms.lyr", writer.Write());
    RoomRectList rooms, doors;
    ASSERT_TRUE(rooms.Load("test:rooms.lyr", false));
    ASSERT_TRUE(doors.Load("test:rooms.lyr", true));
    EXPECT_EQ(rooms.Count(), 1u);
    EXPECT_EQ(rooms.Get(0)->right, 256 * 4096);
    EXPECT_EQ(rooms.Get(0)->kind, 0);
    ASSERT_EQ(doors.Count(), 2u);
    EXPECT_EQ(doors.Get(0)->bottom, 41 * 4096);
    EXPECT_EQ(doors.Get(0)->kind, 5);
    EXPECT_EQ(doors.Get(1)->flags, 1);
    EXPECT_EQ(doors.Get(2), nullptr);
    resources.manager.Release(handle);
    EXPECT_FALSE(rooms.Load("test:missing.lyr", false));
    EXPECT_EQ(rooms.Count(), 0u);
}

// Room 0 sizes the spawn grid: an inverted one holds no place (logged with its layer) and the grid takes
// the map; no rectangle makes the grid larger than the map's blocks.
TEST(Region2DTest, InvertedOrOversizedRoomsSizeTheGridByTheMap) {
    struct Case {
        const char* what;
        std::vector<qzLayerWriter::Rect8> rooms;
        uint32_t width, height; // cells
        int32_t originX, originY; // pixels
        bool logged;
    };
    const Case cases[] = {
        {"the map", {{0, 0, 511, 255}}, 2, 1, 0, 0, false},
        {"a room inside the map", {{256, 0, 511, 100}}, 1, 1, 256, 0, false},
        {"right before left", {{300, 0, 20, 255}}, 2, 1, 0, 0, true},
        {"bottom before top", {{0, 200, 511, 10}}, 2, 1, 0, 0, true},
        {"both, to 65535", {{65535, 65535, 0, 0}}, 2, 1, 0, 0, true},
        {"far past the map", {{0, 0, 65535, 65535}}, 3, 2, 0, 0, false},
        {"between blocks and past the map", {{100, 100, 40000, 40000}}, 3, 2, 100, 100, false},
        {"no rooms", {}, 2, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        qzLayerWriter writer(2, 1);
        for (const auto& room : c.rooms) writer.AddRect8(room);
        const std::vector<uint8_t> bytes = writer.Write();
        LayerFile file;
        ASSERT_TRUE(file.Open(bytes.data(), uint32_t(bytes.size()), "test:rooms.lyr")) << c.what;
        LogCapture log;
        RoomRectList rooms;
        rooms.LoadFrom(file, false, "test:rooms.lyr");
        EXPECT_EQ(log.Contains("test:rooms.lyr"), c.logged) << c.what;
        if (c.logged) {
            // It keeps its index and holds no point, not even its own corners.
            ASSERT_EQ(rooms.Count(), 1u) << c.what;
            const LayerRect* room = rooms.Get(0);
            EXPECT_FALSE(room->Contains(room->left, room->top)) << c.what;
            EXPECT_FALSE(room->Contains(room->right, room->bottom)) << c.what;
        }
        SpatialGrid2D grid;
        EnvBase::InitSpawnGrid(grid, rooms.Get(0), file);
        EXPECT_EQ(grid.Width(), c.width) << c.what;
        EXPECT_EQ(grid.Height(), c.height) << c.what;
        EXPECT_EQ(grid.origin, (FixedVec2{c.originX * 4096, c.originY * 4096})) << c.what;
    }
}

} // namespace
