// Loads a level from arbitrary scene and layer bytes (the first byte picks whether the scene is the
// fuzzed bytes or a well-formed scene naming two playfields over the fuzzed layer, and where the input
// splits): the level is built or refused, a handful of the level's objects (chests, jugs, blocks, the
// statue, doors, the lab's eyes, the one-of-a-kind items, buttons, platforms and other path travellers,
// mines, ambient sounds, the harbour's other objects, props and ambient creatures) are placed around the
// heroine from fuzzed records, the path travellers on paths drawn from their records in the floor room, and
// it runs 600 ticks with the heroine in the form the first byte also picks, walking to and fro and lashing
// out now and then, while fuzzed writes reach the level bytes and the save slot's flags and scripts set the
// props' states. The demo sheets are loaded, so that her lash and the objects' boxes meet. Nothing may be
// read outside the bytes, nothing may hang, and every resource taken must be given back;
// inverted or oversized room rectangles size no spawn grid past the map.
//
// Input: pick, room, playfield, split, counts (objects in bits 0-2, pokes in bits 3-7), cadence, the
// objects (kObjectBytes each), the pokes (kPokeBytes each), then the scene and layer bytes. A short input
// repeats until the objects and pokes are read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/core/ScriptEvent.h"
#include "game/effects/Effects.h"
#include "game/bestiary/Enemies.h"
#include "game/gfx/LevelPreload.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/pickups/ItemPickups.h"
#include "game/level/LevelObjects.h"
#include "game/pickups/Pickups.h"
#include "game/level/ZLauncher.h"
#include "game/script/Townsfolk.h"
#include "game/ui/Letterbox.h"
#include "game/player/PlayerForms.h"
#include "game/progress/GameData.h"
#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/PathFollower.h"
#include "game/world/PlayerFormManager.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoChests.h"
#include "tools/qzDemoDoors.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoEyeballs.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoJugs.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoScriptObjects.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzSpriteSheetWriter.h"
#include "tools/qzTileTypeGrid.h"
#include "tools/qzTypesetWriter.h"

