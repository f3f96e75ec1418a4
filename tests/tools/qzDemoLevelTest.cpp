#include "tools/qzDemoLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "game/core/AssetNameTable.h"
#include "game/core/GameBits.h"
#include "game/core/LayerFile.h"
#include "game/gfx/SceneFile.h"
#include "game/gfx/TileSetFile.h"
#include "game/level/ZLauncher.h"
#include "game/level/DanceSpirit.h"
#include "game/level/InteractiveProp.h"
#include "game/progress/GameData.h"
#include "game/script/ChefNpc.h"
#include "game/script/EspressoMachine.h"
#include "game/script/QuilloRock.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/RoomRectList.h"
#include "game/world/TileCollision.h"
#include "tests/tools/DemoLayerRecords.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoShipArena.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoWarpRooms.h"

namespace demo_level_test {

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
    ASSERT_EQ(files.size(), 17u);
    SceneFile scene;
    const std::vector<uint8_t>& scn = files[demo_level::kSceneName];
    ASSERT_TRUE(scene.Open(scn.data(), uint32_t(scn.size()), demo_level::kSceneName));
    EXPECT_STREQ(AssetNameTable::Name(scene.LayerAsset(1)), "cave_pf_1.lyr");
    EXPECT_STREQ(AssetNameTable::Name(scene.LayerAsset(2)), demo_level::kFrontLayerName);
    EXPECT_STREQ(AssetNameTable::Name(scene.LayerAsset(3)), demo_level::kWaterLayerName);
    // The water layer's vertical factor is its alpha: 31 x the factor (20.12) gives it back.
    EXPECT_EQ(((scene.Vertical(3) >> 4) * 31) >> 12, int32_t(demo_level::kWaterLayerAlpha));
    for (const char* name :
         {"cave_pf_1.lyr", "cave_pf_1_s1.lyr", demo_level::kFrontLayerName, demo_level::kWaterLayerName}) {
        LayerFile layer;
        ASSERT_TRUE(layer.Open(files[name].data(), uint32_t(files[name].size()), name)) << name;
        EXPECT_GT(layer.BlockCount(), 0u);
    }
    TileSetFile tiles;
    ASSERT_TRUE(
        tiles.Open(files["cave_pf.ts4"].data(), uint32_t(files["cave_pf.ts4"].size()), "cave_pf.ts4"));
    EXPECT_FALSE(tiles.IsEightBit());
    EXPECT_EQ(tiles.MetatileCount(), uint32_t(demo_level::kDoorBaseTile) + 1);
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

// Layer 1's collision as the heroine meets it: classes 6 and 7.
struct MainCollision {
    MainCollision() {
        for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
        const std::vector<uint8_t>& lyr = files["cave_pf_1.lyr"];
        const std::vector<uint8_t>& typ = files["types.typ"];
        bound =
            layer.Bind(lyr.data(), uint32_t(lyr.size()), typ.data(), uint32_t(typ.size()), "cave_pf_1.lyr");
        probe.layer = &layer;
        probe.filter.mode = TileFilter::kClassMask;
        probe.filter.value = 0xC0;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    Zd::CollisionLayer layer;
    TileProbe probe;
    bool bound = false;
};

// The heroine's body box: 7 px left of her x, 6 px right.
TileBody HeroineBody(int16_t x, int16_t y, int16_t prevX, int16_t prevY) {
    TileBody body;
    body.x = x, body.y = y, body.prevX = prevX, body.prevY = prevY;
    body.left = -7, body.right = 6, body.top = -30, body.bottom = 0;
    return body;
}

// One step as the entities take it: the floor snap, then the directional resolver.
uint32_t Resolve(TileBody& body, const TileProbe& probe) {
    uint32_t r = SnapTileBodyToFloor(body, probe, 3);
    r |= ResolveTileCollision(body, probe, true);
    return r;
}

// The hill is a slope, not a block: a body that moves onto it, along it or lands on it stays where it
// moved across and stands on the surface at its centre.
TEST(DemoLevelTest, TheHillsSlopesLiftTheBodyToTheirSurfaceAndNeverPushItSideways) {
    MainCollision level;
    ASSERT_TRUE(level.bound);
    const int16_t floorTop = demo_level::kFloorRow * 16 - 1;
    struct Case {
        const char* name;
        int16_t prevX, prevY, x, y;
        int16_t restY;
    };
    const Case cases[] = {
        {"walking right into the left foot", 89, floorTop, 90, floorTop + 1, floorTop},
        {"walking right onto the first pixel", 95, floorTop, 96, floorTop + 1, floorTop - 1},
        {"walking right up the rise", 110, 183, 111, 187, 183},
        {"walking right over the crest", 127, 175, 128, 179, 175},
        {"walking right down the fall", 140, 181, 141, 185, 181},
        {"walking left into the right foot", 167, floorTop, 166, floorTop + 1, floorTop},
        {"walking left onto the right foot", 160, floorTop, 159, floorTop + 1, floorTop - 1},
        {"walking left up the fall", 150, 186, 149, 190, 185},
        {"landing on the crest", 128, 150, 128, 179, 175},
        {"landing on the rise moving right", 98, 170, 100, 190, 188},
        {"landing on the fall moving left", 158, 170, 156, 190, 189},
    };
    for (const Case& c : cases) {
        TileBody body = HeroineBody(c.x, c.y, c.prevX, c.prevY);
        const uint32_t r = Resolve(body, level.probe);
        EXPECT_EQ(body.x, c.x) << c.name;
        EXPECT_EQ(body.y, c.restY) << c.name;
        EXPECT_EQ(body.y, demo_level::GroundTopNearHill(c.x) - 1) << c.name;
        EXPECT_EQ(r & 3u, 0u) << c.name << ": no side contact";
        EXPECT_EQ(r & 8u, 8u) << c.name << ": standing";
    }
    // Walked across both ways a pixel a frame, sinking 4 px a frame as the heroine does on slopes, the
    // body follows the hill's profile at every step.
    for (const int dir : {1, -1}) {
        int16_t x = dir > 0 ? 70 : 190;
        int16_t y = floorTop;
        int top = floorTop;
        for (int step = 0; step < 120; ++step) {
            TileBody body = HeroineBody(int16_t(x + dir), int16_t(y + 4), x, y);
            Resolve(body, level.probe);
            ASSERT_EQ(body.x, x + dir) << "dir " << dir << " step " << step;
            ASSERT_EQ(body.y, demo_level::GroundTopNearHill(body.x) - 1)
                << "dir " << dir << " at x " << body.x;
            x = body.x, y = body.y;
            top = std::min<int>(top, y);
        }
        EXPECT_EQ(top, (demo_level::kFloorRow - 1) * 16 - 1) << "over the crest";
    }
}

// Each hill tile is drawn as the slope its type is: in every column the first drawn pixel from the top
// is the surface the collision profile gives, and the pieces join into one rise and one fall.
TEST(DemoLevelTest, TheHillIsDrawnAlongItsCollisionSurface) {
    MainCollision level;
    ASSERT_TRUE(level.bound);
    const std::vector<uint8_t>& ts = level.files["cave_pf.ts4"];
    TileSetFile tiles;
    ASSERT_TRUE(tiles.Open(ts.data(), uint32_t(ts.size()), "cave_pf.ts4"));
    uint16_t indexOf[256];
    for (uint32_t i = 0; i < 256; ++i) indexOf[i] = uint16_t(i);
    std::vector<int> drawn, solid; // per level column over the hill
    for (int piece = 0; piece < 4; ++piece) {
        const int x0 = (demo_level::kHillColumn + piece) * 16;
        const TileType* type = level.layer.GetTileTypeInfoAt(x0, (demo_level::kFloorRow - 1) * 16);
        ASSERT_NE(type, nullptr) << piece;
        EXPECT_EQ(type->Categories(), 1u) << piece << ": met at the centre, never from the side";
        uint16_t cell[16 * 16] = {};
        tiles.DecodeMetatile(demo_level::kHillTiles[piece], indexOf, cell, 16);
        for (int c = 0; c < 16; ++c) {
            int top = 16;
            for (int row = 15; row >= 0; --row)
                if (cell[row * 16 + c] != 0) top = row;
            drawn.push_back(top);
            solid.push_back(type->profiles[2][c]);
            EXPECT_EQ((demo_level::kFloorRow - 1) * 16 + top, demo_level::GroundTopNearHill(x0 + c));
        }
    }
    EXPECT_EQ(drawn, solid);
    // One rise of 16 px, one fall, a pixel at most between neighbouring columns.
    for (size_t i = 1; i < drawn.size(); ++i) EXPECT_LE(std::abs(drawn[i] - drawn[i - 1]), 1) << i;
    EXPECT_EQ(*std::min_element(drawn.begin(), drawn.end()), 0);
}

// The one-way ledge is a thin floor (class 6), landed on from above: the heroine's probe without thin
// floors lets a body through it.
TEST(DemoLevelTest, TheLedgeIsAThinFloorThatABodyCanDropThrough) {
    MainCollision level;
    ASSERT_TRUE(level.bound);
    const TileType* ledge = level.layer.GetTileTypeInfoAt(200, demo_level::kLedgeRow * 16);
    ASSERT_NE(ledge, nullptr);
    EXPECT_EQ(ledge->Class(), uint32_t(kTileClass_OneWay));
    TileProbe solidOnly = level.probe;
    solidOnly.filter.value = 1u << kTileClass_Solid;
    const int16_t ledgeTop = demo_level::kLedgeRow * 16 - 1;
    TileBody landed = HeroineBody(200, ledgeTop + 2, 200, ledgeTop - 1);
    EXPECT_EQ(Resolve(landed, level.probe) & 8u, 8u);
    EXPECT_EQ(landed.y, ledgeTop);
    TileBody dropping = HeroineBody(200, ledgeTop + 2, 200, ledgeTop - 1);
    EXPECT_EQ(Resolve(dropping, solidOnly), 0u);
    EXPECT_EQ(dropping.y, ledgeTop + 2);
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
    // One row below layer 1's floor, which covers it while layer 3 is drawn behind.
    const int16_t floorTop = demo_level::kFrontFloorRow * 16 - 1;
    static_assert(demo_level::kFrontFloorRow > demo_level::kFloorRow);
    EXPECT_EQ(Fall(probe, demo_level::kLauncher.x, 20).y, floorTop);
    EXPECT_EQ(Fall(probe, 600, 20).y, floorTop);
    EXPECT_GT(Fall(probe, 100, 20).y, 255);
    EXPECT_GT(Fall(probe, 400, 20).y, 255);
}

// The records of a layer with their key frames (byte 0).
using demo_layer_records::Records;

const LevelObjectRecord* Action(const std::vector<LevelObjectRecord>& records, uint16_t type) {
    for (const LevelObjectRecord& r : records)
        if (r.type == type) return &r;
    return nullptr;
}

// A marker rect of layer 1 (no door) around the cell on the row above the floor at a column, which is
// drawn with a metatile and open to walk past.
void ExpectMarkedCell(const LayerFile& layer, uint8_t index, int column, uint16_t metatile, LayerRect* rect) {
    using namespace demo_level;
    ASSERT_TRUE(layer.Rect16(index, rect)) << int(index);
    EXPECT_EQ(rect->kind, EnvBase::kDoor_Marker) << int(index);
    EXPECT_TRUE(rect->Contains(FixedFromInt(column * 16 + 8), FixedFromInt(kFloorRow * 16 - 1)))
        << int(index);
    const uint32_t block = layer.BlockAt(uint32_t(column / 16), 0);
    EXPECT_EQ(layer.TileWord(block, kFloorRow - 1, uint32_t(column % 16)) & 0x7FF, metatile) << int(index);
    EXPECT_EQ(layer.Attribute(block, kFloorRow - 1, uint32_t(column % 16)), kOpen) << "she walks past it";
}

// The ways Up to the town and to the forest are drawn: a door on the two rows above the floor, or above
// room 1's ledge, in the door's rect.
TEST(DemoLevelTest, TheTownAndForestDoorsAreDrawnInTheirRects) {
    using namespace demo_level;
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : Files()) files[name] = bytes;
    LayerFile layer;
    ASSERT_TRUE(
        layer.Open(files["cave_pf_1.lyr"].data(), uint32_t(files["cave_pf_1.lyr"].size()), "cave_pf_1.lyr"));
    const struct {
        uint8_t door;
        const char* scene;
        int column, groundRow;
    } doors[] = {{kTownDoor, demo_town::kSceneName, kTownDoorColumn, kFloorRow},
                 {kForestDoor, demo_warp_rooms::kForestScene, kForestDoorColumn, kLedgeRow}};
    for (const auto& d : doors) {
        SCOPED_TRACE(d.scene);
        LayerRect rect;
        ASSERT_TRUE(layer.Rect16(d.door, &rect));
        EXPECT_EQ(rect.kind, LevelExitKind(d.scene));
        EXPECT_EQ(rect.flags, kDoorModeUp);
        const struct {
            int row;
            uint16_t metatile;
        } cells[] = {{d.groundRow - 2, kDoorTopTile}, {d.groundRow - 1, kDoorBaseTile}};
        for (const auto& c : cells) {
            SCOPED_TRACE(c.row);
            EXPECT_EQ(layer.TileWord(layer.BlockAt(0, 0), uint32_t(c.row), d.column) & layer.DrawIndexMask(),
                      c.metatile);
            EXPECT_EQ(layer.Attribute(layer.BlockAt(0, 0), uint32_t(c.row), d.column), kOpen);
            EXPECT_TRUE(rect.Contains(FixedFromInt(d.column * 16 + 8), FixedFromInt(c.row * 16 + 8)));
        }
        // She stands in it on the ground below the door.
        EXPECT_TRUE(rect.Contains(FixedFromInt(d.column * 16 + 8), FixedFromInt(d.groundRow * 16 - 1)));
    }
}

// The lever beside the pad: its rect (a marker, so no door) lies in room 4 left of the pad, where the
// route's Up presses never are, with the lever drawn in it. Layer 1's script ends at once when the
// launchers' flag is set, else waits for Up there and starts script 10, named after the layer; that one
// sets the flag and takes her through the reload door: a level exit into this very level, out of the
// touch test and her reach, whose arrival is the lever's rect on layer 1.
TEST(DemoLevelTest, TheLeverBesideThePadSetsTheLaunchersFlagAndReloadsTheLevel) {
    using namespace demo_level;
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : Files()) files[name] = bytes;
    LayerFile layer;
    ASSERT_TRUE(
        layer.Open(files["cave_pf_1.lyr"].data(), uint32_t(files["cave_pf_1.lyr"].size()), "cave_pf_1.lyr"));
    LayerRect lever, reload;
    ExpectMarkedCell(layer, kLeverRect, kLeverColumn, kLeverTile, &lever);
    ASSERT_TRUE(layer.Rect16(kReloadDoor, &reload));
    const Fixed floorY = FixedFromInt(kFloorRow * 16 - 1);
    EXPECT_GE(lever.left, FixedFromInt(kDeepDoors[3].door.right + 1)) << "right of door 6's arrival";
    EXPECT_LT(lever.right, FixedFromInt(kLauncher.x - 12)) << "left of the pad";
    EXPECT_FALSE(lever.Contains(FixedFromInt(kLauncher.x), floorY));

