// End to end: a route played by the real program gives one sequence of state hashes, twice in a row in
// this build, and in the release build when QZ_RELEASE_GAME names its program (scripts/test builds it).
// Under the sanitizers and at -O2 the game must play the same frames, or the hashes part.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/e2e/RegularsRoute.h"
#include "tests/game/e2e/SavedRun.h"

using namespace game_run;

namespace {

// The route: a save to start from and keys counted from the level's first tick, to its last frame.
// Another route replaces it here.
const SavedRun kRouteSave = regulars_route::Save();
const std::string kRouteKeys = regulars_route::Keys();
constexpr int kRouteEnd = regulars_route::kEnd;

using Hashes = std::vector<std::pair<int, std::string>>; // (frame, hash) in the order printed

// The hashes printed up to the route's last probe: the program runs on a few frames after it until the
// signal to end reaches it.
Hashes HashesOf(const std::string& log) {
    Hashes hashes;
    std::istringstream lines(log);
    const std::string end = "LevelProbe: frame " + std::to_string(kRouteEnd) + " ";
    for (std::string line; std::getline(lines, line) && line.rfind(end, 0) != 0;) {
        int frame = -1;
        char hash[17] = {};
        if (std::sscanf(line.c_str(), "StateHash: frame %d hash %16[0-9a-f]", &frame, hash) == 2 &&
            std::string(hash).size() == 16)
            hashes.emplace_back(frame, hash);
    }
    return hashes;
}

Hashes PlayRoute(const std::string& name, const std::string& program = QZ_GAME_PROGRAM) {
    const std::string log = RunFromSave(name, kRouteKeys + std::to_string(kRouteEnd) + " probe\n", kRouteEnd,
                                        kRouteSave, program);
    return HashesOf(log);
}

} // namespace

TEST(DeterminismRun, TheRouteGivesOneHashSequenceTwiceInARowAndInTheReleaseProgram) {
    const Hashes first = PlayRoute("determinism1");
    // One hash every 60 frames from the start, through the menus and the whole route.
    ASSERT_GT(first.size(), size_t(kRouteEnd / 60)) << "too few hashes";
    for (size_t n = 0; n < first.size(); ++n) EXPECT_EQ(first[n].first, int(n * 60)) << n;
    // The route changes what the hash covers: a hash that stood still would prove nothing.
    std::set<std::string> distinct;
    for (const auto& [frame, hash] : first) distinct.insert(hash);
    EXPECT_GT(distinct.size(), first.size() / 2);

    EXPECT_EQ(PlayRoute("determinism2"), first) << "a second run in this build played other frames";

    const char* release = std::getenv("QZ_RELEASE_GAME");
    if (!release || !*release) GTEST_SKIP() << "QZ_RELEASE_GAME names no release program: not compared";
    ASSERT_TRUE(std::filesystem::exists(release)) << release;
    EXPECT_EQ(PlayRoute("determinism-release", release), first) << "the release program played other frames";
}
