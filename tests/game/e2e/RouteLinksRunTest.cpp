// End to end: the doors that join the demo's scenes into one route, each taken once in the real program.
// From where a new file starts she walks to the cave's west end and Up takes her to the town's start;
// Up at the town's west end brings her back beside the cave's door. From room 10 Up takes her into the
// ship arena; with the fight won before, Up at the warp altar warps her back to room 10 short of the
// credits door. Off the way to the ending, the door on room 1's ledge leads to the warp places and the
// timed room, and back; the timed room on through the boss rooms and the second ship arena into the
// forms' room, and back to room 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoBossRooms.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoSecondShipArena.h"
#include "tools/qzDemoShipArena.h"
#include "tools/qzDemoTimedRoom.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoWarpRooms.h"

using namespace game_run;

namespace {

// Frame, level (the scene's asset index), room and x of each level probe line.
struct Where {
    int frame = -1, level = -1, room = -1, x = 0;
};

std::vector<Where> WheresOf(const std::string& log) {
    std::vector<Where> out;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) {
        Where w;
        int y = 0, cameraX = 0, cameraY = 0;
        const size_t at = line.find(" level ");
        if (at == std::string::npos ||
            std::sscanf(line.c_str(), "LevelProbe: frame %d heroine %d %d camera %d %d room %d", &w.frame,
                        &w.x, &y, &cameraX, &cameraY, &w.room) != 6 ||
            std::sscanf(line.c_str() + at, " level %d", &w.level) != 1)
            continue;
        out.push_back(w);
    }
    return out;
}

// The first probe at or after a frame in the scene, -1 for none.
int Arrived(const std::vector<Where>& wheres, int from, const char* scene) {
    const int level = AssetNameTable::Find(scene);
    for (const Where& w : wheres)
        if (w.frame >= from && w.level == level) return w.frame;
    return -1;
}

const Where* WhereAt(const std::vector<Where>& wheres, int frame) {
    for (const Where& w : wheres)
        if (w.frame == frame) return &w;
    return nullptr;
}

// Up every few frames from one frame to another.
std::string Ups(int from, int to) {
    std::string script;
    for (int frame = from; frame < to; frame += 6) script += Press(frame, "Up");
    return script;
}

} // namespace

TEST(RouteLinksRun, TheCavesWestDoorLeadsToTheTownAndTheTownsBack) {
    // Left to the cave's west wall, Up; in the town left to its west wall, Up.
    constexpr int kTownFrom = 300, kEnd = 800;
    std::string script = EveryFrame(1, kEnd) + Hold(10, 110, "Left") + Ups(90, 130);
    script += Hold(kTownFrom, kTownFrom + 90, "Left") + Ups(kTownFrom + 80, kTownFrom + 120);
    SavedRun save;
    save.door = 0; // where a new file starts
    const std::string log = RunFromSave("route-town", script, kEnd, save);
    const std::vector<Where> wheres = WheresOf(log);
    ASSERT_FALSE(wheres.empty()) << log.substr(0, 4000);
    ASSERT_NE(wheres.front().level, -1) << "the probe line carries the level";
    EXPECT_EQ(wheres.front().level, AssetNameTable::Find(demo_level::kSceneName));
    const int town = Arrived(wheres, 1, demo_town::kSceneName);
    ASSERT_GT(town, 0) << "never reached the town";
    ASSERT_LT(town, kTownFrom) << "the town's part of the script starts too early";
    const int back = Arrived(wheres, town, demo_level::kSceneName);
    ASSERT_GT(back, 0) << "never came back to the cave";
    // Placed: at the town's start, then beside the cave's west door.
    const int settled = back + 60;
    const Where* inCave = WhereAt(wheres, settled);
    ASSERT_NE(inCave, nullptr);
    EXPECT_EQ(inCave->room, 1);
    EXPECT_GE(inCave->x, demo_level::kTownArrivalArea.left - 8);
    EXPECT_LE(inCave->x, demo_level::kTownArrivalArea.right + 8);
    const Where* inTown = WhereAt(wheres, town + 40);
    ASSERT_NE(inTown, nullptr);
    EXPECT_GE(inTown->x, demo_town::kStart.left - 8);
    EXPECT_LE(inTown->x, demo_town::kStart.right + 8);
}