    const std::vector<LevelObjectRecord> main = Records(layer);
    const LevelObjectRecord* test = Action(main, 181);
    const LevelObjectRecord* wait = Action(main, 222);
    const LevelObjectRecord* start = Action(main, 209);
    ASSERT_TRUE(test && wait && start);
    EXPECT_EQ(test->params[0], 1) << "after the pedestal's starter";
    EXPECT_EQ(test->params[1], ZLauncher::kGateList);
    EXPECT_EQ(test->params[2], ZLauncher::kGateBit);
    EXPECT_NE(test->params[3], 0);
    EXPECT_EQ(test->params[4], 255) << "set: past every key frame, the script ends";
    EXPECT_GT(wait->params[0], test->params[0]);
    EXPECT_EQ(wait->params[1], kLeverRect);
    EXPECT_NE(wait->params[2], 0) << "her state left alone";
    EXPECT_GT(start->params[0], wait->params[0]);
    EXPECT_EQ(start->params[2], kLeverScript);
    EXPECT_EQ(std::string("cave_pf_1_s") + std::to_string(kLeverScript) + ".lyr", kLeverScriptName);
    for (const char* playfield : {"cave_pf_1_s1.lyr", kFrontLayerName})
        EXPECT_STRNE(kLeverScriptName, playfield);

