#include "tools/qzDemoTown.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "game/core/AssetNameTable.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoTexts.h"
#include "tools/qzDemoWarpRooms.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzLocTextWriter.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTileSetWriter.h"

namespace demo_town {

namespace {

uint16_t AssetIndex(const char* name) {
    const int32_t index = AssetNameTable::Find(name);
    return index < 0 ? 0 : uint16_t(index);
}

// Inks of the town's palette row.
enum Ink : uint8_t {
    kClear = 0,
    kCobble,
    kCobbleDark,
    kStone,
    kMortar,
    kWood,
    kWoodDark,
    kLetter,
    kRoof,
    kCrystal,
    kCrystalLight,
    kWater,
};

enum Metatile : uint16_t {
    kEmpty = 0,
    kStreet = 1,
    kHouseWall = 2,
    kBoardLeft = 3,
    kBoardRight = 4,
    kPostLeft = 5, // the post at the tile's right edge, under the board's middle
    kPostRight = 6,
    kEaves = 7,
    kWindow = 8,
    kDoorway = 9,
    kCrystalTop = 10,
    kCrystalBase = 11,
    kBasin = 12,
    kSea = 13,
    kDeepSea = 14,
};

std::vector<uint8_t> TileSet() {
    qzTileSetWriter writer;
    auto tile = [&writer](auto pixel) {
        std::vector<uint8_t> pixels(64);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) pixels[y * 8 + x] = uint8_t(pixel(x, y));
        return writer.AddTile(pixels);
    };
    const uint32_t blank = tile([](uint32_t, uint32_t) { return kClear; });
    // Cobbles: rounded stones in offset rows with dark joints.
    const uint32_t cobble = tile([](uint32_t x, uint32_t y) {
        const uint32_t shifted = (x + (y / 4) * 2) % 4;
        return y % 4 == 3 || shifted == 3 ? kCobbleDark : kCobble;
    });
    // House stone: big blocks in courses.
    const uint32_t stone = tile([](uint32_t x, uint32_t y) {
        const uint32_t shifted = (x + (y / 4) * 4) % 8;
        return y % 4 == 3 || shifted == 0 ? kMortar : kStone;
    });
    const uint32_t roof = tile([](uint32_t x, uint32_t y) { return (x + y) % 4 == 0 ? kWoodDark : kRoof; });
    // The board, 32 x 16: a dark frame round three lines of lettering; tile (column 0-3, row 0-1).
    auto lettering = [&](uint32_t column, uint32_t row) {
        return tile([=](uint32_t x, uint32_t y) {
            const uint32_t bx = column * 8 + x, by = row * 8 + y;
            if (by == 0 || by == 15 || bx == 0 || bx == 31) return kWoodDark;
            const bool line = by == 4 || by == 8 || by == 12;
            const bool letter = bx >= 3 && bx <= 28 && (bx * 7 + by * 3) % 5 != 0;
            return line && letter ? kLetter : kWood;
        });
    };
    auto post = [&](bool atRight) {
        return tile([=](uint32_t x, uint32_t) {
            const bool wood = atRight ? x >= 5 : x <= 2;
            return wood ? (x == 5 || x == 2 ? kWoodDark : kWood) : kClear;
        });
    };
    writer.AddMetatile(blank, blank, blank, blank);
    writer.AddMetatile(cobble, cobble, cobble, cobble);
    writer.AddMetatile(stone, stone, stone, stone);
    writer.AddMetatile(lettering(0, 0), lettering(1, 0), lettering(0, 1), lettering(1, 1));
    writer.AddMetatile(lettering(2, 0), lettering(3, 0), lettering(2, 1), lettering(3, 1));
    writer.AddMetatile(blank, post(true), blank, post(true));
    writer.AddMetatile(post(false), blank, post(false), blank);
    writer.AddMetatile(roof, roof, stone, stone);
    // A shuttered window and a plank door in the house fronts.
    const uint32_t pane = tile([](uint32_t x, uint32_t y) {
        return x == 0 || x == 7 || y == 0 || y == 7 ? kWoodDark : x == 4 || y == 4 ? kWood : kLetter;
    });
    const uint32_t planks = tile([](uint32_t x, uint32_t) { return x % 3 == 0 ? kWoodDark : kWood; });
    writer.AddMetatile(pane, pane, pane, pane);
    writer.AddMetatile(planks, planks, planks, planks);
    // The save crystal, 16 x 32: a pointed stone with a light streak, on a stone foot; tile (column 0-1,
    // row 0-3).
    auto crystal = [&](uint32_t column, uint32_t row) {
        return tile([=](uint32_t x, uint32_t y) {
            static constexpr Ink kInk[] = {kClear, kCrystal, kCrystalLight, kMortar, kStone};
            return kInk[size_t(demo_level::CrystalAt(int(column * 8 + x), int(row * 8 + y)))];
        });
    };
    writer.AddMetatile(crystal(0, 0), crystal(1, 0), crystal(0, 1), crystal(1, 1));
    writer.AddMetatile(crystal(0, 2), crystal(1, 2), crystal(0, 3), crystal(1, 3));
    // The square's basin: a stone rim round water.
    const uint32_t rim =
        tile([](uint32_t x, uint32_t y) { return y < 3 ? (x % 4 == 3 ? kMortar : kStone) : kWater; });
    const uint32_t basinSide = tile([](uint32_t x, uint32_t) { return x % 4 == 3 ? kMortar : kStone; });
    writer.AddMetatile(rim, rim, basinSide, basinSide);
    // The harbour's sea: water with a pale crest along its top, and deeper water.
    const uint32_t crest =
        tile([](uint32_t x, uint32_t y) { return y == 0 && x % 4 != 3 ? kCrystalLight : kWater; });
    const uint32_t sea = tile([](uint32_t, uint32_t) { return kWater; });
    writer.AddMetatile(crest, crest, sea, sea);
    writer.AddMetatile(sea, sea, sea, sea);
    return writer.Write();
}

std::vector<uint16_t> LayerPalette() {
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, qzPaletteWriter::Color15(255, 0, 255));
    colors[kClear] = 0;
    colors[kCobble] = qzPaletteWriter::Color15(150, 140, 128);
    colors[kCobbleDark] = qzPaletteWriter::Color15(88, 80, 72);
    colors[kStone] = qzPaletteWriter::Color15(200, 184, 152);
    colors[kMortar] = qzPaletteWriter::Color15(128, 112, 96);
    colors[kWood] = qzPaletteWriter::Color15(176, 120, 64);
    colors[kWoodDark] = qzPaletteWriter::Color15(96, 56, 24);
    colors[kLetter] = qzPaletteWriter::Color15(32, 24, 16);
    colors[kRoof] = qzPaletteWriter::Color15(168, 56, 40);
    colors[kCrystal] = qzPaletteWriter::Color15(72, 160, 232);
    colors[kCrystalLight] = qzPaletteWriter::Color15(216, 240, 255);
    colors[kWater] = qzPaletteWriter::Color15(48, 96, 176);
    return colors;
}

