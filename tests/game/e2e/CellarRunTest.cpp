// End to end: the town's cellar in the real program, from a save standing at its foot. Her lash opens
// the chest and she takes its key; her lash shatters the jugs and she gathers their gems; it breaks the
// whip blocks across the way; Up at the locked doorway spends the key, the doorway opens and she walks
// through it into the back room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoTown.h"

using namespace game_run;

namespace {

// A saved game standing at the cellar's foot, playfield 0 of the town.
SavedRun InTheCellar() {
    return {{}, 0, 12, 0, demo_town::kCellarStart, uint8_t(demo_town::kArea), demo_town::kSceneName, 0};
}

// Handheld pixels of a shot, in level pixels beside the doorway (dx, dy from its origin), that show a
// colour.
int CountNearDoorway(const std::string& shot, const Probe& view, int left, int right, int top, int bottom,
                     Rgb colour) {
    return CountColour(shot, view, demo_town::kDoorwayX + left, demo_town::kDoorwayX + right,
                       demo_town::kDoorwayY + top, demo_town::kDoorwayY + bottom, colour);
}

} // namespace

// The two fields the cellar run reads come back through the parser after the others.
TEST(CellarRun, TheProbeLineCarriesKeysAndTheDoorsEntry) {
    LevelProbe::Fields f;
    f.frame = 77, f.music = 12, f.gems = 13, f.keys = 1, f.door = 23;
    std::vector<Probe> probes = ProbesOf(LevelProbe::Line(f));
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].music, 12);
    EXPECT_EQ(probes[0].gems, 13);
    EXPECT_EQ(probes[0].keys, 1);
    EXPECT_EQ(probes[0].door, 23);
    f.door = -1;
    probes = ProbesOf(LevelProbe::Line(f));
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].door, -1);
}

TEST(CellarRun, ChestKeyJugsBlocksAndTheLockedDoorway) {
    // Her lash at the chest; onto the key as it bounces, then standing on it; Return turns the item
    // talk's pages; two steps and a lash at the small jug; on past its gem and a lash at the great one;
    // on into the blocks and a lash at them; on to the doorway and Up.
    constexpr int kWhipChest = 50, kToKey = 150, kOnKey = 162;
    constexpr int kToSmallJug = 420, kAtSmallJug = 428, kWhipSmallJug = 440;
    constexpr int kToGreatJug = 480, kAtGreatJug = 504, kWhipGreatJug = 520;
    constexpr int kToBlocks = 560, kAtBlocks = 640, kWhipBlocks = 660;
    constexpr int kToDoor = 720, kAtDoor = 842, kUp = 870, kEnd = 1100;
    constexpr int kLockedShot = kUp - 4, kOpenShot = 940;
    const std::string shots = TempDir("cellar-shots");
    std::string script = Press(kWhipChest, "X") + Hold(kToKey, kOnKey, "Right");
    for (int frame = 260; frame <= 380; frame += 40) script += Press(frame, "Return");
    script += Hold(kToSmallJug, kAtSmallJug, "Right") + Press(kWhipSmallJug, "X") +
              Hold(kToGreatJug, kAtGreatJug, "Right") + Press(kWhipGreatJug, "X") +
              Hold(kToBlocks, kAtBlocks, "Right") + Press(kWhipBlocks, "X") +
              Hold(kToDoor, kAtDoor, "Right") + Press(kUp, "Up") + EveryFrame(1, kEnd);
    for (int frame : {kLockedShot, kOpenShot}) script += TakeShot(shots, frame);
    const std::string log = RunFromSave("cellar", script, kEnd, InTheCellar());
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log;

    const Probe& start = At(probes, 1);
    EXPECT_EQ(start.playfield, 0);
    EXPECT_EQ(start.room, demo_town::kCellarRoom);
    EXPECT_EQ(start.keys, 0);
    EXPECT_EQ(start.gems, 0);

    // The key: taken where she stands, it starts the item talk and locks her control; the count rises
    // only at the end of the presentation, once Return has closed the talk.
    const int talk =
        FirstFrame(probes, 1, [](const Probe& p) { return p.conversation == demo_town::kKeyConversation; });
    ASSERT_GT(talk, kOnKey) << log;
    EXPECT_EQ(At(probes, talk).x, At(probes, kOnKey).x) << "standing on it";
    EXPECT_LE(std::abs(At(probes, talk).x - demo_town::kChestX), 7);
    EXPECT_NE(At(probes, talk).dialogue, 0);
    const int counted = FirstFrame(probes, 1, [](const Probe& p) { return p.keys == 1; });
    ASSERT_GT(counted, talk) << log;
    EXPECT_GE(counted - talk, 140);
    EXPECT_EQ(At(probes, counted - 1).keys, 0);
    EXPECT_NE(At(probes, counted - 1).dialogue, 0) << "the talk stayed until Return closed it";
    EXPECT_EQ(At(probes, counted).dialogue, 0);
    EXPECT_EQ(At(probes, (talk + counted) / 2).control, 0);
    EXPECT_EQ(At(probes, counted).control, 1);
    ASSERT_LT(counted, kToSmallJug);

    // The jugs: the small one's gem, then the great one's twelve in gems, gathered as she walks on.
    EXPECT_EQ(At(probes, kWhipSmallJug).gems, 0);
    EXPECT_EQ(At(probes, kAtGreatJug).gems, 1);
    EXPECT_EQ(At(probes, kWhipGreatJug).gems, 1);
    EXPECT_EQ(At(probes, kAtBlocks).gems, 1 + 12);
    for (size_t i = 1; i < probes.size(); ++i)
        EXPECT_GE(probes[i].gems, probes[i - 1].gems) << probes[i].frame;

    // The blocks hold her off until her lash breaks them; then she walks on under the wall.
    const int heldAt = At(probes, kAtBlocks).x;
    EXPECT_EQ(At(probes, kAtBlocks - 20).x, heldAt) << "walking against the blocks";
    EXPECT_LT(heldAt + 6, demo_town::kWhipBlockX - 8);
    EXPECT_GT(At(probes, kToDoor + 40).x, demo_town::kWhipBlockX + 16);

    // The doorway: locked with the key in hand; Up spends it, the entry goes 23, then 18 once the key
    // has risen, and her walk-in takes her into the back room.
    const Probe& before = At(probes, kUp - 1);
    EXPECT_EQ(before.room, demo_town::kCellarRoom);
    EXPECT_EQ(before.keys, 1);
    EXPECT_NE(before.door, 23);
    EXPECT_NE(before.door, 18);
    EXPECT_LE(std::abs(before.x - demo_town::kDoorwayX), 7);
    const int unlocking = FirstFrame(probes, kUp, [](const Probe& p) { return p.door == 23; });
    ASSERT_GT(unlocking, 0) << log;
    EXPECT_LE(unlocking, kUp + 2);
    EXPECT_EQ(At(probes, unlocking).keys, 0);
    const int open = FirstFrame(probes, unlocking, [](const Probe& p) { return p.door == 18; });
    ASSERT_GT(open, unlocking) << log;
    EXPECT_GT(open - unlocking, 30);
    for (int frame = unlocking; frame < open; ++frame) EXPECT_EQ(At(probes, frame).door, 23) << frame;
    const int through =
        FirstFrame(probes, open, [](const Probe& p) { return p.room == demo_town::kBackRoom; });
    ASSERT_GT(through, open) << log;
    const Probe& end = At(probes, kEnd);
    EXPECT_EQ(end.room, demo_town::kBackRoom);
    EXPECT_EQ(end.keys, 0);
    EXPECT_EQ(end.door, -1) << "no door in the back room";
    const demo_town::Rect arrival = demo_town::kBackArrivalArea;
    EXPECT_GE(end.x, arrival.left);
    EXPECT_LE(end.x, arrival.right);

    // The shots: the locked doorway's grate shows in its opening beside her, the open one's does not;
    // its steel pillar shows in both.
    ASSERT_LT(kOpenShot, through);
    ASSERT_GT(kOpenShot, open);
    const Rgb bar = Drawn(88, 96, 112), steel = Drawn(112, 128, 152);
    const std::string locked = ShotFile(shots, kLockedShot), opened = ShotFile(shots, kOpenShot);
    const Probe &lockedView = At(probes, kLockedShot), &openView = At(probes, kOpenShot);
    // The opening's left part, clear of her, and the left pillar (the doorway's x - 12 and - 11).
    EXPECT_GT(CountNearDoorway(locked, lockedView, -10, -6, -40, -4, bar), 20);
    EXPECT_EQ(CountNearDoorway(opened, openView, -10, -6, -40, -4, bar), 0);
    EXPECT_GT(CountNearDoorway(opened, openView, -10, -6, -40, -4, Drawn(8, 8, 16)), 100)
        << "the dark opening";
    for (const auto& [shot, view] : {std::pair{locked, lockedView}, std::pair{opened, openView}})
        EXPECT_GT(CountNearDoorway(shot, view, -12, -11, -40, -4, steel), 40) << shot;
}

