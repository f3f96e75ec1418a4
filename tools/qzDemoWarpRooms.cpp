#include "tools/qzDemoWarpRooms.h"

#include <array>
#include <initializer_list>

#include "tools/qzDemoTimedRoom.h"
#include "tools/qzDemoTown.h"
#include "tools/qzLayerWriter.h"

namespace demo_warp_rooms {

namespace {

constexpr uint16_t kScriptProgress = 192, kScriptEnd = 193, kSetFlag = 207, kSavePoint = 198, kJump = 199,
                   kStartInRect = 210, kAtReturn = 215, kAtUp = 222;
constexpr uint8_t kOpCostumeSwap = 14, kOpCollectionPanel = 15, kOpWarp = 16;
// The conversation action and the id that stands for the destination chosen in the warp panel.
constexpr uint16_t kConversation = 184, kChosenDestination = 60000;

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
// (rising rects below the arrival's), the arrival at door 52 and the exits after it, each drawn.
qzLayerWriter Room(std::initializer_list<Marker> markers, const demo_level::Door& arrival,
                   std::initializer_list<Exit> exits) {
    std::vector<demo_level::Cell> doors;
    for (const Exit& e : exits)
        for (const demo_level::Cell& cell : demo_level::DoorCells(e.area.left / 16)) doors.push_back(cell);
    qzLayerWriter writer = demo_level::PlainRoomLayer(doors);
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
    qzLayerWriter writer = Room(
        {{kAltarRect, kAltarArea}, {kWardrobeRect, kWardrobeArea}}, kForestArrivalArea,
        {{kWestDoorArea, demo_level::kSceneName, demo_level::kForestReturn, demo_level::kMainPlayfield}});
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
                                 {kEastDoorArea, demo_timed_room::kSceneName, demo_timed_room::kArrival, 0}});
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
        {kForestLayer, ForestLayer()},       {kForestScene, demo_level::OneLayerScene(kForestLayer)},
        {kAltarScriptName, AltarScript()},   {kWardrobeScriptName, WardrobeScript()},
        {kDesertLayer, DesertLayer()},       {kDesertScene, demo_level::OneLayerScene(kDesertLayer)},
        {kAmbushScriptName, AmbushScript()},
    };
}

} // namespace demo_warp_rooms
