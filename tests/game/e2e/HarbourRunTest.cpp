// End to end: the town's harbour in the real program, from a save standing on the quay by its door. She
// walks onto the lift's button: the lift leaves and the harbour's script opens the doorway through its
// state entry; the lift carries her up to the pier house's roof; walking off its end she drops past the
// blade, which cuts her once as it goes round its loop; past the blade the script arms the seal, and her
// touch takes it. Her jump there sets off the mine floating over her head, whose blast strikes her once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/enemies/PathHazard.h"
#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/EnemyLines.h"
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

// The frame of the last level probe line before a place in the log; 0 before the first.
int FrameBefore(const std::string& log, size_t at) {
    const size_t line = log.rfind("LevelProbe: frame ", at);
    return line == std::string::npos ? 0 : std::atoi(log.c_str() + line + 18);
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
    // Standing past the seal she jumps into the mine over her head; its blast throws her back toward the
    // blade, and once down she steps away from the blade's loop again.
    constexpr int kWalk = 40, kStop = 284, kJump = 300, kStepBack = 346, kStepped = 362, kEnd = 400;
    constexpr int kButtonShot = 60, kRideShot = 130; // before she reaches the button; on the way up
    const std::string shots = TempDir("harbour-shots");
    std::string script = Hold(kWalk, kStop, "Right") + Hold(kJump, kJump + 12, "Z") +
                         Hold(kStepBack, kStepped, "Right") + EveryFrame(1, kEnd);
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

    // The blade's lines: on the enemy list from the first frame, round its loop of path cells.
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    std::set<std::pair<int, int>> bladeAt;
    for (int frame = 1; frame <= kEnd; ++frame) {
        const std::vector<EnemyLine> blade = Of(enemies, frame, int(PathHazard::kObjectType));
        ASSERT_EQ(blade.size(), 1u) << frame;
        EXPECT_TRUE(Within(blade[0].x, kBladeLeft * 16 + 8, kBladeRight * 16 + 8)) << blade[0].x;
        EXPECT_TRUE(Within(blade[0].y, (kBladeTopRow + 1) * 16, kFloorRow * 16)) << blade[0].y;
        bladeAt.insert({blade[0].x, blade[0].y});
    }
    const auto [left, right] = std::minmax_element(bladeAt.begin(), bladeAt.end());
    EXPECT_EQ(left->first, kBladeLeft * 16 + 8);
    EXPECT_EQ(right->first, kBladeRight * 16 + 8);
    EXPECT_GE(bladeAt.size(), 32u) << "it goes round, 2 px a frame";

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
    // The mine: armed over her head where she stops, from when the view reaches it; her jump touches it
    // and its blast strikes her once, throwing her left (it is flipped), away from the water; it is gone
    // 31 frames after the touch.
    const int mineIn =
        FirstFrame(probes, 1, [&](const Probe& p) { return !Of(enemies, p.frame, kMineType).empty(); });
    ASSERT_GT(mineIn, 0) << "the mine never came";
    const int ahead = kMineX - At(probes, mineIn).cameraX;
    EXPECT_GT(ahead, 256) << "it comes before the view shows it";
    EXPECT_LE(ahead, 256 + 64) << "as the view nears it";
    const Probe& under = At(probes, kJump - 1);
    EXPECT_TRUE(Within(under.x, kMineX - 15, kMineX + 15)) << under.x;
    EXPECT_EQ(under.y, kFloorRow * 16 - 1);
    EXPECT_EQ(under.health, 12) << "walking under it does not set it off";
    for (int frame = mineIn; frame < kJump; ++frame) {
        const std::vector<EnemyLine> mine = Of(enemies, frame, kMineType);
        ASSERT_EQ(mine.size(), 1u) << frame;
        EXPECT_EQ(mine[0].x, kMineX);
        EXPECT_EQ(mine[0].y, kMineY);
        EXPECT_EQ(mine[0].state, 2);
        EXPECT_EQ(mine[0].health, 5);
    }
    // Her hit box reaches 36 px over her feet.
    const int touch = FirstFrame(probes, kJump, [](const Probe& p) { return p.y - 36 <= kMineY - 1; });
    ASSERT_GT(touch, kJump) << "her jump never reached it";
    const int struck = FirstFrame(probes, touch, [](const Probe& p) { return p.health < 12; });
    ASSERT_GE(struck, touch);
    EXPECT_LE(struck - touch, 7) << "the blast strikes on every sixth frame";
    EXPECT_EQ(At(probes, struck).health, 11);
    EXPECT_LT(At(probes, struck + 10).x, At(probes, struck).x - 10) << "thrown left";
    int lastMine = 0;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && e.type == kMineType) lastMine = std::max(lastMine, e.frame);
    EXPECT_GE(lastMine, struck);
    EXPECT_TRUE(Within(lastMine - touch, 29, 32)) << lastMine - touch;
    for (int frame = struck; frame < kStepBack; ++frame) EXPECT_EQ(At(probes, frame).health, 11) << frame;

    const Probe& end = At(probes, kEnd);
    EXPECT_EQ(end.seals, 1);
    EXPECT_EQ(end.y, kFloorRow * 16 - 1);
    EXPECT_LT(end.x, kWaterLeft * 16) << "short of the water";
    EXPECT_EQ(end.health, 11);

    // The bells' and the surf's start lines: kind 0 of each, at the default volume. The bells over the
    // doorway start with the first view; the surf over the water as the view nears it.
    const size_t bells = log.find("] AmbientSfxPeriodic - 0 127 "),
                 surf = log.find("] AmbientSfxLoop - 0 127 ");
    ASSERT_NE(bells, std::string::npos) << "bells";
    ASSERT_NE(surf, std::string::npos) << "surf";
    EXPECT_EQ(FrameBefore(log, bells), 0);
    const int surfFrame = FrameBefore(log, surf);
    ASSERT_GT(surfFrame, 0);
    const int surfAhead = kSurfX - At(probes, surfFrame).cameraX;
    EXPECT_GT(surfAhead, 256);
    EXPECT_LE(surfAhead, 256 + 64);
}

