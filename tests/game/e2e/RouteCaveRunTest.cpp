// End to end: from the route's save at the town's crystal into the cave, to death, the game over and the
// retry from the save (the route's own cave run plays in FullRouteRun, after the town's).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/ui/GameOverMenu.h"
#include "tests/game/e2e/RouteCave.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoTown.h"

using namespace game_run;

namespace {

// The game state and screen of a menu probe line, and its choice.
struct MenuState {
    int frame = -1, game = 0, screen = 0, choice = -1;
};

std::vector<MenuState> MenuStatesOf(const std::string& log) {
    std::vector<MenuState> out;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) {
        MenuState m;
        int engine = 0, sub = 0, input = 0, elements = 0, mode = 0;
        if (std::sscanf(line.c_str(),
                        "MenuProbe: frame %d game %d engine %d screen %d sub %d input %d elements %d mode %d "
                        "choice %d",
                        &m.frame, &m.game, &engine, &m.screen, &sub, &input, &elements, &mode, &m.choice) == 9)
            out.push_back(m);
    }
    return out;
}

} // namespace

// After the town's save she walks into the cave and on east, over the spikes and into the pit past them,
// again and again: each fall costs health and puts her back at room 2's arrival, until she dies there.
// The game over comes up with retry chosen; X retries, which reloads the whole saved block, its place
// included: she stands at the town's crystal where the save stands her, with the saved health, gems and
// item, not the cave's.
TEST(RouteCaveRun, DyingInTheCaveRetriesFromTheSaveAtTheTownsCrystalWithItsProgress) {
    using namespace route_cave;
    // Level probes of the town and the cave; the game over's and the reloaded level's probes count from
    // the game over's first frame, on frames the level's never use.
    constexpr int kCaveEnd = 3000;
    constexpr int kOverProbe = 13, kRetry = 70, kBackProbes[] = {203, 253, 303};
    std::string script = TownKeys() + ProbesEvery(20, 1, kInCave - 1) + ProbesEvery(5, kInCave, kCaveEnd);
    script += Hold(kInCave, kCaveEnd, "Right");
    std::string menu = "menu5+" + std::to_string(kOverProbe) + " probe\nmenu5+1 up Right\n";
    menu += "menu5+" + std::to_string(kRetry) + " down X\nmenu5+" + std::to_string(kRetry + 2) + " up X\n";
    for (int frame : kBackProbes) menu += "menu5+" + std::to_string(frame) + " probe\n";
    const SavedRun save = TownSave();
    const std::string log = RunProgram("route-continue", StartFirstSlot() + LevelFrames(script) + menu,
                                       "LevelProbe: frame 303 ", [&](const std::string& home) {
                                           WriteSavedRun(home, save);
                                       });
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, int> levels = LevelsOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);

    // Loaded at the save's place in the town.
    const Probe& saved = At(probes, 1);
    EXPECT_EQ(levels.at(1), AssetNameTable::Find(demo_town::kSceneName));
    EXPECT_EQ(saved.x, FixedToInt(kCrystalX)) << "at the save's place, not a door's arrival";
    EXPECT_EQ(saved.gems, kSavedGems);

    // Into the cave beside its town door.
    const int cave = FirstIn(levels, 1, demo_level::kSceneName);
    ASSERT_GT(cave, 0) << "never reached the cave";
    ASSERT_LT(cave, kInCave) << "the cave's keys start before she is there";
    const Probe& arrived = At(probes, kInCave);
    EXPECT_EQ(arrived.room, 1);
    EXPECT_NEAR(arrived.x, (demo_level::kTownArrivalArea.left + demo_level::kTownArrivalArea.right) / 2, 8);

    // Each fall into the pit costs health and puts her back at room 2's arrival (door 2).
    const int arrival2 = (demo_level::kMainDoors[2].left + demo_level::kMainDoors[2].right + 1) / 2;
    const int pitTop = demo_level::kFloorRow * 16 + 8;
    int falls = 0, lastDead = 0, gemsInCave = 0;
    for (size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        if (p.frame < kInCave || levels.count(p.frame) == 0) continue;
        if (levels.at(p.frame) != AssetNameTable::Find(demo_level::kSceneName)) continue;
        gemsInCave = std::max(gemsInCave, p.gems);
        if (p.health == 0 && !lastDead) lastDead = p.frame;
        // Dead, she slides from the pit to the screen's middle as the level goes black: not a way out.
        if (p.health == 0) continue;
        if (i == 0 || probes[i - 1].frame < kInCave || probes[i - 1].y < pitTop || p.y >= pitTop) continue;
        // Out of the pit: the first probe above it again.
        ++falls;
        SCOPED_TRACE("out of the pit at frame " + std::to_string(p.frame));
        EXPECT_EQ(p.room, 2);
        EXPECT_EQ(p.x, arrival2);
        EXPECT_LT(p.health, probes[i - 1].health + 1);
    }
    EXPECT_GE(falls, 2);
    EXPECT_GT(gemsInCave, kSavedGems) << "the cave's gems were taken on the way";
    ASSERT_GT(lastDead, 0) << "she never died";
    EXPECT_EQ(At(probes, lastDead).room, 2);

    // The game over, retry chosen.
    const std::vector<MenuState> menus = MenuStatesOf(log);
    const MenuState* over = nullptr;
    for (const MenuState& m : menus)
        if (m.frame == kOverProbe && m.screen == GameOverMenu::kScreenType) over = &m;
    ASSERT_NE(over, nullptr) << "no game over";
    EXPECT_EQ(over->game, 9);
    EXPECT_EQ(over->choice, GameOverMenu::kRetry);

    // Retried: where the save stands, with its progress.
    for (int frame : kBackProbes) {
        SCOPED_TRACE(frame);
        const Probe& back = At(probes, frame);
        EXPECT_EQ(levels.at(frame), AssetNameTable::Find(demo_town::kSceneName));
        EXPECT_EQ(back.x, FixedToInt(kCrystalX));
        EXPECT_EQ(back.y, saved.y);
        EXPECT_EQ(back.health, save.health);
        EXPECT_EQ(back.gems, kSavedGems);
        EXPECT_EQ(back.item, saved.item);
        EXPECT_EQ(back.control, 1);
    }
}
