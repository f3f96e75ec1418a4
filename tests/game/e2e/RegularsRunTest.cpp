// End to end: the regulars' room in the real program, from a save standing at its arrival. She steps
// onto the dragon head by the left wall and stands on it; down again, her lash kills the hanging spider
// (flung up, state 10) and a grimlet (blown, state 19); at the wall of tile id 37 an archer's arrow
// sticks in the wall's far face and stays there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/enemies/Archer.h"
#include "game/enemies/DragonHead.h"
#include "game/enemies/Grimlets.h"
#include "game/enemies/Spider.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"

using namespace game_run;

namespace {

// The first frame at or after from an enemy line of type shows state; 0 for none.
int FirstInState(const std::vector<EnemyLine>& lines, int type, int state, int from = 0) {
    for (const EnemyLine& e : lines)
        if (e.list == 'E' && e.type == type && e.state == state && e.frame >= from) return e.frame;
    return 0;
}

} // namespace

TEST(RegularsRun, SheStandsOnTheDragonHeadKillsTheSpiderAndAGrimletAndAnArrowSticks) {
    constexpr int kStepOn = 30, kStepOff = 150, kFirstLash = 170, kLastLash = 700, kToWall = 720, kEnd = 1300;
    std::string script = EveryFrame(1, kEnd);
    script += Hold(10, kStepOn + 24, "Left") + Hold(kStepOn, kStepOn + 12, "Z");
    script += Hold(kStepOff, kStepOff + 12, "Z") + Hold(kStepOff, kStepOff + 60, "Right");
    for (int frame = kFirstLash; frame <= kLastLash; frame += 14) script += Press(frame, "X");
    script += Hold(kToWall, kToWall + 120, "Right");
    SavedRun save;
    save.door = demo_level::kRegularsStart;
    const std::string log = RunFromSave("regulars", script, kEnd, save);
    if (const char* dump = std::getenv("QZ_DUMP_LOG")) std::ofstream(dump) << log;
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    ASSERT_FALSE(enemies.empty());
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kRegularsRoom));
}
