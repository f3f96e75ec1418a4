#include "tools/qzDemoLevel.h"

#include <gtest/gtest.h>

#include <map>

#include "game/framework/AssetNameTable.h"
#include "game/framework/CollisionLayer.h"
#include "game/framework/GameBits.h"
#include "game/framework/LayerFile.h"
#include "game/framework/LevelObjectSpawn.h"
#include "game/framework/SceneFile.h"
#include "game/framework/TileCollision.h"
#include "game/framework/TileSetFile.h"

namespace {

// A body falling under gravity for 120 ticks, resolved each tick as the entities do.
TileBody Fall(const TileProbe& probe, int16_t x, int16_t y) {
    TileBody body;
    body.x = x, body.y = y, body.prevX = x, body.prevY = y;
    body.left = -6, body.right = 6, body.top = -20, body.bottom = 0;
    int16_t vy = 0;
    for (int tick = 0; tick < 120; ++tick) {
        body.prevX = body.x;
        body.prevY = body.y;
        vy = int16_t(vy < 6 ? vy + 1 : 6);
        body.y = int16_t(body.y + vy);
        if (SnapTileBodyToFloor(body, probe, 3) & 8) vy = 0;
        if (ResolveTileCollision(body, probe, true) & 8) vy = 0;
    }
    return body;
}

TEST(DemoLevelTest, FilesParseAndBodiesComeToRest) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
    ASSERT_EQ(files.size(), 7u);
    SceneFile scene;
    const std::vector<uint8_t>& scn = files[demo_level::kSceneName];
    ASSERT_TRUE(scene.Open(scn.data(), uint32_t(scn.size()), demo_level::kSceneName));
    EXPECT_STREQ(AssetNameTable::Name(scene.LayerAsset(1)), "cave_pf_1.lyr");
    EXPECT_STREQ(AssetNameTable::Name(scene.LayerAsset(2)), demo_level::kFrontLayerName);
    for (const char* name : {"cave_pf_1.lyr", "cave_pf_1_s1.lyr", demo_level::kFrontLayerName}) {
        LayerFile layer;
        ASSERT_TRUE(layer.Open(files[name].data(), uint32_t(files[name].size()), name)) << name;
        EXPECT_GT(layer.BlockCount(), 0u);
    }
    TileSetFile tiles;
    ASSERT_TRUE(
        tiles.Open(files["cave_pf.ts4"].data(), uint32_t(files["cave_pf.ts4"].size()), "cave_pf.ts4"));
    EXPECT_FALSE(tiles.IsEightBit());
    EXPECT_EQ(tiles.MetatileCount(), 8u);
    EXPECT_EQ(files["cave_pf_pal.scn"].size(), 1024u);

    const std::vector<uint8_t>& lyr = files["cave_pf_1.lyr"];
    const std::vector<uint8_t>& typ = files["types.typ"];
    Zd::CollisionLayer layer;
    ASSERT_TRUE(
        layer.Bind(lyr.data(), uint32_t(lyr.size()), typ.data(), uint32_t(typ.size()), "cave_pf_1.lyr"));
    TileProbe probe;
    probe.layer = &layer;
    probe.filter.mode = TileFilter::kClassMask;
    probe.filter.value = 0xC0;
    struct Drop {
        int16_t x, y, restY;
    };
    const int16_t floorTop = demo_level::kFloorRow * 16 - 1;
    const Drop drops[] = {
        {40, 20, floorTop},                                 // the open floor
        {200, 20, int16_t(demo_level::kLedgeRow * 16 - 1)}, // the one-way ledge
        {300, 20, floorTop},                                // the second block's floor
        // Room 3: the ladder holds no body up, the pool's floor is its bottom row.
        {demo_level::kLadderColumn * 16 + 8, 20, floorTop},
        {demo_level::kPoolLeft * 16 + 8, 20, int16_t((demo_level::kPoolBottomRow + 1) * 16 - 1)},
        {900, 20, floorTop}, // room 4
    };
    for (const Drop& d : drops) {
        const TileBody body = Fall(probe, d.x, d.y);
        EXPECT_EQ(body.y, d.restY) << d.x;
        EXPECT_EQ(body.x, d.x) << d.x;
    }
    // The ladder's tiles are climbable from its top row down to the floor; the pool is water to its
    // bottom row and its banks.
    struct Class {
        int16_t x, y;
        uint32_t cls;
    };
    const Class classes[] = {
        {demo_level::kLadderColumn * 16 + 8, demo_level::kLadderTopRow * 16, 3},
        {demo_level::kLadderColumn * 16 + 8, floorTop, 3},
        {demo_level::kLadderColumn * 16 + 8, demo_level::kLadderTopRow * 16 - 1, 0},
        {demo_level::kPoolLeft * 16, demo_level::kFloorRow * 16, 8},
        {demo_level::kPoolRight * 16 + 15, demo_level::kPoolBottomRow * 16 + 15, 8},
        {demo_level::kPoolRight * 16 + 16, demo_level::kFloorRow * 16, 7},
    };
    for (const Class& c : classes) {
        const TileType* type = layer.GetTileTypeInfoAt(c.x, c.y);
        EXPECT_EQ(type ? type->Class() : 0u, c.cls) << c.x << "," << c.y;
    }
    // On the slope the body stands somewhere on its rise, above the floor.
    const TileBody onSlope = Fall(probe, 120, 20);
    EXPECT_LT(onSlope.y, floorTop);
    EXPECT_GE(onSlope.y, floorTop - 16);