// Where a new file starts, the first view shows the town door at the cave's west wall: its gold planks
// fill the doorway.
TEST(RouteLinksRun, TheCavesWestDoorIsDrawnInTheFirstView) {
    const std::string shots = TempDir("route-town-door-shots");
    std::string script = std::to_string(kAfterFadeIn) + " probe\n" + TakeShot(shots, kAfterFadeIn);
    SavedRun save;
    save.door = 0;
    const std::vector<Probe> probes = ProbesOf(RunFromSave("route-town-door", script, kAfterFadeIn, save));
    const Probe& view = At(probes, kAfterFadeIn);
    ASSERT_EQ(view.cameraX, 0);
    const int left = demo_level::kTownDoorColumn * 16, bottom = demo_level::kFloorRow * 16 - 1;
    const int planks = CountColour(ShotFile(shots, kAfterFadeIn), view, left + 2, left + 13, bottom - 28,
                                   bottom, DrawnEntry(demo_level::LayerColor(6)));
    EXPECT_GT(planks, 150) << "the doorway is 12 x 29 pixels, mostly planks";
}

TEST(RouteLinksRun, RoomTensDoorLeadsToTheShipArenaWhoseAltarWarpsBackBesideTheCreditsDoor) {
    using namespace demo_ship_arena;
    // Right through room 10 pressing Up; in the arena a step right to the altar, Up. The run ends in
    // room 10 (the credits door's own run starts there).
    constexpr int kArenaFrom = 380, kEnd = 800;
    std::string script = EveryFrame(1, kEnd) + Hold(10, 160, "Right") + Ups(40, 180);
    script += Hold(kArenaFrom, kArenaFrom + 12, "Right") + Ups(kArenaFrom + 20, kArenaFrom + 60);
    SavedRun save;
    save.door = demo_level::kEndRoomStart;
    save.list4Bits = {kBeatenBit};
    static_assert(kBeatenList == 4);
    const std::string log = RunFromSave("route-ship", script, kEnd, save);
    const std::vector<Where> wheres = WheresOf(log);
    ASSERT_FALSE(wheres.empty()) << log.substr(0, 4000);
    EXPECT_EQ(wheres.front().room, int(demo_level::kEndRoom));
    const int arena = Arrived(wheres, 1, kSceneName);
    ASSERT_GT(arena, 0) << "never reached the ship arena";
    ASSERT_LT(arena, kArenaFrom) << "the arena's part of the script starts too early";
    const Where* inArena = WhereAt(wheres, arena + 40);
    ASSERT_NE(inArena, nullptr);
    EXPECT_EQ(inArena->room, int(kArenaRoom));
    EXPECT_GE(inArena->x, kArrivalArea.left - 8);
    EXPECT_LE(inArena->x, kArrivalArea.right + 8);
    const int warped = Arrived(wheres, arena, demo_level::kSceneName);
    ASSERT_GT(warped, 0) << "the altar never warped her";
    const Where* landed = WhereAt(wheres, std::min(warped + 40, kEnd));
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->room, int(demo_level::kEndRoom));
    EXPECT_GE(landed->x, demo_level::kWarpArrivalArea.left - 8);
    EXPECT_LE(landed->x, demo_level::kWarpArrivalArea.right + 8);
    EXPECT_LT(landed->x, demo_level::kCreditsDoorRect.door.left) << "short of the credits door";
}