// The low mine on the far quay, lashed from the side: every lash that lands takes a point of its health
// (5 at the start) without setting it off, and the one that takes the last point does. Its blast strikes
// her once, standing 30 px from it inside its box, and throws her right (it is not flipped); 31 frames
// after it went off it is gone.
TEST(HarbourRun, LashesSetOffTheLowMineWhoseBlastThrowsHerRight) {
    using namespace demo_town;
    constexpr int kStand = 30; // px left of the mine, facing it
    constexpr int kFirst = 50, kEvery = 45, kLashes = 5, kEnd = kFirst + kLashes * kEvery + 40;
    SavedRun save = OnTheQuay();
    save.at = {{(kLowMineX - kStand) << 12, (kFloorRow * 16 << 12) - 1}};
    std::string script = EveryFrame(1, kEnd);
    for (int i = 0; i < kLashes; ++i) script += Press(kFirst + i * kEvery, "X");
    const std::string log = RunFromSave("lashed-mine", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    EXPECT_EQ(At(probes, 1).x, kLowMineX - kStand);
    // The low mine's line at each frame (the harbour's other mine is out of view).
    auto lowMine = [&](int frame) -> const EnemyLine* {
        for (const EnemyLine& e : enemies)
            if (e.frame == frame && e.list == 'E' && e.type == kMineType && e.x == kLowMineX) return &e;
        return nullptr;
    };
    int health = 5, wentOff = 0, gone = 0;
    for (int frame = 1; frame <= kEnd && !gone; ++frame) {
        const EnemyLine* mine = lowMine(frame);
        if (!mine) {
            gone = frame;
            break;
        }
        EXPECT_EQ(mine->y, kLowMineY);
        EXPECT_EQ(mine->state, 2) << frame;
        if (int(mine->health) == health) continue;
        // One point a lash, only while she swings; none lost before the first lash.
        EXPECT_EQ(mine->health, health - 1) << frame;
        EXPECT_GT(frame, kFirst) << frame;
        EXPECT_EQ(At(probes, frame).state, 27) << "lost a point outside a swing at " << frame;
        health = mine->health;
        if (health == 0) wentOff = frame;
    }
    ASSERT_GT(wentOff, 0) << "never set off; health left " << health;
    ASSERT_GT(gone, wentOff) << "still there at the end";
    EXPECT_TRUE(Within(gone - 1 - wentOff, 29, 32)) << gone - 1 - wentOff;
    for (int frame = gone; frame <= kEnd; ++frame) EXPECT_EQ(lowMine(frame), nullptr) << frame;
    // Untouched until it went off; then its blast strikes her within six frames, once.
    for (int frame = 1; frame < wentOff; ++frame) EXPECT_EQ(At(probes, frame).health, 12) << frame;
    const int struck = FirstFrame(probes, wentOff, [](const Probe& p) { return p.health < 12; });
    ASSERT_GE(struck, wentOff) << "the blast never struck her";
    EXPECT_LE(struck - wentOff, 7) << "the blast strikes on every sixth frame";
    EXPECT_EQ(At(probes, kEnd).health, 11);
    EXPECT_GT(At(probes, struck + 10).x, At(probes, struck).x + 10) << "thrown right";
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