    LayerFile script;
    const std::vector<uint8_t>& bytes = files[kLeverScriptName];
    ASSERT_TRUE(script.Open(bytes.data(), uint32_t(bytes.size()), kLeverScriptName));
    const std::vector<LevelObjectRecord> actions = Records(script);
    const LevelObjectRecord* set = Action(actions, 207);
    const LevelObjectRecord* transition = Action(actions, 205);
    ASSERT_TRUE(set && transition);
    EXPECT_EQ(set->params[1], ZLauncher::kGateList);
    EXPECT_EQ(set->params[2], ZLauncher::kGateBit);
    EXPECT_NE(set->params[3], 0);
    EXPECT_GT(transition->params[0], set->params[0]) << "the flag first";
    EXPECT_EQ(transition->params[1], kReloadDoor);
    EXPECT_EQ(transition->params[3], 0) << "through the door, not to a room";

    EXPECT_EQ(EnvBase::DoorKindToSceneIndex(int32_t(reload.kind) - 5), AssetNameTable::Find(kSceneName));
    EXPECT_EQ(reload.target, kLeverRect);
    EXPECT_EQ(reload.value, kMainPlayfield);
    EXPECT_NE(reload.flags & 2, 0) << "out of the touch test";
    EXPECT_LT(reload.bottom, FixedFromInt(kFloorRow * 16 - 96)) << "out of her reach";
    SceneFile scene;
    const std::vector<uint8_t>& scn = files[kSceneName];
    ASSERT_TRUE(scene.Open(scn.data(), uint32_t(scn.size()), kSceneName));
    EXPECT_STREQ(AssetNameTable::Name(scene.LayerAsset(kMainPlayfield)), "cave_pf_1.lyr");
}

// Where each room door puts her (its arrival's centre and bottom) lies in another room and inside no
// door: a door that placed her inside one would take her back the moment she stepped or jumped out of
// it and in again. Doors 1 and 7, 3 and 9 lead both ways between rooms 1 and 2, 2 and 3; 14 and 16
// between room 4 and the arena; 32 to 40 round rooms 10 to 14 and back.
TEST(DemoLevelTest, EveryRoomDoorPutsHerInAnotherRoomOutsideEveryDoor) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
    const std::vector<uint8_t>& main = files["cave_pf_1.lyr"];
    LayerFile layer;
    ASSERT_TRUE(layer.Open(main.data(), uint32_t(main.size()), "cave_pf_1.lyr"));
    RoomRectList rooms, doors;
    rooms.LoadFrom(layer, false);
    doors.LoadFrom(layer, true);
    auto roomAt = [&](Fixed x, Fixed y) {
        int found = -1;
        for (uint32_t r = 1; r < rooms.Count(); ++r)
            if (rooms.Get(r)->Contains(x, y)) found = int(r);
        return found;
    };
    std::map<int, int> links; // door -> the room it leads to
    for (uint32_t d = 0; d < doors.Count(); ++d) {
        const LayerRect& door = *doors.Get(d);
        if (door.kind != demo_level::kDoorRoom) continue;
        SCOPED_TRACE("door " + std::to_string(d));
        const LayerRect* arrival = doors.Get(door.target);
        ASSERT_NE(arrival, nullptr);
        const Fixed x = (arrival->left + arrival->right) / 2, y = arrival->bottom - kFixedOne;
        for (uint32_t other = 0; other < doors.Count(); ++other) {
            const LayerRect& o = *doors.Get(other);
            EXPECT_FALSE(o.kind != demo_level::kDoorMarker && o.Contains(x, y))
                << "arrival inside door " << other;
        }
        const int from = roomAt((door.left + door.right) / 2, door.bottom - kFixedOne);
        const int to = roomAt(x, y);
        EXPECT_NE(to, -1);
        EXPECT_NE(to, from);
        links[int(d)] = to;
    }
    const std::map<int, int> want = {{1, 2},   {3, 3},   {5, 4},   {7, 1},   {9, 2},  {14, 6},  {16, 4},
                                     {18, 7},  {20, 6},  {22, 8},  {24, 7},  {26, 9}, {28, 10}, {32, 11},
                                     {34, 12}, {36, 13}, {38, 14}, {40, 10}, {61, 4}};
    EXPECT_EQ(links, want);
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

// Room 1's torch and rock are records of their types in room 1 and in its first view (camera (0, 32)),
// naming animations the demo data draws; the rock rests on the ground at the hill's foot.
TEST(DemoLevelTest, RoomOneHasATorchAndARockInItsFirstView) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
    const std::vector<uint8_t>& main = files["cave_pf_1.lyr"];
    LayerFile layer;
    ASSERT_TRUE(layer.Open(main.data(), uint32_t(main.size()), "cave_pf_1.lyr"));
    LayerRect room;
    ASSERT_TRUE(layer.Rect8(1, &room));
    const struct {
        demo_level::Object object;
        const char* animation; // by the record's asset, or the torch's own
    } wanted[] = {
        {demo_level::kTorch, "torch_flame.anm"},
        {demo_level::kRock, "rock.anm"},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.animation);
        int found = 0;
        for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
            const LevelObjectRecord record = ReadLevelObjectRecord(layer.ObjectRecord(i));
            if (record.type != w.object.type) continue;
            ++found;
            EXPECT_EQ(record.x, w.object.x);
            EXPECT_EQ(record.y, w.object.y);
            const uint16_t asset = uint16_t(record.params[12] | record.params[13] << 8);
            EXPECT_EQ(asset, w.object.asset);
            EXPECT_GE(FixedFromInt(record.x), room.left);
            EXPECT_LE(FixedFromInt(record.x), room.right);
            EXPECT_GE(FixedFromInt(record.y), room.top);
            EXPECT_LE(FixedFromInt(record.y), room.bottom);
            EXPECT_GE(record.x, 0);
            EXPECT_LT(record.x, 256);
            EXPECT_GE(record.y, demo_level::kScreenRoomTop);
            EXPECT_LT(record.y, demo_level::kScreenRoomTop + 192);
        }
        EXPECT_EQ(found, 1);
        EXPECT_NE(demo_effects::FindSheet(w.animation), nullptr);
    }
    EXPECT_EQ(demo_level::kTorch.type, 128);
    EXPECT_EQ(demo_level::kRock.type, 175);
    EXPECT_STREQ(AssetNameTable::Name(demo_level::kRock.asset), "rock.anm");
    EXPECT_EQ(demo_level::kRock.y, demo_level::GroundTopNearHill(demo_level::kRock.x));
}