// The warp places from a new file, through the doors and the warp list the levels hold: up onto room 1's
// ledge and Up at its door into the forest (being there opens the forest and the desert in the warp
// list); Up at the altar and Return on the focused entry, the desert; right past the ambush, Up at its
// east door into the timed room; Up at its west door, back in the forest; left to its west door, Up, back
// on the cave's ledge. Each arrival in its room at its door; each way on drawn as a door in the view.
TEST(RouteLinksRun, TheLedgeDoorLeadsToTheWarpPlacesAndEachHasAWayOn) {
    using namespace demo_warp_rooms;
    constexpr int kLedge = 45, kAltar = 330, kDesert = 600, kTimed = 1040, kForestBack = 1230, kEnd = 1600;
    std::string script = EveryFrame(1, kEnd);
    // Over room 1's gems, up through the ledge, right on it to the door.
    script += Hold(kLedge, kLedge + 15, "Right") + Hold(kLedge + 35, kLedge + 60, "Z") +
              Hold(kLedge + 95, kLedge + 120, "Right") + Ups(kLedge + 120, kLedge + 160);
    script += Ups(kAltar, kAltar + 20) + Press(kAltar + 60, "Return");
    script += Hold(kDesert, kDesert + 300, "Right") + Ups(kDesert + 280, kDesert + 360);
    script += Hold(kTimed, kTimed + 20, "Left") + Ups(kTimed + 10, kTimed + 60);
    script += Hold(kForestBack, kForestBack + 200, "Left") + Ups(kForestBack + 180, kForestBack + 240);
    // The views: the desert and the timed room settled at their arrivals, the forest on her way to its
    // door, the cave's ledge at her return.
    constexpr int kDesertShot = 590, kTimedShot = 1030, kForestShot = 1370, kCaveShot = kEnd;
    const std::string shots = TempDir("route-warp-places-shots");
    for (int frame : {kDesertShot, kTimedShot, kForestShot, kCaveShot}) script += TakeShot(shots, frame);
    SavedRun save;
    save.door = 0; // where a new file starts
    const std::string log = RunFromSave("route-warp-places", script, kEnd, save);
    const std::vector<Where> wheres = WheresOf(log);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(wheres.empty()) << log.substr(0, 4000);
    std::string trace; // where she was, every ten frames, for a failure's message
    for (const Where& w : wheres)
        if (w.frame % 10 == 0)
            trace +=
                std::to_string(w.frame) + ":" + std::to_string(w.level) + "/" + std::to_string(w.x) + " ";
    SCOPED_TRACE(trace);

    // The arrivals in order, each before the next leg's keys; settled 60 frames on at its door.
    const struct {
        const char* scene;
        int before;
        demo_level::Door area;
        int groundY;
    } legs[] = {
        {kForestScene, kAltar, kForestArrivalArea, kFloorY},
        {kDesertScene, kDesert, kDesertArrivalArea, kFloorY},
        {demo_timed_room::kSceneName, kTimed, demo_timed_room::kArrivalArea, kFloorY},
        {kForestScene, kForestBack, kForestArrivalArea, kFloorY},
        {demo_level::kSceneName, kEnd - 30, demo_level::kForestReturnArea, demo_level::kLedgeRow * 16 - 1},
    };
    int from = 1;
    for (const auto& leg : legs) {
        SCOPED_TRACE(leg.scene);
        const int arrived = Arrived(wheres, from, leg.scene);
        ASSERT_GT(arrived, from) << "never arrived";
        ASSERT_LT(arrived + 60, leg.before + 1) << "arrived too late for the next leg's keys";
        const Probe& there = At(probes, arrived + 60);
        EXPECT_EQ(there.room, leg.scene == demo_level::kSceneName ? 1 : int(kRoom));
        EXPECT_GE(there.x, leg.area.left - 8);
        EXPECT_LE(there.x, leg.area.right + 8);
        EXPECT_EQ(there.y, leg.groundY);
        from = arrived + 1;
    }
    // Only these scenes, in this order: the warp list offered the desert first.
    int scenes = 0, last = -1;
    for (const Where& w : wheres)
        if (w.level != last) last = w.level, ++scenes;
    EXPECT_EQ(scenes, 6);

    // Each door on the way on is drawn where its rect is: the wooden planks fill its doorway.
    const struct {
        int frame, column, groundRow;
    } doors[] = {{kDesertShot, kWestDoorColumn, demo_level::kFloorRow},
                 {kTimedShot, demo_timed_room::kExitDoorColumn, demo_level::kFloorRow},
                 {kForestShot, kWestDoorColumn, demo_level::kFloorRow},
                 {kCaveShot, demo_level::kForestDoorColumn, demo_level::kLedgeRow}};
    for (const auto& d : doors) {
        SCOPED_TRACE(d.frame);
        const Probe& view = At(probes, d.frame);
        ASSERT_EQ(view.cameraX, 0) << "the door's end of the room in view";
        ASSERT_TRUE(view.x - 16 > d.column * 16 + 15 || view.x + 16 < d.column * 16)
            << "she stands clear of it";
        const int left = d.column * 16, bottom = d.groundRow * 16 - 1;
        EXPECT_GT(CountColour(ShotFile(shots, d.frame), view, left + 2, left + 13, bottom - 28, bottom,
                              DrawnEntry(demo_level::LayerColor(6))),
                  150);
    }
}