// The way down and back: from the town's start, Up at the plank door of the house beside it takes her
// down to the cellar's foot. The cellar's own door takes her back up beside that house as soon as she
// walks into it: once she has taken an Up door, the level enters every Up door she stands in.
TEST(CellarRun, UpAtTheHouseDoorLeadsDownAndTheCellarsDoorBackUp) {
    constexpr int kLeft = 40, kAtHouseDoor = 52, kUpDown = 70, kBack = 300, kAtExit = 312, kEnd = 520;
    const SavedRun atTheStart = {{}, 0, 12, 0, 0, uint8_t(demo_town::kArea), demo_town::kSceneName, 0};
    const std::string script = Hold(kLeft, kAtHouseDoor, "Left") + Press(kUpDown, "Up") +
                               Hold(kBack, kAtExit, "Left") + EveryFrame(1, kEnd);
    const std::vector<Probe> probes = ProbesOf(RunFromSave("cellar-stairs", script, kEnd, atTheStart));
    ASSERT_FALSE(probes.empty());
    EXPECT_EQ(At(probes, 1).room, 1);
    const demo_town::Rect house = demo_town::kHouseDoorArea;
    const Probe& atHouse = At(probes, kUpDown - 1);
    EXPECT_GE(atHouse.x, house.left);
    EXPECT_LE(atHouse.x, house.right);
    EXPECT_EQ(At(probes, kUpDown - 1).room, 1) << "not without Up";
    const int down =
        FirstFrame(probes, kUpDown, [](const Probe& p) { return p.room == demo_town::kCellarRoom; });
    ASSERT_GT(down, kUpDown);
    const Probe& below = At(probes, kBack);
    EXPECT_EQ(below.room, demo_town::kCellarRoom);
    EXPECT_GE(below.x, demo_town::kCellarStartArea.left);
    EXPECT_LE(below.x, demo_town::kCellarStartArea.right);
    const int up = FirstFrame(probes, kBack, [](const Probe& p) { return p.room == 1; });
    ASSERT_GT(up, kBack);
    const Probe& end = At(probes, kEnd);
    EXPECT_EQ(end.room, 1);
    EXPECT_GE(end.x, demo_town::kStart.left);
    EXPECT_LE(end.x, demo_town::kStart.right);
}