// The pickups' records: one gem of every size and colour on the route, in the room the route crosses
// there, the ledge's gem, the pool's gem and the heart past the pit, each naming the sheet the level
// preloads for its type and lying where a falling body comes to rest.
TEST(DemoLevelTest, PickupsLieOnTheRouteInTheirRoomsWithTheirSheets) {
    MainCollision level;
    ASSERT_TRUE(level.bound);
    LayerFile layer;
    const std::vector<uint8_t>& main = level.files["cave_pf_1.lyr"];
    ASSERT_TRUE(layer.Open(main.data(), uint32_t(main.size()), "cave_pf_1.lyr"));
    struct Placed {
        demo_level::Object object;
        uint32_t room;
    };
    std::vector<Placed> placed;
    const std::pair<const demo_level::GemRow*, uint32_t> rows[] = {
        {&demo_level::kRoomOneGems, 1}, {&demo_level::kRoomTwoGems, 2}, {&demo_level::kRoomThreeGems, 3}};
    std::set<uint16_t> gemTypes;
    for (const auto& [row, room] : rows)
        for (const demo_level::Object& gem : *row) {
            placed.push_back({gem, room});
            gemTypes.insert(gem.type);
        }
    EXPECT_EQ(gemTypes.size(), 15u);
    EXPECT_EQ(*gemTypes.begin(), 141);
    EXPECT_EQ(*gemTypes.rbegin(), 155);
    EXPECT_EQ(demo_level::RowValue(demo_level::kRoomOneGems), 5u);
    EXPECT_EQ(demo_level::RowValue(demo_level::kRoomTwoGems), 25u);
    EXPECT_EQ(demo_level::RowValue(demo_level::kRoomThreeGems), 50u);
    placed.push_back({demo_level::kLedgeGem, 1});
    placed.push_back({demo_level::kPoolGem, 3});
    placed.push_back({demo_level::kPitHeart, 2});
    for (const Placed& p : placed) {
        SCOPED_TRACE(testing::Message() << "type " << p.object.type << " at " << p.object.x);
        int found = 0;
        for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
            const LevelObjectRecord record = ReadLevelObjectRecord(layer.ObjectRecord(i));
            if (record.type != p.object.type || record.x != p.object.x || record.y != p.object.y) continue;
            ++found;
            const uint16_t asset = uint16_t(record.params[12] | record.params[13] << 8);
            const char* names[EnvBase::kObjectAssetSlots];
            ASSERT_EQ(EnvBase::ObjectAssetNames(record.type, names), 1u);
            EXPECT_STREQ(AssetNameTable::Name(asset), names[0]);
        }
        EXPECT_EQ(found, 1);
        LayerRect room;
        ASSERT_TRUE(layer.Rect8(p.room, &room));
        EXPECT_GE(FixedFromInt(p.object.x), room.left);
        EXPECT_LE(FixedFromInt(p.object.x), room.right);
        EXPECT_EQ(Fall(level.probe, p.object.x, int16_t(p.object.y - 40)).y, p.object.y);
    }
    // The ledge's gem is above her run, the pool's in the water; the route's are before what she jumps.
    EXPECT_EQ(demo_level::kLedgeGem.y, demo_level::kLedgeRow * 16 - 1);
    const TileType* water = level.layer.GetTileTypeInfoAt(demo_level::kPoolGem.x, demo_level::kPoolGem.y);
    EXPECT_EQ(water ? water->Class() : 0u, 8u);
    for (const demo_level::Object& gem : demo_level::kRoomOneGems)
        EXPECT_LT(gem.x, demo_level::kMainDoors[1].left);
    for (const demo_level::Object& gem : demo_level::kRoomTwoGems)
        EXPECT_LT(gem.x, demo_level::kSpikeColumn * 16);
    for (const demo_level::Object& gem : demo_level::kRoomThreeGems)
        EXPECT_LT(gem.x, demo_level::kLadderColumn * 16);
    EXPECT_GT(demo_level::kPitHeart.x, (demo_level::kPitColumn + 2) * 16);
    EXPECT_LT(demo_level::kPitHeart.x, demo_level::kDeepDoors[0].door.left);
}

// The typeset keeps every type where the level's tiles name it and adds the animal forms' walls: ids 34,
// 36 and 37, solid on every side; the thin floor the forms drop through is class 6; the climbable and
// water types keep their classes.
TEST(DemoLevelTest, TheTypesetHoldsTheAnimalFormsWalls) {
    MainCollision level;
    ASSERT_TRUE(level.bound);
    const struct {
        uint32_t index, id, cls;
    } kTypes[] = {
        {demo_level::kSolid, 7, kTileClass_Solid},
        {demo_level::kSlopeUpLow, 42, kTileClass_Solid},
        {demo_level::kOneWay, 23, kTileClass_OneWay},
        {demo_level::kWater, 30, 8},
        {demo_level::kLadder, 50, 3},
        {demo_level::kSlopeUpHigh, 43, kTileClass_Solid},
        {demo_level::kSlopeDownHigh, 44, kTileClass_Solid},
        {demo_level::kSlopeDownLow, 45, kTileClass_Solid},
        {demo_level::kClimbWall, demo_level::kClimbWallId, kTileClass_Solid},
        {demo_level::kClimbWallLip, demo_level::kClimbWallLipId, kTileClass_Solid},
        {demo_level::kChargeWall, demo_level::kChargeWallId, kTileClass_Solid},
        {demo_level::kClassOneLedge, 24, 1},
    };
    // With the open type 0; the path cells' types (15 and up) have no record.
    EXPECT_EQ(level.layer.TypeCount(), 15u);
    EXPECT_LT(uint32_t(demo_level::kClassOneLedge), uint32_t(demo_level::kPathPlainType));
    for (const auto& t : kTypes) {
        const TileType* type = level.layer.TypeRecord(t.index);
        ASSERT_NE(type, nullptr) << t.index;
        EXPECT_EQ(type->id, t.id) << t.index;
        EXPECT_EQ(type->Class(), t.cls) << t.index;
    }
    // Each wall is drawn in a tile of its own, filled, and unlike the plain wall and one another.
    TileSetFile tiles;
    const std::vector<uint8_t>& ts = level.files["cave_pf.ts4"];
    ASSERT_TRUE(tiles.Open(ts.data(), uint32_t(ts.size()), "cave_pf.ts4"));
    uint16_t indexOf[256];
    for (uint32_t i = 0; i < 256; ++i) indexOf[i] = uint16_t(i);
    std::set<std::vector<uint16_t>> looks;
    for (uint16_t metatile : {demo_level::kWall, demo_level::kClimbWallTile, demo_level::kClimbWallLipTile,
                              demo_level::kChargeWallTile}) {
        std::vector<uint16_t> cell(16 * 16);
        tiles.DecodeMetatile(metatile, indexOf, cell.data(), 16);
        EXPECT_EQ(std::count(cell.begin(), cell.end(), 0), 0) << metatile;
        EXPECT_TRUE(looks.insert(cell).second) << metatile;
    }
    EXPECT_EQ(demo_level::kClimbWallId, 34u);
    EXPECT_EQ(demo_level::kClimbWallLipId, 36u);
    EXPECT_EQ(demo_level::kChargeWallId, 37u);
    for (uint32_t index : {demo_level::kClimbWall, demo_level::kClimbWallLip, demo_level::kChargeWall}) {
        const TileType* type = level.layer.TypeRecord(index);
        ASSERT_NE(type, nullptr);
        EXPECT_NE(type->flags & TileType::kFullTile, 0u) << index;
        for (uint32_t side = 0; side < 4; ++side)
            EXPECT_TRUE(type->HasSolidFace(side)) << index << " " << side;
    }
}

namespace ship_rooms {

struct Layer {
    std::map<std::string, std::vector<uint8_t>> files;
    LayerFile main, script;
    Layer() {
        for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
        for (auto& [name, bytes] : demo_ship_arena::Files()) files[name] = bytes;
        Open(main, "cave_pf_1.lyr");
    }
    void Open(LayerFile& layer, const char* name) {
        const std::vector<uint8_t>& bytes = files[name];
        layer.Open(bytes.data(), uint32_t(bytes.size()), name);
    }
    // Layer 1's 16-byte rect and room rect at an index; a missing one fails the test and reads empty.
    LayerRect Rect(uint32_t index) const {
        LayerRect rect{};
        EXPECT_TRUE(main.Rect16(index, &rect)) << "rect " << index;
        return rect;
    }
    LayerRect Room(uint32_t index) const {
        LayerRect rect{};
        EXPECT_TRUE(main.Rect8(index, &rect)) << "room " << index;
        return rect;
    }
    std::vector<LevelObjectRecord> Records(const LayerFile& layer, uint16_t type) const {
        std::vector<LevelObjectRecord> out;
        for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
            const LevelObjectRecord r = ReadLevelObjectRecord(layer.ObjectRecord(i));
            if (r.type == type) out.push_back(r);
        }
        return out;
    }
};