// Past the warp places, the rooms a save used to be the only way into: in the timed room her lash breaks
// the jug for the time to reach its east door, Up into the spy's room; Up at its door by the left wall
// into the double's arena, left onto its door into the squid's room (an Up door taken, the level enters
// the others as she walks in), left onto its door into the second ship arena; right of her arrival its
// door, Up, into the cave's forms' room; a step left onto its door, Up, back in room 4.
TEST(RouteLinksRun, TheTimedRoomLeadsThroughTheBossRoomsAndTheSecondShipArenaIntoTheFormsRoom) {
    // The boss rooms' part keeps Left held and Up pressed; in the ship arena Right and Up, at once.
    constexpr int kShip = 1400, kForms = 1600, kEnd = 1900, kSpyShot = 520, kFormsShot = kForms - 10;
    std::string script = EveryFrame(1, kEnd) + Hold(45, 70, "Right") + Press(80, "X") +
                         Hold(130, 420, "Right") + Ups(380, 460);
    script += Hold(490, kShip - 60, "Left") + Ups(490, kShip - 60) + Hold(kShip, kShip + 30, "Right") +
              Ups(kShip, kShip + 60) + Hold(kForms, kForms + 10, "Left") + Ups(kForms, kForms + 40);
    const std::string shots = TempDir("route-boss-rooms-shots");
    script += TakeShot(shots, kSpyShot) + TakeShot(shots, kFormsShot);
    const std::string log = RunFromSave(
        "route-boss-rooms", script, kEnd,
        InOwnLevel(demo_timed_room::kSceneName, demo_timed_room::kArea, demo_timed_room::kArrival));
    const std::vector<Where> wheres = WheresOf(log);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(wheres.empty()) << log.substr(0, 4000);
    std::string trace; // the scene and room she settled in, and from when
    // (level, room) held for 40 frames, in order: a load's fades show the new level with the old room.
    std::vector<std::pair<int, int>> settled;
    for (size_t i = 0; i + 40 < wheres.size(); ++i) {
        const Where& w = wheres[i];
        bool held = true;
        for (size_t j = i; j < i + 40 && held; ++j)
            held = wheres[j].level == w.level && wheres[j].room == w.room;
        if (held && (settled.empty() || settled.back() != std::pair{w.level, w.room})) {
            settled.push_back({w.level, w.room});
            trace +=
                std::to_string(w.frame) + ":" + std::to_string(w.level) + "/" + std::to_string(w.room) + " ";
        }
    }
    SCOPED_TRACE(trace);
    const int timed = AssetNameTable::Find(demo_timed_room::kSceneName);
    const int boss = AssetNameTable::Find(demo_boss_rooms::kSceneName);
    const int ship = AssetNameTable::Find(demo_second_ship_arena::kSceneName);
    const int cave = AssetNameTable::Find(demo_level::kSceneName);
    const std::vector<std::pair<int, int>> want = {{timed, int(demo_timed_room::kRoom)},
                                                   {boss, int(demo_boss_rooms::kSpyRoom)},
                                                   {boss, int(demo_boss_rooms::kDoubleRoom)},
                                                   {boss, int(demo_boss_rooms::kSquidRoom)},
                                                   {ship, int(demo_second_ship_arena::kArenaRoom)},
                                                   {cave, 5},
                                                   {cave, 4}};
    EXPECT_EQ(settled, want);
    // Back on the route at room 4's arrival.
    const Probe& last = At(probes, kEnd);
    EXPECT_GE(last.x, demo_level::kDeepDoors[3].door.left - 8);
    EXPECT_LE(last.x, demo_level::kDeepDoors[3].door.right + 8);

    // The spy's room's and the forms' room's ways on are drawn as doors where their rects are.
    const struct {
        int frame, column, groundRow;
    } doors[] = {{kSpyShot, demo_boss_rooms::kExits[0].column, demo_boss_rooms::kDoubleFloorRow},
                 {kFormsShot, demo_level::kFormsExitColumn, demo_level::kFloorRow}};
    for (const auto& d : doors) {
        SCOPED_TRACE(d.frame);
        const Probe& view = At(probes, d.frame);
        ASSERT_TRUE(view.x - 8 > d.column * 16 + 13 || view.x + 8 < d.column * 16 + 2)
            << "she stands clear of its planks";
        const int left = d.column * 16, bottom = d.groundRow * 16 - 1;
        EXPECT_GT(CountColour(ShotFile(shots, d.frame), view, left + 2, left + 13, bottom - 28, bottom,
                              DrawnEntry(demo_level::LayerColor(6))),
                  150);
    }
}