// A record of an object drawn from a sheet of the demo data (none without a sheet); bytes 0-6 as given.
std::array<uint8_t, 20> ObjectRecord(uint16_t type, int16_t x, int16_t y, const char* sheet,
                                     std::array<uint8_t, 7> bytes = {}) {
    const uint16_t asset = sheet ? AssetIndex(sheet) : uint16_t(0);
    std::array<uint8_t, 20> record = demo_level::ObjectRecord({type, x, y, asset});
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return record;
}

// Blocks 4 to 6: the cellar and the back room, stone under a stone ceiling, dark behind.
void PaintCellar(const std::function<void(int, int, uint16_t, uint8_t)>& paint) {
    for (int c = kStreetBlocks * 16; c <= kBackRoomRight; ++c) {
        for (int row = kFloorRow; row < 16; ++row) paint(c, row, kHouseWall, demo_level::kSolid);
        for (int row = 0; row < 3; ++row) paint(c, row, kHouseWall, demo_level::kSolid);
    }
    for (int wall : {kCellarLeft, kCellarRight, kBackRoomRight})
        for (int row = 0; row < kFloorRow; ++row) paint(wall, row, kHouseWall, demo_level::kSolid);
    for (int row = 0; row <= kHangingWallBottomRow; ++row)
        paint(kHangingWallColumn, row, kHouseWall, demo_level::kSolid);
    paint(kCellarExitColumn, kFloorRow - 2, kDoorway, demo_level::kOpen);
    paint(kCellarExitColumn, kFloorRow - 1, kDoorway, demo_level::kOpen);
}

