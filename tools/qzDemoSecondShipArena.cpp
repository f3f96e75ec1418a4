#include "tools/qzDemoSecondShipArena.h"

#include <array>

#include "tools/qzLayerWriter.h"

namespace demo_second_ship_arena {

namespace {

using demo_level::AssetIndex;

// Place i's relay, when it has one, sits in the relay row from this column.
int RelayColumn(size_t place) {
    return kFirstRelayColumn + int(place - 1) * kRelayStep;
}

std::vector<uint8_t> Layer() {
    qzLayerWriter writer(2, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("cave_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    static_assert(kRightWall - kLeftWall == 31);
    std::vector<demo_level::Cell> paths;
    for (size_t i = 0; i < std::size(kPlaces); ++i) {
        if (kPlaces[i].request == kPlaces[i].answered) continue;
        paths.push_back({RelayColumn(i), kRelayRow, demo_level::kGround, demo_level::kPathBottomRightType});
        paths.push_back(
            {RelayColumn(i) + 1, kRelayRow, demo_level::kGround, demo_level::kPathBottomLeftType});
    }
    for (const demo_level::Cell& cell : demo_level::DoorCells(kExitColumn)) paths.push_back(cell);
    demo_level::AddPlainArena(writer, kLeftWall, 0, paths);
    // Room 0 is the whole layer, room 1 the arena between its walls, down to the floor's top row.
    writer.AddRect8({0, 0, 511, 255});
    writer.AddRect8({kLeftWall * 16, 0, kRightWall * 16 + 15, kArenaBottom});
    for (const demo_level::Door& r : {kArrivalArea, kStartArea})
        writer.AddRect16({r.left, r.top, r.right, r.bottom, r.kind, r.target, 0, 0});
    static_assert(kExit == kStartRect + 1);
    writer.AddRect16({kExitArea.left, kExitArea.top, kExitArea.right, kExitArea.bottom,
                      demo_level::LevelExitKind(demo_level::kSceneName), demo_level::kFormsStart,
                      demo_level::kMainPlayfield, demo_level::kDoorModeUp});
    std::array<uint8_t, 20> ship = demo_level::ObjectRecord(kShip);
    ship[0] = kShipId, ship[1] = kShipVariant;
    writer.AddObjectRecord(ship);
    for (size_t i = 0; i < std::size(kPlaces); ++i) {
        const Place& place = kPlaces[i];
        std::array<uint8_t, 20> marker = demo_level::ObjectRecord({kMarkerTwinType, place.x, kFloorY});
        marker[1] = place.answered;
        writer.AddObjectRecord(marker);
        if (place.request == place.answered) continue;
        std::array<uint8_t, 20> relay = demo_level::ObjectRecord(
            {kTrackType, int16_t(RelayColumn(i) * 16 + 4), int16_t(kRelayRow * 16 + 8)});
        relay[1] = place.request, relay[2] = place.answered;
        relay[4] = uint8_t(kRelaySpeed), relay[5] = uint8_t(kRelaySpeed >> 8);
        writer.AddObjectRecord(relay);
    }
    // Walking into the start rect starts the fight's script, once.
    writer.AddActionRecord(210, 0, kStartRect, kShipScript);
    return writer.Write();
}

// The ship, waiting idle as it is built, goes into its second wait, facing as placed.
std::vector<uint8_t> StartScript() {
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(195, 0, kShipId, kShipWaitState, 0);
    return writer.Write();
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {{kLayerName, Layer()},
            {kSceneName, demo_level::OneLayerScene(kLayerName)},
            {kScriptName, StartScript()}};
}

} // namespace demo_second_ship_arena
