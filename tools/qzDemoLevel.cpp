#include "tools/qzDemoLevel.h"

#include "game/core/AssetNameTable.h"
#include "game/core/GameBits.h"
#include "game/level/ZLauncher.h"
#include "game/world/EnvBase.h"
#include "tools/qzDemoShipArena.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoWarpRooms.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTileSetWriter.h"
#include "tools/qzTypesetWriter.h"

namespace demo_level {

uint16_t AssetIndex(const char* name) {
    const int32_t index = AssetNameTable::Find(name);
    return index < 0 ? 0 : uint16_t(index);
}

qzLayerWriter ScriptLayer(const char* tileSet) {
    qzLayerWriter writer(1, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex(tileSet));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    writer.AddBlock(qzLayerWriter::Block{});
    return writer;
}

namespace {

std::vector<uint8_t> TileSet() {
    qzTileSetWriter writer;
    auto tile = [&writer](auto pixel) {
        std::vector<uint8_t> pixels(64);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) pixels[y * 8 + x] = uint8_t(pixel(x, y));
        return writer.AddTile(pixels);
    };
    const uint32_t blank = tile([](uint32_t, uint32_t) { return 0; });
    const uint32_t ground = tile([](uint32_t x, uint32_t y) { return (x + y) % 5 ? 2 : 3; });
    const uint32_t brick = tile([](uint32_t x, uint32_t y) { return y == 7 || x == 0 ? 5 : 4; });
    const uint32_t plank = tile([](uint32_t, uint32_t y) { return y < 3 ? 6 : 0; });
    const uint32_t water = tile([](uint32_t x, uint32_t y) { return (x + 2 * y) % 6 ? 7 : 8; });
    const uint32_t rung = tile([](uint32_t x, uint32_t y) { return x == 1 || x == 6 || y == 3 ? 6 : 0; });
    const uint32_t spike =
        tile([](uint32_t x, uint32_t y) { return y >= 4 + (x % 4 < 2 ? x % 4 : 3 - x % 4) * 2 ? 1 : 0; });
    writer.AddMetatile(blank, blank, blank, blank);
    writer.AddMetatile(ground, ground, ground, ground);
    writer.AddMetatile(brick, brick, brick, brick);
    // Each hill tile drawn from the surface its type gives, ground below the line and open above.
    auto hillTile = [&](int piece) {
        uint32_t quarter[4];
        for (uint32_t q = 0; q < 4; ++q) {
            const uint32_t left = (q & 1) * 8, top = (q >> 1) * 8;
            quarter[q] = tile([&](uint32_t x, uint32_t y) {
                if (top + y < HillSurface(piece, int(left + x))) return 0;
                return (x + y) % 5 ? 2 : 3;
            });
        }
        writer.AddMetatile(quarter[0], quarter[1], quarter[2], quarter[3]);
    };
    hillTile(0);
    writer.AddMetatile(plank, plank, blank, blank);
    writer.AddMetatile(water, water, water, water);
    writer.AddMetatile(blank, blank, spike, spike);
    writer.AddMetatile(rung, rung, rung, rung);
    for (int piece = 1; piece < 4; ++piece) hillTile(piece);
    // The animal forms' walls: rock with knobs to hold on to, its top worn smooth, and bricks the
    // elephant's charge has cracked.
    const uint32_t rock = tile([](uint32_t x, uint32_t y) { return (x + 3 * y) % 7 ? 3 : 2; });
    const uint32_t hold = tile([](uint32_t x, uint32_t y) {
        const uint32_t dx = x > 4 ? x - 4 : 4 - x, dy = y > 3 ? y - 3 : 3 - y;
        return dx + dy <= 2 ? 6 : (x + 3 * y) % 7 ? 3 : 2;
    });
    const uint32_t lip = tile([](uint32_t x, uint32_t y) {
        return y < 2 ? 6 : y == 2 ? 2 : (x + 3 * y) % 7 ? 3 : 2;
    });
    auto cracked = [&](uint32_t from) {
        return tile([from](uint32_t x, uint32_t y) {
            const uint32_t crack = (from + y / 2) % 8;
            const bool split = x == crack || (x == (crack + 1) % 8 && y % 3 == 0);
            return split ? 1 : y == 7 || x == 0 ? 5 : 4;
        });
    };
    writer.AddMetatile(hold, rock, rock, hold);
    writer.AddMetatile(lip, lip, rock, hold);
    writer.AddMetatile(cracked(2), cracked(5), cracked(6), cracked(1));
    // The lever: a handle leaning from a grey pivot on a dark post, clear of the ground's inks so that
    // the floor's edge stays one row.
    auto lever = [&](uint32_t quarter) {
        return tile([quarter](uint32_t x, uint32_t y) {
            const uint32_t lx = (quarter & 1) * 8 + x, ly = (quarter >> 1) * 8 + y;
            if (lx >= 7 && lx <= 8 && ly >= 9) return 5;                       // the post
            if (ly >= 7 && ly <= 9 && lx >= 6 && lx <= 9) return 1;            // the pivot
            if (ly < 8 && lx + ly >= 14 && lx + ly <= 16 && lx >= 8) return 6; // the handle
            return 0;
        });
    };
    writer.AddMetatile(lever(0), lever(1), lever(2), lever(3));
    // The save crystal in the water's blues on a grey foot.
    auto crystal = [&](uint32_t column, uint32_t row) {
        return tile([=](uint32_t x, uint32_t y) {
            static constexpr uint8_t kInk[] = {0, 7, 8, 5, 1};
            return kInk[size_t(CrystalAt(int(column * 8 + x), int(row * 8 + y)))];
        });
    };
    writer.AddMetatile(crystal(0, 0), crystal(1, 0), crystal(0, 1), crystal(1, 1));
    writer.AddMetatile(crystal(0, 2), crystal(1, 2), crystal(0, 3), crystal(1, 3));
    // The pedestal: a grey plinth under a slab, a red flame with a gold heart on it.
    auto pedestal = [&](uint32_t quarter) {
        return tile([quarter](uint32_t x, uint32_t y) {
            const uint32_t px = (quarter & 1) * 8 + x, py = (quarter >> 1) * 8 + y;
            if (py >= 7 && py <= 8 && px >= 2 && px <= 13) return py == 8 ? 5 : 1;  // the slab
            if (py > 8) return px == 4 || px == 11 ? 5 : px > 4 && px < 11 ? 1 : 0; // the plinth
            const uint32_t dx = px > 7 ? px - 7 : 8 - px;
            if (py >= 1 && dx <= (py + 1) / 2 && dx <= 3) return dx <= 1 && py >= 4 ? 6 : 4; // the flame
            return 0;
        });
    };
    writer.AddMetatile(pedestal(0), pedestal(1), pedestal(2), pedestal(3));
    // The town door: a stone lintel and jambs round a gold plank door with dark seams and bands and a
    // grey knob, so that the way Up to the town shows in the wall.
    auto door = [&](uint32_t column, uint32_t row) {
        return tile([=](uint32_t x, uint32_t y) {
            static constexpr uint8_t kInk[] = {1, 6, 9}; // stone, plank, seam
            return kInk[size_t(DoorPixel(column * 8 + x, row * 8 + y))];
        });
    };
    writer.AddMetatile(door(0, 0), door(1, 0), door(0, 1), door(1, 1));
    writer.AddMetatile(door(0, 2), door(1, 2), door(0, 3), door(1, 3));
    return writer.Write();
}

std::vector<uint8_t> Types() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    // The hill's slopes: ids 42-45, which the heroine's gravity treats as slopes.
    auto hill = [](int piece) {
        std::array<uint8_t, 16> surface{};
        for (int c = 0; c < 16; ++c) surface[size_t(c)] = HillSurface(piece, c);
        return qzTypesetWriter::Slope(uint32_t(42 + piece), kTileClass_Solid, surface);
    };
    writer.Add(hill(0));
    // A thin floor: landed on from above only, and down and jump drop through it.
    writer.Add({23,
                kTileClass_OneWay | qzTypesetWriter::kFullTile | qzTypesetWriter::Face(2) |
                    qzTypesetWriter::Category(2),
                {}});
    writer.Add({30, 8 | qzTypesetWriter::kFullTile, {}});
    // The hazards: open tiles whose flags the heroine's pit and spike checks read.
    writer.Add({40, kGroundTile_Pit, {}});
    writer.Add({41, kGroundTile_Spikes, {}});
    // Class 3: climbable, open to the body.
    writer.Add({50, 3, {}});
    for (int piece = 1; piece < 4; ++piece) writer.Add(hill(piece));
    // Solid walls the animal forms tell apart by id. Ids 44 and 45 are the hill's; the monkey's hands
    // take those as a grip too.
    writer.Add(qzTypesetWriter::Solid(kClimbWallId, kTileClass_Solid));
    writer.Add(qzTypesetWriter::Solid(kClimbWallLipId, kTileClass_Solid));
    writer.Add(qzTypesetWriter::Solid(kChargeWallId, kTileClass_Solid));
    writer.Add({24, 1 | qzTypesetWriter::kFullTile | qzTypesetWriter::Face(2), {}});
    return writer.Write();
}

