#include "tools/qzDemoBossRooms.h"

#include <array>

#include "tools/qzDemoLevel.h"
#include "tools/qzDemoSecondShipArena.h"
#include "tools/qzLayerWriter.h"

namespace demo_boss_rooms {

namespace {

using demo_level::AssetIndex;

// The layer's blocks, painted by tile column and row of the whole layer.
struct Blocks {
    qzLayerWriter& writer;
    std::array<qzLayerWriter::Block, kBlocksWide * kBlocksHigh> blocks{};
    void operator()(int column, int row, uint16_t metatile, uint8_t type) {
        const size_t block = size_t(row / 16) * kBlocksWide + size_t(column / 16);
        blocks[block][size_t(row % 16 * 16 + column % 16)] = writer.Word(metatile, type);
    }
    void Commit() {
        for (uint16_t y = 0; y < kBlocksHigh; ++y)
            for (uint16_t x = 0; x < kBlocksWide; ++x)
                writer.SetCell(x, y, writer.AddBlock(blocks[size_t(y) * kBlocksWide + x]));
    }
};

// A floor on the last row between two walls the layer's height, of the wall tile and type given.
void PaintRoom(Blocks& paint, int leftWall, int rightWall, uint16_t wall = demo_level::kWall,
               uint8_t wallType = demo_level::kSolid) {
    using namespace demo_level;
    for (int c = leftWall; c <= rightWall; ++c) paint(c, kDoubleFloorRow, kGround, kSolid);
    for (int row = 0; row < kDoubleFloorRow; ++row) {
        paint(leftWall, row, wall, wallType);
        paint(rightWall, row, wall, wallType);
    }
}

void AddRect(qzLayerWriter& writer, const Rect& r, uint16_t kind = demo_level::kDoorMarker) {
    writer.AddRect16({r.left, r.top, r.right, r.bottom, kind, 0, 0, 0});
}

std::array<uint8_t, 20> Record(uint16_t type, int16_t x, int16_t y, uint8_t byte0, uint8_t byte1) {
    std::array<uint8_t, 20> record = demo_level::ObjectRecord({type, x, y});
    record[0] = byte0, record[1] = byte1;
    return record;
}

void AddSpyRoom(qzLayerWriter& writer) {
    writer.AddObjectRecord(Record(kSpyType, kSpyX, kStandY, kSpyId, 0));
    for (const Place& place : kSpyPlaces)
        writer.AddObjectRecord(Record(kMarkerType, place.x, place.y, 0, place.entry));
}

// Room parts and spawners show the sheet their record's bytes 12-13 name.
std::array<uint8_t, 20> WithSheet(std::array<uint8_t, 20> record, const char* sheet) {
    const uint16_t asset = AssetIndex(sheet);
    record[12] = uint8_t(asset), record[13] = uint8_t(asset >> 8);
    return record;
}

void AddSquidRoom(qzLayerWriter& writer) {
    writer.AddObjectRecord(Record(kSquidType, kSquidX, kSquidY, kSquidId, 0));
    for (uint8_t i = 0; i < kParts; ++i)
        writer.AddObjectRecord(WithSheet(
            Record(kRoomPartType, int16_t(kFirstPartX + kPartStep * i), kStandY, 0, uint8_t(kFirstPart + i)),
            kRoomPartSheet));
    for (uint8_t i = 0; i < kSpawners; ++i)
        writer.AddObjectRecord(WithSheet(
            Record(kSpawnerType, int16_t(kFirstSpawnerX + kSpawnerStep * i), kSpawnerY, 0, uint8_t(i + 1)),
            kSpawnerSheet));
}

// Sets a boss into its fight state, keeping its facing; later, when callAfter is not 0, into the state
// that calls its helpers, and once it has leapt off beaten, back down into its room.
std::vector<uint8_t> FightScript(uint8_t boss, uint16_t callAfter = 0) {
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(195, 0, boss, kFightState, 1);
    if (callAfter) {
        writer.AddActionRecord(221, 1, 0, 0, 0, callAfter);
        writer.AddActionRecord(195, 2, boss, kCallState, 0);
        writer.AddActionRecord(218, 3, boss);
        // The last ping may still fill the boss's mailbox for a frame.
        writer.AddActionRecord(221, 4, 0, 0, 0, kFallBackAfter);
        writer.AddActionRecord(195, 5, boss, kFallBackState, 1);
    }
    return writer.Write();
}

std::vector<uint8_t> Layer() {
    qzLayerWriter writer(kBlocksWide, kBlocksHigh, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("cave_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    Blocks paint{writer};
    // The double's leap across its arena and its charge end where its front probe meets a climbing
    // wall: the arena's walls are of that kind.
    PaintRoom(paint, kDoubleLeftWall, kDoubleRightWall, demo_level::kClimbWallTile, demo_level::kClimbWall);
    PaintRoom(paint, kSpyLeftWall, kSpyRightWall);
    PaintRoom(paint, kSquidLeftWall, kSquidRightWall);
    for (const Exit& exit : kExits) {
        paint(exit.column, kDoubleFloorRow - 2, demo_level::kDoorTopTile, demo_level::kOpen);
        paint(exit.column, kDoubleFloorRow - 1, demo_level::kDoorBaseTile, demo_level::kOpen);
    }
    paint.Commit();
    // Room 0 is the whole layer, then the double's arena, the spy's room and the squid's.
    writer.AddRect8({0, 0, kBlocksWide * 256 - 1, kBlocksHigh * 256 - 1});
    for (const Rect& r : {kDoubleRoomRect, kSpyRoomRect, kSquidRoomRect})
        writer.AddRect8({r.left, r.top, r.right, r.bottom});
    for (const Rect& r : {kDoubleStartArea, kSpyStartArea, kSpyArea, kSquidStartArea, kSquidArea})
        AddRect(writer, r);
    static_assert(kSpyExit == kSquidRect + 1 && kDoubleExit == kSpyExit + 1 && kSquidExit == kDoubleExit + 1);
    const Exit& spy = kExits[0];
    const Exit& twin = kExits[1];
    const Exit& squid = kExits[2];
    for (const auto& [exit, target] : {std::pair{spy, kDoubleStart}, std::pair{twin, kSquidStart}})
        writer.AddRect16({exit.area.left, exit.area.top, exit.area.right, exit.area.bottom,
                          demo_level::kDoorRoom, target, 0, demo_level::kDoorModeUp});
    writer.AddRect16({squid.area.left, squid.area.top, squid.area.right, squid.area.bottom,
                      demo_level::LevelExitKind(demo_second_ship_arena::kSceneName),
                      demo_second_ship_arena::kArrival, 0, demo_level::kDoorModeUp});
    writer.AddObjectRecord(demo_level::ObjectRecord({kDoubleType, kDoubleX, kDoubleY}));
    AddSpyRoom(writer);
    AddSquidRoom(writer);
    // Her arrival in the spy's or the squid's room starts its script, once.
    writer.AddActionRecord(210, 0, kSpyRect, kSpyScript);
    writer.AddActionRecord(210, 0, kSquidRect, kSquidScript);
    return writer.Write();
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {{kLayerName, Layer()},
            {kSceneName, demo_level::OneLayerScene(kLayerName)},
            {kSpyScriptName, FightScript(kSpyId)},
            {kSquidScriptName, FightScript(kSquidId, kCallAfter)}};
}

} // namespace demo_boss_rooms
