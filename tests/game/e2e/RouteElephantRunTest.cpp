// End to end: the route's elephant stretch, from a file saved at room 10's crystal: rooms 11 to 14, the
// elephant's token, the ship door and the save at the ship arena's crystal.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/e2e/RouteElephant.h"

using namespace game_run;

TEST(RouteElephantRun, FromRoomTensCrystalThroughTheLedgeRoomsToTheArenasCrystalSave) {
    std::string home;
    const std::string log = RunProgram("route-elephant", route_elephant::Script(),
                                       "LevelProbe: frame " + std::to_string(route_elephant::kEnd) + " ",
                                       [&](const std::string& h) {
                                           WriteSavedRun(h, route_elephant::CrystalSave());
                                           home = h;
                                       });
    const std::vector<Probe> probes = ProbesOf(log);
    route_elephant::Check(probes, log, TempDir("route-elephant-shots"));
    route_elephant::CheckSave(probes, log, home);
}