// Tile (column, row) of a block set to a metatile and a type.
struct Painter {
    qzLayerWriter& writer;
    qzLayerWriter::Block& block;
    void operator()(int column, int row, uint16_t metatile, uint8_t type) {
        block[size_t(row * 16 + column)] = writer.Word(metatile, type);
    }
};

// Block 5 of layer 1: the animal forms' room.
void AddFormsBlock(qzLayerWriter& writer) {
    qzLayerWriter::Block forms{};
    Painter paint{writer, forms};
    auto column = [](int levelColumn) { return levelColumn - kFormsRoomLeft; };
    for (int row = kFloorRow; row < 16; ++row)
        for (int c = 0; c < 16; ++c) paint(c, row, kGround, kSolid);
    for (int c = column(kClimbPillarLeft); c <= column(kClimbPillarRight); ++c)
        for (int row = kClimbPillarTopRow; row < kFloorRow; ++row) paint(c, row, kClimbWallTile, kClimbWall);
    for (int row = kVineTopRow; row <= kVineBottomRow; ++row)
        paint(column(kVineColumn), row, kLadderTile, kLadder);
    for (int row = kChargeWallTopRow; row < kFloorRow; ++row)
        paint(column(kChargeWallColumn), row, kChargeWallTile, kChargeWall);
    for (int c = column(kThinFloorLeft); c <= column(kThinFloorRight); ++c) {
        paint(c, kFloorRow, kLedge, kOneWay);
        for (int row = kFloorRow + 1; row < kDropBottomRow; ++row) paint(c, row, kEmpty, kOpen);
    }
    for (int row = 0; row < kFloorRow; ++row) paint(column(kLevelEndColumn), row, kWall, kSolid);
    paint(column(kFormsExitColumn), kFloorRow - 2, kDoorTopTile, kOpen);
    paint(column(kFormsExitColumn), kFloorRow - 1, kDoorBaseTile, kOpen);
    writer.SetCell(5, 0, writer.AddBlock(forms));
}

