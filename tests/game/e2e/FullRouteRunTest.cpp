// End to end: the route from the title with no save, in runs of the real program that hand their save
// on: a new file through the town to the crystal's save (route_town); that file loaded from the file
// select and played on through the cave to room 10's crystal (route_cave); that one loaded and played
// through the elephant's rooms and the ship door to the arena's crystal (route_elephant); that one
// loaded, the ship beaten, the warp, the credits and the ending (route_boss). Each load puts her where
// the file was saved with its progress.
// The route is played three times at once: once by this build, whose play is checked, and twice by the
// release program when QZ_RELEASE_GAME names it (scripts/test builds it), else twice more by this build;
// all three print one sequence of state hashes. The release plays cost a fraction of a sanitized one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/CreditsScreen.h"
#include "tests/game/e2e/RouteBoss.h"
#include "tests/game/e2e/RouteCave.h"
#include "tests/game/e2e/RouteElephant.h"
#include "tests/game/e2e/RouteTown.h"

using namespace game_run;

namespace {

namespace fs = std::filesystem;

constexpr int kLegs = 4;

struct Leg {
    std::string log, home, shots;
};
using Route = std::vector<Leg>;

std::string LegScript(int leg, const std::string& shots) {
    switch (leg) {
    case 0:
        return route_town::Script(shots);
    case 1:
        return route_cave::Script();
    case 2:
        return route_elephant::Script();
    default:
        return route_boss::Script(shots);
    }
}

// The line a leg's run waits for: its last level probe; the last leg's level ends at the credits, so it
// waits for the ending page's shot, the last thing it checks.
std::string LegEnd(int leg, const std::string& shots) {
    static constexpr int kEnds[kLegs - 1] = {route_town::kEnd, route_cave::kEnd, route_elephant::kEnd};
    if (leg + 1 == kLegs) return "screenshot written to " + route_boss::EndingShot(shots);
    return "LevelProbe: frame " + std::to_string(kEnds[leg]) + " ";
}

// Each leg's user folder starts as a copy of the one before, so it loads the save that one wrote.
Route PlayRoute(const std::string& name, const std::string& program) {
    Route route;
    for (int leg = 0; leg < kLegs; ++leg) {
        Leg played;
        played.shots = TempDir(name + "-shots" + std::to_string(leg));
        const std::string before = route.empty() ? std::string() : route.back().home;
        played.log = RunProgram(
            name + "-" + std::to_string(leg), LegScript(leg, played.shots), LegEnd(leg, played.shots),
            [&](const std::string& home) {
                played.home = home;
                if (before.empty()) return;
                fs::copy(before + "/Corvane", home + "/Corvane", fs::copy_options::recursive);
                // The window's size is not the save's: without the settings each leg plays in the small
                // window again, where the one before kept the size of a window nobody resized.
                fs::remove(home + "/" + kSettingsFile);
            },
            program);
        route.push_back(std::move(played));
    }
    return route;
}

using Hashes = std::vector<std::pair<int, std::string>>; // (frame, hash) in the order printed

// The hashes a leg printed until the credits began: their waits are paced in seconds, so from there on
// the frames depend on the machine's speed.
Hashes HashesOf(const std::string& log) {
    Hashes hashes;
    std::istringstream lines(log);
    const std::string credits = " screen " + std::to_string(CreditsScreen::kScreenType) + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("MenuProbe: ", 0) == 0 && line.find(credits) != std::string::npos) break;
        int frame = -1;
        char hash[17] = {};
        if (std::sscanf(line.c_str(), "StateHash: frame %d hash %16[0-9a-f]", &frame, hash) == 2 &&
            std::string(hash).size() == 16)
            hashes.emplace_back(frame, hash);
    }
    return hashes;
}

// Where two plays part: the first hash that differs and each play's log lines of the 60 frames before it.
std::string FirstDifference(const Hashes& played, const Hashes& expected, const std::string& playedLog,
                            const std::string& expectedLog) {
    size_t n = 0;
    while (n < played.size() && n < expected.size() && played[n] == expected[n]) ++n;
    if (n == played.size() && n == expected.size()) return "no difference";
    const int frame = n < expected.size() ? expected[n].first : played[n].first;
    auto around = [&](const std::string& log) {
        std::string lines;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);) {
            int at = -1;
            if (std::sscanf(line.c_str(), "LevelProbe: frame %d", &at) == 1 && at > frame - 60 && at <= frame)
                lines += line + "\n";
        }
        return lines;
    };
    return "first difference at hash " + std::to_string(n) + " (frame " + std::to_string(frame) +
           ")\nthis play:\n" + around(playedLog) + "the first play:\n" + around(expectedLog);
}