bool Inside(const LayerRect& rect, const LevelObjectRecord& r) {
    return rect.Contains(FixedFromInt(r.x), FixedFromInt(r.y));
}

} // namespace ship_rooms

// The spawn room's zone is a kind-2 rect wider than the view, inside the room and clear of its arrival,
// keeping two alive and waiting 60 frames; the records inside it are crabs and bats only, each weighted,
// and no other record lies inside it. The rooms either side keep the zone out of their views.
TEST(DemoLevelTest, TheSpawnRoomsZoneIsWiderThanTheViewAndHoldsCrabsAndBats) {
    using namespace demo_level;
    const ship_rooms::Layer level;
    ASSERT_TRUE(level.main.IsOpen());
    const LayerRect zone = level.Rect(kSpawnZoneRect), room = level.Room(kSpawnRoom),
                    before = level.Room(kRegularsRoom);
    EXPECT_EQ(zone.kind, EnvBase::kDoor_SpawnZone);
    EXPECT_EQ(zone.value, 2);
    EXPECT_EQ(zone.flags, 60);
    EXPECT_GT(zone.right - zone.left, FixedFromInt(256));
    EXPECT_TRUE(room.Contains(zone.left, zone.bottom) && room.Contains(zone.right, zone.bottom));
    EXPECT_GT(zone.left, before.right) << "the regulars' room's view never overlaps it";
    EXPECT_LT(level.Rect(kSpawnRoomStart).right, zone.left);
    std::map<uint16_t, int> kinds;
    for (uint32_t i = 0; i < level.main.ObjectCount(); ++i) {
        const LevelObjectRecord r = ReadLevelObjectRecord(level.main.ObjectRecord(i));
        if (!ship_rooms::Inside(zone, r)) continue;
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_TRUE(r.type == 24 || r.type == 21) << r.type;
        EXPECT_GT(r.params[1], 0) << "a weight";
        ++kinds[r.type];
    }
    EXPECT_EQ(kinds, (std::map<uint16_t, int>{{21, 1}, {24, 1}}));
}

// The game's last door: an Up door standing on room 10's floor, right of the room's arrival and left of
// its end wall, of the end-of-game kind; no other rect of the layer has that kind, and no room door
// leads into it.
TEST(DemoLevelTest, RoomTensUpDoorBeforeItsWallEndsTheGame) {
    using namespace demo_level;
    const ship_rooms::Layer level;
    const LayerRect door = level.Rect(kCreditsDoor);
    EXPECT_EQ(door.kind, EnvBase::kDoor_EndOfGame);
    EXPECT_EQ(door.flags, kDoorModeUp);
    const LayerRect room = level.Room(kEndRoom), arrival = level.Rect(kEndRoomStart);
    EXPECT_EQ(door.bottom, FixedFromInt(kFloorRow * 16)) << "it reaches down to the floor's top";
    EXPECT_GE(door.top, FixedFromInt(kFloorRow * 16 - 48)) << "no higher than she stands tall";
    EXPECT_TRUE(room.Contains(door.left, door.bottom) && room.Contains(door.right, door.bottom));
    EXPECT_GT(door.left, arrival.right);
    EXPECT_GT(door.left, FixedFromInt(kEndRoomLeft * 16 + 15));
    EXPECT_LT(door.right, FixedFromInt(kEndRoomRight * 16)) << "clear of the end wall";
    EXPECT_GT(level.main.Rect16Count(), kSpawnZoneRect);
    for (uint32_t i = 0; i < level.main.Rect16Count(); ++i) {
        LayerRect other;
        ASSERT_TRUE(level.main.Rect16(i, &other));
        if (i != kCreditsDoor) {
            EXPECT_NE(other.kind, EnvBase::kDoor_EndOfGame) << "rect " << i;
        }
        if (other.kind == kDoorRoom) {
            EXPECT_NE(other.target, kCreditsDoor) << "rect " << i;
        }
    }
}

// The ship's arena, a level of its own: the ship (variant 0, its script id) and the three markers stand
// on its floor between its walls; the first marker answers the ship's arrival, the second the relay that
// passes on its thanks, the third each grab, the first left of the second, the ship left of the second, as
// its walk-in goes right; the relay, a track platform, sits on its two path cells under the floor; walking
// into the start rect starts the script that sets the ship into its walk-in. The cave's level, whose rooms
// all load at once, holds no ship.
TEST(DemoLevelTest, TheShipsArenaIsALevelOfItsOwnWithTheShipItsMarkersAndTheStart) {
    using namespace demo_ship_arena;
    ship_rooms::Layer level;
    LayerFile arenaLayer;
    level.Open(arenaLayer, kLayerName);
    level.Open(level.script, kScriptName);
    ASSERT_TRUE(level.main.IsOpen() && arenaLayer.IsOpen() && level.script.IsOpen());
    EXPECT_TRUE(level.Records(level.main, kShipType).empty()) << "the cave builds no ship";
    EXPECT_TRUE(level.files.count(kSceneName));
    LayerRect arena, start, arrival;
    ASSERT_TRUE(arenaLayer.Rect8(kArenaRoom, &arena));
    ASSERT_TRUE(arenaLayer.Rect16(kStartRect, &start));
    ASSERT_TRUE(arenaLayer.Rect16(kArrival, &arrival));
    const std::vector<LevelObjectRecord> ships = level.Records(arenaLayer, kShipType);
    ASSERT_EQ(ships.size(), 1u);
    EXPECT_EQ(ships[0].params[0], kShipId);
    EXPECT_EQ(ships[0].params[1], 0);
    EXPECT_TRUE(ship_rooms::Inside(arena, ships[0]));
    const std::vector<LevelObjectRecord> markers = level.Records(arenaLayer, kMarkerTwinType);
    ASSERT_EQ(markers.size(), 3u);
    std::map<uint8_t, int16_t> xs;
    for (const LevelObjectRecord& m : markers) {
        EXPECT_TRUE(ship_rooms::Inside(arena, m));
        EXPECT_EQ(m.y, kFloorY) << "the grab's answer is the barrel's floor";
        xs[m.params[1]] = m.x;
    }
    ASSERT_EQ(xs.size(), 3u);
    ASSERT_TRUE(xs.count(kArrivalEntry) && xs.count(kRelayedEntry));
    EXPECT_EQ(xs.count(kGrabEntry), 1u) << "nothing answers the grab: the barrel's floor stays 0";
    const int16_t first = xs[kArrivalEntry], second = xs[kRelayedEntry];
    EXPECT_LT(first, second);
    EXPECT_LT(ships[0].x, second);
    const std::vector<LevelObjectRecord> relays = level.Records(arenaLayer, kTrackType);
    ASSERT_EQ(relays.size(), 1u);
    const LevelObjectRecord& relay = relays[0];
    EXPECT_EQ(relay.params[1], kThanksEntry);
    EXPECT_EQ(relay.params[2], kRelayedEntry);
    EXPECT_EQ(relay.params[4] | relay.params[5] << 8, kRelaySpeed);
    EXPECT_EQ(relay.params[12] | relay.params[13] << 8, 0) << "no sheet: never seen";
    auto typeAt = [&](int x, int y) {
        return arenaLayer.Attribute(arenaLayer.BlockAt(x / 256, y / 256), uint32_t(y % 256 / 16),
                                    uint32_t(x % 256 / 16));
    };
    // Corners facing each other, 1 px apart: even the first ride, at 1 px a frame, is over at once.
    EXPECT_EQ(typeAt(relay.x, relay.y), demo_level::kPathBottomRightType);
    EXPECT_EQ(typeAt(relay.x + 16, relay.y), demo_level::kPathBottomLeftType);
    EXPECT_LT(relay.y, 16) << "in the top row, above the view";
    EXPECT_TRUE(ship_rooms::Inside(arena, relay));
    // She arrives right of the start rect and right of where the walk-in stops, so walking on left
    // starts the fight.
    EXPECT_EQ(start.kind, demo_level::kDoorMarker);
    EXPECT_TRUE(arena.Contains(start.left, start.bottom) && arena.Contains(start.right, start.bottom));
    EXPECT_GT(arrival.left, start.right);
    EXPECT_GT(start.left, FixedFromInt(second));
    const std::vector<LevelObjectRecord> starts = level.Records(arenaLayer, 210);
    ASSERT_EQ(starts.size(), 1u);
    // A fight won before skips the start: the test for it comes first and jumps past it.
    const std::vector<LevelObjectRecord> won = level.Records(arenaLayer, 181);
    ASSERT_EQ(won.size(), 1u);
    EXPECT_EQ(won[0].params[1], kBeatenList);
    EXPECT_EQ(won[0].params[2], kBeatenBit);
    EXPECT_NE(won[0].params[3], 0) << "jumps when set";
    EXPECT_GT(starts[0].params[0], won[0].params[0]);
    EXPECT_GT(won[0].params[4], starts[0].params[0]);
    EXPECT_EQ(starts[0].params[1], kStartRect);
    EXPECT_EQ(starts[0].params[2], kShipScript);
    EXPECT_EQ(std::string(kScriptName), "lab3_boss_pf1_s" + std::to_string(kShipScript) + ".lyr");
    // The script's command puts the ship into its walk-in: a state event the ship's mailbox takes.
    std::vector<LevelObjectRecord> commands;
    for (const LevelObjectRecord& r : level.Records(level.script, 195))
        if (r.params[1] == kShipId) commands.push_back(r);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].params[0], 0) << "at once";
    EXPECT_EQ(commands[0].params[2], kShipWalkInState);
}