    // The spikes stand on the floor; a fall into the pit ends two tiles down, on its marked bottom.
    struct Hazard {
        int16_t x, restY;
        uint32_t flags;
    };
    const Hazard hazards[] = {
        {demo_level::kSpikeColumn * 16 + 8, floorTop, kGroundTile_Spikes},
        {demo_level::kPitColumn * 16 + 8, int16_t((demo_level::kPitBottomRow + 1) * 16 - 1), kGroundTile_Pit},
        {demo_level::kPitColumn * 16 + 24, int16_t((demo_level::kPitBottomRow + 1) * 16 - 1),
         kGroundTile_Pit},
    };
    for (const Hazard& h : hazards) {
        const TileBody body = Fall(probe, h.x, 20);
        EXPECT_EQ(body.y, h.restY) << h.x;
        const TileType* type = layer.GetTileTypeInfoAt(h.x, body.y - 1);
        ASSERT_NE(type, nullptr) << h.x;
        EXPECT_EQ(type->flags, h.flags) << h.x;
    }
}

// The launcher pad stands on room 4's floor, and the playfield in front has a floor to land on there
// and nothing over rooms 1 and 2.
TEST(DemoLevelTest, TheLauncherHasAFloorInFrontOfIt) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
    const std::vector<uint8_t>& main = files["cave_pf_1.lyr"];
    LayerFile layer;
    ASSERT_TRUE(layer.Open(main.data(), uint32_t(main.size()), "cave_pf_1.lyr"));
    bool found = false;
    for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
        const LevelObjectRecord record = ReadLevelObjectRecord(layer.ObjectRecord(i));
        if (record.type != demo_level::kLauncherType) continue;
        found = true;
        EXPECT_EQ(record.x, demo_level::kLauncher.x);
        EXPECT_EQ(record.y, demo_level::kFloorRow * 16);
        EXPECT_GE(record.x, 768); // room 4
    }
    EXPECT_TRUE(found);

    const std::vector<uint8_t>& front = files[demo_level::kFrontLayerName];
    const std::vector<uint8_t>& typ = files["types.typ"];
    Zd::CollisionLayer collision;
    ASSERT_TRUE(collision.Bind(front.data(), uint32_t(front.size()), typ.data(), uint32_t(typ.size()),
                               demo_level::kFrontLayerName));
    TileProbe probe;
    probe.layer = &collision;
    probe.filter.mode = TileFilter::kClassMask;
    probe.filter.value = 0xC0;
    const int16_t floorTop = demo_level::kFloorRow * 16 - 1;
    EXPECT_EQ(Fall(probe, demo_level::kLauncher.x, 20).y, floorTop);
    EXPECT_EQ(Fall(probe, 600, 20).y, floorTop);
    EXPECT_GT(Fall(probe, 100, 20).y, 255);
    EXPECT_GT(Fall(probe, 400, 20).y, 255);
}

// Walls close the level where no room goes on: the left side, room 3 beside the Up door, the end of
// the playfield in front. Rooms with nothing to climb are one screen high; room 3, with the ladder, is
// the whole level high.
TEST(DemoLevelTest, WallsCloseTheLevelAndFlatRoomsAreOneScreenHigh) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
    const std::vector<uint8_t>& typ = files["types.typ"];
    const struct {
        const char* layer;
        int column;
    } walls[] = {
        {"cave_pf_1.lyr", 0},
        {"cave_pf_1.lyr", demo_level::kRoomThreeWallColumn},
        {"cave_pf_1.lyr", demo_level::kEndWallColumn},
        {demo_level::kFrontLayerName, demo_level::kFrontEndWallColumn},
    };
    for (const auto& w : walls) {
        SCOPED_TRACE(std::string(w.layer) + " " + std::to_string(w.column));
        const std::vector<uint8_t>& lyr = files[w.layer];
        Zd::CollisionLayer layer;
        ASSERT_TRUE(layer.Bind(lyr.data(), uint32_t(lyr.size()), typ.data(), uint32_t(typ.size()), w.layer));
        for (int row = 0; row < demo_level::kFloorRow; ++row) {
            const TileType* type = layer.GetTileTypeInfoAt(w.column * 16 + 8, row * 16 + 8);
            EXPECT_EQ(type ? type->Class() : 0u, 7u) << row;
        }
    }
    const struct {
        const char* layer;
        uint32_t room;
        Fixed top, bottom;
    } rooms[] = {
        {"cave_pf_1.lyr", 1, FixedFromInt(32), FixedFromInt(224)},
        {"cave_pf_1.lyr", 2, FixedFromInt(32), FixedFromInt(224)},
        {"cave_pf_1.lyr", 3, 0, FixedFromInt(256)},
        {"cave_pf_1.lyr", 4, FixedFromInt(32), FixedFromInt(224)},
        {demo_level::kFrontLayerName, 3, FixedFromInt(32), FixedFromInt(224)},
        {demo_level::kFrontLayerName, 4, FixedFromInt(32), FixedFromInt(224)},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(std::string(r.layer) + " room " + std::to_string(r.room));
        LayerFile layer;
        ASSERT_TRUE(layer.Open(files[r.layer].data(), uint32_t(files[r.layer].size()), r.layer));
        LayerRect rect;
        ASSERT_TRUE(layer.Rect8(r.room, &rect));
        EXPECT_EQ(rect.top, r.top);
        EXPECT_EQ(rect.bottom, r.bottom);
        // The floor's top two rows are on the screen.
        EXPECT_GE(rect.bottom, FixedFromInt((demo_level::kFloorRow + 2) * 16));
    }
}

} // namespace
