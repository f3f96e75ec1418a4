// The demo data's second ship arena: a level of its own whose names the game knows, holding the ship's
// second variant, a marker for each of the five places it reads and a relay, on its two path cells in the
// top row above the view, for each request answered through one; walking into the start rect starts the
// script that sets the ship into its second wait.
#include "tools/qzDemoSecondShipArena.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/world/LevelObjectSpawn.h"

namespace {

namespace second = demo_second_ship_arena;

struct SecondArena {
    std::map<std::string, std::vector<uint8_t>> files;
    LayerFile layer, script;
    SecondArena() {
        for (auto& [name, bytes] : second::Files()) files[name] = bytes;
        Open(layer, second::kLayerName);
        Open(script, second::kScriptName);
    }
    void Open(LayerFile& file, const char* name) {
        const std::vector<uint8_t>& bytes = files[name];
        file.Open(bytes.data(), uint32_t(bytes.size()), name);
    }
    static std::vector<LevelObjectRecord> Records(const LayerFile& file, uint16_t type) {
        std::vector<LevelObjectRecord> out;
        for (uint32_t i = 0; i < file.ObjectCount(); ++i) {
            const LevelObjectRecord r = ReadLevelObjectRecord(file.ObjectRecord(i));
            if (r.type == type) out.push_back(r);
        }
        return out;
    }
    uint32_t TypeAt(int x, int y) const {
        return layer.Attribute(layer.BlockAt(uint32_t(x / 256), uint32_t(y / 256)), uint32_t(y % 256 / 16),
                               uint32_t(x % 256 / 16));
    }
};

bool InsideRoom(const LayerRect& rect, const LevelObjectRecord& r) {
    return rect.Contains(FixedFromInt(r.x), FixedFromInt(r.y));
}

TEST(DemoSecondShipArenaTest, ItsFilesCarryNamesTheGameKnows) {
    using namespace demo_second_ship_arena;
    const SecondArena arena;
    for (const char* name : {kSceneName, kLayerName, kScriptName}) {
        EXPECT_GE(AssetNameTable::Find(name), 0) << name;
        EXPECT_FALSE(arena.files.at(name).empty()) << name;
    }
    EXPECT_EQ(std::string(kScriptName), "lab2_lobby_pf1_s" + std::to_string(kShipScript) + ".lyr");
}

TEST(DemoSecondShipArenaTest, TheSecondVariantStandsWithAMarkerForEachPlaceAndARelayForEachLateAnswer) {
    using namespace demo_second_ship_arena;
    const SecondArena arena;
    ASSERT_TRUE(arena.layer.IsOpen() && arena.script.IsOpen());
    LayerRect room, start, arrival;
    ASSERT_TRUE(arena.layer.Rect8(kArenaRoom, &room));
    ASSERT_TRUE(arena.layer.Rect16(kStartRect, &start));
    ASSERT_TRUE(arena.layer.Rect16(kArrival, &arrival));
    const std::vector<LevelObjectRecord> ships = SecondArena::Records(arena.layer, kShipType);
    ASSERT_EQ(ships.size(), 1u);
    EXPECT_EQ(ships[0].params[0], kShipId);
    EXPECT_EQ(ships[0].params[1], 1) << "the second variant";
    EXPECT_TRUE(InsideRoom(room, ships[0]));

    // Each place's marker watches its answer, on the floor; the relays pass each late request on.
    std::map<uint8_t, int16_t> markers;
    for (const LevelObjectRecord& m : SecondArena::Records(arena.layer, kMarkerTwinType)) {
        EXPECT_TRUE(InsideRoom(room, m));
        EXPECT_EQ(m.y, kFloorY);
        EXPECT_EQ(markers.count(m.params[1]), 0u) << "two markers answer " << int(m.params[1]);
        markers[m.params[1]] = m.x;
    }
    std::map<uint8_t, LevelObjectRecord> relays;
    for (const LevelObjectRecord& r : SecondArena::Records(arena.layer, kTrackType)) relays[r.params[1]] = r;
    ASSERT_EQ(markers.size(), std::size(kPlaces));
    std::set<uint8_t> requests;
    size_t relayed = 0;
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(testing::Message() << "request " << int(place.request));
        EXPECT_TRUE(requests.insert(place.request).second) << "asked twice";
        ASSERT_EQ(markers.count(place.answered), 1u);
        EXPECT_EQ(markers[place.answered], place.x);
        if (place.request == place.answered) {
            EXPECT_EQ(relays.count(place.request), 0u);
            continue;
        }
        ++relayed;
        EXPECT_EQ(markers.count(place.request), 0u) << "answered at once as well";
        ASSERT_EQ(relays.count(place.request), 1u);
        const LevelObjectRecord& relay = relays[place.request];
        EXPECT_EQ(relay.params[2], place.answered);
        EXPECT_EQ(relay.params[4] | relay.params[5] << 8, kRelaySpeed);
        EXPECT_EQ(relay.params[12] | relay.params[13] << 8, 0) << "no sheet: never seen";
        EXPECT_EQ(arena.TypeAt(relay.x, relay.y), demo_level::kPathBottomRightType);
        EXPECT_EQ(arena.TypeAt(relay.x + 16, relay.y), demo_level::kPathBottomLeftType);
        EXPECT_LT(relay.y, 16) << "in the top row, above the view";
        EXPECT_TRUE(InsideRoom(room, relay));
    }
    EXPECT_EQ(relays.size(), relayed);
    // The room ends with the floor's top row, so that the camera it holds shows the hull above her rather
    // than the ground below her.
    EXPECT_EQ(room.bottom, FixedFromInt((demo_level::kFloorRow + 1) * 16));
    // The ship reads the first place left of the second, and asks its arrival first.
    EXPECT_EQ(kPlaces[0].request, kArrivalEntry);
    EXPECT_LT(kPlaces[0].x, kPlaces[1].x);

    // She arrives right of the start rect; entering it starts the script that sets the wait, at once.
    EXPECT_GT(arrival.left, start.right);
    EXPECT_TRUE(room.Contains(start.left, start.bottom) && room.Contains(start.right, start.bottom));
    const std::vector<LevelObjectRecord> starts = SecondArena::Records(arena.layer, 210);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].params[1], kStartRect);
    EXPECT_EQ(starts[0].params[2], kShipScript);
    const std::vector<LevelObjectRecord> commands = SecondArena::Records(arena.script, 195);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].params[0], 0) << "at once";
    EXPECT_EQ(commands[0].params[1], kShipId);
    EXPECT_EQ(commands[0].params[2], kShipWaitState);
}

} // namespace
