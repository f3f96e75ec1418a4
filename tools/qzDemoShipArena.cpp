#include "tools/qzDemoShipArena.h"

#include <array>

#include "tools/qzLayerWriter.h"

namespace demo_ship_arena {

namespace {

using demo_level::AssetIndex;

std::vector<uint8_t> Layer() {
    qzLayerWriter writer(2, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("cave_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    static_assert(kRightWall - kLeftWall == 31);
    demo_level::AddPlainArena(
        writer, kLeftWall, 0,
        {{kRelayColumn, kRelayRow, demo_level::kGround, demo_level::kPathBottomLeftType},
         {kRelayColumn + 1, kRelayRow, demo_level::kGround, demo_level::kPathBottomRightType}});
    // Room 0 is the whole layer, room 1 the arena between its walls.
    writer.AddRect8({0, 0, 511, 255});
    writer.AddRect8({kLeftWall * 16, 0, kRightWall * 16 + 15, 255});
    for (const demo_level::Door& r : {kArrivalArea, kStartArea})
        writer.AddRect16({r.left, r.top, r.right, r.bottom, r.kind, r.target, 0, 0});
    std::array<uint8_t, 20> ship = demo_level::ObjectRecord(kShip);
    ship[0] = kShipId, ship[1] = 0; // variant 0
    writer.AddObjectRecord(ship);
    for (const auto& [marker, entry] : kShipMarkers) {
        std::array<uint8_t, 20> record = demo_level::ObjectRecord(marker);
        record[1] = entry;
        writer.AddObjectRecord(record);
    }
    std::array<uint8_t, 20> relay = demo_level::ObjectRecord(kRelay);
    relay[1] = kThanksEntry, relay[2] = kRelayedEntry;
    relay[4] = uint8_t(kRelaySpeed), relay[5] = uint8_t(kRelaySpeed >> 8);
    writer.AddObjectRecord(relay);
    // Walking into the start rect starts the fight's script, once.
    writer.AddActionRecord(210, 0, kStartRect, kShipScript);
    return writer.Write();
}

// The ship walks in, facing as placed (the record's flip bit is clear).
std::vector<uint8_t> StartScript() {
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(195, 0, kShipId, kShipWalkInState, 0);
    return writer.Write();
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {{kLayerName, Layer()}, {kSceneName, demo_level::OneLayerScene(kLayerName)}, {kScriptName, StartScript()}};
}

} // namespace demo_ship_arena
