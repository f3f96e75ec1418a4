// End to end: the ship arena's crystal, where the route's last stretch starts (FullRouteRun plays that
// stretch on from the real save).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/game/e2e/RouteBoss.h"
#include "tests/game/e2e/ShipShots.h"
#include "tools/qzDemoShipArena.h"

using namespace game_run;

namespace {

// The file the cave's stretch leaves: saved at the arena's crystal, whip, the fireball (item 4,
// selected) and the first form's item (17) owned, full health, the fight ahead.
SavedRun AtTheArenasCrystal() {
    SavedRun save = InOwnLevel(demo_ship_arena::kSceneName, demo_ship_arena::kArea, demo_ship_arena::kArrival);
    save.items = {4, 17};
    save.selected = 4;
    save.health = 12;
    return save;
}

} // namespace

// Return at the arena's crystal saves the arena and her place: a second run from that file starts her
// there, the ship still waiting.
TEST(RouteBossRun, ReturnAtTheArenasCrystalSavesWhereALoadStartsHerWithTheFightAhead) {
    using namespace demo_ship_arena;
    constexpr int kStepTo = 12, kPress = 30, kSaved = kPress + 110, kAgain = 60;
    const std::string script = Hold(5, kStepTo, "Left") + Press(kPress, "Return") + EveryFrame(1, kSaved);
    std::string home;
    const std::string log = RunScript("arena-crystal", script, kSaved, [&](const std::string& h) {
        WriteSavedRun(h, AtTheArenasCrystal());
        home = h;
    });
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    const Probe& stood = At(probes, kPress);
    EXPECT_LT(stood.x, At(probes, 1).x) << "off the door's place";
    EXPECT_GE(stood.x, kSaveArea.left);
    EXPECT_LE(stood.x, kSaveArea.right);
    EXPECT_GT(stood.x, kStartArea.right) << "short of the fight's start";
    const std::string saveFile = "/Corvane/gorvosgambit/save0.sav";
    const std::string saved = ReadFile(home + saveFile);
    ASSERT_FALSE(saved.empty());

    const std::string again = RunScript("arena-crystal-again", EveryFrame(1, kAgain), kAgain, [&](const std::string& h) {
        std::filesystem::create_directories(h + "/Corvane/gorvosgambit");
        std::ofstream(h + saveFile, std::ios::binary) << saved;
    });
    const std::vector<Probe> second = ProbesOf(again);
    ASSERT_FALSE(second.empty()) << again.substr(0, 4000);
    const std::map<int, int> levels = LevelsOf(again);
    EXPECT_EQ(levels.count(1) ? levels.at(1) : -1, AssetNameTable::Find(kSceneName));
    const Probe& first = At(second, 1);
    EXPECT_EQ(first.room, int(kArenaRoom));
    EXPECT_EQ(first.playfield, 0);
    EXPECT_EQ(first.x, stood.x) << "not where she saved";
    EXPECT_EQ(first.y, stood.y);
    int waiting = 0;
    for (const EnemyLine& e : EnemyLinesOf(again))
        if (e.list == 'E' && e.type == kShipType && e.frame == kAgain) waiting = e.state;
    EXPECT_EQ(waiting, 21) << "the ship waits for her";
}

// Once the ship has walked in and stands holding its first barrel, the view shows its hull (the bowl of
// planks and portholes) beside her, not only its legs and the barrels under a hull above the view, and
// its cannon on the hull's bow.
TEST(RouteBossRun, TheFightsViewShowsTheShipsHull) {
    using namespace demo_ship_arena;
    constexpr int kWallTo = 20, kStartFrom = 22, kStartTo = 54, kStands = 301;
    const std::string folder = TempDir("ship-framed-shots");
    const std::string script = Hold(1, kWallTo, "Right") + Hold(kStartFrom, kStartTo, "Left") +
                               TakeShot(folder, kStands) + EveryFrame(kStands - 10, kStands);
    const std::string log = RunFromSave("ship-framed", script, kStands, AtTheArenasCrystal());
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    const Probe& view = At(probes, kStands);
    int shipX = -1, shipState = 0;
    for (const EnemyLine& e : EnemyLinesOf(log))
        if (e.list == 'E' && e.type == kShipType && e.frame <= kStands) shipX = e.x, shipState = e.state;
    ASSERT_GE(shipX, 0) << "no ship";
    EXPECT_NE(shipState, kShipWalkInState) << "the ship still walking in";
    // The hull's planks in the ship's columns, within the view below the top HUD.
    const Rgb planks = HullPlanks();
    const int left = std::max(shipX - 40, view.cameraX), right = std::min(shipX + 40, view.cameraX + 255);
    const int hull = CountColour(ShotFile(folder, kStands), view, left, right, view.cameraY + 24,
                                 view.cameraY + 191, planks);
    EXPECT_GT(hull, 400) << "the ship at " << shipX << ", the view's top at " << view.cameraY;
    // The hull's top rows below the HUD too, whole, and the cannon on its bow.
    ExpectStandingShipWhole(ShotFile(folder, kStands), view, shipX, kFloorY);
    // She is still in the view, on the floor.
    EXPECT_GE(view.y, view.cameraY);
    EXPECT_LE(view.y, view.cameraY + 191);
}