// After the ship's fight: the seal, hidden from the start, shows and is armed once the ship has sunk;
// once its own level byte says she took it, the fight is marked won and the altar's script starts,
// whose Up in the altar's rect warps her through a door out of the touch test to the cave's end room.
// The seal and the altar stand in the arena.
TEST(DemoLevelTest, TheSunkShipArmsTheSealWhoseTakingWakesTheAltarsWarp) {
    using namespace demo_ship_arena;
    ship_rooms::Layer level;
    LayerFile arenaLayer, altar;
    level.Open(arenaLayer, kLayerName);
    level.Open(level.script, kScriptName);
    level.Open(altar, kAltarScriptName);
    ASSERT_TRUE(arenaLayer.IsOpen() && level.script.IsOpen() && altar.IsOpen());
    LayerRect arena;
    ASSERT_TRUE(arenaLayer.Rect8(kArenaRoom, &arena));
    for (uint16_t type : {kSealType, kAltarType}) {
        const std::vector<LevelObjectRecord> records = level.Records(arenaLayer, type);
        ASSERT_EQ(records.size(), 1u) << type;
        EXPECT_TRUE(ship_rooms::Inside(arena, records[0])) << type;
    }
    EXPECT_EQ(level.Records(arenaLayer, kSealType)[0].params[0], kSealId);
    const std::vector<LevelObjectRecord> hides = level.Records(arenaLayer, 196);
    ASSERT_FALSE(hides.empty());
    EXPECT_EQ(hides[0].params[0], 0) << "hidden at once";
    EXPECT_EQ(hides[0].params[1], kSealId);
    EXPECT_EQ(hides[0].params[2], 0);

    const std::vector<LevelObjectRecord> pings = level.Records(level.script, 218);
    const std::vector<LevelObjectRecord> waits = level.Records(level.script, 220);
    const std::vector<LevelObjectRecord> shows = level.Records(level.script, 196);
    const std::vector<LevelObjectRecord> flags = level.Records(level.script, 207);
    const std::vector<LevelObjectRecord> starts = level.Records(level.script, 209);
    ASSERT_EQ(pings.size(), 1u);
    ASSERT_EQ(waits.size(), 1u);
    ASSERT_EQ(shows.size(), 1u);
    ASSERT_EQ(flags.size(), 1u);
    ASSERT_EQ(starts.size(), 1u);
    LevelObjectRecord arm{};
    for (const LevelObjectRecord& r : level.Records(level.script, 195))
        if (r.params[1] == kSealId) arm = r;
    // The first fight's ship sinks for good without dying: the seal waits until it stops answering.
    EXPECT_EQ(pings[0].params[1], kShipId);
    EXPECT_EQ(waits[0].params[1], kSealId);
    EXPECT_EQ(waits[0].params[2], 1);
    EXPECT_EQ(shows[0].params[1], kSealId);
    EXPECT_NE(shows[0].params[2], 0);
    EXPECT_EQ(arm.params[2], kSealArmed);
    const uint8_t sunk = pings[0].params[0], taken = waits[0].params[0];
    EXPECT_GT(shows[0].params[0], sunk);
    // A mailbox takes no post while the last one is on the board: a wait of a few frames between.
    const std::vector<LevelObjectRecord> timers = level.Records(level.script, 221);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].params[0], shows[0].params[0] + 1);
    EXPECT_GE(timers[0].params[4] | timers[0].params[5] << 8, 3);
    EXPECT_EQ(arm.params[0], timers[0].params[0] + 1);
    EXPECT_GT(taken, arm.params[0]);
    EXPECT_GT(flags[0].params[0], taken);
    EXPECT_EQ(flags[0].params[1], kBeatenList);
    EXPECT_EQ(flags[0].params[2], kBeatenBit);
    EXPECT_NE(flags[0].params[3], 0);
    EXPECT_EQ(starts[0].params[0], flags[0].params[0]);
    EXPECT_EQ(starts[0].params[2], kAltarScript);
    EXPECT_EQ(std::string(kAltarScriptName), "lab3_boss_pf1_s" + std::to_string(kAltarScript) + ".lyr");

    const std::vector<LevelObjectRecord> actions = Records(altar);
    const LevelObjectRecord* up = Action(actions, 222);
    const LevelObjectRecord* warp = Action(actions, 205);
    ASSERT_TRUE(up && warp);
    EXPECT_EQ(up->params[1], kAltarRect);
    EXPECT_NE(up->params[2], 0) << "her state left alone";
    EXPECT_GT(warp->params[0], up->params[0]);
    EXPECT_EQ(warp->params[1], kWarpDoor);
    EXPECT_EQ(warp->params[3], 0) << "through the door, not to a room";
    LayerRect altarRect, door;
    ASSERT_TRUE(arenaLayer.Rect16(kAltarRect, &altarRect));
    ASSERT_TRUE(arenaLayer.Rect16(kWarpDoor, &door));
    EXPECT_EQ(altarRect.kind, demo_level::kDoorMarker);
    const int16_t altarX = level.Records(arenaLayer, kAltarType)[0].x;
    EXPECT_TRUE(altarRect.Contains(FixedFromInt(altarX), altarRect.bottom - kFixedOne))
        << "in front of the altar";
    EXPECT_EQ(EnvBase::DoorKindToSceneIndex(int32_t(door.kind) - 5),
              AssetNameTable::Find(demo_level::kSceneName));
    EXPECT_EQ(door.target, demo_level::kWarpArrival);
    EXPECT_EQ(door.value, demo_level::kMainPlayfield);
    EXPECT_NE(door.flags & 2, 0) << "out of the touch test";
    EXPECT_LT(door.bottom, FixedFromInt(demo_level::kFloorRow * 16 - 96)) << "out of her reach";
}