// Blocks 7 to 9: the harbour under open sky. The path cells are open to her: the lift's hole in the
// quay, its track up the pier house's side, the blade's loop and the raft's line over the sea.
void PaintHarbour(const std::function<void(int, int, uint16_t, uint8_t)>& paint) {
    for (int c = kHarbourLeft; c <= kHarbourRight; ++c) {
        const bool sea = c >= kWaterLeft && c <= kWaterRight;
        for (int row = kFloorRow; row < 16; ++row) {
            if (sea)
                paint(c, row, row == kFloorRow ? kSea : kDeepSea, demo_level::kWater);
            else
                paint(c, row, kStreet, demo_level::kSolid);
        }
    }
    for (int wall : {kHarbourLeft, kHarbourRight})
        for (int row = 0; row < kFloorRow; ++row) paint(wall, row, kHouseWall, demo_level::kSolid);
    paint(kHarbourExitColumn, kFloorRow - 2, kDoorway, demo_level::kOpen);
    paint(kHarbourExitColumn, kFloorRow - 1, kDoorway, demo_level::kOpen);
    // The pier house, its roof the ledge the lift climbs to.
    for (int c = kPierLeft; c <= kPierRight; ++c) {
        paint(c, kTrackTopRow, kEaves, demo_level::kSolid);
        for (int row = kTrackTopRow + 1; row < kFloorRow; ++row)
            paint(c, row, kHouseWall, demo_level::kSolid);
    }
    paint(kTrackColumn, kFloorRow, kEmpty, kPathTopLeft);
    for (int row = kTrackTopRow + 1; row < kFloorRow; ++row) paint(kTrackColumn, row, kEmpty, kPathPlain);
    paint(kTrackColumn, kTrackTopRow, kEmpty, kPathTopLeft);
    // The blade's loop: a ring of cells round one open cell (a loop one cell high would let the trace cut
    // a corner diagonally).
    for (int c = kBladeLeft; c <= kBladeRight; ++c) {
        const bool left = c == kBladeLeft, right = c == kBladeRight;
        paint(c, kBladeTopRow, kEmpty, left ? kPathTopLeft : right ? kPathTopRight : kPathPlain);
        if (left || right) paint(c, kBladeTopRow + 1, kEmpty, kPathPlain);
        paint(c, kFloorRow - 1, kEmpty, left ? kPathBottomLeft : right ? kPathBottomRight : kPathPlain);
    }
    for (int c = kWaterLeft; c <= kWaterRight; ++c)
        paint(c, kFloorRow, kSea,
              c == kWaterLeft    ? kPathTopLeft
              : c == kWaterRight ? kPathTopRight
                                 : kPathPlain);
}

// Bytes 1, 2 (the watched and the raised room-flag entries), 4 and 5 (the speed) of a path traveller.
std::array<uint8_t, 7> PathBytes(uint8_t watched, uint8_t raised, uint16_t speed) {
    return {0, watched, raised, 0, uint8_t(speed), uint8_t(speed >> 8), 0};
}

void AddHarbourObjects(qzLayerWriter& writer) {
    writer.AddObjectRecord(
        ObjectRecord(kButtonType, kButtonX, kButtonY, "flipper_trigger.anm", {0, kLiftHomeFlag, kLiftFlag}));
    writer.AddObjectRecord(ObjectRecord(kTrackType, kTrackX, kTrackY, "elevator.anm",
                                        PathBytes(kLiftFlag, kLiftHomeFlag, kTrackSpeed)));
    writer.AddObjectRecord(
        ObjectRecord(kBladeType, kBladeX, kBladeY, "spinblade.anm", PathBytes(0, 0, kBladeSpeed)));
    writer.AddObjectRecord(
        ObjectRecord(kRaftType, kRaftX, kRaftY, "lounge.anm", PathBytes(0, 0, kRaftSpeed)));
    writer.AddObjectRecord(ObjectRecord(kSealType, kSealX, kSealY, "boss_clear_item.anm", {kSealId}));
    writer.AddObjectRecord(ObjectRecord(kDoorwayType, kHarbourDoorwayX, kHarbourDoorwayY, "lab_doorway.anm",
                                        {kHarbourDoorwayId, kHarbourPassage, kDoorwayClosed}));
    writer.AddObjectRecord(
        ObjectRecord(kMineType, kMineX, kMineY, "mine.anm", {0, 0, 0, 0, 0, 0, kMineFlipped}));
    writer.AddObjectRecord(ObjectRecord(kMineType, kLowMineX, kLowMineY, "mine.anm"));
    writer.AddObjectRecord(ObjectRecord(kBellsType, kBellsX, kBellsY, nullptr));
    writer.AddObjectRecord(ObjectRecord(kSurfType, kSurfX, kSurfY, nullptr));
}