namespace {

constexpr size_t kHeaderBytes = 6;
// Kind, sheet choice, x and y offsets from her feet, the record's parameter bytes.
constexpr size_t kObjectBytes = 4 + sizeof(LevelObjectRecord::params);
// When (a 256th of the run), where (bits 0-1: level-byte bank 0-2, or 3: the save slot, then bit 2 the
// key count, else the flag list in bits 3-7), index, value.
constexpr size_t kPokeBytes = 4;
constexpr int kTicks = 600;
constexpr int kOpeningTicks = 60; // the scripted presses of the start; all a level without rooms runs
constexpr int32_t kFloorStartX = 64, kFloorY = 207;
constexpr uint8_t kMaxJugItems = 64;

// A placed object: its record type, or for the items without a type of their own the class the chest
// makes them by; the sheet its record names unless the input names another; whether it follows a path
// (the floor room draws one from its place).
struct Kind {
    uint16_t type;
    const char* className;
    const char* sheet;
    bool onPath = false;
};
constexpr Kind kKinds[] = {
    {90, nullptr, "chest_large.anm"},
    {91, nullptr, "chest_small.anm"},
    {159, nullptr, "jug.anm"},
    {160, nullptr, "jug.anm"},
    {166, nullptr, "jug.anm"},
    {167, nullptr, "jug.anm"},
    {82, nullptr, "bashblock.anm"},
    {83, nullptr, "bashboulder.anm"},
    {85, nullptr, "bubbleblock.anm"},
    {86, nullptr, "burnblock.anm"},
    {87, nullptr, "burnblock.anm"},
    {135, nullptr, "whipblock.anm"},
    {136, nullptr, "whipblock.anm"},
    {137, nullptr, "whipblock.anm"},
    {138, nullptr, "whipblock.anm"},
    {45, nullptr, "bashgolem.anm"},
    {89, nullptr, "lab_doorway.anm"},
    {102, nullptr, "lab_doorway.anm"},
    {103, nullptr, "lab_doorway.anm"},
    {104, nullptr, "lab_doorway.anm"},
    {223, nullptr, "eyeball.anm"},
    {224, nullptr, "eyeball.anm"},
    {225, nullptr, "eyeball_switch.anm"},
    {226, nullptr, "eyeball.anm"},
    {174, nullptr, "eyeball_platform.anm"},
    {158, nullptr, "heart_holder.anm"},
    {131, nullptr, "you_got_items.anm"},
    {140, nullptr, "you_got_items.anm"},
    {171, nullptr, "you_got_items.anm"},
    {114, nullptr, "you_got_items.anm"},
    {0, "KeyPickup", "key.anm"},
    {0, "MagicJam", "you_got_items.anm"},
    {0, "ItemPickupA", "you_got_items.anm"},
    {0, "ItemPickupB", "you_got_items.anm"},
    {227, nullptr, "elevator.anm"},
    {177, nullptr, "elevator.anm", true},
    {116, nullptr, "drip.anm"},
    {172, nullptr, "elevator.anm", true},
    {173, nullptr, "elevator.anm", true},
    {176, nullptr, "flipper.anm", true},
    {178, nullptr, "topspike.anm", true},
    {88, nullptr, "drip.anm"},
    {5, nullptr, "drip.anm"},
    {1, nullptr, "drip.anm"},
    {3, nullptr, "drip.anm"},
    {6, nullptr, "drip.anm"},
    {7, nullptr, "drip.anm"},
    {2, nullptr, "drip.anm"},
    {8, nullptr, "boss_ship.anm"},
    {4, nullptr, "drip.anm"},
    {84, nullptr, "boss_clear_item.anm"},
    {132, nullptr, "drip.anm"},
    {18, nullptr, "skull.anm"},
    {44, nullptr, "grimlet.anm"},
    {126, nullptr, "spinblade.anm", true},
    {61, nullptr, "drip.anm"},
    {98, nullptr, "drip.anm"},
    {107, nullptr, "drip.anm"},
    {111, nullptr, "drip.anm"},
    {112, nullptr, "drip.anm"},
    {71, nullptr, "drip.anm"},
    {110, nullptr, "drip.anm"},
    {75, nullptr, "drip.anm"},
    {74, nullptr, "drip.anm"},
    {78, nullptr, "drip.anm"},
    {79, nullptr, "drip.anm"},
    // Townsfolk, the town's scripted people and the antagonist.
    {13, nullptr, "drip.anm"},
    {46, nullptr, "drip.anm"},
    {47, nullptr, "drip.anm"},
    {48, nullptr, "drip.anm"},
    {49, nullptr, "drip.anm"},
    {50, nullptr, "drip.anm"},
    {51, nullptr, "drip.anm"},
    {52, nullptr, "drip.anm"},
    {53, nullptr, "drip.anm"},
    {54, nullptr, "drip.anm"},
    {56, nullptr, "drip.anm"},
    {58, nullptr, "drip.anm"},
    {60, nullptr, "drip.anm"},
    {64, nullptr, "drip.anm"},
    {65, nullptr, "drip.anm"},
    {68, nullptr, "drip.anm"},
    {69, nullptr, "drip.anm"},
    {70, nullptr, "drip.anm"},
    {73, nullptr, "drip.anm"},
    {76, nullptr, "drip.anm"},
    {77, nullptr, "drip.anm"},
    // Props, creatures and the dance spirit.
    {14, nullptr, "drip.anm"},
    {15, nullptr, "drip.anm"},
    {16, nullptr, "drip.anm"},
    {57, nullptr, "drip.anm"},
    {67, nullptr, "drip.anm"},
    {72, nullptr, "drip.anm"},
    {80, nullptr, "drip.anm"},
    {81, nullptr, "drip.anm"},
    {92, nullptr, "drip.anm"},
    {94, nullptr, "drip.anm"},
    {96, nullptr, "drip.anm"},
    {99, nullptr, "drip.anm"},
    {100, nullptr, "drip.anm"},
    {101, nullptr, "drip.anm"},
    {108, nullptr, "drip.anm"},
    {109, nullptr, "drip.anm"},
    {113, nullptr, "drip.anm"},
    {115, nullptr, "drip.anm"},
    {117, nullptr, "drip.anm"},
    {118, nullptr, "drip.anm"},
    {119, nullptr, "drip.anm"},
    {120, nullptr, "drip.anm"},
    {121, nullptr, "drip.anm"},
    {123, nullptr, "drip.anm"},
    {127, nullptr, "drip.anm"},
    {129, nullptr, "drip.anm"},
    {130, nullptr, "drip.anm"},
    {133, nullptr, "drip.anm"},
    {134, nullptr, "drip.anm"},
    {139, nullptr, "drip.anm"},
    {62, nullptr, "drip.anm"},
    {63, nullptr, "drip.anm"},
    {66, nullptr, "drip.anm"},
    {95, nullptr, "drip.anm"},
    {93, nullptr, "drip.anm"},
    // The enemies: walkers, flyers and casters (the druid and the mer-girl once their classes register).
    {21, nullptr, "bat.anm"},
    {23, nullptr, "knight.anm"},
    {24, nullptr, "crab.anm"},
    {26, nullptr, "druid.anm"},
    {27, nullptr, "knight.anm"},
    {28, nullptr, "mergirl.anm"},
    {30, nullptr, "mummy.anm"},
    {31, nullptr, "naga.anm"},
    // The orc, the pincer, the three scarecrows, both skeletons, the slime; the biter fish on a path.
    {32, nullptr, "orc.anm"},
    {33, nullptr, "pincer.anm"},
    {34, nullptr, "scarecrow.anm"},
    {35, nullptr, "scarecrow.anm"},
    {36, nullptr, "scarecrow.anm"},
    {37, nullptr, "skeleton.anm"},
    {38, nullptr, "skeleton.anm"},
    {39, nullptr, "slime.anm"},
    {22, nullptr, "biter_fish.anm", true},
    // The regulars: both archers, the dragon head, the spider, both grimlets, the vine pot.
    {19, nullptr, "archer.anm"},
    {20, nullptr, "archer.anm"},
    {25, nullptr, "dragonhead.anm"},
    {40, nullptr, "spider.anm"},
    {41, nullptr, "grimlet.anm"},
    {42, nullptr, "grimlet.anm"},
    {43, nullptr, "vinepot.anm"},
    // The spy, the squid, its room parts and spawners, the heroine's double.
    {9, nullptr, "drip.anm"},
    {10, nullptr, "drip.anm"},
    {11, nullptr, "drip.anm"},
    {12, nullptr, "drip.anm"},
    {124, nullptr, "drip.anm"},
};
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The sheets of the objects without a demo sheet: one frame whose boxes are 32 x 8 px above the
// position, so that she can stand on the path solids and touch the rest.
constexpr int16_t kBoxLeft = -16, kBoxRight = 15, kBoxTop = -8, kBoxBottom = -1;
Files BoxedSheets() {
    qzSpriteFrameSet set;
    for (size_t b = 0; b < 6; ++b)
        set.boxes[0][b] = kBoxLeft, set.boxes[1][b] = kBoxRight, set.boxes[2][b] = kBoxTop,
        set.boxes[3][b] = kBoxBottom;
    set.bounds[0] = kBoxLeft, set.bounds[1] = kBoxRight + 1, set.bounds[2] = kBoxTop, set.bounds[3] = 0;
    qzSpriteSheetWriter writer;
    writer.Add(set);
    const std::vector<uint8_t> sheet = writer.Write();
    Files out;
    for (const char* name :
         {"elevator.anm", "flipper.anm", "topspike.anm", "spinblade.anm", "drip.anm"})
        out.emplace_back(name, sheet);
    return out;
}

// The demo makers' sheets and palettes of the heroine, her forms and the objects, made once.
const Files& DemoFiles() {
    static const Files files = [] {
        Files all;
        for (Files (*make)() :
             {demo_heroine::Files, demo_forms::Files, demo_effects::Files, demo_pickups::Files,
              demo_items::Files, demo_items::Palettes, demo_jugs::Files, demo_chests::Files,
              demo_doors::Files, demo_eyeballs::Files, demo_blocks::Files, demo_enemies::Files,
              demo_script_objects::Files, BoxedSheets})
            for (auto& file : make()) {
                // The mer-girl's sheet is the enemies' (the script bubble's stand-in is its first frame).
                const bool taken =
                    std::any_of(all.begin(), all.end(), [&](const auto& f) { return f.first == file.first; });
                if (!taken) all.push_back(std::move(file));
            }
        return all;
    }();
    return files;
}

// The sheets the sheet choice picks from: every demo sheet.
const std::vector<uint16_t>& DemoSheets() {
    static const std::vector<uint16_t> sheets = [] {
        std::vector<uint16_t> out;
        for (const auto& [name, bytes] : DemoFiles())
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".anm") == 0)
                out.push_back(uint16_t(AssetNameTable::Find(name.c_str())));
        return out;
    }();
    return sheets;
}

