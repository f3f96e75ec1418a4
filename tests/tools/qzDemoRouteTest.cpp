// The demo's scenes make one route: from where a new file starts, the doors lead through the town and
// back into the cave, on into the ship arena, and from the arena's warp to the door that ends the game;
// off it, into the forest, whose warp list leads to the desert, and on into the timed room. Every door's
// target names a scene of the data, a playfield of it and a door of that playfield.
#include <gtest/gtest.h>

#include <compare>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/gfx/SceneFile.h"
#include "game/progress/GameData.h"
#include "game/ui/FileMenu.h"
#include "game/world/EnvBase.h"
#include "game/world/RoomRectList.h"
#include "tests/tools/DemoLayerRecords.h"
#include "tools/qzDemoBossRooms.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoShipArena.h"
#include "tools/qzDemoTimedRoom.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoWarpRooms.h"

namespace demo_route_test {

constexpr uint16_t kSetFlag = 207;

// Where she stands: a scene, a playfield of it and a room of that playfield.
struct Place {
    std::string scene;
    uint32_t playfield;
    int room;
    auto operator<=>(const Place&) const = default;
};

class Route {
public:
    Route() {
        for (auto files : {demo_level::Files(), demo_town::Files(), demo_ship_arena::Files(),
                           demo_boss_rooms::Files(), demo_warp_rooms::Files(), demo_timed_room::Files()})
            for (auto& [name, bytes] : files) m_files[name] = bytes;
    }

    // The playfield layers of a scene, in scene order; empty when the data lacks the scene.
    std::vector<std::string> Playfields(const std::string& scene) const {
        std::vector<std::string> layers;
        auto found = m_files.find(scene);
        SceneFile file;
        if (found == m_files.end() ||
            !file.Open(found->second.data(), uint32_t(found->second.size()), scene.c_str()))
            return layers;
        for (uint32_t slot = 0; uint16_t asset = file.LayerAsset(slot); ++slot) {
            const char* name = AssetNameTable::Name(asset);
            if (name && EnvBase::GetLayerKind(name) == EnvBase::kKind_Playfield) layers.push_back(name);
        }
        return layers;
    }

    bool Rects(const std::string& layer, RoomRectList& rooms, RoomRectList& doors) const {
        auto found = m_files.find(layer);
        LayerFile file;
        if (found == m_files.end() ||
            !file.Open(found->second.data(), uint32_t(found->second.size()), layer.c_str()))
            return false;
        rooms.LoadFrom(file, false);
        doors.LoadFrom(file, true);
        return true;
    }

    // The warp list's entries a playfield's own script opens (its flag actions on the warp list).
    std::set<uint8_t> WarpsOpened(const std::string& layer) const {
        std::set<uint8_t> entries;
        auto found = m_files.find(layer);
        LayerFile file;
        if (found == m_files.end() ||
            !file.Open(found->second.data(), uint32_t(found->second.size()), layer.c_str()))
            return entries;
        for (const LevelObjectRecord& r : demo_layer_records::Records(file))
            if (r.type == kSetFlag && r.params[1] == GameData::kList_Warp && r.params[3] != 0)
                entries.insert(r.params[2]);
        return entries;
    }

    // The room her arrival at a door puts her in (its centre and bottom), as the level finds it.
    static int RoomOf(const RoomRectList& rooms, const LayerRect& door) {
        const Fixed x = (door.left + door.right) / 2, y = door.bottom - kFixedOne;
        int found = -1;
        for (uint32_t r = 1; r < rooms.Count(); ++r)
            if (rooms.Get(r)->Contains(x, y)) found = int(r);
        return found;
    }

    // The place a door of a scene's playfield puts her; nullopt, with a failure, when its target is missing.
    std::optional<Place> Arrival(const std::string& scene, uint32_t playfield, uint32_t door) const {
        const std::vector<std::string> layers = Playfields(scene);
        if (playfield >= layers.size()) {
            ADD_FAILURE() << scene << " has no playfield " << playfield;
            return std::nullopt;
        }
        RoomRectList rooms, doors;
        if (!Rects(layers[playfield], rooms, doors) || !doors.Get(door)) {
            ADD_FAILURE() << scene << " playfield " << playfield << " has no door " << door;
            return std::nullopt;
        }
        const int room = RoomOf(rooms, *doors.Get(door));
        EXPECT_NE(room, -1) << scene << " door " << door << " lies in no room";
        return Place{scene, playfield, room};
    }

