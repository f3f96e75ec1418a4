#include "tools/qzDemoWarpRooms.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "tools/qzDemoTimedRoom.h"
#include "tools/qzDemoTown.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTileSetWriter.h"

namespace demo_warp_rooms {

namespace {

constexpr uint16_t kScriptProgress = 192, kScriptEnd = 193, kSetFlag = 207, kSavePoint = 198, kJump = 199,
                   kStartInRect = 210, kAtReturn = 215, kAtUp = 222;
constexpr uint8_t kOpCostumeSwap = 14, kOpCollectionPanel = 15, kOpWarp = 16;
// The conversation action and the id that stands for the destination chosen in the warp panel.
constexpr uint16_t kConversation = 184, kChosenDestination = 60000;

// A room's art: metatile 0 empty, 1 the floor, 2 the walls, then the backdrop's pieces, the wooden door's
// two and the props' pieces.
enum Metatile : uint16_t { kEmpty, kFloor, kWall, kBackdropHigh, kBackdropLow, kProp = kDoorTopTile + 2 };
static_assert(kBackdropLow + 1 == kDoorTopTile);

// Paints a 16 x 16 metatile from a pixel's ink.
template <typename Ink> uint16_t AddMetatile(qzTileSetWriter& writer, Ink ink) {
    uint32_t tiles[4];
    for (uint32_t t = 0; t < 4; ++t) {
        std::vector<uint8_t> pixels(64);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) pixels[y * 8 + x] = uint8_t(ink(t % 2 * 8 + x, t / 2 * 8 + y));
        tiles[t] = writer.AddTile(pixels);
    }
    return uint16_t(writer.AddMetatile(tiles[0], tiles[1], tiles[2], tiles[3]));
}

uint16_t Color(const demo_enemies::Rgb8& c) {
    return qzPaletteWriter::Color15(c.r, c.g, c.b);
}

std::vector<uint8_t> Palettes(std::initializer_list<demo_enemies::Rgb8> inks) {
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    uint32_t i = 1;
    for (const demo_enemies::Rgb8& ink : inks) colors[i++] = Color(ink);
    return qzPaletteWriter::WriteScenePalettes(colors, qzPaletteWriter::TestPalette());
}

// The wooden door's two metatiles in a room's own inks for its stone, planks and seams.
void AddDoor(qzTileSetWriter& writer, uint8_t stone, uint8_t plank, uint8_t seam) {
    for (uint32_t half = 0; half < 2; ++half)
        AddMetatile(writer, [=](uint32_t x, uint32_t y) {
            const demo_level::DoorInk ink = demo_level::DoorPixel(x, half * 16 + y);
            return ink == demo_level::DoorInk::kStone   ? stone
                   : ink == demo_level::DoorInk::kPlank ? plank
                                                        : seam;
        });
}

// The forest's inks (index 0 is clear).
enum ForestInk : uint8_t {
    kMoss = 1,
    kSoil,
    kBark,
    kBarkDark,
    kLeaf,
    kLeafDark,
    kWoods,
    kTrunk,
    kWood,
    kWoodDark,
    kBrass,
    kForestDoorStone,
    kForestDoorPlank,
    kForestDoorSeam
};

std::vector<uint8_t> ForestPalettes() {
    return Palettes({kForestMoss,
                     {56, 40, 24},
                     {136, 96, 72},
                     {72, 48, 32},
                     {48, 120, 48},
                     {32, 80, 32},
                     kForestWoods,
                     {40, 48, 40},
                     kWardrobeWood,
                     {104, 56, 120},
                     {240, 216, 96},
                     kDoorStone,
                     kDoorPlank,
                     kDoorSeam});
}

// The wardrobe, 32 x 48: a crowned cabinet of two doors with brass knobs on short feet.
uint8_t WardrobeInk(uint32_t x, uint32_t y) {
    if (y >= 44) return x < 4 || x > 27 ? kWoodDark : 0;
    if (y < 6) return y < 2 && (x < 2 || x > 29) ? 0 : kWoodDark;
    if (x == 0 || x == 31 || x == 15 || x == 16 || y == 6 || y == 43) return kWoodDark;
    if ((x == 12 || x == 19) && y >= 22 && y <= 25) return kBrass;
    return kWood;
}

std::vector<uint8_t> ForestTileSet() {
    qzTileSetWriter writer;
    AddMetatile(writer, [](uint32_t, uint32_t) { return 0; });
    // Moss over soil on the top row of every cell; the ground below reads as one bed.
    AddMetatile(writer, [](uint32_t x, uint32_t y) {
        return (y < 3 && (x + y) % 4 != 0) || (x * 3 + y) % 7 == 0 ? kMoss : kSoil;
    });
    AddMetatile(writer, [](uint32_t x, uint32_t y) { return (x + y / 4) % 5 == 0 ? kBarkDark : kBark; });
    // The canopy, then the woods: dark green with far trunks.
    AddMetatile(writer, [](uint32_t x, uint32_t y) { return (x * 5 + y * 3) % 7 < 2 ? kLeafDark : kLeaf; });
    AddMetatile(writer, [](uint32_t x, uint32_t) { return x == 5 || x == 6 ? kTrunk : kWoods; });
    AddDoor(writer, kForestDoorStone, kForestDoorPlank, kForestDoorSeam);
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 2; ++column)
            AddMetatile(writer, [=](uint32_t x, uint32_t y) {
                const uint8_t ink = WardrobeInk(column * 16 + x, row * 16 + y);
                // The woods show round the wardrobe's crown and between its feet.
                return ink ? ink : uint8_t(x == 5 || x == 6 ? kTrunk : kWoods);
            });
    return writer.Write();
}