// The record of an object's bytes at at: the first byte picks the kind, the second keeps the kind's own
// sheet (below 128), picks a demo sheet or keeps the record's own two bytes.
LevelObjectRecord ObjectRecord(const uint8_t* bytes, FixedVec2 at) {
    const Kind& kind = kKinds[bytes[0] % kKindCount];
    LevelObjectRecord record{};
    std::memcpy(record.params, bytes + 4, sizeof record.params);
    uint16_t sheet = 0;
    const std::vector<uint16_t>& demoSheets = DemoSheets();
    if (bytes[1] < 128)
        sheet = uint16_t(AssetNameTable::Find(kind.sheet));
    else if (bytes[1] < 192 && !demoSheets.empty())
        sheet = demoSheets[bytes[1] % demoSheets.size()];
    if (sheet) {
        record.params[12] = uint8_t(sheet);
        record.params[13] = uint8_t(sheet >> 8);
    }
    record.type = kind.type;
    const char* className = EntityFactory::Row(kind.type).className;
    if (className && std::strcmp(className, "Jug") == 0) {
        // A jug spills as many items as its record's word asks: 65,535 of them would hold one run for
        // minutes without reaching anything new.
        record.params[4] &= kMaxJugItems - 1;
        record.params[5] = 0;
    }
    record.x = int16_t(FixedToInt(at.x) + int8_t(bytes[2]));
    record.y = int16_t(FixedToInt(at.y) + int8_t(bytes[3]) / 2);
    return record;
}