// The square's people and creatures, the save house's drip, weathervane and prompt, the harbour's fish.
void AddSquareObjects(qzLayerWriter& writer) {
    for (size_t i = 0; i < std::size(kBoyXs); ++i)
        writer.AddObjectRecord(
            ObjectRecord(kBoyType, kBoyXs[i], kFloorRow * 16 - 1, nullptr, {0, 0, 0, 0, uint8_t(i), 0, 0}));
    writer.AddObjectRecord(ObjectRecord(kPuppyType, kPuppyX, kFloorRow * 16 - 1, nullptr, {0, 0, 0, 1}));
    for (int16_t x : kGullXs) writer.AddObjectRecord(ObjectRecord(kGullType, x, kGullY, nullptr));
    writer.AddObjectRecord(ObjectRecord(kUncleType, kUncleX, kFloorRow * 16 - 1, nullptr, {kUncleId}));
    writer.AddObjectRecord(ObjectRecord(kGuardType, kGuardX, kFloorRow * 16 - 1, nullptr,
                                        {0, 0, 0, kBlockerRule, 0, kReleasedByStory, 0}));
    writer.AddObjectRecord(ObjectRecord(kDripType, kDripX, kDripY, nullptr));
    writer.AddObjectRecord(ObjectRecord(kWeathervaneType, kWeathervaneX, kWeathervaneY, "weathervane.an4"));
    std::array<uint8_t, 20> prompt =
        ObjectRecord(kUpPromptType, kUpPromptX, kUpPromptY, "icon_up_button.anm");
    prompt[10] = kPromptNeverRetired;
    writer.AddObjectRecord(prompt);
    for (int16_t x : kFishXs) writer.AddObjectRecord(ObjectRecord(kFishType, x, kFishY, nullptr));
}

void AddCellarObjects(qzLayerWriter& writer) {
    writer.AddObjectRecord(ObjectRecord(kChestType, kChestX, kChestY, "chest_small.anm",
                                        {0, kChestContentsKey, 1, kKeyFlagIndex, kCellarFlagList}));
    writer.AddObjectRecord(
        ObjectRecord(kSmallJugType, kSmallJugX, kJugY, "jug.anm", {0, kJugDropGems, 0, 0, 1}));
    writer.AddObjectRecord(ObjectRecord(kGreatJugType, kGreatJugX, kJugY, "jug.anm"));
    for (int16_t y : kWhipBlockYs)
        writer.AddObjectRecord(ObjectRecord(kWhipBlockType, kWhipBlockX, y, "whipblock.anm"));
    writer.AddObjectRecord(
        ObjectRecord(kDoorwayType, kDoorwayX, kDoorwayY, "lab_doorway.anm",
                     {kDoorwayId, kPassage, kDoorwayLocked, kDoorFlagIndex, kCellarFlagList}));
    writer.AddObjectRecord(
        ObjectRecord(kSmallJugType, kMagicJugX, kJugY, "jug.anm", {0, kJugDropMagic, 0, 0, 1}));
    const struct {
        int16_t x;
        uint8_t contents, flagIndex;
    } kBackChests[] = {{kJamChestX, kChestContentsJam, kJamFlagIndex},
                       {kHalfKeyChestX, kChestContentsHalfKey, kHalfKeyFlagIndex},
                       {kBeansChestX, kChestContentsBeans, kBeansFlagIndex}};
    for (const auto& chest : kBackChests)
        writer.AddObjectRecord(ObjectRecord(kChestType, chest.x, kChestY, "chest_small.anm",
                                            {0, chest.contents, 1, chest.flagIndex, kCellarFlagList}));
}