// An arena of two blocks from column left: a floor between two walls, painted by level column.
struct ArenaPainter {
    qzLayerWriter& writer;
    int left;
    qzLayerWriter::Block halves[2]{};
    ArenaPainter(qzLayerWriter& w, int leftColumn) : writer(w), left(leftColumn) {
        for (int c = left; c < left + 32; ++c) {
            for (int row = kFloorRow; row < 16; ++row) (*this)(c, row, kGround, kSolid);
            if (c == left || c == left + 31)
                for (int row = 0; row < kFloorRow; ++row) (*this)(c, row, kWall, kSolid);
        }
    }
    void operator()(int levelColumn, int row, uint16_t metatile, uint8_t type) {
        const int c = levelColumn - left;
        Painter{writer, halves[c / 16]}(c % 16, row, metatile, type);
    }
    void Commit(uint32_t firstBlock) {
        writer.SetCell(firstBlock, 0, writer.AddBlock(halves[0]));
        writer.SetCell(firstBlock + 1, 0, writer.AddBlock(halves[1]));
    }
};

// Blocks 6 and 7 of layer 1: the arena.
void AddArenaBlocks(qzLayerWriter& writer) {
    static_assert(kArenaRight - kArenaLeft == 31);
    ArenaPainter paint(writer, kArenaLeft);
    for (int c = kArenaLeft; c <= kArenaRight; ++c) {
        const bool pit = c >= kArenaPitLeft && c <= kArenaPitRight;
        const bool pool = c >= kArenaPoolLeft && c <= kArenaPoolRight;
        for (int row = kFloorRow; row <= kArenaDepthBottomRow && (pit || pool); ++row)
            paint(c, row, pool ? kWaterTile : kEmpty, pool ? kWater : kOpen);
    }
    paint.Commit(6);
}

// Blocks 8 and 9 of layer 1: the second arena.
void AddSecondArenaBlocks(qzLayerWriter& writer) {
    static_assert(kSecondArenaRight - kSecondArenaLeft == 31);
    ArenaPainter paint(writer, kSecondArenaLeft);
    for (int c = kSecondPoolLeft; c <= kSecondPoolRight; ++c)
        for (int row = kFloorRow; row <= kArenaDepthBottomRow; ++row) paint(c, row, kWaterTile, kWater);
    paint(kKerbColumn, kFloorRow - 1, kWall, kSolid);
    paint(kSecondPoolLedge, kFloorRow, kLedge, kClassOneLedge);
    for (int row = kFloorRow + 1; row <= kArenaDepthBottomRow; ++row)
        paint(kSecondPoolLedge, row, kWaterTile, kWater);
    // A ring of path cells round one water cell: corners where the fish turns.
    const int top = kFloorRow, bottom = kArenaDepthBottomRow;
    for (int c = kLoopLeft; c <= kLoopRight; ++c) {
        const bool left = c == kLoopLeft, right = c == kLoopRight;
        paint(c, top, kWaterTile, left ? kPathTopLeftType : right ? kPathTopRightType : kPathPlainType);
        if (left || right) paint(c, top + 1, kWaterTile, kPathPlainType);
        paint(c, bottom, kWaterTile,
              left    ? kPathBottomLeftType
              : right ? kPathBottomRightType
                      : kPathPlainType);
    }
    for (int row = kBoltWallTopRow; row < kFloorRow; ++row)
        paint(kBoltWallColumn, row, kChargeWallTile, kChargeWall);
    paint.Commit(8);
}

// Blocks 10 and 11 of layer 1: the regulars' room.
void AddRegularsBlocks(qzLayerWriter& writer) {
    static_assert(kRegularsRight - kRegularsLeft == 31);
    ArenaPainter paint(writer, kRegularsLeft);
    for (int row = kArrowWallTopRow; row < kFloorRow; ++row)
        paint(kArrowWallColumn, row, kChargeWallTile, kChargeWall);
    paint.Commit(10);
}