const Kind& KindOf(const uint8_t* bytes) {
    return kKinds[bytes[0] % kKindCount];
}

// Places the object of bytes near at in playfield: by its type as the level builds its records, or the
// items without a type as a chest drops them (with the beans' or grinder's variant).
void PlaceObject(const uint8_t* bytes, EnvBase& env, GameLayer& playfield, FixedVec2 at) {
    const Kind& kind = KindOf(bytes);
    const LevelObjectRecord record = ObjectRecord(bytes, at);
    if (!kind.className) {
        EntityFactory::CreateAtOnce(record, &env, &playfield, EntityFactory::Row(record.type).list);
        return;
    }
    const EntityConstructor make = EntityFactory::Find(kind.className);
    if (!make) return;
    EntityConstructArgs args;
    args.environment = &env;
    args.layer = &playfield;
    args.record = record;
    args.extra[0] = (bytes[0] / kKindCount) & 1;
    GameEntity* item = make(args);
    if (!item) return;
    item->position = item->previousPosition = record.Position();
    playfield.AppendObject(item);
}

// The path of a path object in the floor room, drawn from the cell where its box's bottom centre starts
// the trace. Record byte 7: bits 0-2 the length in cells less one, bits 3-4 the height of a loop (0 a
// line), bit 5 leftward, bit 6 a line runs up, bit 7 the corners' types come from byte 8 instead of the
// bottom centre's.
void DrawPath(qzTileTypeGrid& grid, const LevelObjectRecord& record) {
    // The centre of a box from -16 to 15 is half a pixel left of the position: its pixel is x - 1.
    const int32_t column = (record.x - 1) >> 4, row = (record.y + kBoxBottom) >> 4;
    const uint8_t shape = record.params[7], corners = record.params[8];
    const int32_t length = 1 + (shape & 7), height = (shape >> 3) & 3;
    const int32_t along = (shape & 0x20) ? -1 : 1;
    const bool up = height == 0 && (shape & 0x40);
    uint32_t cornerBits = corners;
    const auto corner = [&] {
        if (!(shape & 0x80)) return PathTrace::kTypeFirstCorner + 1;
        const uint32_t pick = cornerBits % 6;
        cornerBits = cornerBits / 6 + corners;
        return int(PathTrace::kTypeFirstCorner + pick);
    };
    // One side from (x, y) by (dx, dy): plain cells, then the corner at its end.
    const auto side = [&](int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t cells) {
        for (int32_t i = 1; i < cells; ++i) grid.Set(x + dx * i, y + dy * i, PathTrace::kTypePlain);
        grid.Set(x + dx * cells, y + dy * cells, uint8_t(corner()));
    };
    grid.Set(column, row, uint8_t(corner()));
    if (up) {
        side(column, row, 0, -1, length);
        return;
    }
    side(column, row, along, 0, length);
    if (height == 0) return;
    const int32_t farColumn = column + along * length;
    side(farColumn, row, 0, -1, height);
    side(farColumn, row - height, -along, 0, length);
    // The last side ends where the path started: plain cells only.
    for (int32_t i = 1; i < height; ++i) grid.Set(column, row - i, PathTrace::kTypePlain);
}

