// The warp places: in the forest each rect of the layer starts its own script, named after the layer, and
// the rects lie apart so that a press at one never wakes the other; the desert's ambush brings its crabs
// and a scripted slime.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/gfx/TileSetFile.h"
#include "game/world/EntityFactory.h"
#include "tests/tools/DemoLayerRecords.h"
#include "tools/qzDemoTimedRoom.h"
#include "tools/qzDemoWarpRooms.h"

using namespace demo_warp_rooms;

namespace {

struct Forest {
    std::map<std::string, std::vector<uint8_t>> files;
    Forest() {
        for (auto& [name, bytes] : Files()) files[name] = bytes;
    }
    // The layer of a name; a missing one fails the test and reads closed.
    LayerFile Open(const char* name) {
        LayerFile layer;
        const std::vector<uint8_t>& bytes = files[name];
        EXPECT_TRUE(layer.Open(bytes.data(), uint32_t(bytes.size()), name)) << name;
        return layer;
    }
};

bool Overlap(const LayerRect& a, const LayerRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

TEST(DemoWarpRoomsTest, TheAltarAndTheWardrobeStartTheirOwnScriptsFromRectsApart) {
    Forest forest;
    const LayerFile layer = forest.Open(kForestLayer);
    ASSERT_TRUE(layer.IsOpen());
    const struct {
        uint8_t rect, script;
        const char* name;
    } kPlaces[] = {{kAltarRect, kAltarScript, kAltarScriptName},
                   {kWardrobeRect, kWardrobeScript, kWardrobeScriptName}};
    const std::vector<LevelObjectRecord> records = demo_layer_records::Records(layer);
    for (const auto& place : kPlaces) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(std::string(place.name), "forest2_pf_1_s" + std::to_string(place.script) + ".lyr");
        int starts = 0;
        for (const LevelObjectRecord& r : records)
            if (r.type == 210 && r.params[1] == place.rect && r.params[2] == place.script) ++starts;
        EXPECT_EQ(starts, 1);
        // The script waits for its press in the same rect.
        const LayerFile script = forest.Open(place.name);
        ASSERT_TRUE(script.IsOpen());
        const std::vector<LevelObjectRecord> actions = demo_layer_records::Records(script);
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(actions[0].params[0], 0);
        EXPECT_EQ(actions[0].params[1], place.rect);
    }
    LayerRect altar, wardrobe, arrival;
    ASSERT_TRUE(layer.Rect16(kAltarRect, &altar));
    ASSERT_TRUE(layer.Rect16(kWardrobeRect, &wardrobe));
    ASSERT_TRUE(layer.Rect16(kArrival, &arrival));
    EXPECT_FALSE(Overlap(altar, wardrobe));
    EXPECT_FALSE(Overlap(arrival, wardrobe)) << "she would arrive at the wardrobe";
    EXPECT_TRUE(Overlap(arrival, altar)) << "she arrives at the altar";
}

// Return at the wardrobe: the swap, then the save once the swap is over, then it waits again.
TEST(DemoWarpRoomsTest, TheWardrobeSwapsTheCostumeBeforeItSaves) {
    Forest forest;
    const std::vector<LevelObjectRecord> actions =
        demo_layer_records::Records(forest.Open(kWardrobeScriptName));
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].type, 215) << "waits for Return";
    EXPECT_EQ(actions[1].type, 192);
    EXPECT_EQ(actions[1].params[1], 14) << "the costume swap";
    EXPECT_EQ(actions[2].type, 198) << "the save point";
    EXPECT_EQ(actions[1].params[2], actions[2].params[0]) << "the swap goes on to the save";
    EXPECT_EQ(actions[3].type, 199);
    EXPECT_GT(actions[3].params[0], actions[2].params[0]);
    EXPECT_EQ(actions[3].params[1], 0) << "back to the wait";
}

// The ambush's script layer: the crabs, then the slime the script drives (a script object id), which
// comes at once and stands in the view she has as she walks into the rect, so that it rises out of its
// shadow where she sees it.
TEST(DemoWarpRoomsTest, TheAmbushBringsCrabsAndAScriptedSlime) {
    Forest places;
    const std::vector<LevelObjectRecord> records =
        demo_layer_records::Records(places.Open(kAmbushScriptName));
    ASSERT_EQ(records.size(), std::size(kAmbushCrabs) + 1);
    for (size_t i = 0; i < std::size(kAmbushCrabs); ++i) {
        EXPECT_EQ(records[i].type, kCrabType);
        EXPECT_EQ(records[i].params[0], 0) << "no script drives the crabs";
    }
    const LevelObjectRecord& slime = records.back();
    EXPECT_STREQ(EntityFactory::Row(slime.type).className, "Slime");
    EXPECT_NE(slime.params[0], 0) << "the script object id";
    EXPECT_EQ(slime.params[0], kAmbushSlimeId);
    EXPECT_EQ(slime.params[1], 0) << "comes at once";
    EXPECT_EQ(slime.x, kAmbushSlime.x);
    EXPECT_EQ(slime.y, kFloorY);
    // The view centred on her at the rect's left edge, 256 px wide; the slime's drawing 32 px wide.
    const int viewLeft = kAmbushArea.left - 128;
    EXPECT_GE(slime.x - 16, viewLeft);
    EXPECT_LE(slime.x + 16, viewLeft + 255);
    EXPECT_GT(slime.x, kAmbushArea.right) << "ahead of her, where the view stays while it rises";
}

