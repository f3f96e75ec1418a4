// End to end: the regulars' room in the real program, from a save standing at its arrival. She steps
// onto the dragon head by the left wall and stands on it; down again, her lash kills the hanging spider
// (flung up, state 10) and meets the grimlets as they come by, killing one at least; at the wall of tile
// id 37 an archer's arrow sticks in the wall's far face and stays there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/enemies/DragonHead.h"
#include "game/enemies/Grimlets.h"
#include "game/enemies/Spider.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/RegularsRoute.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"

using namespace game_run;

namespace {

// The longest run of frames, from from on, in which some shot's line stays at one place in x0..x1; its
// first frame and length.
std::pair<int, int> LongestStillShot(const std::vector<EnemyLine>& lines, int x0, int x1, int from) {
    std::map<std::pair<int, int>, std::pair<int, int>> runs; // place -> (first frame, last frame)
    std::pair<int, int> best{0, 0};
    for (const EnemyLine& e : lines) {
        if (e.list != 'P' || e.x < x0 || e.x > x1 || e.frame < from) continue;
        auto [at, fresh] = runs.try_emplace({e.x, e.y}, e.frame, e.frame);
        if (!fresh) {
            if (e.frame > at->second.second + 1) at->second.first = e.frame;
            at->second.second = e.frame;
        }
        const int length = at->second.second - at->second.first + 1;
        if (length > best.second) best = {at->second.first, length};
    }
    return best;
}

} // namespace

TEST(RegularsRun, SheStandsOnTheDragonHeadKillsTheSpiderAndAnArrowSticks) {
    using namespace regulars_route;
    const std::string log = RunFromSave("regulars", EveryFrame(1, kEnd) + Keys(), kEnd, Save());
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    ASSERT_FALSE(enemies.empty());
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kRegularsRoom));
    const int floorY = demo_level::kFloorRow * 16 - 1;

    // On the dragon head: held above the floor at one height, over the head, until she jumps off.
    const int onHead = At(probes, kStepOff - 10).y;
    EXPECT_LT(onHead, floorY - 20);
    int frames = 0;
    for (int frame = kStepOn + 50; frame < kStepOff; ++frame) {
        const Probe* her = ProbeAt(probes, frame);
        ASSERT_NE(her, nullptr) << frame;
        EXPECT_EQ(her->y, onHead) << "frame " << frame;
        EXPECT_LE(std::abs(her->x - demo_level::kDragonHeadX), 16) << "frame " << frame;
        const std::vector<EnemyLine> head = Of(enemies, frame, DragonHead::kType);
        ASSERT_EQ(head.size(), 1u) << frame;
        EXPECT_LT(her->y, head[0].y) << "frame " << frame;
        ++frames;
    }
    EXPECT_GT(frames, 60);

    // The spider: killed by her lash (flung, state 10) and carried up out of its place.
    const int flung = FirstInState(enemies, 40, Spider::kState_Fall);
    ASSERT_GT(flung, kFirstLash) << "the spider was never killed";
    int highest = demo_level::kSpiderY;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && e.type == 40 && e.frame >= flung) highest = std::min(highest, e.y);
    EXPECT_LT(highest, demo_level::kSpiderY - 32);

    // The grimlets: each comes by her while she lashes, or her lash kills it first, in front of her and
    // inside the view (a killed grimlet is blown off the list at once); her lash kills one at least.
    constexpr int kLashReach = 64;
    int killed = 0;
    for (const uint16_t type : {GrimletRunner::kType, GrimletWalker::kType}) {
        int near = 0, last = 0, lastX = 0;
        for (const EnemyLine& e : enemies) {
            if (e.type != type || e.list != 'E') continue;
            last = e.frame, lastX = e.x;
            const Probe* her = ProbeAt(probes, e.frame);
            if (her && e.frame > kOnToGrimlets && e.frame < kToWall && std::abs(e.x - her->x) <= 24) ++near;
        }
        const Probe* her = ProbeAt(probes, last + 1);
        const bool struck = her && last > kOnToGrimlets && last < kToWall &&
                            std::abs(lastX - her->x) <= kLashReach && lastX > her->cameraX &&
                            lastX < her->cameraX + 256;
        killed += struck ? 1 : 0;
        EXPECT_TRUE(near > 0 || struck)
            << "type " << type << " never came by her (last seen at frame " << last << ", x " << lastX << ")";
    }
    EXPECT_GE(killed, 1) << "her lash never met a grimlet";

    // An archer's arrow stuck in the far face of the wall of id 37, staying put to the end.
    const int face = (demo_level::kArrowWallColumn + 1) * 16;
    const auto [stuckFrom, stuckFor] = LongestStillShot(enemies, face, face + 24, kToWall);
    EXPECT_GT(stuckFrom, kToWall) << "no arrow stuck";
    EXPECT_GT(stuckFor, 100);
    EXPECT_EQ(stuckFrom + stuckFor - 1, kEnd) << "the arrow left the wall";
}