// A spawn zone reaching past the room's right edge, holding up to 20 weighted records of types around
// the enemies' (more than a zone keeps).
void AddSpawnZone(qzLayerWriter& writer, const uint8_t* bytes) {
    writer.AddRect16({200, 100, 600, 207, 2, 0, uint16_t(bytes[1] & 7), uint16_t(bytes[2] & 63)});
    for (size_t i = 0; i < size_t(bytes[3] % 21); ++i) {
        std::array<uint8_t, 20> raw{};
        raw[1] = bytes[(4 + i) % kObjectBytes];
        raw[14] = uint8_t(12 + bytes[(5 + i) % kObjectBytes] % 34);
        raw[16] = uint8_t(200 + 2 * i);
        raw[18] = 200;
        writer.AddObjectRecord(raw);
    }
}

// A well-formed room of 256 x 256 px with a floor from y 208, the start marker at x 64 and the typed
// objects as the layer's own records, which the level spawns as the camera reaches them; the path
// objects find their paths drawn.
// With inverted set, room 0 (the whole level) runs backwards from (128 + a, 128 + b) to (a, b), which
// the level must refuse without sizing its spawn grid by it.
std::vector<uint8_t> FloorRoom(const uint8_t* objectBytes, size_t objects, bool inverted, uint8_t a,
                               uint8_t b) {
    qzLayerWriter writer(1, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileTypeAsset(uint16_t(AssetNameTable::Find("types.typ")));
    qzTileTypeGrid grid(1, 1);
    for (int32_t row = 13; row < 16; ++row)
        for (int32_t column = 0; column < 16; ++column) grid.Set(column, row, 1);
    for (size_t i = 0; i < objects; ++i) {
        const uint8_t* bytes = objectBytes + i * kObjectBytes;
        if (KindOf(bytes).onPath)
            DrawPath(grid, ObjectRecord(bytes, {FixedFromInt(kFloorStartX), FixedFromInt(kFloorY)}));
    }
    qzLayerWriter::Block cells{};
    for (int32_t row = 0; row < 16; ++row)
        for (int32_t column = 0; column < 16; ++column) {
            const uint8_t type = grid.At(column, row);
            cells[size_t(row * 16 + column)] = writer.Word(type == 1 ? 1 : 0, type);
        }
    writer.SetCell(0, 0, writer.AddBlock(cells));
    a &= 127;
    b &= 127;
    if (inverted)
        writer.AddRect8({uint16_t(128 + a), uint16_t(128 + b), a, b});
    else
        writer.AddRect8({0, 0, 255, 255});
    writer.AddRect8({0, 0, 255, 255});
    writer.AddRect16({56, 192, 71, 207, 1, 0, 0, 0});
    const FixedVec2 start{FixedFromInt(kFloorStartX), FixedFromInt(kFloorY)};
    for (size_t i = 0; i < objects; ++i) {
        const uint8_t* bytes = objectBytes + i * kObjectBytes;
        if (KindOf(bytes).className) continue;
        const LevelObjectRecord record = ObjectRecord(bytes, start);
        std::array<uint8_t, 20> raw{};
        std::memcpy(raw.data(), record.params, sizeof record.params);
        const uint16_t words[] = {record.type, uint16_t(record.x), uint16_t(record.y)};
        for (size_t w = 0; w < 3; ++w) {
            raw[14 + 2 * w] = uint8_t(words[w]);
            raw[15 + 2 * w] = uint8_t(words[w] >> 8);
        }
        writer.AddObjectRecord(raw);
    }
    if (objects > 0) AddSpawnZone(writer, objectBytes);
    return writer.Write();
}

// Every 64 ticks, at the tick its byte 3 picks, a scripted prop's mailbox gets the state of its byte 2.
// The props, the spirit and the town's people, whose scripts move them by state events.
bool TakesStateEvents(const char* className) {
    static const char* const kNames[] = {"InteractiveProp", "DanceSpirit", "TownsfolkNpc", "ScriptedNpc",
                                         "NpcGorvo",        "NpcPuppy",    "NpcUncle",     "NpcMarrowin",
                                         "NpcMarroSpider",  "NpcVessa",    "SquidBossNpc", "EspressoMachine",
                                         "QuilloRock",      "NpcDwelling"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [className](const char* name) { return std::strcmp(name, className) == 0; });
}

void PostEvents(int tick, const uint8_t* objectBytes, size_t objects, EnvBase& env) {
    RoomFlagTable* table = env.GetRoomFlagTable();
    for (size_t i = 0; i < objects && table; ++i) {
        const LevelObjectRecord record = ObjectRecord(objectBytes + i * kObjectBytes, {});
        const char* className = EntityFactory::Row(record.type).className;
        if (tick % 64 != record.params[3] % 64 || !className || !TakesStateEvents(className)) continue;
        ScriptEvent event;
        event.type = kScriptEvent_EnterState;
        event.state = record.params[2];
        event.PostTo(*table, record.params[0]);
    }
}

// A write of the level's scripts or the save: a level byte, the key count or a flag.
void Poke(const uint8_t* bytes, EnvBase& env) {
    const uint8_t where = bytes[1], index = bytes[2], value = bytes[3];
    if ((where & 3) != 3)
        env.levelBytes.Set(where & 3u, index, value);
    else if (where & 4)
        ItemPickups::SetKeys(value);
    else
        GameData::Get().SetFlag(uint8_t(where >> 3), index, (value & 1) != 0);
}

int PokeTick(const uint8_t* bytes) {
    return int(bytes[0]) * kTicks / 256;
}

// The buttons of a tick: the opening's presses, then walking to and fro, lashing every whip period and
// pressing Up halfway between when the cadence's top bit asks.
void Buttons(int tick, uint8_t pick, uint8_t cadence) {
    GameTick& t = GameTick::Get();
    if (tick < kOpeningTicks) {
        t.held = uint16_t((pick & 0x80) ? kButton_Right : kButton_Left);
        t.newlyPressed = uint16_t(tick == 30   ? kButton_Up
                                  : tick == 20 ? kButton_Attack
                                  : tick == 40 ? kButton_Jump
                                               : 0);
        return;
    }
    const int whip = 6 + (cadence & 31);
    const int walk = 16 << ((cadence >> 5) & 3);
    const bool right = ((tick / walk) & 1) != ((pick & 0x80) != 0);
    const bool still = ((tick / walk) % 3) == 2;
    t.held = uint16_t(still ? 0 : right ? kButton_Right : kButton_Left);
    t.newlyPressed = uint16_t(tick % whip == 0                              ? kButton_Attack
                              : (cadence & 0x80) && tick % whip == whip / 2 ? kButton_Up
                                                                            : 0);
    if (t.newlyPressed) t.held = uint16_t(t.held | t.newlyPressed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Records of the effects' and the level objects' factory classes build their entities too.
    static const bool installed = (Effects::Install(), PlayerForms::Install(), LevelObjects::Install(),
                                   Enemies::Install(), DemoSheets(), true);
    (void)installed;
    [[maybe_unused]] static const bool storyNpcs = (StoryNpcs::Install(), true);
    [[maybe_unused]] static const bool townsfolkInstalled = (Townsfolk::Install(), true);
    [[maybe_unused]] static const bool hudInstalled = (hud::Install(), true);
    if (size == 0 || size > (1u << 20)) return 0;
    // Past its end the input starts over: the fuzzer tries short inputs for long, and a few bytes
    // should already place varied objects.
    size_t next = 0;
    const auto take = [&](size_t n) {
        std::vector<uint8_t> out(n);
        for (uint8_t& b : out) b = data[next++ % size];
        return out;
    };
    const std::vector<uint8_t> header = take(kHeaderBytes);
    const uint8_t pick = header[0], room = header[1], playfield = header[2], cadence = header[5];
    const size_t objects = header[4] & 7u, pokes = header[4] >> 3;
    const std::vector<uint8_t> objectList = take(objects * kObjectBytes);
    const std::vector<uint8_t> pokeList = take(pokes * kPokeBytes);
    const uint8_t* objectBytes = objectList.data();
    const uint8_t* pokeBytes = pokeList.data();
    const std::vector<uint8_t> rest(data + std::min(next, size), data + size);

    const size_t split = rest.size() * header[3] / 256;
    std::vector<uint8_t> scene(rest.begin(), rest.begin() + std::ptrdiff_t(split));
    std::vector<uint8_t> layer(rest.begin() + std::ptrdiff_t(split), rest.end());
    // Bit 5: a well-formed room holding the objects in place of the fuzzed layer; bit 6 inverts its
    // room 0 by the room and cadence bytes.
    const bool floorRoom = (pick & 0x20) != 0;
    if (floorRoom) layer = FloorRoom(objectBytes, objects, (pick & 0x40) != 0, room, cadence);
    if ((pick & 1) || floorRoom) {
        qzSceneWriter writer;
        writer.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1.lyr")));
        // The floor room is the one playfield: its records would spawn again in every layer.
        if (!floorRoom) {
            writer.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1_s1.lyr")));
            writer.AddLayer(uint16_t(AssetNameTable::Find("cave_bg1.lyr")), int32_t(pick) << 12,
                            -int32_t(room) << 10);
        }
        scene = writer.Write();
    }
    qzTypesetWriter types;
    types.Add(qzTypesetWriter::Solid(7, 7));
    std::vector<uint8_t> typeset = types.Write();
    if (scene.empty()) scene.push_back(0);
    if (layer.empty()) layer.push_back(0);

    // Every run starts from the same save, globals and random seed.
    GameData::Get().MakeFresh();
    GameData::Get().Block()[GameData::kHealthOffset] = 12;
    GameLocation location = GameData::Get().Location();
    location.room = room;
    location.playfield = playfield;
    if (pick & 2) location.x = location.y = int32_t(uint32_t(room) << 14);
    GameData::Get().SetLocation(location);
    GameStateStack::Get().Reset();
    ScreenFade::Get().Reset();
    GameTick::Get().frameCounter = 0;
    PlayerLiveForm = PlayerTargetForm = uint8_t((pick >> 3) & 3);
    PlayerEntryCode = 0;
    PlayerControlByte = 1;
    GameSrand(1);

    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    std::vector<qzResourceHandle*> held;
    held.push_back(
        manager.Acquire((pick & 4) ? "lab1_1.scn" : "lab1_0.scn", scene.data(), uint32_t(scene.size())));
    for (const char* name : {"cave_pf_1.lyr", "cave_pf_1_s1.lyr", "cave_bg1.lyr"})
        held.push_back(manager.Acquire(name, layer.data(), uint32_t(layer.size())));
    held.push_back(manager.Acquire("types.typ", typeset.data(), uint32_t(typeset.size())));
    // Loading may rewrite a resource's bytes in place: each run loads fresh copies, into one buffer kept
    // between runs (16-byte aligned, as the allocator would give them).
    struct alignas(16) Chunk {
        uint8_t bytes[16];
    };
    static std::vector<Chunk> copies;
    size_t chunks = 0;
    for (const auto& [name, bytes] : DemoFiles()) chunks += (bytes.size() + 15) / 16;
    copies.resize(chunks);
    uint8_t* copy = reinterpret_cast<uint8_t*>(copies.data());
    for (const auto& [name, bytes] : DemoFiles()) {
        std::memcpy(copy, bytes.data(), bytes.size());
        held.push_back(manager.Acquire(name.c_str(), copy, uint32_t(bytes.size())));
        copy += (bytes.size() + 15) / 16 * sizeof(Chunk);
    }
    {
        LevelWorldFlags flags;
        EnvBase env(&flags);
        env.AddScenes("lab1_");
        env.BuildRoomsAndRegions();
        // Whatever room 0 claims (inverted, past the map), a spawn grid has no more cells than the map.
        for (const auto& grid : env.grids) {
            const LayerFile& file = static_cast<GameLayer*>(grid->layer)->tileLayer.File();
            if (grid->Width() > file.Width() + 1u || grid->Height() > file.Height() + 1u) std::abort();
        }
        for (size_t i = 0; i < pokes; ++i)
            if (PokeTick(pokeBytes + i * kPokeBytes) == 0) Poke(pokeBytes + i * kPokeBytes, env);
        GameLayer* current = env.GetCurrentPlayfield();
        if (current) {
            const FixedVec2 at = env.PlayerPosition();
            // A pickup of a type the input picks at her feet, whatever the fuzzed records hold.
            LevelObjectRecord record{};
            record.type = uint16_t(141 + room % 17);
            const auto asset =
                uint16_t(AssetNameTable::Find(record.type >= 156 ? "health_pickup.anm" : "gem_med.anm"));
            record.params[12] = uint8_t(asset);
            record.params[13] = uint8_t(asset >> 8);
            record.x = int16_t(FixedToInt(at.x) + int8_t(pick));
            record.y = int16_t(FixedToInt(at.y) - 24);
            EntityFactory::CreateAtOnce(record, &env, current, kEntityList_Pickups);
            // The floor room's layer holds the typed objects already.
            for (size_t i = 0; i < objects; ++i)
                if (!floorRoom || KindOf(objectBytes + i * kObjectBytes).className)
                    PlaceObject(objectBytes + i * kObjectBytes, env, *current, at);
        }
        // A level without rooms has no objects to run.
        const int ticks = current ? kTicks : kOpeningTicks;
        for (int tick = 0; tick < ticks; ++tick) {
            for (size_t i = 0; i < pokes && tick > 0; ++i)
                if (PokeTick(pokeBytes + i * kPokeBytes) == tick) Poke(pokeBytes + i * kPokeBytes, env);
            PostEvents(tick, objectBytes, objects, env);
            Buttons(tick, pick, cadence);
            ScreenFade::Get().UpdateScreen(0);
            ScreenFade::Get().UpdateScreen(1);
            env.Update();
        }
    }
    GameTick::Get().held = GameTick::Get().newlyPressed = 0;
    PlayerLiveForm = PlayerTargetForm = 0;
    GameStateStack::Get().Reset();
    // The preloaded sheets and the scene palettes stay for the program's life; a run gives them back.
    ClearSpriteGraphics();
    ScenePaletteNode::ClearCache();
    SpriteSheetNode::ReleaseSpriteIndexBuffer();
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
    for (qzResourceHandle* handle : held)
        if (handle) manager.Release(handle);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    if (manager.HandleCount() != 0) std::abort();
    return 0;
}

// The first input pays for the installs, the demo sheets and the engine's lazy loads (seconds); a
// warm-up here keeps that cost out of every timed unit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const uint8_t kWarmUp[] = {0x3d, 0x26, 0x85, 0x15};
    LLVMFuzzerTestOneInput(kWarmUp, sizeof kWarmUp);
    return 0;
}
