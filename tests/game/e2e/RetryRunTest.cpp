// End to end: what a retry from the game over gives back in the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"

using namespace game_run;

// A new file: she takes room 1's and room 2's gems and runs on into the spikes and the pit until she
// dies. Return on the game over retries the file from its start with the count it had there, 0, and
// the level as it was: walking over room 1 again she takes its gems once more. The caverns' track plays
// from the start, gives way at her death and plays again after the retry.
TEST(RetryRun, ReturnOnANewFilesGameOverBringsBackTheGemsTakenSinceItsStart) {
    const int one = int(demo_level::RowValue(demo_level::kRoomOneGems));
    const int two = int(demo_level::RowValue(demo_level::kRoomTwoGems));
    auto over = [](int frame) { return "menu5+" + std::to_string(frame); };
    std::string script =
        StartFirstSlot() + "level+40 probe\nlevel+81 down Right\nlevel+900 up Right\nlevel+880 probe\n";
    script += over(60) + " down Return\n" + over(62) + " up Return\n";
    script += over(190) + " probe\n" + over(200) + " down Right\n" + over(250) + " up Right\n" + over(250) + " probe\n";
    const std::string log = RunProgram("retry-new-file", script, "Probe: frame 250 ");
    const std::vector<Probe> probes = ProbesOf(log);

    EXPECT_EQ(At(probes, 40).music, demo_level::kCaveMusic) << "the caverns' track from the start";
    // The track's cue, as the sound player names it.
    EXPECT_NE(log.find("Playing Music 228\n"), std::string::npos) << log;
    const Probe& dead = At(probes, 880);
    EXPECT_EQ(dead.music, 0) << "silence at her death";
    EXPECT_EQ(dead.room, 2);
    EXPECT_EQ(dead.health, 0);
    EXPECT_EQ(dead.gems, one + two);
    const Probe& back = At(probes, 190);
    EXPECT_EQ(back.room, 1);
    EXPECT_EQ(back.health, 12);
    EXPECT_EQ(back.gems, 0) << "the file's start had none";
    EXPECT_EQ(back.music, demo_level::kCaveMusic) << "the track again after the retry";
    const Probe& walked = At(probes, 250);
    EXPECT_EQ(walked.room, 1);
    EXPECT_GT(walked.x, demo_level::kRoomOneGems[4].x) << "past room 1's gems";
    EXPECT_EQ(walked.gems, one) << "room 1's gems are there again";
}

namespace {

// From where she stands at the start: right over room 1's gems, a jump up through the one-way ledge,
// and right on it over the ledge's gem. Frames count from `from` on the mark; the probe is on the ledge.
constexpr int kOnTheLedge = 110;
std::string OverTheStartAndTheLedge(const std::string& mark, int from) {
    auto at = [&](int frame) { return mark + "+" + std::to_string(from + frame); };
    return at(0) + " down Right\n" + at(15) + " up Right\n" + at(35) + " down Z\n" + at(60) + " up Z\n" +
           at(95) + " down Right\n" + at(106) + " up Right\n" + at(kOnTheLedge) + " probe\n";
}

} // namespace

// A new file: she takes the start's gems and the ledge's, then dies in room 2. After Return on the game
// over she stands at the start for longer than a dropped gem lasts before she goes the same way again:
// every gem she took is there again and the count rises as it did the first time.
TEST(RetryRun, TheStartsAndTheLedgesGemsWaitForHerAfterARetry) {
    const int one = int(demo_level::RowValue(demo_level::kRoomOneGems));
    const int ledge = int(demo_level::GemValue(demo_level::kLedgeGem.type));
    constexpr int kFirst = 100, kDead = 999, kBack = 190, kStill = 940, kSecond = 950;
    std::string script = StartFirstSlot() + OverTheStartAndTheLedge("level", kFirst);
    script += "level+" + std::to_string(kFirst + kOnTheLedge + 5) + " down Right\nlevel+1000 up Right\n";
    script += "level+" + std::to_string(kDead) + " probe\n";
    auto over = [](int frame) { return "menu5+" + std::to_string(frame); };
    script += over(60) + " down Return\n" + over(62) + " up Return\n";
    script += over(kBack) + " probe\n" + over(kStill) + " probe\n" + OverTheStartAndTheLedge("menu5", kSecond);
    const std::string last = "Probe: frame " + std::to_string(kSecond + kOnTheLedge) + " ";
    const std::vector<Probe> probes = ProbesOf(RunProgram("retry-ledge", script, last));

    const int ledgeTop = demo_level::kLedgeRow * 16 - 1;
    const Probe& first = At(probes, kFirst + kOnTheLedge);
    EXPECT_EQ(first.room, 1);
    EXPECT_EQ(first.y, ledgeTop);
    EXPECT_EQ(first.gems, one + ledge);
    const Probe& dead = At(probes, kDead);
    EXPECT_EQ(dead.room, 2);
    EXPECT_EQ(dead.health, 0);
    EXPECT_GT(dead.gems, one + ledge) << "room 2's on top";
    const Probe& back = At(probes, kBack);
    const Probe& still = At(probes, kStill);
    EXPECT_EQ(back.gems, 0);
    EXPECT_EQ(still.x, back.x) << "she stood at the start";
    EXPECT_EQ(still.gems, 0);
    const Probe& again = At(probes, kSecond + kOnTheLedge);
    EXPECT_EQ(again.room, 1);
    EXPECT_EQ(again.y, ledgeTop);
    EXPECT_EQ(again.gems, one + ledge) << "the gems she took before she died lay there for her";
}
