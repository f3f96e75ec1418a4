// End to end: what a retry from the game over gives back in the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"

using namespace game_run;

// A new file: she takes room 1's and room 2's gems and runs on into the spikes and the pit until she
// dies. Return on the game over retries the file from its start with the count it had there, 0, and
// the level as it was: walking over room 1 again she takes its gems once more.
TEST(RetryRun, ReturnOnANewFilesGameOverBringsBackTheGemsTakenSinceItsStart) {
    const int one = int(demo_level::RowValue(demo_level::kRoomOneGems));
    const int two = int(demo_level::RowValue(demo_level::kRoomTwoGems));
    auto over = [](int frame) { return "menu5+" + std::to_string(frame); };
    std::string script = StartFirstSlot() + "level+81 down Right\nlevel+900 up Right\nlevel+880 probe\n";
    script += over(60) + " down Return\n" + over(62) + " up Return\n";
    script += over(190) + " probe\n" + over(200) + " down Right\n" + over(250) + " up Right\n" + over(250) + " probe\n";
    const std::vector<Probe> probes = ProbesOf(RunProgram("retry-new-file", script, "Probe: frame 250 "));

    const Probe& dead = At(probes, 880);
    EXPECT_EQ(dead.room, 2);
    EXPECT_EQ(dead.health, 0);
    EXPECT_EQ(dead.gems, one + two);
    const Probe& back = At(probes, 190);
    EXPECT_EQ(back.room, 1);
    EXPECT_EQ(back.health, 12);
    EXPECT_EQ(back.gems, 0) << "the file's start had none";
    const Probe& walked = At(probes, 250);
    EXPECT_EQ(walked.room, 1);
    EXPECT_GT(walked.x, demo_level::kRoomOneGems[4].x) << "past room 1's gems";
    EXPECT_EQ(walked.gems, one) << "room 1's gems are there again";
}