    // Every place reachable from a start, and whether a door that ends the game was met.
    struct Walk {
        std::set<Place> places;
        bool credits = false;
    };
    // The warp list's entries: the scene and its door (on playfield 0) each one warps to.
    struct Warp {
        uint8_t entry;
        const char* scene;
        uint32_t door;
    };
    Walk From(const Place& start, const std::vector<Warp>& warps = {}) const {
        Walk walk;
        std::queue<Place> open;
        open.push(start);
        walk.places.insert(start);
        while (!open.empty()) {
            const Place here = open.front();
            open.pop();
            RoomRectList rooms, doors;
            const std::string layer = Playfields(here.scene)[here.playfield];
            // The place that opens entries is the one whose altar lists them.
            const std::set<uint8_t> opened = WarpsOpened(layer);
            for (const Warp& w : warps) {
                if (!opened.count(w.entry)) continue;
                const std::optional<Place> next = Arrival(w.scene, 0, w.door);
                if (next && walk.places.insert(*next).second) open.push(*next);
            }
            if (!Rects(layer, rooms, doors)) continue;
            for (uint32_t d = 0; d < doors.Count(); ++d) {
                const LayerRect& door = *doors.Get(d);
                if (RoomOf(rooms, door) != here.room) continue;
                std::optional<Place> next;
                SCOPED_TRACE(here.scene + " door " + std::to_string(d));
                if (door.kind == EnvBase::kDoor_EndOfGame) {
                    walk.credits = true;
                } else if (door.kind == EnvBase::kDoor_Room && d != 0) {
                    next = Arrival(here.scene, here.playfield, door.target);
                } else if (door.kind > EnvBase::kDoor_SpawnZone) {
                    const int32_t scene = EnvBase::DoorKindToSceneIndex(int32_t(door.kind) - 5);
                    const char* name = scene > 0 ? AssetNameTable::Name(uint16_t(scene)) : nullptr;
                    if (!name) {
                        ADD_FAILURE() << "kind " << door.kind << " leads to no level";
                        continue;
                    }
                    next = Arrival(name, door.value, door.target);
                }
                if (next && walk.places.insert(*next).second) open.push(*next);
            }
        }
        return walk;
    }

    static bool Reaches(const Walk& walk, const std::string& scene) {
        for (const Place& p : walk.places)
            if (p.scene == scene) return true;
        return false;
    }

private:
    std::map<std::string, std::vector<uint8_t>> m_files;
};

TEST(DemoRouteTest, FromANewFileTheDoorsReachTheTownTheShipArenaAndTheCredits) {
    const Route route;
    const char* first = AssetNameTable::Name(FileMenu::kFirstLevel);
    ASSERT_NE(first, nullptr);
    ASSERT_STREQ(first, demo_level::kSceneName);
    const std::optional<Place> start = route.Arrival(first, 1, 0);
    ASSERT_TRUE(start);
    const Route::Walk walk = route.From(*start);
    EXPECT_TRUE(Route::Reaches(walk, demo_town::kSceneName));
    EXPECT_TRUE(Route::Reaches(walk, demo_ship_arena::kSceneName));
    EXPECT_TRUE(walk.credits);
    // Off the route: nothing leads into the boss rooms.
    EXPECT_FALSE(Route::Reaches(walk, demo_boss_rooms::kSceneName));
}

// Each link on its own: the town leads back into the cave, and the ship arena, the fight won, only on
// through its warp, whose arrival lies in the room of the credits door.
TEST(DemoRouteTest, EachSceneOfTheRouteLeadsOnToTheEnding) {
    const Route route;
    const struct {
        const char* scene;
        uint32_t playfield, door;
        const char* via;
    } cases[] = {
        {demo_town::kSceneName, 0, demo_town::kStartDoor, demo_level::kSceneName},
        {demo_ship_arena::kSceneName, 0, demo_ship_arena::kArrival, demo_level::kSceneName},
        {demo_level::kSceneName, demo_level::kMainPlayfield, demo_level::kTownArrival,
         demo_ship_arena::kSceneName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const std::optional<Place> start = route.Arrival(c.scene, c.playfield, c.door);
        ASSERT_TRUE(start);
        const Route::Walk walk = route.From(*start);
        EXPECT_TRUE(Route::Reaches(walk, c.via));
        EXPECT_TRUE(walk.credits);
    }
    const std::optional<Place> warped =
        route.Arrival(demo_level::kSceneName, demo_level::kMainPlayfield, demo_level::kWarpArrival);
    ASSERT_TRUE(warped);
    EXPECT_EQ(warped->room, int(demo_level::kEndRoom));
    const Route::Walk fromWarp = route.From(*warped);
    EXPECT_TRUE(fromWarp.credits);
    EXPECT_EQ(fromWarp.places.size(), 6u)
        << "the end room, the ship arena through its door and rooms 11 to 14 through the ledge's";
}

// The warp places from a new file: the ledge's door in room 1 leads into the forest, whose altar's list
// opens the desert, whose east door leads into the timed room; from each of them the doors lead back to
// the route and the credits.
TEST(DemoRouteTest, FromANewFileTheForestsWarpListAndTheDoorsReachTheDesertAndTheTimedRoom) {
    using namespace demo_warp_rooms;
    const Route route;
    const std::vector<Route::Warp> warps = {{kForestEntry, kForestScene, kArrival},
                                            {kDesertEntry, kDesertScene, kArrival}};
    const std::optional<Place> start = route.Arrival(demo_level::kSceneName, demo_level::kMainPlayfield, 0);
    ASSERT_TRUE(start);
    EXPECT_FALSE(Route::Reaches(route.From(*start), kDesertScene)) << "not without the warp list";
    const Route::Walk walk = route.From(*start, warps);
    for (const char* scene : {kForestScene, kDesertScene, demo_timed_room::kSceneName}) {
        EXPECT_TRUE(Route::Reaches(walk, scene)) << scene;
        const std::optional<Place> there = route.Arrival(
            scene, 0, scene == demo_timed_room::kSceneName ? demo_timed_room::kArrival : kArrival);
        ASSERT_TRUE(there) << scene;
        const Route::Walk on = route.From(*there, warps);
        EXPECT_TRUE(on.credits) << "no way back from " << scene;
        EXPECT_TRUE(Route::Reaches(on, demo_level::kSceneName)) << scene;
    }
    EXPECT_TRUE(walk.credits);
}

} // namespace demo_route_test