std::vector<uint8_t> StreetLayer() {
    constexpr int kBlocks = kLayerBlocks;
    qzLayerWriter writer(kBlocks, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("brindleport_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    std::array<qzLayerWriter::Block, kBlocks> blocks{};
    // Paints at a column of the whole layer.
    auto paint = [&](int column, int row, uint16_t metatile, uint8_t type) {
        blocks[size_t(column / 16)][size_t(row * 16 + column % 16)] = writer.Word(metatile, type);
    };
    for (int row = kFloorRow; row < 16; ++row)
        for (int c = 0; c < kStreetBlocks * 16; ++c) paint(c, row, kStreet, demo_level::kSolid);
    PaintCellar(paint);
    PaintHarbour(paint);
    // The houses that close the street: walls under eaves.
    for (int row = 0; row < kFloorRow; ++row) {
        paint(kLeftWall, row, row == 2 ? kEaves : kHouseWall, demo_level::kSolid);
        paint(kRightWall, row, row == 2 ? kEaves : kHouseWall, demo_level::kSolid);
    }
    // House fronts along the street, behind her: a roof edge, windows and a door.
    auto house = [&](int left, int right) {
        for (int c = left; c <= right; ++c) {
            paint(c, 3, kEaves, demo_level::kOpen);
            for (int row = 4; row < kFloorRow; ++row) paint(c, row, kHouseWall, demo_level::kOpen);
            if ((c - left) % 3 == 1) paint(c, 5, kWindow, demo_level::kOpen);
        }
        paint(left + 2, kFloorRow - 2, kDoorway, demo_level::kOpen);
        paint(left + 2, kFloorRow - 1, kDoorway, demo_level::kOpen);
    };
    house(2, 6);
    house(12, 15);
    house(24, 29);
    auto sign = [&](int column) {
        paint(column, kFloorRow - 2, kBoardLeft, demo_level::kOpen);
        paint(column + 1, kFloorRow - 2, kBoardRight, demo_level::kOpen);
        paint(column, kFloorRow - 1, kPostLeft, demo_level::kOpen);
        paint(column + 1, kFloorRow - 1, kPostRight, demo_level::kOpen);
    };
    sign(kSignColumn);
    paint(kGateColumn, kFloorRow - 2, kDoorway, demo_level::kOpen);
    paint(kGateColumn, kFloorRow - 1, kDoorway, demo_level::kOpen);
    sign(kNoticeColumn);
    // The square: open sky over a basin in its middle.
    for (int c = kSquareLeft + 6; c <= kSquareLeft + 8; ++c)
        paint(c, kFloorRow - 1, kBasin, demo_level::kOpen);
    // The save house: its front with the crystal standing before its door.
    house(50, 60);
    // The shed in the square: the gulls stand on its roof, which she walks through, low enough for them
    // to take fright as she runs past; the gate's arch.
    for (int c = kShedLeft; c <= kShedRight; ++c) {
        paint(c, kShedRoofRow, kEaves, demo_level::kOneWay);
        paint(c, kShedRoofRow + 1, kHouseWall, demo_level::kOpen);
    }
    for (int row = kFloorRow - 4; row < kFloorRow; ++row)
        paint(kSquareGateColumn, row, row < kFloorRow - 2 ? kHouseWall : kDoorway, demo_level::kOpen);
    paint(kCrystalColumn, kFloorRow - 2, kCrystalTop, demo_level::kOpen);
    paint(kCrystalColumn, kFloorRow - 1, kCrystalBase, demo_level::kOpen);
    for (int b = 0; b < kBlocks; ++b) writer.SetCell(uint16_t(b), 0, writer.AddBlock(blocks[size_t(b)]));
    // Room 0 is the whole layer; room 1 the street one screen high, so the camera holds still when she
    // jumps; rooms 2 and 3 the cellar and the back room, room 4 the harbour, as high.
    constexpr uint16_t kTop = demo_level::kScreenRoomTop, kBottom = demo_level::kScreenRoomBottom;
    writer.AddRect8({0, 0, kBlocks * 256 - 1, 255});
    writer.AddRect8({0, kTop, kStreetBlocks * 256 - 1, kBottom});
    writer.AddRect8({kCellarLeft * 16, kTop, kCellarRight * 16 + 15, kBottom});
    writer.AddRect8({(kCellarRight + 1) * 16, kTop, kBackRoomRight * 16 + 15, kBottom});
    writer.AddRect8({kHarbourLeft * 16, kTop, kHarbourRight * 16 + 15, kBottom});
    for (const Rect& r :
         {kStart, kSignArea, kNoticeArea, kBeforeSquare, kSquareEntry, kHouseArea, kCrystalArea, kAtCrystal})
        writer.AddRect16({r.left, r.top, r.right, r.bottom, demo_level::kDoorMarker, 0, 0, 0});
    // Up at the house's door and at the cellar's own door; the passage is taken only through the
    // doorway's walk-in.
    auto door = [&](const Rect& r, uint16_t kind, uint16_t target, uint16_t mode) {
        writer.AddRect16({r.left, r.top, r.right, r.bottom, kind, target, 0, mode});
    };
    door(kHouseDoorArea, demo_level::kDoorRoom, kCellarStart, demo_level::kDoorModeUp);
    door(kCellarExitArea, demo_level::kDoorRoom, 0, demo_level::kDoorModeUp);
    door(kCellarStartArea, demo_level::kDoorMarker, 0, 0);
    door(kPassageArea, demo_level::kDoorRoom, kBackArrival, kDoorModeWalkInOnly);
    door(kBackArrivalArea, demo_level::kDoorMarker, 0, 0);
    // The harbour gate and the quay's door, both Up; the quay and the button as script rects; the
    // doorway's passage.
    door(kHarbourGateArea, demo_level::kDoorRoom, kHarbourStart, demo_level::kDoorModeUp);
    door(kHarbourExitArea, demo_level::kDoorRoom, kGateArrival, demo_level::kDoorModeUp);
    door(kHarbourStartArea, demo_level::kDoorMarker, 0, 0);
    door(kGateArrivalArea, demo_level::kDoorMarker, 0, 0);
    door(kHarbourArea, demo_level::kDoorMarker, 0, 0);
    door(kButtonArea, demo_level::kDoorMarker, 0, 0);
    door(kHarbourPassageArea, demo_level::kDoorRoom, kGateArrival, kDoorModeWalkInOnly);
    door(kPastBladeArea, demo_level::kDoorMarker, 0, 0);
    door(kSquareArrivalArea, demo_level::kDoorMarker, 0, 0);
    door(kUncleArea, demo_level::kDoorMarker, 0, 0);
    demo_level::PadRects16(writer, kCaveDoor);
    const Rect& cave = kCaveDoorArea;
    writer.AddRect16({cave.left, cave.top, cave.right, cave.bottom,
                      demo_level::LevelExitKind(demo_level::kSceneName), demo_level::kTownArrival,
                      demo_level::kMainPlayfield, demo_level::kDoorModeUp});
    door(kShopArea, demo_level::kDoorMarker, 0, 0);
    demo_level::PadRects16(writer, kBackRoomExit);
    door(kBackRoomExitArea, demo_level::kDoorRoom, kBeforeSquareDoor, demo_level::kDoorModeUp);
    // The street's script: whichever sign she reads first starts its script; the other keeps the key
    // frame waiting for her. Walking into the square starts its cutscene, into the save house its
    // crystal's script; each once, since the key frame never starts again.
    writer.AddActionRecord(212, 0, kSignRect, kSignScript);
    writer.AddActionRecord(212, 0, kNoticeRect, kNoticeScript);
    writer.AddActionRecord(210, 0, kSquareRect, kSquareScript);
    writer.AddActionRecord(210, 0, kHouseRect, kSaveScript);
    writer.AddActionRecord(210, 0, kHarbourRect, kHarbourScript);
    writer.AddActionRecord(210, 0, kUncleRect, kUncleScript);
    writer.AddActionRecord(210, 0, kShopRect, kShopScript);
    // The crate the square's camera pans to: byte 0 its script object id, byte 2 0 (the base's state).
    writer.AddActionRecord(kCameraBoxType, kCameraBoxId, 0, 0, 0, 0, 0, kCameraBoxX, kCameraBoxY);
    AddCellarObjects(writer);
    AddHarbourObjects(writer);
    AddSquareObjects(writer);
    writer.AddObjectRecord(ObjectRecord(kBoyType, kShopkeeperX, kFloorRow * 16 - 1, nullptr));
    return writer.Write();
}

// A script layer holds no map worth drawing: one empty block and its actions.
qzLayerWriter ScriptLayer() {
    return demo_level::ScriptLayer("brindleport_pf.ts4");
}

std::vector<uint8_t> SignScript() {
    qzLayerWriter writer = ScriptLayer();
    writer.AddActionRecord(184, 0, 0, kYesKeyFrame, kNoKeyFrame, kSignConversation);
    writer.AddActionRecord(184, kYesKeyFrame, 0, kEndKeyFrame, kEndKeyFrame, kYesConversation);
    writer.AddActionRecord(184, kNoKeyFrame, 0, kEndKeyFrame, kEndKeyFrame, kNoConversation);
    return writer.Write();
}

// Script 11, one step a key frame: lock her control under the letterbox, pan to the crate, fade to
// black, switch the area music while fading back, float the bubble down to her, burst the crate, talk,
// pan back to her, release the guard (a story bit) and give her control back.
std::vector<uint8_t> SquareScript() {
    qzLayerWriter writer = ScriptLayer();
    uint8_t key = 0;
    writer.AddActionRecord(202, key++, 0, 0, 0);
    writer.AddActionRecord(180, key++, kCameraBoxId, kPanAcceleration, 0, kPanSpeed);
    writer.AddActionRecord(186, key++, 0, kDarkLevel, 0, kFadeFrames);
    writer.AddActionRecord(187, key, kSquareMusic, 0, 0, 0);
    writer.AddActionRecord(186, key++, 0, 0, 0, kFadeFrames);
    writer.AddActionRecord(194, key++, kBubbleId, 1, 3, kBubbleSpeed);
    writer.AddActionRecord(195, key++, kCameraBoxId, kExplodeState, 0);
    writer.AddActionRecord(184, key++, 0, 0, 0, kSquareConversation);
    writer.AddActionRecord(180, key++, 1, kPanAcceleration, 0, kPanSpeed);
    // What she heard in the square sends the guard from the save house's gate.
    writer.AddActionRecord(207, key, kSquareStoryList, kReleaseStoryBit, 1);
    writer.AddActionRecord(202, key++, 1, 0, 0);
    // The bubble, shown from the start, hovering over the basin.
    writer.AddActionRecord(kBubbleType, kBubbleId, 1, 0, 0, 0, 0, kBubbleX, kBubbleY);
    return writer.Write();
}

std::vector<uint8_t> AtReturnAgainAndAgain(uint8_t rect, uint16_t action) {
    return demo_level::AtReturnAgainAndAgain("brindleport_pf.ts4", rect, action);
}

// Script 13: Return at the crystal saves, then it waits for her again.
std::vector<uint8_t> SaveScript() {
    return AtReturnAgainAndAgain(kCrystalRect, 198);
}

// Script 14: once she stands on the lift's button, the doorway starts opening; once she is past the
// blade, the seal is armed. The seal spawns only as the camera reaches it, so it is armed in view.
std::vector<uint8_t> HarbourScript() {
    qzLayerWriter writer = ScriptLayer();
    writer.AddActionRecord(217, 0, kButtonRect);
    writer.AddActionRecord(185, 1, kHarbourDoorwayId, kDoorwayOpening, 0);
    writer.AddActionRecord(217, 2, kPastBladeRect);
    writer.AddActionRecord(195, 3, kSealId, kSealArmed, kKeepFacing);
    return writer.Write();
}

// Script 15: Return beside the uncle, then his talk; once it is closed he takes the coffee beans.
std::vector<uint8_t> UncleScript() {
    qzLayerWriter writer = ScriptLayer();
    writer.AddActionRecord(214, 0, kUncleId, kUncleReach, kUncleReachUp);
    writer.AddActionRecord(184, 1, 0, 0, 0, kUncleConversation);
    writer.AddActionRecord(204, 2, kUncleTakenItem, 0);
    return writer.Write();
}

// Script 16: Return beside the shopkeeper opens the shop; once it closes, it waits for her again.
std::vector<uint8_t> ShopScript() {
    return AtReturnAgainAndAgain(kShopRect, 189);
}

std::vector<uint8_t> NoticeScript() {
    qzLayerWriter writer = ScriptLayer();
    writer.AddActionRecord(184, 0, 0, 0, 0, kNoticeConversation);
    return writer.Write();
}

std::vector<uint8_t> Scene() {
    qzSceneWriter scene(qzPaletteWriter::WriteScenePalettes(LayerPalette(), qzPaletteWriter::TestPalette()));
    scene.AddLayer(AssetIndex(kLayerName));
    return scene.Write();
}

} // namespace

const std::vector<Page>& Pages() {
    // Letters, digits and . ! - only: the demo's bitmap font has no other marks.
    static const std::vector<Page> kPages = {
        {kKeyConversation, "You got a KEY. It opens one locked door - use it with Up.", 1, kHeroinePortrait,
         kHarbourPortrait, true, true, 0},
        {kJamConversation, "You got a MAGIC JAM. Sweet and strong.", 1, kHeroinePortrait, kHarbourPortrait,
         true, true, 0},
        {kBeansConversation, "You got the BEANS. They smell of a long morning.", 1, kHeroinePortrait,
         kHarbourPortrait, true, true, 0},
        {kHalfKeyConversation, "You got HALF A KEY. Where is the other half.", 1, kHeroinePortrait,
         kHarbourPortrait, true, true, 0},
        {kSignConversation,
         "HARBOUR NOTICE. The ferry leaves at first light. Travellers sign the book below.", 2,
         kHeroinePortrait, kHarbourPortrait, true, true, 0},
        {kSignConversation + 1, "A pen hangs from the book on a string. Sign your name - yes or no.", 1,
         kHeroinePortrait, kHarbourPortrait, false, false, 2},
        {kYesConversation, "Your name is in the book. The ferry will wait for you at first light.", 2,
         kHeroinePortrait, kHarbourPortrait, true, true, 0},
        {kNoConversation, "You leave the pen where it hangs. The ferry will sail without you.", 2,
         kHeroinePortrait, kHarbourPortrait, true, true, 0},
        {kNoticeConversation, "LOST. One grey cat. Answers to nothing. Ask at the bakery.", 1,
         kHeroinePortrait, kHarbourPortrait, true, true, 0},
        {kSquareConversation, "The old crate burst open - and a bubble drifted out. Odd things wash up here.",
         1, kHeroinePortrait, kHarbourPortrait, true, true, 0},
        {kUncleConversation, "There you are. The guard lets nobody through the gate today.", 2,
         kHeroinePortrait, kUnclePortrait, true, true, 0},
        {kUncleConversation + 1, "Mind the puppy. He tumbles if you so much as flick your hair at him.", 2,
         kHeroinePortrait, kUnclePortrait, false, false, 0},
    };
    return kPages;
}

const std::vector<uint16_t>& Ends() {
    static const std::vector<uint16_t> kEnds = {
        kKeyConversation + 1,    kJamConversation + 1,  kHalfKeyConversation + 1, kBeansConversation + 1,
        kSignConversation + 2,   kYesConversation + 1,  kNoConversation + 1,      kNoticeConversation + 1,
        kSquareConversation + 1, kUncleConversation + 2};
    return kEnds;
}

void AddConversations(qzLocTextSource& source) {
    // Sections run on from a conversation's first page to the end marker after its last.
    std::vector<qzConversationSection> run;
    uint16_t first = 0;
    auto flush = [&] {
        if (!run.empty()) AddConversation(source, first, run);
        run.clear();
    };
    for (const Page& page : Pages()) {
        if (run.empty() || page.section != first + run.size()) {
            flush();
            first = page.section;
        }
        qzConversationSection section{page.text, {{"Speaker", std::to_string(page.speaker)}}};
        if (page.yesNo) section.keys.push_back({"IsYesNo", std::to_string(page.yesNo)});
        if (page.left) section.keys.push_back({"LeftPortraitAnim", page.left});
        if (page.right) section.keys.push_back({"RightPortraitAnim", page.right});
        if (page.leftNew) section.keys.push_back({"LeftNewChar", "1"});
        if (page.rightNew) section.keys.push_back({"RightNewChar", "1"});
        run.push_back(section);
        // The section after the last page closes the conversation.
        if (std::find(Ends().begin(), Ends().end(), page.section + 1) != Ends().end())
            run.push_back({"", {{"ConversationEnd", "1"}}});
    }
    flush();
}

std::vector<uint8_t> StringTable() {
    qzLocTextSource source = MakeDemoLocTextSource();
    AddConversations(source);
    demo_warp_rooms::AddConversations(source);
    demo_texts::AddItemNames(source);
    return WriteLocText(source);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {
        {kLayerName, StreetLayer()},
        {kSignScriptName, SignScript()},
        {kSquareScriptName, SquareScript()},
        {kNoticeScriptName, NoticeScript()},
        {kSaveScriptName, SaveScript()},
        {kHarbourScriptName, HarbourScript()},
        {kUncleScriptName, UncleScript()},
        {kShopScriptName, ShopScript()},
        {"brindleport_pf.ts4", TileSet()},
        {"brindleport_pf_pal.scn",
         qzPaletteWriter::WriteScenePalettes(LayerPalette(), qzPaletteWriter::TestPalette())},
        {kSceneName, Scene()},
    };
}

} // namespace demo_town