// A leg that loads the save of the leg before: from its first level frame she stands where the file was
// saved, and the block the game holds is the saved one, time aside.
void CheckLoadedWhereSaved(const Leg& saving, const Leg& loading) {
    const std::vector<uint8_t> saved = route_town::SavedBlock(route_town::SavePath(saving.home));
    ASSERT_EQ(saved.size(), GameData::kBlockSize) << "no sound save";
    const std::vector<Probe> probes = ProbesOf(loading.log);
    const GameLocation at = route_town::LocationOf(saved);
    const Probe& first = At(probes, 1);
    EXPECT_EQ(LevelsOf(loading.log)[1], at.levelIndex);
    EXPECT_EQ(first.playfield, at.playfield);
    EXPECT_EQ(first.x, FixedToInt(at.x));
    EXPECT_EQ(first.y, FixedToInt(at.y));
    const std::vector<route_town::Block> blocks = route_town::BlocksOf(loading.log);
    const route_town::Block* loaded = route_town::BlockAt(blocks, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(route_town::BlockDifferences(saved, loaded->bytes), std::vector<size_t>{});
}

// One test: each test of a suite runs in a program of its own, and every one would play the route again.
TEST(FullRouteRun, ANewFileToTheEndingGivesOneSequenceOfStateHashesInThisBuildAndTheRelease) {
    const char* release = std::getenv("QZ_RELEASE_GAME");
    const bool withRelease = release && *release && fs::exists(release);
    const std::string repeated = withRelease ? release : QZ_GAME_PROGRAM;
    auto second = std::async(std::launch::async, [&] { return PlayRoute("route-again", repeated); });
    auto third = std::async(std::launch::async, [&] { return PlayRoute("route-third", repeated); });
    const Route first = PlayRoute("route", QZ_GAME_PROGRAM);
    const Route again = second.get();
    const Route thrice = third.get();
    ASSERT_EQ(first.size(), size_t(kLegs));
    ASSERT_EQ(again.size(), size_t(kLegs));
    ASSERT_EQ(thrice.size(), size_t(kLegs));

    // The route: each leg's milestones, each save, each load where the save was made.
    const std::vector<Probe> town = ProbesOf(first[0].log);
    route_town::Check(town, first[0].log, first[0].shots);
    route_town::CheckSave(town, first[0].log, first[0].home);
    CheckLoadedWhereSaved(first[0], first[1]);
    const std::vector<Probe> cave = ProbesOf(first[1].log);
    route_cave::Check(cave, first[1].log, first[1].shots);
    route_cave::CheckSave(cave, first[1].log, first[1].home);
    CheckLoadedWhereSaved(first[1], first[2]);
    const std::vector<Probe> rooms = ProbesOf(first[2].log);
    route_elephant::Check(rooms, first[2].log, first[2].shots);
    route_elephant::CheckSave(rooms, first[2].log, first[2].home);
    CheckLoadedWhereSaved(first[2], first[3]);
    route_boss::Check(ProbesOf(first[3].log), first[3].log, first[3].shots);

    // Every play gives one sequence of state hashes.
    for (int leg = 0; leg < kLegs; ++leg) {
        const Hashes hashes = HashesOf(first[leg].log);
        // One hash every 60 frames from the start, through the menus and the leg.
        ASSERT_GT(hashes.size(), size_t(20)) << "leg " << leg;
        for (size_t n = 0; n < hashes.size(); ++n) EXPECT_EQ(hashes[n].first, int(n * 60)) << leg << " " << n;
        // The leg changes what the hash covers: a hash that stood still would prove nothing.
        std::set<std::string> distinct;
        for (const auto& [frame, hash] : hashes) distinct.insert(hash);
        EXPECT_GT(distinct.size(), hashes.size() / 2) << "leg " << leg;
        const char* other = withRelease ? "the release program" : "this build";
        EXPECT_EQ(HashesOf(again[leg].log), hashes)
            << "leg " << leg << ": a play of " << other << " differs: "
            << FirstDifference(HashesOf(again[leg].log), hashes, again[leg].log, first[leg].log);
        EXPECT_EQ(HashesOf(thrice[leg].log), hashes)
            << "leg " << leg << ": a second play of " << other << " differs: "
            << FirstDifference(HashesOf(thrice[leg].log), hashes, thrice[leg].log, first[leg].log);
    }
    if (!withRelease) std::printf("QZ_RELEASE_GAME names no release program: the release is not compared\n");
}

} // namespace