enum DesertInk : uint8_t {
    kSand = 1,
    kSandDark,
    kStone,
    kStoneDark,
    kSky,
    kSkyLight,
    kDune,
    kDuneDark,
    kDesertDoorStone,
    kDesertDoorPlank,
    kDesertDoorSeam
};

std::vector<uint8_t> DesertPalettes() {
    return Palettes({kDesertSand,
                     {200, 160, 96},
                     {184, 136, 88},
                     {136, 96, 64},
                     kDesertSky,
                     {184, 224, 248},
                     {216, 176, 112},
                     {176, 136, 80},
                     kDoorStone,
                     kDoorPlank,
                     kDoorSeam});
}

std::vector<uint8_t> DesertTileSet() {
    qzTileSetWriter writer;
    AddMetatile(writer, [](uint32_t, uint32_t) { return 0; });
    AddMetatile(writer, [](uint32_t x, uint32_t y) { return (x * 7 + y * 5) % 11 == 0 ? kSandDark : kSand; });
    AddMetatile(writer, [](uint32_t x, uint32_t y) {
        return y % 8 == 7 || (x + y / 8 * 8) % 16 == 0 ? kStoneDark : kStone;
    });
    // The sky with a thin streak of cloud, then the dunes' crests against it.
    AddMetatile(writer, [](uint32_t x, uint32_t y) { return y == 9 && x % 8 < 5 ? kSkyLight : kSky; });
    AddMetatile(writer, [](uint32_t x, uint32_t y) {
        const uint32_t crest = 6 + (x < 8 ? x / 2 : (15 - x) / 2);
        return y < 16 - crest ? kSky : (y + x) % 6 == 0 ? kDuneDark : kDune;
    });
    AddDoor(writer, kDesertDoorStone, kDesertDoorPlank, kDesertDoorSeam);
    return writer.Write();
}

// The open cells behind her: rows from the top to the canopy's or sky's end in the high piece, the rest
// down to the floor in the low one.
std::vector<demo_level::Cell> Backdrop(int lowFrom) {
    std::vector<demo_level::Cell> cells;
    for (int column = 1; column < 31; ++column)
        for (int row = 0; row < demo_level::kFloorRow; ++row)
            cells.push_back({column, row, row < lowFrom ? kBackdropHigh : kBackdropLow, demo_level::kOpen});
    return cells;
}

// A scene of the one layer over the room's own colours.
std::vector<uint8_t> Scene(const char* layerName, std::vector<uint8_t> palettes) {
    qzSceneWriter scene(std::move(palettes));
    scene.AddLayer(demo_level::AssetIndex(layerName));
    return scene.Write();
}

void AddMarker(qzLayerWriter& writer, const demo_level::Door& r) {
    writer.AddRect16({r.left, r.top, r.right, r.bottom, r.kind, r.target, 0, 0});
}

struct Marker {
    uint8_t rect;
    demo_level::Door area;
};

// An Up door to another scene's door on its playfield.
struct Exit {
    demo_level::Door area;
    const char* scene;
    uint16_t target, playfield;
};

// A floor between two walls; room 0 the whole layer and room 1 the same, where she plays; the markers
// (rising rects below the arrival's), the arrival at door 52 and the exits after it, each drawn as a
// wooden door over the room's own cells.
qzLayerWriter Room(std::initializer_list<Marker> markers, const demo_level::Door& arrival,
                   std::initializer_list<Exit> exits, const char* tileSet,
                   std::vector<demo_level::Cell> cells) {
    for (const Exit& e : exits)
        for (const demo_level::Cell& cell : demo_level::DoorCells(e.area.left / 16, kDoorTopTile))
            cells.push_back(cell);
    qzLayerWriter writer = demo_level::PlainRoomLayer(tileSet, cells);
    for (const Marker& marker : markers) {
        demo_level::PadRects16(writer, marker.rect);
        AddMarker(writer, marker.area);
    }
    demo_level::PadRects16(writer, kArrival);
    AddMarker(writer, arrival);
    for (const Exit& e : exits)
        writer.AddRect16({e.area.left, e.area.top, e.area.right, e.area.bottom,
                          demo_level::LevelExitKind(e.scene), e.target, e.playfield,
                          demo_level::kDoorModeUp});
    return writer;
}

