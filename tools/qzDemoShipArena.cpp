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
        {{kRelayColumn, kRelayRow, demo_level::kGround, demo_level::kPathBottomRightType},
         {kRelayColumn + 1, kRelayRow, demo_level::kGround, demo_level::kPathBottomLeftType},
         {kCrystalColumn, demo_level::kFloorRow - 2, demo_level::kCrystalTopTile, demo_level::kOpen},
         {kCrystalColumn, demo_level::kFloorRow - 1, demo_level::kCrystalBaseTile, demo_level::kOpen}});
    // Room 0 is the whole layer, room 1 the arena between its walls, down to the floor's top row.
    writer.AddRect8({0, 0, 511, 255});
    writer.AddRect8({kLeftWall * 16, 0, kRightWall * 16 + 15, kArenaBottom});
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
    demo_level::PadRects16(writer, kAltarRect);
    writer.AddRect16(
        {kAltarArea.left, kAltarArea.top, kAltarArea.right, kAltarArea.bottom, kAltarArea.kind, 0, 0, 0});
    const demo_level::Door& warp = kWarpDoorArea;
    writer.AddRect16({warp.left, warp.top, warp.right, warp.bottom,
                      demo_level::LevelExitKind(demo_level::kSceneName), demo_level::kWarpArrival,
                      demo_level::kMainPlayfield, kDoorOutOfTouchTest});
    demo_level::PadRects16(writer, kSaveRect);
    writer.AddRect16(
        {kSaveArea.left, kSaveArea.top, kSaveArea.right, kSaveArea.bottom, kSaveArea.kind, 0, 0, 0});
    std::array<uint8_t, 20> seal = demo_level::ObjectRecord(
        {kSeal.type, kSeal.x, kSeal.y, demo_level::AssetIndex("boss_clear_item.anm")});
    seal[0] = kSealId;
    writer.AddObjectRecord(seal);
    writer.AddObjectRecord(demo_level::ObjectRecord(kAltar));
    // The crystal waits for her from the start. The seal hides until the fight is won. Walking into the start rect starts the fight's script, once,
    // unless the fight was won before: then the ship stays hidden and the altar waits for her.
    uint8_t key = 0;
    writer.AddActionRecord(209, key, 0, kSaveScript);
    writer.AddActionRecord(196, key++, kSealId, 0);
    constexpr uint8_t kWon = 4;
    writer.AddActionRecord(181, key++, kBeatenList, kBeatenBit, 1, kWon);
    writer.AddActionRecord(210, key++, kStartRect, kShipScript);
    writer.AddActionRecord(193, key++);
    static_assert(kWon == 4);
    writer.AddActionRecord(196, kWon, kShipId, 0);
    writer.AddActionRecord(209, kWon, 0, kAltarScript);
    return writer.Write();
}

// The ship walks in, facing as placed (the record's flip bit is clear). Once it has sunk (it stops
// answering pings when its sinking has played out, and the first fight's ship never reaches the death
// that sets its sunk byte) the seal shows, armed; once she has taken it the fight is marked won and the
// altar's script starts.
std::vector<uint8_t> StartScript() {
    constexpr uint16_t kPostFrames = 4;
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    uint8_t key = 0;
    writer.AddActionRecord(195, key++, kShipId, kShipWalkInState, 0);
    writer.AddActionRecord(218, key++, kShipId);
    // A mailbox takes no post while the last one is still on the board (two frames): the arming waits
    // a few frames after the showing.
    writer.AddActionRecord(196, key++, kSealId, 1);
    writer.AddActionRecord(221, key++, 0, 0, 0, kPostFrames);
    writer.AddActionRecord(195, key++, kSealId, kSealArmed, kKeepFacing);
    writer.AddActionRecord(220, key++, kSealId, 1);
    writer.AddActionRecord(207, key, kBeatenList, kBeatenBit, 1);
    writer.AddActionRecord(209, key++, 0, kAltarScript);
    return writer.Write();
}

// Up in front of the altar, her state left alone, warps her through the door out of reach.
std::vector<uint8_t> AltarScript() {
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    writer.AddActionRecord(222, 0, kAltarRect, 1);
    constexpr uint8_t kWhite = 0;
    writer.AddActionRecord(205, 1, kWarpDoor, kWhite);
    return writer.Write();
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {{kLayerName, Layer()},
            {kSceneName, demo_level::OneLayerScene(kLayerName)},
            {kScriptName, StartScript()},
            {kAltarScriptName, AltarScript()},
            {kSaveScriptName, demo_level::AtReturnAgainAndAgain("cave_pf.ts4", kSaveRect, 198)}};
}

} // namespace demo_ship_arena