// The fireball's pedestal in room 4: drawn on the floor past the pad and the lever, its rect a marker
// around it. Layer 1's script starts script 11 on its first key frame, before the launchers' test can end
// it; script 11 ends at once when its story bit is set, else waits for Return in the rect, gives the
// fireball and only then sets the bit, one step a key frame. The bit is no other script's.
TEST(DemoLevelTest, ThePedestalInRoomFourGivesTheFireballOnce) {
    using namespace demo_level;
    ship_rooms::Layer level;
    LayerFile script;
    level.Open(script, kPedestalScriptName);
    ASSERT_TRUE(level.main.IsOpen() && script.IsOpen());
    const LayerFile& layer = level.main;
    LayerRect rect, lever;
    ExpectMarkedCell(layer, kPedestalRect, kPedestalColumn, kPedestalTile, &rect);
    ASSERT_TRUE(layer.Rect16(kLeverRect, &lever));
    EXPECT_GE(rect.left, lever.right) << "clear of the lever's Up";
    EXPECT_GT(rect.left, FixedFromInt(kLauncher.x + 12)) << "clear of the pad";
    EXPECT_LT(rect.right, FixedFromInt(kArenaDoors[0].door.left)) << "short of the ledge's door";

    const std::vector<LevelObjectRecord> main = Records(layer);
    const auto starter = std::find_if(main.begin(), main.end(), [](const LevelObjectRecord& r) {
        return r.type == 209 && r.params[2] == kPedestalScript;
    });
    ASSERT_NE(starter, main.end());
    EXPECT_EQ(starter->params[0], 0) << "as the level loads";
    for (const LevelObjectRecord& r : main)
        if (&r != &*starter &&
            !(r.type == 209 &&
              (r.params[2] == kCaveSaveScript || r.params[2] == kDanceScript || r.params[2] == kFolkScript ||
               r.params[2] == kWaterScript || r.params[2] == kArrivalWatchScript)) &&
            (r.type == 181 || r.type == 209 || r.type == 222)) {
            EXPECT_GT(r.params[0], 0) << "a key frame of its own: " << r.type;
        }
    EXPECT_EQ(std::string(kPedestalScriptName), "cave_pf_1_s" + std::to_string(kPedestalScript) + ".lyr");
    EXPECT_NE(kPedestalScript, kLeverScript);

    const std::vector<LevelObjectRecord> steps = Records(script);
    const struct {
        uint16_t type;
        uint8_t p1, p2, p3, p4;
    } expected[] = {{181, kSpellGivenList, kSpellGivenBit, 1, 255},
                    {215, kPedestalRect, 0, 0, 0},
                    {204, kPedestalSpell, 1, 0, 0},
                    {207, kSpellGivenList, kSpellGivenBit, 1, 0}};
    ASSERT_EQ(steps.size(), std::size(expected));
    for (uint8_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(int(i));
        EXPECT_EQ(steps[i].type, expected[i].type);
        EXPECT_EQ(steps[i].params[0], i) << "one step a key frame";
        EXPECT_EQ(steps[i].params[1], expected[i].p1);
        EXPECT_EQ(steps[i].params[2], expected[i].p2);
        EXPECT_EQ(steps[i].params[3], expected[i].p3);
        EXPECT_EQ(steps[i].params[4], expected[i].p4);
    }
    const std::pair<uint8_t, uint8_t> others[] = {{ZLauncher::kGateList, ZLauncher::kGateBit},
                                                  {demo_ship_arena::kBeatenList, demo_ship_arena::kBeatenBit},
                                                  {demo_town::kSquareStoryList, demo_town::kReleaseStoryBit}};
    for (const auto& [list, bit] : others)
        EXPECT_NE(std::make_pair(kSpellGivenList, kSpellGivenBit), std::make_pair(list, bit));
}

// A crystal's script: waits for Return in its rect, saves and waits again, one step a key frame.
void ExpectSavesAtReturnIn(const LayerFile& script, uint8_t rect) {
    const std::vector<LevelObjectRecord> steps = Records(script);
    ASSERT_EQ(steps.size(), 3u);
    const uint16_t types[3] = {215, 198, 199};
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(steps[i].type, types[i]) << int(i);
        EXPECT_EQ(steps[i].params[0], i) << "one step a key frame";
    }
    EXPECT_EQ(steps[0].params[1], rect);
    EXPECT_EQ(steps[2].params[1], 0) << "back to waiting";
}

// Room 10's crystal: drawn right of the room's arrival, its rect a marker around it, clear of the ship's
// door and of the arrival (she walks to it). Layer 1's script starts script 12 as the level loads, which
// waits for Return there, saves and waits again.
TEST(DemoLevelTest, RoomTensCrystalSavesOnReturnRightOfItsArrival) {
    using namespace demo_level;
    ship_rooms::Layer level;
    LayerFile script;
    level.Open(script, kCaveSaveScriptName);
    ASSERT_TRUE(level.main.IsOpen() && script.IsOpen());
    const LayerFile& layer = level.main;
    LayerRect rect, arrival;
    ExpectMarkedCell(layer, kCaveSaveRect, kCaveCrystalColumn, kCrystalBaseTile, &rect);
    const uint32_t block = layer.BlockAt(uint32_t(kCaveCrystalColumn / 16), 0);
    EXPECT_EQ(layer.TileWord(block, kFloorRow - 2, uint32_t(kCaveCrystalColumn % 16)) & 0x7FF,
              kCrystalTopTile);
    ASSERT_TRUE(layer.Rect16(kEndRoomStart, &arrival));
    EXPECT_GE(rect.left, arrival.right) << "she walks to it";
    EXPECT_LT(rect.right, FixedFromInt(kShipDoorArea.left)) << "clear of the ship's door";
    EXPECT_GE(rect.left, FixedFromInt(kEndRoomLeft * 16 + 16));

    const std::vector<LevelObjectRecord> main = Records(layer);
    const auto starter = std::find_if(main.begin(), main.end(), [](const LevelObjectRecord& r) {
        return r.type == 209 && r.params[2] == kCaveSaveScript;
    });
    ASSERT_NE(starter, main.end());
    EXPECT_EQ(starter->params[0], 0) << "as the level loads";
    EXPECT_EQ(std::string(kCaveSaveScriptName), "cave_pf_1_s" + std::to_string(kCaveSaveScript) + ".lyr");
    ExpectSavesAtReturnIn(script, kCaveSaveRect);
}

// The dance's script: started as the level loads; it ends at once when she knows the dance, else tests
// the token's bit until it is set, and only then gives the form's own item.
TEST(DemoLevelTest, TakingTheElephantsTokenTeachesTheDanceOnce) {
    using namespace demo_level;
    ship_rooms::Layer level;
    LayerFile script;
    level.Open(script, kDanceScriptName);
    ASSERT_TRUE(level.main.IsOpen() && script.IsOpen());
    const LayerFile& layer = level.main;
    const std::vector<LevelObjectRecord> main = Records(layer);
    EXPECT_TRUE(std::any_of(main.begin(), main.end(), [](const LevelObjectRecord& r) {
        return r.type == 209 && r.params[0] == 0 && r.params[2] == kDanceScript;
    })) << "started as the level loads";
    EXPECT_EQ(std::string(kDanceScriptName), "cave_pf_1_s" + std::to_string(kDanceScript) + ".lyr");
    // The token's bit is the elephant's first level's.
    EXPECT_EQ(kTokenItemBit, 33 + GameData::kForm_Elephant + 1);

    const std::vector<LevelObjectRecord> steps = Records(script);
    const struct {
        uint16_t type;
        uint8_t key, p1, p2, p3, p4;
    } expected[] = {{181, 0, 6, kElephantFormItem, 1, 255},
                    {181, 1, 6, kTokenItemBit, 1, 3},
                    {199, 2, 1, 0, 0, 0},
                    {204, 3, kElephantFormItem, 1, 0, 0}};
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(int(i));
        EXPECT_EQ(steps[i].type, expected[i].type);
        EXPECT_EQ(steps[i].params[0], expected[i].key);
        EXPECT_EQ(steps[i].params[1], expected[i].p1);
        EXPECT_EQ(steps[i].params[2], expected[i].p2);
        EXPECT_EQ(steps[i].params[3], expected[i].p3);
        EXPECT_EQ(steps[i].params[4], expected[i].p4);
    }
}