// Blocks 12 and 13 of layer 1: the spawn room, a plain floor between its walls; 14 and 15 the room past it.
void AddShipBlocks(qzLayerWriter& writer) {
    static_assert(kSpawnRoomRight - kSpawnRoomLeft == 31 && kEndRoomRight - kEndRoomLeft == 31);
    AddPlainArena(writer, kSpawnRoomLeft, 12);
    std::vector<Cell> ledge;
    for (int c = kCaveLedgeLeft; c <= kCaveLedgeRight; ++c) ledge.push_back({c, kLedgeRow, kLedge, kOneWay});
    ledge.push_back({kCaveCrystalColumn, kFloorRow - 2, kCrystalTopTile, kOpen});
    ledge.push_back({kCaveCrystalColumn, kFloorRow - 1, kCrystalBaseTile, kOpen});
    AddPlainArena(writer, kEndRoomLeft, 14, ledge);
    // Rooms 11-14: plain floors; room 14 ends in a pool from its floor up, and holds its path solids' rings.
    const int lefts[] = {kSwitchRoomLeft, kTreasureRoomLeft, kFolkRoomLeft};
    for (uint32_t i = 0; i < 3; ++i) AddPlainArena(writer, lefts[i], 16 + 2 * i);
    std::vector<Cell> cells;
    for (int c = kHazardPoolLeft; c < kCaveRoomsRight; ++c)
        for (int row = kHazardPoolTopRow; row < kFloorRow; ++row)
            cells.push_back({c, row, kWaterTile, kWater});
    for (const PathRing& ring : kCaveRoomRings)
        for (int c = ring.left; c < ring.left + kRingColumns; ++c) {
            const bool left = c == ring.left, right = c == ring.left + kRingColumns - 1;
            const int bottom = ring.top + kRingRows - 1;
            cells.push_back({c, ring.top, kEmpty,
                             left    ? kPathTopLeftType
                             : right ? kPathTopRightType
                                     : kPathPlainType});
            cells.push_back({c, bottom, kEmpty,
                             left    ? kPathBottomLeftType
                             : right ? kPathBottomRightType
                                     : kPathPlainType});
            if (left || right)
                for (int row = ring.top + 1; row < bottom; ++row)
                    cells.push_back({c, row, kEmpty, kPathPlainType});
        }
    AddPlainArena(writer, kHazardRoomLeft, 22, cells);
}

// Blocks 2 to 4 of layer 1: the ladder and the pool in room 3; room 4, two screens of floor wide so
// the camera follows her along it, ends in a wall.
void AddDeepBlocks(qzLayerWriter& writer) {
    qzLayerWriter::Block ladder{}, beyond{}, end{};
    Painter paint{writer, ladder}, paintBeyond{writer, beyond}, paintEnd{writer, end};
    for (int row = kFloorRow; row < 16; ++row)
        for (int c = 0; c < 16; ++c) {
            paint(c, row, kGround, kSolid);
            paintBeyond(c, row, kGround, kSolid);
            paintEnd(c, row, kGround, kSolid);
        }
    for (int row = 0; row < kFloorRow; ++row) paintEnd(kEndWallColumn - 64, row, kWall, kSolid);
    paintBeyond(kLeverColumn - 48, kFloorRow - 1, kLeverTile, kOpen);
    paintBeyond(kPedestalColumn - 48, kFloorRow - 1, kPedestalTile, kOpen);
    for (int c = kArenaLedgeLeft; c <= kArenaLedgeRight; ++c) paintEnd(c - 64, kLedgeRow, kLedge, kOneWay);
    // Room 3 ends in a wall beside the Up door: room 4 is reached through the door only.
    for (int row = 0; row < kFloorRow; ++row) paint(kRoomThreeWallColumn - 32, row, kWall, kSolid);
    for (int row = kLadderTopRow; row < kFloorRow; ++row)
        paint(kLadderColumn - 32, row, kLadderTile, kLadder);
    for (int c = kPoolLeft - 32; c <= kPoolRight - 32; ++c)
        for (int row = kFloorRow; row <= kPoolBottomRow; ++row) paint(c, row, kWaterTile, kWater);
    writer.SetCell(2, 0, writer.AddBlock(ladder));
    writer.SetCell(3, 0, writer.AddBlock(beyond));
    writer.SetCell(4, 0, writer.AddBlock(end));
    AddFormsBlock(writer);
    AddArenaBlocks(writer);
    AddSecondArenaBlocks(writer);
    AddRegularsBlocks(writer);
    AddShipBlocks(writer);
}