// Each way on out of the warp places and the timed room is an Up door drawn as a wooden door on the two
// rows above the floor, inside its rect, apart from every other rect she can stand in.
TEST(DemoWarpRoomsTest, TheWaysOnAreUpDoorsDrawnInTheirRects) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : Files()) files[name] = bytes;
    for (auto& [name, bytes] : demo_timed_room::Files()) files[name] = bytes;
    const struct {
        const char* layer;
        uint8_t door;
        int column;
        uint16_t topTile; // in the layer's own tile set
    } kDoors[] = {{kForestLayer, kForestExit, kWestDoorColumn, kDoorTopTile},
                  {kDesertLayer, kDesertExit, kWestDoorColumn, kDoorTopTile},
                  {kDesertLayer, kDesertOnward, kEastDoorColumn, kDoorTopTile},
                  {demo_timed_room::kLayerName, demo_timed_room::kExitDoor, demo_timed_room::kExitDoorColumn,
                   demo_level::kDoorTopTile}};
    for (const auto& d : kDoors) {
        SCOPED_TRACE(std::string(d.layer) + " door " + std::to_string(d.door));
        LayerFile layer;
        const std::vector<uint8_t>& bytes = files[d.layer];
        ASSERT_TRUE(layer.Open(bytes.data(), uint32_t(bytes.size()), d.layer));
        LayerRect rect;
        ASSERT_TRUE(layer.Rect16(d.door, &rect));
        EXPECT_EQ(rect.flags, demo_level::kDoorModeUp);
        EXPECT_GT(rect.kind, 2) << "a level exit";
        const uint32_t block = layer.BlockAt(d.column / 16, 0);
        const struct {
            int row;
            uint16_t metatile;
        } cells[] = {{demo_level::kFloorRow - 2, d.topTile},
                     {demo_level::kFloorRow - 1, uint16_t(d.topTile + 1)}};
        for (const auto& c : cells) {
            EXPECT_EQ(layer.TileWord(block, uint32_t(c.row), uint32_t(d.column % 16)) & layer.DrawIndexMask(),
                      c.metatile);
            EXPECT_TRUE(rect.Contains(FixedFromInt(d.column * 16 + 8), FixedFromInt(c.row * 16 + 8)));
        }
        for (uint32_t other = 0; other < layer.Rect16Count(); ++other) {
            LayerRect o;
            if (other == d.door || !layer.Rect16(other, &o) || o.right == 0) continue;
            EXPECT_FALSE(Overlap(rect, o)) << "rect " << other;
        }
    }
}

namespace {

// A tile set's metatile as the colours its palette file gives each pixel, 16 x 16.
std::vector<uint16_t> MetatileColours(const TileSetFile& tiles, const std::vector<uint8_t>& palette,
                                      uint32_t metatile) {
    std::vector<uint16_t> inks(256), colours(16 * 16);
    for (uint32_t i = 0; i < 256; ++i) inks[i] = uint16_t(i);
    tiles.DecodeMetatile(metatile, inks.data(), colours.data(), 16);
    for (uint16_t& c : colours) c = uint16_t(palette[2 * c] | palette[2 * c + 1] << 8);
    return colours;
}

} // namespace

// The warp places are drawn in tile sets of their own: every cell of their layers names a metatile the set
// holds, and the wooden doors the ways on stand in are drawn pixel for pixel in the cave door's colours.
TEST(DemoWarpRoomsTest, EachPlaceDrawsInItsOwnTileSetAndItsDoorsLookLikeTheCaves) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
    for (auto& [name, bytes] : Files()) files[name] = bytes;
    auto openTiles = [&](const std::string& name, TileSetFile& tiles) {
        const std::vector<uint8_t>& bytes = files[name];
        return tiles.Open(bytes.data(), uint32_t(bytes.size()), name.c_str());
    };
    TileSetFile cave;
    ASSERT_TRUE(openTiles("cave_pf.ts4", cave));
    const std::vector<uint8_t>& cavePalette = files["cave_pf_pal.scn"];
    ASSERT_GE(cavePalette.size(), 512u);

    const struct {
        const char* layer;
        const char* tileSet;
        const char* palette;
    } kPlaces[] = {{kForestLayer, kForestTileSet, "forest_pf_pal.scn"},
                   {kDesertLayer, kDesertTileSet, "desertplayfield01_opt_pal.scn"}};
    for (const auto& place : kPlaces) {
        SCOPED_TRACE(place.layer);
        LayerFile layer;
        const std::vector<uint8_t>& bytes = files[place.layer];
        ASSERT_TRUE(layer.Open(bytes.data(), uint32_t(bytes.size()), place.layer));
        EXPECT_STREQ(AssetNameTable::Name(layer.TileSetAsset()), place.tileSet);
        TileSetFile tiles;
        ASSERT_TRUE(openTiles(place.tileSet, tiles));
        for (uint32_t by = 0; by < layer.Height(); ++by)
            for (uint32_t bx = 0; bx < layer.Width(); ++bx)
                for (uint32_t row = 0; row < 16; ++row)
                    for (uint32_t column = 0; column < 16; ++column) {
                        const uint32_t metatile =
                            layer.TileWord(layer.BlockAt(int32_t(bx), int32_t(by)), row, column) &
                            layer.DrawIndexMask();
                        ASSERT_LT(metatile, tiles.MetatileCount())
                            << "block " << bx << " row " << row << " column " << column;
                    }
        const std::vector<uint8_t>& palette = files[place.palette];
        ASSERT_GE(palette.size(), 512u);
        ASSERT_LT(uint32_t(kDoorTopTile) + 1, tiles.MetatileCount());
        for (uint16_t half = 0; half < 2; ++half)
            EXPECT_EQ(MetatileColours(tiles, palette, kDoorTopTile + half),
                      MetatileColours(cave, cavePalette, demo_level::kDoorTopTile + half))
                << "the door's " << (half ? "base" : "top");
    }
}