// The arena's crystal: drawn on the floor left of her arrival and short of the start rect; its rect, a
// marker, holds the crystal and the arrival, so Return where she arrives saves. Its script starts with
// the level, on the first key frame, before the test for a won fight can jump anywhere, and it waits for
// Return there, saves and waits again.
TEST(DemoLevelTest, TheArenasCrystalStandsAtHerArrivalAndSavesOnReturn) {
    using namespace demo_ship_arena;
    ship_rooms::Layer level;
    LayerFile arenaLayer, save;
    level.Open(arenaLayer, kLayerName);
    level.Open(save, kSaveScriptName);
    ASSERT_TRUE(arenaLayer.IsOpen() && save.IsOpen());
    const struct {
        int row;
        uint16_t metatile;
    } cells[] = {{demo_level::kFloorRow - 2, demo_level::kCrystalTopTile},
                 {demo_level::kFloorRow - 1, demo_level::kCrystalBaseTile}};
    for (const auto& c : cells) {
        const uint32_t block = arenaLayer.BlockAt(kCrystalColumn / 16, 0);
        const uint32_t column = uint32_t(kCrystalColumn % 16), row = uint32_t(c.row);
        EXPECT_EQ(arenaLayer.TileWord(block, row, column) & arenaLayer.DrawIndexMask(), c.metatile) << c.row;
        EXPECT_EQ(arenaLayer.Attribute(block, row, column), demo_level::kOpen) << "she walks past it";
    }
    LayerRect rect, arrival, start;
    ASSERT_TRUE(arenaLayer.Rect16(kSaveRect, &rect));
    ASSERT_TRUE(arenaLayer.Rect16(kArrival, &arrival));
    ASSERT_TRUE(arenaLayer.Rect16(kStartRect, &start));
    EXPECT_EQ(rect.kind, demo_level::kDoorMarker) << "no door";
    EXPECT_LE(rect.left, FixedFromInt(kCrystalColumn * 16));
    EXPECT_GE(rect.right, FixedFromInt(kCrystalColumn * 16 + 15));
    EXPECT_LE(rect.left, arrival.left);
    EXPECT_GE(rect.right, arrival.right);
    EXPECT_GE(rect.left, start.right) << "saving never starts the fight"; // rights are exclusive
    EXPECT_GE(rect.bottom, FixedFromInt(kFloorY));

    const std::vector<LevelObjectRecord> layer = Records(arenaLayer);
    const LevelObjectRecord* starter = Action(layer, 209);
    const LevelObjectRecord* won = Action(layer, 181);
    ASSERT_TRUE(starter && won);
    EXPECT_EQ(starter->params[0], 0) << "as the level loads";
    EXPECT_LT(starter->params[0], won->params[0]);
    EXPECT_EQ(starter->params[2], kSaveScript);
    EXPECT_EQ(std::string(kSaveScriptName), "lab3_boss_pf1_s" + std::to_string(kSaveScript) + ".lyr");
    ExpectSavesAtReturnIn(save, kSaveRect);
}

// The elephant's token, the heart holder and the bash block of the cave rooms draw and touch with their
// sheets: a record naming no sheet leaves a pickup without boxes, so she could never take it, and a block
// that the elephant's charge passes through.
TEST(DemoLevelTest, TheCaveRoomsPickupsNameTheirSheets) {
    const struct {
        uint16_t type;
        const char* sheet;
        uint16_t asset;
    } kCases[] = {{140, "you_got_items.anm", demo_level::kHeldAsset},
                  {158, "heart_holder.anm", demo_level::kHolderAsset},
                  {82, "bashblock.anm", demo_level::kBashBlockAsset}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(AssetNameTable::Find(c.sheet), int32_t(c.asset));
        int placed = 0;
        for (const demo_level::Object& object : demo_level::kCaveRoomObjects)
            if (object.type == c.type) {
                ++placed;
                EXPECT_EQ(object.asset, c.asset);
            }
        EXPECT_EQ(placed, 1);
    }
}

// Room 13's script: started as the level loads, it makes the chef from a record of its own, waits for her
// anywhere in room 13 (a marker rect round its arrival and its story objects), lets a while pass, then
// sets the machine heating, the rock crumbling, the chef at work and the spirit sparkling, and after
// another pause shows the spirit and sets the egg sparkling, each by its record's id.
TEST(DemoLevelTest, RoomThirteensScriptSetsTheMachineHeatingAndTheRockCrumbling) {
    using namespace demo_level;
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : Files()) files[name] = bytes;
    LayerFile layer, script;
    ASSERT_TRUE(
        layer.Open(files["cave_pf_1.lyr"].data(), uint32_t(files["cave_pf_1.lyr"].size()), "cave_pf_1.lyr"));
    EXPECT_EQ(std::string("cave_pf_1_s") + std::to_string(kFolkScript) + ".lyr", kFolkScriptName);
    const std::vector<uint8_t>& bytes = files[kFolkScriptName];
    ASSERT_TRUE(script.Open(bytes.data(), uint32_t(bytes.size()), kFolkScriptName));

    const std::vector<LevelObjectRecord> main = Records(layer);
    EXPECT_TRUE(std::any_of(main.begin(), main.end(), [](const LevelObjectRecord& r) {
        return r.type == 209 && r.params[2] == kFolkScript;
    })) << "nothing starts it";

    LayerRect room{}, arrival{};
    ASSERT_TRUE(layer.Rect16(kFolkRect, &room));
    constexpr uint32_t kArrival = kCaveRoomsDoor + 5; // room 13's arrival
    ASSERT_TRUE(layer.Rect16(kArrival, &arrival));
    EXPECT_EQ(room.kind, kDoorMarker) << "a marker, no door";
    EXPECT_GE(room.left, FixedFromInt(kFolkRoomLeft * 16));
    EXPECT_LE(room.right, FixedFromInt(kHazardRoomLeft * 16));
    EXPECT_TRUE(room.Contains((arrival.left + arrival.right) / 2, arrival.bottom));

    const std::vector<LevelObjectRecord> actions = Records(script);
    const struct {
        uint16_t type;
        uint8_t id, state;
        uint8_t after; // the key frame it is set after: the first pause, or the spirit's own
        const std::vector<LevelObjectRecord>* records; // where its record is: layer 1's or the script's
    } kCases[] = {{kMachineType, kMachineId, EspressoMachine::kState_Heating, 0, &main},
                  {kRockType, kRockId, QuilloRock::kState_Crumbling, 0, &main},
                  {ChefNpc::kRecordType, kChefId, ChefNpc::kState_Busy, 0, &actions},
                  {kSpiritType, kSpiritId, DanceSpirit::kState_Sparkling, 0, &main},
                  {kSpiritType, kSpiritId, DanceSpirit::kState_Shown, 1, &main},
                  {kEggType, kEggId, InteractiveProp::kState_Sparkles, 1, &main}};
    const LevelObjectRecord* wait = Action(actions, 217);
    std::vector<const LevelObjectRecord*> pauses;
    for (const LevelObjectRecord& r : actions)
        if (r.type == 221) pauses.push_back(&r);
    ASSERT_TRUE(wait && pauses.size() == 2u);
    const LevelObjectRecord* pause = pauses[0];
    EXPECT_EQ(pauses[1]->params[4] | pauses[1]->params[5] << 8, kSparkleFrames);
    EXPECT_EQ(wait->params[1], kFolkRect);
    EXPECT_GT(pause->params[0], wait->params[0]);
    EXPECT_EQ(pause->params[1], 0) << "counted, not cut short";
    EXPECT_EQ(pause->params[4] | pause->params[5] << 8, kFolkDelay);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        int placed = 0;
        for (const LevelObjectRecord& r : *c.records)
            if (r.type == c.type) {
                ++placed;
                EXPECT_EQ(r.params[0], c.id);
                EXPECT_TRUE(room.Contains(FixedFromInt(r.x), FixedFromInt(r.y)));
                // The chef draws with the sheet his record names.
                if (c.type == ChefNpc::kRecordType) {
                    EXPECT_STREQ(AssetNameTable::Name(r.params[12] | r.params[13] << 8), "npc_chef.anm");
                }
            }
        EXPECT_EQ(placed, 1);
        int set = 0;
        for (const LevelObjectRecord& r : actions)
            if (r.type == 195 && r.params[1] == c.id && r.params[2] == c.state) {
                ++set;
                EXPECT_GT(r.params[0], pauses[c.after]->params[0]) << "after the pause";
            }
        EXPECT_EQ(set, 1);
    }
}

} // namespace demo_level_test