std::vector<uint8_t> MainLayer() {
    qzLayerWriter writer(kCaveRoomsRight / 16 + 1, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("cave_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    qzLayerWriter::Block left{}, right{};
    Painter paintL{writer, left}, paintR{writer, right};
    for (int row = kFloorRow; row < 16; ++row)
        for (int c = 0; c < 16; ++c) {
            paintL(c, row, kGround, kSolid);
            paintR(c, row, kGround, kSolid);
        }
    for (int piece = 0; piece < 4; ++piece)
        paintL(kHillColumn + piece, kFloorRow - 1, kHillTiles[piece], kHillTypes[piece]);
    for (int c = 12; c < 16; ++c) paintL(c, kLedgeRow, kLedge, kOneWay);
    // Nothing lies left of the level: a wall closes it.
    for (int row = 0; row < kFloorRow; ++row) paintL(0, row, kWall, kSolid);
    paintL(kTownDoorColumn, kFloorRow - 2, kDoorTopTile, kOpen);
    paintL(kTownDoorColumn, kFloorRow - 1, kDoorBaseTile, kOpen);
    paintL(kForestDoorColumn, kLedgeRow - 2, kDoorTopTile, kOpen);
    paintL(kForestDoorColumn, kLedgeRow - 1, kDoorBaseTile, kOpen);
    for (int row = 0; row < kFloorRow; ++row) paintR(kWallColumn - 16, row, kWall, kSolid);
    paintR(4, kFloorRow - 1, kWaterTile, kWater);
    paintR(kSpikeColumn - 16, kFloorRow - 1, kSpikeTile, kSpikes);
    for (int c = kPitColumn - 16; c < kPitColumn - 14; ++c) {
        for (int row = kFloorRow; row < kPitBottomRow; ++row) paintR(c, row, kEmpty, kOpen);
        paintR(c, kPitBottomRow, kEmpty, kPit);
    }
    writer.SetCell(0, 0, writer.AddBlock(left));
    writer.SetCell(1, 0, writer.AddBlock(right));
    AddDeepBlocks(writer);
    // Room 0 is the whole level; rooms 1 to 3 are its first blocks, room 4 the next two, room 5 the
    // forms' room, room 6 the arena, room 7 the second arena, room 8 the regulars' room, room 9 the spawn
    // room, room 10 the room past it, rooms 11-14 the rooms past that. Rooms with nothing to climb are one
    // screen high, so the camera holds still when she jumps; rooms 3 and 5 are the whole block high, for the
    // ladder, the pillar and the drop.
    writer.AddRect8({0, 0, kCaveRoomsRight * 16 + 15, 255});
    writer.AddRect8({0, kScreenRoomTop, 255, kScreenRoomBottom});
    writer.AddRect8({256, kScreenRoomTop, 511, kScreenRoomBottom});
    writer.AddRect8({512, 0, 767, 255});
    writer.AddRect8({768, kScreenRoomTop, 1279, kScreenRoomBottom});
    writer.AddRect8({1280, 0, 1535, 255});
    writer.AddRect8({kArenaLeft * 16, 0, kArenaRight * 16 + 15, 255});
    writer.AddRect8({kSecondArenaLeft * 16, 0, kSecondArenaRight * 16 + 15, 255});
    writer.AddRect8({kRegularsLeft * 16, 0, kRegularsRight * 16 + 15, 255});
    writer.AddRect8({kSpawnRoomLeft * 16, kScreenRoomTop, kSpawnRoomRight * 16 + 15, kScreenRoomBottom});
    writer.AddRect8({kEndRoomLeft * 16, 0, kEndRoomRight * 16 + 15, 255});
    for (int left : {kSwitchRoomLeft, kTreasureRoomLeft, kFolkRoomLeft, kHazardRoomLeft})
        writer.AddRect8({uint16_t(left * 16), kScreenRoomTop, uint16_t(left * 16 + 511), kScreenRoomBottom});
    for (const Door& door : kMainDoors)
        writer.AddRect16({door.left, door.top, door.right, door.bottom, door.kind, door.target, 0, 0});
    auto addModeDoors = [&writer](const auto& doors) {
        for (const auto& [door, mode] : doors)
            writer.AddRect16({door.left, door.top, door.right, door.bottom, door.kind, door.target, 0, mode});
    };
    addModeDoors(kDeepDoors);
    for (const Door& door : kReturnDoors)
        writer.AddRect16({door.left, door.top, door.right, door.bottom, door.kind, door.target, 0, 0});
    const Door& lever = kLeverArea;
    writer.AddRect16({lever.left, lever.top, lever.right, lever.bottom, lever.kind, 0, 0, 0});
    // Mode bit 1 keeps the reload door out of the touch test; it hangs above her jumps besides.
    writer.AddRect16({lever.left, kScreenRoomTop, lever.right, kScreenRoomTop + 15, ReloadDoorKind(),
                      kLeverRect, kMainPlayfield, 2});
    addModeDoors(kArenaDoors);
    addModeDoors(kSecondArenaDoors);
    addModeDoors(kRegularsDoors);
    addModeDoors(kSpawnRoomDoors);
    static_assert(kDoorEndOfGame == EnvBase::kDoor_EndOfGame);
    addModeDoors(std::array{kCreditsDoorRect});
    const Door& zone = kSpawnZoneArea;
    writer.AddRect16(
        {zone.left, zone.top, zone.right, zone.bottom, zone.kind, 0, kSpawnZoneMax, kSpawnZoneDelay});
    addModeDoors(kCaveRoomDoors);
    PadRects16(writer, kFirstRouteRect);
    auto exit = [&writer](const Door& d, const char* scene, uint16_t target, uint16_t playfield) {
        writer.AddRect16(
            {d.left, d.top, d.right, d.bottom, LevelExitKind(scene), target, playfield, kDoorModeUp});
    };
    exit(kTownDoorArea, demo_town::kSceneName, demo_town::kStartDoor, 0);
    exit(kShipDoorArea, demo_ship_arena::kSceneName, demo_ship_arena::kArrival, 0);
    for (const Door& d : {kWarpArrivalArea, kTownArrivalArea})
        writer.AddRect16({d.left, d.top, d.right, d.bottom, d.kind, 0, 0, 0});
    PadRects16(writer, kPedestalRect);
    const Door& pedestal = kPedestalArea;
    writer.AddRect16({pedestal.left, pedestal.top, pedestal.right, pedestal.bottom, pedestal.kind, 0, 0, 0});
    static_assert(kCaveSaveRect == kPedestalRect + 1);
    const Door& crystal = kCaveSaveArea;
    writer.AddRect16({crystal.left, crystal.top, crystal.right, crystal.bottom, crystal.kind, 0, 0, 0});
    static_assert(kFolkRect == kCaveSaveRect + 1);
    const Door& folk = kFolkArea;
    writer.AddRect16({folk.left, folk.top, folk.right, folk.bottom, folk.kind, 0, 0, 0});
    static_assert(kForestDoor == kFolkRect + 1 && kForestReturn == kForestDoor + 1);
    exit(kForestDoorArea, demo_warp_rooms::kForestScene, demo_warp_rooms::kArrival, 0);
    const Door& back = kForestReturnArea;
    writer.AddRect16({back.left, back.top, back.right, back.bottom, back.kind, 0, 0, 0});
    static_assert(kFormsExit == kForestReturn + 1);
    addModeDoors(std::array{kFormsExitDoor});
    static_assert(kHazardRoomRect == kFormsExit + 1 && kPoolDepthsRect == kHazardRoomRect + 1 &&
                  kPoolSurfaceRect == kPoolDepthsRect + 1 && kCaveRoomsRect == kPoolSurfaceRect + 1);
    for (const Door& d : {kHazardRoomArea, kPoolDepthsArea, kPoolSurfaceArea, kCaveRoomsArea})
        writer.AddRect16({d.left, d.top, d.right, d.bottom, d.kind, 0, 0, 0});
    // The pad's script: nothing to do once the flag is set; else Up at the lever starts script 10. The
    // pedestal's, the crystal's and the dance's scripts start before it, in a key frame of their own,
    // with the caverns' music, wherever she stands.
    writer.AddActionRecord(181, 1, ZLauncher::kGateList, ZLauncher::kGateBit, 1, 255);
    writer.AddActionRecord(222, 2, kLeverRect, 1);
    writer.AddActionRecord(209, 3, 0, kLeverScript);
    writer.AddActionRecord(209, 0, 0, kPedestalScript);
    writer.AddActionRecord(209, 0, 0, kCaveSaveScript);
    writer.AddActionRecord(209, 0, 0, kFolkScript);
    writer.AddActionRecord(209, 0, 0, kDanceScript);
    writer.AddActionRecord(209, 0, 0, kWaterScript);
    writer.AddActionRecord(209, 0, 0, kArrivalWatchScript);
    writer.AddActionRecord(187, 0, kCaveMusic, 0, 0, 0);
    for (const Object& object : kMainObjects) writer.AddObjectRecord(ObjectRecord(object));
    writer.AddObjectRecord(ObjectRecord(kLauncher));
    writer.AddObjectRecord(ObjectRecord(kTorch));
    writer.AddObjectRecord(ObjectRecord(kRock));
    for (const GemRow* row : {&kRoomOneGems, &kRoomTwoGems, &kRoomThreeGems})
        for (const Object& gem : *row) writer.AddObjectRecord(ObjectRecord(gem));
    for (const Object& pickup : {kLedgeGem, kPoolGem, kPitHeart})
        writer.AddObjectRecord(ObjectRecord(pickup));
    for (const Object& enemy : kArenaObjects) writer.AddObjectRecord(ObjectRecord(enemy));
    for (const Object& enemy : kSecondArenaObjects) writer.AddObjectRecord(ObjectRecord(enemy));
    for (const auto& [enemy, facing] : kRegularsObjects) {
        std::array<uint8_t, 20> record = ObjectRecord(enemy);
        record[6] = facing;
        writer.AddObjectRecord(record);
    }
    // The zone takes the records inside its rect, weight in byte 1.
    for (const auto& [object, weight] : kSpawnZoneObjects) {
        std::array<uint8_t, 20> record = ObjectRecord(object);
        record[1] = weight;
        writer.AddObjectRecord(record);
    }
    for (const Object& object : kCaveRoomObjects) {
        std::array<uint8_t, 20> record = ObjectRecord(object);
        if (object.type == kMachineType) record[0] = kMachineId;
        if (object.type == kRockType) record[0] = kRockId;
        if (object.type == kSpiritType) record[0] = kSpiritId;
        if (object.type == kEggType) {
            record[0] = kEggId;
            // A prop draws with the sheet its record names.
            const uint16_t egg = AssetIndex("egg.an4");
            record[12] = uint8_t(egg), record[13] = uint8_t(egg >> 8);
        }
        writer.AddObjectRecord(record);
    }
    writer.AddObjectRecord(ObjectRecord(kChargeScarecrow));
    writer.AddObjectRecord(ObjectRecord(kCrystalHeart));
    return writer.Write();
}

// The playfield after layer 1 (behind it): empty over rooms 1 and 2 (a drop), a floor under rooms 3 and
// 4, closed by a wall on the right where the layer ends.
std::vector<uint8_t> FrontLayer() {
    qzLayerWriter writer(4, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("cave_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    qzLayerWriter::Block empty{}, floor{}, end{};
    Painter paint{writer, floor}, paintEnd{writer, end};
    for (int row = kFrontFloorRow; row < 16; ++row)
        for (int c = 0; c < 16; ++c) paint(c, row, kGround, kSolid), paintEnd(c, row, kGround, kSolid);
    for (int row = 0; row < kFrontFloorRow; ++row) paintEnd(kFrontEndWallColumn - 48, row, kWall, kSolid);
    writer.AddBlock(empty);
    writer.SetCell(2, 0, writer.AddBlock(floor));
    writer.SetCell(3, 0, writer.AddBlock(end));
    writer.AddRect8({0, 0, 1023, 255});
    writer.AddRect8({0, kScreenRoomTop, 255, kScreenRoomBottom});
    writer.AddRect8({256, kScreenRoomTop, 511, kScreenRoomBottom});
    writer.AddRect8({512, kScreenRoomTop, 767, kScreenRoomBottom});
    writer.AddRect8({768, kScreenRoomTop, 1023, kScreenRoomBottom});
    return writer.Write();
}

// Script 11: the fireball once, at Return by the pedestal.
std::vector<uint8_t> PedestalScript() {
    qzLayerWriter writer = ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(181, 0, kSpellGivenList, kSpellGivenBit, 1, 255);
    writer.AddActionRecord(215, 1, kPedestalRect);
    writer.AddActionRecord(204, 2, kPedestalSpell, 1);
    writer.AddActionRecord(207, 3, kSpellGivenList, kSpellGivenBit, 1);
    return writer.Write();
}

// Script 13: the form's own item once the token is taken; item bits are list 6.
std::vector<uint8_t> DanceScript() {
    constexpr uint8_t kItems = 6, kGive = 3;
    qzLayerWriter writer = ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(181, 0, kItems, kElephantFormItem, 1, 255);
    writer.AddActionRecord(181, 1, kItems, kTokenItemBit, 1, kGive);
    writer.AddActionRecord(199, 2, 1);
    writer.AddActionRecord(204, kGive, kElephantFormItem, 1);
    return writer.Write();
}

// Script 14: the chef stands in room 13 from the start; once she is in the room and a while has passed,
// the machine heats, the rock crumbles and the chef works; the spirit sparkles and then shows itself as
// the egg starts drawing magic.
std::vector<uint8_t> FolkScript() {
    qzLayerWriter writer = ScriptLayer("cave_pf.ts4");
    Object chef = kChef;
    chef.asset = AssetIndex("npc_chef.anm");
    std::array<uint8_t, 20> chefRecord = ObjectRecord(chef);
    chefRecord[0] = kChefId;
    writer.AddObjectRecord(chefRecord);
    writer.AddActionRecord(217, 0, kFolkRect);
    writer.AddActionRecord(221, 1, 0, 0, 0, kFolkDelay);
    writer.AddActionRecord(195, 2, kMachineId, kMachineHeating, 1);
    writer.AddActionRecord(195, 2, kRockId, kRockCrumbling, 1);
    writer.AddActionRecord(195, 2, kChefId, kChefBusy, 1);
    writer.AddActionRecord(195, 3, kSpiritId, kSpiritSparkling, 1);
    writer.AddActionRecord(221, 4, 0, 0, 0, kSparkleFrames);
    writer.AddActionRecord(195, 5, kSpiritId, kSpiritShown, 1);
    writer.AddActionRecord(195, 5, kEggId, kEggSparkles, 1);
    // Then, again and again: Space near the chef walks her up to him.
    writer.AddActionRecord(214, 6, kChefId, kChefReach);
    writer.AddActionRecord(203, 7, kChefId, 0, kChefWalkMode);
    writer.AddActionRecord(202, 8, 1, 0, 1);
    writer.AddActionRecord(199, 9, 6);
    return writer.Write();
}

// Script 15: room 14's water, on while she is in the room.
std::vector<uint8_t> WaterScript() {
    qzLayerWriter writer = ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(217, 0, kHazardRoomRect);
    writer.AddActionRecord(190, 1, kPoolDepthsRect, 1, kPoolRippleKinds);
    writer.AddActionRecord(191, 1, kPoolSurfaceRect);
    writer.AddActionRecord(211, 2, kHazardRoomRect, kDryScript);
    writer.AddActionRecord(199, 3, 0);
    return writer.Write();
}

// Script 17: the ripple stills.
std::vector<uint8_t> DryScript() {
    qzLayerWriter writer = ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(190, 0, 0, 0);
    return writer.Write();
}

// Script 16: from rooms 11-14 on, a chime as each room fades in (script 18).
std::vector<uint8_t> ArrivalWatchScript() {
    qzLayerWriter writer = ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(217, 0, kCaveRoomsRect);
    writer.AddActionRecord(197, 1, kArrivalScript);
    return writer.Write();
}

std::vector<uint8_t> ArrivalScript() {
    qzLayerWriter writer = ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(188, 0, kArrivalSoundCode);
    writer.AddActionRecord(193, 1);
    return writer.Write();
}

// The translucent water layer: one empty block as wide as layer 1's rooms.
std::vector<uint8_t> WaterLayer() {
    qzLayerWriter writer(1, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("cave_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    writer.AddBlock(qzLayerWriter::Block{});
    writer.AddRect8({0, 0, 255, 255});
    return writer.Write();
}

// Script 10: the flag, then the reload through door 13 (a black fade).
std::vector<uint8_t> LeverScript() {
    qzLayerWriter writer = ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(207, 0, ZLauncher::kGateList, ZLauncher::kGateBit, 1);
    writer.AddActionRecord(205, 1, kReloadDoor, 1);
    return writer.Write();
}

std::vector<uint8_t> SecondLayer() {
    qzLayerWriter writer(1, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("cave_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    qzLayerWriter::Block block{};
    Painter paint{writer, block};
    for (int c = 0; c < 16; ++c) paint(c, 15, kGround, kSolid);
    for (int c = 3; c < 7; ++c) paint(c, 10, kLedge, kOneWay);
    writer.AddBlock(block);
    writer.AddRect8({0, 0, 255, 255});
    writer.AddRect16({100, 200, 115, 239, kDoorMarker, 0, 0, 0});
    return writer.Write();
}

std::vector<uint8_t> Scene() {
    qzSceneWriter scene(qzPaletteWriter::WriteScenePalettes(LayerPalette(), qzPaletteWriter::TestPalette()));
    scene.AddLayer(AssetIndex("cave_pf_1_s1.lyr"));
    scene.AddLayer(AssetIndex("cave_pf_1.lyr"));
    scene.AddLayer(AssetIndex(kFrontLayerName));
    // A mask layer's vertical factor is its alpha (of 1.0, in 16.16; read as 20.12 times 31).
    scene.AddLayer(AssetIndex(kWaterLayerName), qzSceneWriter::kOne,
                   int32_t((kWaterLayerAlpha * 4096 + 30) / 31) << 4);
    return scene.Write();
}

} // namespace

std::vector<uint8_t> OneLayerScene(const char* layerName) {
    qzSceneWriter scene(qzPaletteWriter::WriteScenePalettes(LayerPalette(), qzPaletteWriter::TestPalette()));
    scene.AddLayer(AssetIndex(layerName));
    return scene.Write();
}

void AddPlainArena(qzLayerWriter& writer, int leftColumn, uint32_t firstBlock,
                   const std::vector<Cell>& cells) {
    ArenaPainter paint(writer, leftColumn);
    for (const Cell& c : cells) paint(c.column, c.row, c.metatile, c.type);
    paint.Commit(firstBlock);
}

qzLayerWriter PlainRoomLayer(const char* tileSet, const std::vector<Cell>& cells) {
    qzLayerWriter writer(2, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex(tileSet));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    AddPlainArena(writer, 0, 0, cells);
    writer.AddRect8({0, 0, 511, 255});
    writer.AddRect8({0, 0, 511, 255});
    return writer;
}

std::vector<Cell> DoorCells(int column, uint16_t topTile) {
    return {{column, kFloorRow - 2, topTile, kOpen}, {column, kFloorRow - 1, uint16_t(topTile + 1), kOpen}};
}

DoorInk DoorPixel(uint32_t x, uint32_t y) {
    if (y < 3 || x < 2 || x > 13) return DoorInk::kStone;              // lintel and jambs
    if (x == 11 && (y == 18 || y == 19)) return DoorInk::kStone;       // the knob
    if (x == 5 || x == 8 || y == 10 || y == 24) return DoorInk::kSeam; // seams and bands
    return DoorInk::kPlank;
}

std::vector<uint16_t> LayerPalette() {
    std::vector<uint16_t> colors(256, 0);
    for (uint32_t i = 0; i < 256; ++i) colors[i] = LayerColor(i);
    return colors;
}

uint16_t ReloadDoorKind() {
    return LevelExitKind(kSceneName);
}

uint16_t LevelExitKind(const char* sceneName) {
    const int32_t scene = AssetNameTable::Find(sceneName);
    for (uint16_t kind = 3; kind < EnvBase::kDoor_EndOfGame; ++kind)
        if (scene > 0 && EnvBase::DoorKindToSceneIndex(int32_t(kind) - 5) == scene) return kind;
    return 0;
}

std::vector<uint8_t> AtReturnAgainAndAgain(const char* tileSet, uint8_t rect, uint16_t action) {
    qzLayerWriter writer = ScriptLayer(tileSet);
    writer.AddActionRecord(215, 0, rect);
    writer.AddActionRecord(action, 1);
    writer.AddActionRecord(199, 2, 0);
    return writer.Write();
}

void PadRects16(qzLayerWriter& writer, size_t count) {
    while (writer.Rect16Count() < count) writer.AddRect16({0, 0, 0, 0, kDoorMarker, 0, 0, 0});
}

std::array<uint8_t, 20> ObjectRecord(const Object& object) {
    std::array<uint8_t, 20> record{};
    record[12] = uint8_t(object.asset), record[13] = uint8_t(object.asset >> 8);
    record[14] = uint8_t(object.type), record[15] = uint8_t(object.type >> 8);
    record[16] = uint8_t(object.x), record[17] = uint8_t(object.x >> 8);
    record[18] = uint8_t(object.y), record[19] = uint8_t(object.y >> 8);
    return record;
}

uint16_t LayerColor(uint32_t index) {
    static const uint16_t kColors[10] = {
        0,
        qzPaletteWriter::Color15(200, 200, 200),
        qzPaletteWriter::Color15(120, 80, 40),
        qzPaletteWriter::Color15(90, 60, 30),
        qzPaletteWriter::Color15(160, 60, 50),
        qzPaletteWriter::Color15(90, 30, 30),
        qzPaletteWriter::Color15(200, 160, 80),
        qzPaletteWriter::Color15(40, 80, 200),
        qzPaletteWriter::Color15(120, 160, 240),
        qzPaletteWriter::Color15(60, 40, 70),
    };
    return index < 10 ? kColors[index] : qzPaletteWriter::Color15(255, 0, 255);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {
        {"cave_pf_1.lyr", MainLayer()},
        {"cave_pf_1_s1.lyr", SecondLayer()},
        {kFrontLayerName, FrontLayer()},
        {kLeverScriptName, LeverScript()},
        {kPedestalScriptName, PedestalScript()},
        {kCaveSaveScriptName, AtReturnAgainAndAgain("cave_pf.ts4", kCaveSaveRect, 198)},
        {kDanceScriptName, DanceScript()},
        {kFolkScriptName, FolkScript()},
        {kWaterScriptName, WaterScript()},
        {kDryScriptName, DryScript()},
        {kArrivalWatchScriptName, ArrivalWatchScript()},
        {kArrivalScriptName, ArrivalScript()},
        {kWaterLayerName, WaterLayer()},
        {"cave_pf.ts4", TileSet()},
        {"cave_pf_pal.scn",
         qzPaletteWriter::WriteScenePalettes(LayerPalette(), qzPaletteWriter::TestPalette())},
        {"types.typ", Types()},
        {kSceneName, Scene()},
    };
}

} // namespace demo_level