std::vector<uint8_t> ForestLayer() {
    static_assert(kForestExit == kArrival + 1);
    std::vector<demo_level::Cell> cells = Backdrop(4);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            cells.push_back({kWardrobeColumn + column, kWardrobeRow + row, uint16_t(kProp + row * 2 + column),
                             demo_level::kOpen});
    qzLayerWriter writer =
        Room({{kAltarRect, kAltarArea}, {kWardrobeRect, kWardrobeArea}}, kForestArrivalArea,
             {{kWestDoorArea, demo_level::kSceneName, demo_level::kForestReturn, demo_level::kMainPlayfield}},
             kForestTileSet, std::move(cells));
    writer.AddObjectRecord(demo_level::ObjectRecord(kAltar));
    // Being here opens the way back here and on to the desert in the warp list.
    for (const uint8_t entry : {kForestEntry, kDesertEntry})
        writer.AddActionRecord(kSetFlag, 0, kWarpList, entry, 1);
    // Each place's script starts the first time she is in its rect, and keeps waiting for her there.
    writer.AddActionRecord(kStartInRect, 0, kAltarRect, kAltarScript);
    writer.AddActionRecord(kStartInRect, 0, kWardrobeRect, kWardrobeScript);
    return writer.Write();
}

// Script 6: Up at the altar; the panel from this place; a choice talks of the destination and warps,
// white; a closed panel waits again.
std::vector<uint8_t> AltarScript() {
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    constexpr uint8_t kChosen = 2, kClosed = 0, kWhite = 0;
    writer.AddActionRecord(kAtUp, 0, kAltarRect, 1);
    writer.AddActionRecord(kScriptProgress, 1, kOpCollectionPanel, kForestEntry, kChosen, kClosed);
    writer.AddActionRecord(kConversation, kChosen, kDestinationPageFrames, 0, 0, kChosenDestination);
    writer.AddActionRecord(kScriptProgress, kChosen + 1, kOpWarp, 0, kWhite, 0);
    return writer.Write();
}

// Script 5: Return at the wardrobe swaps her costume, then saves; then it waits for Return again.
std::vector<uint8_t> WardrobeScript() {
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    constexpr uint8_t kSave = 2;
    writer.AddActionRecord(kAtReturn, 0, kWardrobeRect);
    writer.AddActionRecord(kScriptProgress, 1, kOpCostumeSwap, kSave);
    writer.AddActionRecord(kSavePoint, kSave);
    writer.AddActionRecord(kJump, kSave + 1, 0);
    return writer.Write();
}

std::vector<uint8_t> DesertLayer() {
    static_assert(kDesertExit == kArrival + 1 && kDesertOnward == kDesertExit + 1);
    qzLayerWriter writer = Room({{kAmbushRect, kAmbushArea}}, kDesertArrivalArea,
                                {{kWestDoorArea, kForestScene, kArrival, 0},
                                 {kEastDoorArea, demo_timed_room::kSceneName, demo_timed_room::kArrival, 0}},
                                kDesertTileSet, Backdrop(demo_level::kFloorRow - 2));
    writer.AddActionRecord(kStartInRect, 0, kAmbushRect, kAmbushScript);
    writer.AddActionRecord(kScriptEnd, 1);
    return writer.Write();
}

std::vector<uint8_t> AmbushScript() {
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    for (const AmbushCrab& c : kAmbushCrabs) {
        std::array<uint8_t, 20> record = demo_level::ObjectRecord(c.crab);
        record[1] = c.waits;
        writer.AddObjectRecord(record);
    }
    std::array<uint8_t, 20> slime = demo_level::ObjectRecord(kAmbushSlime);
    slime[0] = kAmbushSlimeId;
    writer.AddObjectRecord(slime);
    return writer.Write();
}

} // namespace

void AddConversations(qzLocTextSource& source) {
    const struct {
        uint16_t id;
        const char* text;
    } kPlaces[] = {{kForestConversation, "Tangle Forest."}, {kDesertConversation, "March Desert."}};
    for (const auto& place : kPlaces)
        AddConversation(
            source, place.id,
            {{place.text,
              {{"Speaker", "1"}, {"LeftPortraitAnim", demo_town::kHeroinePortrait}, {"LeftNewChar", "1"}}},
             {"", {{"ConversationEnd", "1"}}}});
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {
        {kForestLayer, ForestLayer()},       {kForestScene, Scene(kForestLayer, ForestPalettes())},
        {kForestTileSet, ForestTileSet()},   {"forest_pf_pal.scn", ForestPalettes()},
        {kAltarScriptName, AltarScript()},   {kWardrobeScriptName, WardrobeScript()},
        {kDesertLayer, DesertLayer()},       {kDesertScene, Scene(kDesertLayer, DesertPalettes())},
        {kDesertTileSet, DesertTileSet()},   {"desertplayfield01_opt_pal.scn", DesertPalettes()},
        {kAmbushScriptName, AmbushScript()},
    };
}

} // namespace demo_warp_rooms
