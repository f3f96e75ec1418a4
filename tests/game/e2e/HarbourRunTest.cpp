// End to end: the town's harbour in the real program, from a save standing on the quay by its door. She
// walks onto the lift's button: the lift leaves and the harbour's script opens the doorway through its
// state entry; the lift carries her up to the pier house's roof; walking off its end she drops past the
// blade, which cuts her once; past the blade the script arms the seal, and her touch takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoHarbour.h"
#include "tools/qzDemoTown.h"

using namespace game_run;

namespace {

SavedRun OnTheQuay() {
    return {{}, 0, 12, 0, demo_town::kHarbourStart, uint8_t(demo_town::kArea), demo_town::kSceneName, 0};
}

bool Within(int value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

// The harbour's fields come back through the parser after the others: a lift and seals, and the line
// of a room without a lift.
TEST(HarbourRun, TheProbeLineCarriesTheLiftAndTheSeals) {
    const struct {
        int32_t x, y;
        uint32_t seals;
    } cases[] = {{1952, 120, 3}, {-1, -1, 0}};
    for (const auto& c : cases) {
        LevelProbe::Fields f;
        f.door = 21, f.platformX = c.x, f.platformY = c.y, f.seals = c.seals;
        const std::vector<Probe> probes = ProbesOf(LevelProbe::Line(f));
        ASSERT_EQ(probes.size(), 1u) << c.x;
        EXPECT_EQ(probes[0].door, 21);
        EXPECT_EQ(probes[0].platformX, c.x);
        EXPECT_EQ(probes[0].platformY, c.y);
        EXPECT_EQ(probes[0].seals, int(c.seals));
    }
    EXPECT_EQ(LevelProbe::Fields{}.platformX, -1) << "no lift unless one is found";
}

TEST(HarbourRun, TheButtonTheLiftTheBladeTheBellsAndTheSeal) {
    using namespace demo_town;
    // Right from the fade's end past the button, up with the lift and off the roof's far end, over the
    // blade and onto the seal; she stops short of the water.
    constexpr int kWalk = 40, kStop = 284, kEnd = 340;
    constexpr int kButtonShot = 60, kRideShot = 130; // before she reaches the button; on the way up
    const std::string shots = TempDir("harbour-shots");
    std::string script = Hold(kWalk, kStop, "Right") + EveryFrame(1, kEnd);
    for (int frame : {kButtonShot, kRideShot}) script += TakeShot(shots, frame);
    const std::string log = RunFromSave("harbour", script, kEnd, OnTheQuay());
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    const int liftTop = kTrackTopY + demo_harbour::kLiftBox[2]; // its top surface at the roof

    const Probe& start = At(probes, 1);
    EXPECT_EQ(start.room, kHarbourRoom);
    EXPECT_EQ(start.platformX, kTrackX);
    EXPECT_EQ(start.platformY, kTrackY);
    EXPECT_NE(start.door, 21);
    EXPECT_NE(start.door, 18);
    EXPECT_EQ(start.seals, 0);
    EXPECT_EQ(start.health, 12);

    // On the button the lift leaves, and the doorway's entry goes 21 within a frame or two, then 18.
    const int leaves = FirstFrame(probes, 1, [](const Probe& p) { return p.platformY < kTrackY; });
    ASSERT_GT(leaves, kWalk) << log;
    const Probe& onButton = At(probes, leaves - 1);
    EXPECT_TRUE(Within(onButton.x, kButtonArea.left, kButtonArea.right)) << onButton.x;
    EXPECT_EQ(onButton.y, kFloorRow * 16 - 1) << "standing on the quay and the lift";
    for (int frame = 1; frame < leaves - 1; ++frame) EXPECT_EQ(At(probes, frame).platformY, kTrackY) << frame;
    const int opening = FirstFrame(probes, 1, [](const Probe& p) { return p.door == 21; });
    ASSERT_GT(opening, 0) << log;
    EXPECT_LE(std::abs(opening - leaves), 2);
    const int open = FirstFrame(probes, opening, [](const Probe& p) { return p.door == 18; });
    ASSERT_GT(open, opening) << log;
    for (int frame = opening; frame < open; ++frame) EXPECT_EQ(At(probes, frame).door, 21) << frame;
    EXPECT_EQ(At(probes, kEnd).door, 18) << "it stays open";

    // She rides up: standing on its top as it climbs, level with the roof when it arrives, then on the
    // roof while the lift goes home without her.
    const int arrives = FirstFrame(probes, leaves, [](const Probe& p) { return p.platformY == kTrackTopY; });
    ASSERT_GT(arrives, leaves) << log;
    EXPECT_EQ(arrives - leaves, kTrackY - kTrackTopY - 1) << "1 px a frame";
    for (int frame = leaves + 10; frame < arrives; frame += 10) {
        const Probe& p = At(probes, frame);
        EXPECT_EQ(p.y, p.platformY + demo_harbour::kLiftBox[2] - 1) << frame;
    }
    EXPECT_EQ(At(probes, arrives).y, liftTop - 1);
    const int home = FirstFrame(probes, arrives, [](const Probe& p) { return p.platformY == kTrackY; });
    ASSERT_GT(home, arrives) << log;
    const Probe& onRoof = At(probes, home);
    EXPECT_EQ(onRoof.y, kTrackTopRow * 16 - 1);
    EXPECT_GE(onRoof.x, kPierLeft * 16);

    // The shots: the button's brass plate shows until she presses it, then it is out of sight; the lift's
    // boards show where the probe puts it on the way up (the costume's belt and boots colours of row 0).
    ASSERT_LT(kButtonShot, leaves - 1);
    ASSERT_GT(kRideShot, leaves);
    ASSERT_LT(kRideShot, arrives);
    const Rgb brass = Drawn(232, 184, 64), boards = Drawn(96, 64, 40);
    const std::string before = ShotFile(shots, kButtonShot), riding = ShotFile(shots, kRideShot);
    const Probe &beforeView = At(probes, kButtonShot), &ridingView = At(probes, kRideShot);
    const int plateLeft = kButtonX + demo_harbour::kButtonBox[0] + 1,
              plateRight = kButtonX + demo_harbour::kButtonBox[1] - 1;
    const int plateTop = kButtonY + demo_harbour::kButtonBox[2] + 1, plateBottom = kButtonY - 1;
    EXPECT_GT(CountColour(before, beforeView, plateLeft, plateRight, plateTop, plateBottom, brass), 15);
    EXPECT_EQ(CountColour(riding, ridingView, plateLeft, plateRight, plateTop, plateBottom, brass), 0);
    const int liftX = ridingView.platformX, liftY = ridingView.platformY;
    EXPECT_GT(CountColour(riding, ridingView, liftX - 15, liftX + 14, liftY - 7, liftY - 2, boards), 100);
    EXPECT_EQ(CountColour(before, beforeView, liftX - 15, liftX + 14, liftY - 7, liftY - 2, boards), 0)
        << "the lift was at home then";

    // The blade cuts her once as she comes down past its loop.
    const int cut = FirstFrame(probes, 1, [](const Probe& p) { return p.health < 12; });
    ASSERT_GT(cut, home) << log;
    const Probe& atCut = At(probes, cut);
    EXPECT_EQ(atCut.health, 11);
    EXPECT_TRUE(Within(atCut.x, kBladeLeft * 16 - 16, (kBladeRight + 1) * 16 + 16)) << atCut.x;

    // The seal: armed past the blade, taken at her touch; one more seal, healed, the area music after
    // the fanfare.
    const int taken = FirstFrame(probes, 1, [](const Probe& p) { return p.seals > 0; });
    ASSERT_GT(taken, cut) << log;
    for (int frame = cut; frame < taken; ++frame) EXPECT_EQ(At(probes, frame).health, 11) << frame;
    const Probe& atSeal = At(probes, taken);
    EXPECT_EQ(atSeal.seals, 1);
    EXPECT_LE(std::abs(atSeal.x - kSealX), 16);
    EXPECT_GE(atSeal.x, kPastBladeArea.left);
    const int healed = FirstFrame(probes, taken, [](const Probe& p) { return p.health == 12; });
    ASSERT_GE(healed, taken) << log;
    EXPECT_LE(healed - taken, 5) << "the slot's health follows hers within a few frames";
    EXPECT_EQ(atSeal.music, 19);
    EXPECT_NE(log.find("Playing Music 235"), std::string::npos);
    EXPECT_NE(log.find("magic seals: 1"), std::string::npos);
    const Probe& end = At(probes, kEnd);
    EXPECT_EQ(end.seals, 1);
    EXPECT_EQ(end.y, kFloorRow * 16 - 1);
    EXPECT_LT(end.x, kWaterLeft * 16) << "short of the water";

    // The bells' and the surf's start lines: kind 0 of each, at the default volume.
    EXPECT_NE(log.find("] AmbientSfxPeriodic - 0 127 "), std::string::npos) << "bells";
    EXPECT_NE(log.find("] AmbientSfxLoop - 0 127 "), std::string::npos) << "surf";
}

// The way in and out: from the town's start, Up at the harbour gate takes her to the quay by its door;
// walking left into the quay's door takes her back beside the gate (once she has taken an Up door, the
// level enters every Up door she stands in).
TEST(HarbourRun, TheGateLeadsToTheQuayAndTheQuaysDoorBackToTheStreet) {
    using namespace demo_town;
    constexpr int kToGate = 132, kUp = 150, kBack = 300, kAtExit = 340, kEnd = 520;
    constexpr int kHalfBody = 6;
    const SavedRun atTheStart = {{}, 0, 12, 0, 0, uint8_t(kArea), kSceneName, 0};
    const std::string script =
        Hold(40, kToGate, "Right") + Press(kUp, "Up") + Hold(kBack, kAtExit, "Left") + EveryFrame(1, kEnd);
    const std::vector<Probe> probes = ProbesOf(RunFromSave("gate", script, kEnd, atTheStart));
    ASSERT_FALSE(probes.empty());
    // Each leg: from which frame she walks into a door of a room, and the room and rect she comes to.
    const struct {
        int from;
        int32_t room;
        demo_town::Rect door;
        int32_t nextRoom;
        demo_town::Rect arrival;
    } legs[] = {{1, 1, kHarbourGateArea, kHarbourRoom, kHarbourStartArea},
                {kBack, kHarbourRoom, kHarbourExitArea, 1, kGateArrivalArea}};
    for (const auto& leg : legs) {
        SCOPED_TRACE(leg.from);
        const int in = FirstFrame(probes, leg.from, [&](const Probe& p) {
            // Her body meets the door's rect: the level takes her once her box touches it.
            return p.room == leg.room && Within(p.x, leg.door.left - kHalfBody, leg.door.right + kHalfBody);
        });
        ASSERT_GT(in, 0);
        const int arrived = FirstFrame(probes, in, [&](const Probe& p) { return p.room == leg.nextRoom; });
        ASSERT_GT(arrived, in);
        const Probe& after = At(probes, std::min(arrived + 40, kEnd));
        EXPECT_EQ(after.room, leg.nextRoom);
        EXPECT_TRUE(Within(after.x, leg.arrival.left, leg.arrival.right)) << after.x;
        EXPECT_EQ(after.y, kFloorRow * 16 - 1);
    }
    // The gate wants Up: she stood in it until then.
    const int harbour = FirstFrame(probes, 1, [](const Probe& p) { return p.room == kHarbourRoom; });
    EXPECT_GT(harbour, kUp);
    EXPECT_TRUE(Within(At(probes, kUp - 1).x, kHarbourGateArea.left, kHarbourGateArea.right));
}
