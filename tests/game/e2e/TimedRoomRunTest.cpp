// End to end: the timed room in the real program, from a save at its arrival. Walking into its rect puts
// up the level's countdown, which counts down a frame at a time and shows minutes, seconds and
// hundredths at the top of the screen; her lash breaks the jug, whose time bonus she takes: 20 s more on
// the countdown and "+20" rising above her. Left alone, the countdown stands still under the pause menu,
// then runs out and takes her control away, and the room starts again from her arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoTimedRoom.h"

namespace timed_room_run {

using namespace game_run;
using demo_timed_room::kCountdownArea;
using demo_timed_room::kCountdownFrames;

// One countdown line of a probe.
struct Countdown {
    int frame = -1, left = 0, running = 0, bonuses = 0, digits = 0;
};

std::map<int, Countdown> CountdownsOf(const std::string& log) {
    std::map<int, Countdown> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        Countdown c;
        if (std::sscanf(line.c_str(), "CountdownProbe: frame %d left %d running %d bonuses %d digits %d", &c.frame,
                        &c.left, &c.running, &c.bonuses, &c.digits) == 5)
            lines[c.frame] = c;
    }
    return lines;
}

// The timer's places on the screen: its base is the seconds units' place, 170 px over and 15 px down;
// what each place shows for f frames left (digits) or always (the separators, frames 10 and 11).
constexpr int kBaseX = 170, kBaseY = 15;
struct Place {
    const char* name;
    int dx;
    int (*frame)(int f);
};
constexpr Place kPlaces[] = {
    {"minutes", -30, [](int f) { return f / 3600 % 10; }},
    {"separator 1", -20, [](int) { return 10; }},
    {"seconds tens", -10, [](int f) { return f / 60 % 60 / 10; }},
    {"seconds units", 0, [](int f) { return f / 60 % 60 % 10; }},
    {"separator 2", 10, [](int) { return 11; }},
    {"tenths", 20, [](int f) { return f % 60 / 6; }},
    {"hundredths", 30, [](int f) { return f % 60 * 5 / 3 % 10; }},
};

// The frame of "hud_timer.an4" a shot shows at a timer place: the one whose inks all show in their
// colours there, its clear pixels showing none of them; -1 when none does.
int ShownTimerFrame(const ScreenPicture& shot, int x, int y) {
    std::vector<uint16_t> colors(256, 0);
    demo_hud::AddSecondColors(colors);
    auto shows = [&](int px, int py, uint8_t ink) {
        const Rgb want = DrawnEntry(colors[ink]);
        const uint8_t* p = shot.Handheld(px, py);
        return std::abs(p[0] - want.r) <= 12 && std::abs(p[1] - want.g) <= 12 && std::abs(p[2] - want.b) <= 12;
    };
    // The inks any of the frames draws with.
    std::vector<uint8_t> inks;
    for (uint32_t frame = 0; frame < demo_hud::kTimerFrames; ++frame)
        for (uint8_t ink : demo_hud::TimerFrame(frame).pixels)
            if (ink && std::find(inks.begin(), inks.end(), ink) == inks.end()) inks.push_back(ink);
    for (uint32_t frame = 0; frame < demo_hud::kTimerFrames; ++frame) {
        const demo_hud::Frame f = demo_hud::TimerFrame(frame);
        bool match = true;
        for (uint32_t cy = 0; cy < f.height && match; ++cy)
            for (uint32_t cx = 0; cx < f.width && match; ++cx) {
                const uint8_t ink = f.pixels[cy * f.width + cx];
                const int px = x + f.x + int(cx), py = y + f.y + int(cy);
                if (ink != 0)
                    match = shows(px, py, ink);
                else
                    for (uint8_t other : inks) match = match && !shows(px, py, other);
            }
        if (match) return int(frame);
    }
    return -1;
}

// What the shot of a frame shows at the timer's places.
std::array<int, std::size(kPlaces)> ShownTimer(const std::string& shot) {
    ScreenPicture picture;
    EXPECT_TRUE(picture.Read(shot)) << shot;
    std::array<int, std::size(kPlaces)> shown{};
    for (size_t i = 0; i < std::size(kPlaces); ++i)
        shown[i] = picture.picture.width ? ShownTimerFrame(picture, kBaseX + kPlaces[i].dx, kBaseY) : -1;
    return shown;
}

// What the timer shows at its places for f frames left.
std::array<int, std::size(kPlaces)> TimerFor(int f) {
    std::array<int, std::size(kPlaces)> frames{};
    for (size_t i = 0; i < std::size(kPlaces); ++i) frames[i] = kPlaces[i].frame(f);
    return frames;
}

// The HUD's heart ink as drawn.
Rgb HeartColour() {
    static const std::vector<uint16_t> master = demo_heroine::MasterColors();
    return DrawnEntry(master[demo_hud::kHudRow * 16 + demo_hud::kHeart]);
}

// The large bonus's digits, "+20": the pixels of their glyphs' ink, and its colour as drawn.
int LargeDigitsPixels() {
    const demo_pickups::SheetInfo& sheet = *demo_pickups::FindSheet("digits_time_increase.an4");
    const std::vector<uint8_t> pixels = demo_pickups::FramePixels(sheet, demo_pickups::kDigitsLarge);
    return int(std::count(pixels.begin(), pixels.end(), demo_pickups::kDigitsInk));
}
Rgb DigitsColour() {
    std::vector<uint16_t> master(256, 0);
    demo_pickups::AddColors(master);
    return DrawnEntry(master[demo_pickups::kTimeRow * 16 + demo_pickups::kDigitsInk]);
}

} // namespace timed_room_run

using namespace timed_room_run;

// From the arrival she walks into the rect: the countdown comes up then, with 4 s less the frame it
// was made on, and counts down one frame a frame; the screen shows its minutes, seconds, tenths and
// hundredths at their places, changing as it counts. Her lash breaks the jug and a time bonus flies out;
// walking onto it adds 1200 frames (20 s), and "+20" shows above her head.
TEST(TimedRoomRun, TheJugsTimeBonusAddsTwentySecondsToTheCountdown) {
    constexpr int kWalk = 45, kStop = 70, kLash = 80, kToBonus = 130, kEnd = 150;
    constexpr int kBeforeShot = 44, kShots[] = {60, 90};
    const std::string shots = TempDir("timed-shots");
    std::string script = EveryFrame(1, kEnd) + Hold(kWalk, kStop, "Right") + Press(kLash, "X") +
                         Hold(kToBonus, kToBonus + 15, "Right") + TakeShot(shots, kBeforeShot);
    for (int frame : kShots) script += TakeShot(shots, frame);
    for (int frame = kToBonus; frame <= kEnd; frame += 2) script += TakeShot(shots, frame);
    const std::string log =
        RunFromSave("timed-bonus", script, kEnd,
                    InOwnLevel(demo_timed_room::kSceneName, demo_timed_room::kArea, demo_timed_room::kArrival));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, Countdown> countdowns = CountdownsOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_timed_room::kRoom));
    ASSERT_FALSE(countdowns.empty()) << "no countdown came up";

    // Up as she walks into the rect, not before; one step a frame from its start.
    const int start = countdowns.begin()->first;
    const int entered = FirstFrame(probes, 1, [](const Probe& p) { return p.x >= kCountdownArea.left; });
    ASSERT_GT(entered, kWalk);
    EXPECT_GE(start, entered);
    EXPECT_LE(start, entered + 1) << "the script starts as she steps in";
    EXPECT_EQ(countdowns.at(start).left, kCountdownFrames - 1) << "made by the script, counted by the level";
    for (const auto& [frame, c] : countdowns) EXPECT_EQ(c.running, 1) << frame;

    // Before it, nothing at the timer's places; then each shot shows the frames left the probe gives.
    for (int shown : ShownTimer(ShotFile(shots, kBeforeShot))) EXPECT_EQ(shown, -1);
    for (int frame : kShots) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(countdowns.count(frame));
        EXPECT_EQ(ShownTimer(ShotFile(shots, frame)), TimerFor(countdowns.at(frame).left));
    }
    EXPECT_NE(TimerFor(countdowns.at(kShots[0]).left), TimerFor(countdowns.at(kShots[1]).left))
        << "the shots should catch the digits changing";

    // The lash breaks the jug: it leaves the enemy list as the bonus comes.
    const std::vector<EnemyLine> jug = Of(enemies, kLash, demo_timed_room::kJugType);
    ASSERT_EQ(jug.size(), 1u) << "the jug stands until her lash";
    EXPECT_EQ(jug[0].x, demo_timed_room::kJugX);
    int broken = 0;
    for (int frame = kLash; frame <= kEnd && !broken; ++frame)
        if (Of(enemies, frame, demo_timed_room::kJugType).empty()) broken = frame;
    ASSERT_GT(broken, kLash) << log.substr(0, 4000);
    EXPECT_LE(broken, kLash + 20);
    EXPECT_EQ(countdowns.at(broken - 1).bonuses, 0);
    EXPECT_EQ(countdowns.at(broken).bonuses, 1);

    // Taken: the bonus goes, its digits come, and the frames left rise by 1200 less the frame's step.
    int taken = 0;
    for (const auto& [frame, c] : countdowns)
        if (!taken && frame > broken && c.bonuses == 0) taken = frame;
    ASSERT_GT(taken, kToBonus) << "she takes it once she walks onto it";
    EXPECT_GE(taken, broken + 30) << "not before it can be taken";
    const Countdown& before = countdowns.at(taken - 1);
    const Countdown& after = countdowns.at(taken);
    EXPECT_EQ(after.left, before.left - 1 + 1200);
    EXPECT_EQ(after.digits, 1);
    EXPECT_EQ(before.digits, 0);
    EXPECT_LE(std::abs(At(probes, taken).x - demo_timed_room::kJugX), 16) << "on the jug's spot";
    for (int frame = start + 1; frame <= kEnd; ++frame) {
        if (frame == taken) continue;
        EXPECT_EQ(countdowns.at(frame).left, countdowns.at(frame - 1).left - 1) << frame;
        EXPECT_EQ(countdowns.at(frame).digits, frame > taken ? 1 : 0) << frame;
    }

    // Two frames on: "+20" above her head, centred 42 px over her feet and a little risen; the timer
    // shows the time with the bonus.
    const int shot = taken + 2 + (taken % 2);
    ASSERT_LE(shot, kEnd);
    SCOPED_TRACE(shot);
    const Probe& her = At(probes, taken);
    const Probe& view = At(probes, shot);
    EXPECT_EQ(CountColour(ShotFile(shots, shot), view, her.x - 10, her.x + 10, her.y - 42 - 8, her.y - 42 + 4,
                          DigitsColour()),
              LargeDigitsPixels());
    EXPECT_EQ(ShownTimer(ShotFile(shots, shot)), TimerFor(countdowns.at(shot).left));
    EXPECT_GE(countdowns.at(shot).left, 1200);
}

// Into the rect and left alone: the pause menu holds the countdown where it stands, and once it runs out
// her control goes on the next frame; the arrow moves her no more and the timer shows 0:00.00. A second
// on, the room's way out fades the level to black and starts it again from her arrival: her control
// back, no countdown and no timer drawn, the HUD's hearts up; the arrow walks her into the rect again,
// which starts a new countdown, and P pauses.
TEST(TimedRoomRun, TheCountdownStopsUnderThePauseMenuAndRunningOutStartsTheRoomAgain) {
    constexpr int kWalk = 45, kStop = 55, kPause = 100, kResume = kPause + 40;
    constexpr int kHeld = kResume + int(kCountdownFrames);
    // Counted from her arrival again: the walk into the rect and the pause.
    constexpr int kAgain = kHeld + int(demo_timed_room::kTimeUpHoldFrames) + 60, kWalkAgain = kAgain + 20;
    constexpr int kPauseAgain = kAgain + 60, kEnd = kAgain + 80;
    const std::string shots = TempDir("timed-out-shots");
    std::string script = EveryFrame(1, kEnd) + Hold(kWalk, kStop, "Right") + Press(kPause, "P") +
                         Press(kResume, "P") + Hold(kHeld - 30, kHeld, "Right") + TakeShot(shots, kHeld) +
                         TakeShot(shots, kAgain) + Hold(kWalkAgain, kWalkAgain + 10, "Right") +
                         Press(kPauseAgain, "P");
    const std::string log =
        RunFromSave("timed-out", script, kEnd,
                    InOwnLevel(demo_timed_room::kSceneName, demo_timed_room::kArea, demo_timed_room::kArrival));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, Countdown> countdowns = CountdownsOf(log);
    const std::map<int, int> pauses = ProbeFieldOf(log, "pause");
    ASSERT_FALSE(countdowns.empty()) << log.substr(0, 4000);
    const int start = countdowns.begin()->first;
    ASSERT_LT(start, kPause);

    // Held under the pause menu, counting again after it.
    int held = 0;
    for (const auto& [frame, c] : countdowns) {
        if (frame == start || !countdowns.count(frame - 1)) continue;
        const int step = countdowns.at(frame - 1).left - c.left;
        // The pause kind a probe shows holds the level on the next frame.
        const bool paused = pauses.count(frame - 1) && pauses.at(frame - 1) == 2;
        held += frame < kAgain && paused;
        if (c.left > 0 && countdowns.at(frame - 1).left > 0) {
            EXPECT_EQ(step, paused ? 0 : 1) << frame;
        }
    }
    EXPECT_GE(held, kResume - kPause - 5) << "the pause menu never held the level";

    // Out: 0 from then on; her control goes the frame after and stays gone while the level stands.
    int out = 0;
    for (const auto& [frame, c] : countdowns)
        if (!out && c.left == 0) out = frame;
    ASSERT_GT(out, kResume) << log.substr(0, 4000);
    EXPECT_EQ(out - start - held, int(kCountdownFrames) - 1);
    // The level again: the first probe past the run-out with no countdown.
    int again = 0;
    for (const Probe& p : probes)
        if (!again && p.frame > out && !countdowns.count(p.frame)) again = p.frame;
    ASSERT_GT(again, out) << "the level never started again";
    for (const Probe& p : probes) {
        if (p.frame < start || p.frame >= again) continue;
        EXPECT_EQ(countdowns.at(p.frame).left == 0, p.frame >= out) << p.frame;
        EXPECT_EQ(p.control, p.frame > out ? 0 : 1) << p.frame;
    }
    ASSERT_LT(out + 1, kHeld - 30) << "the arrow is held after her control went";
    EXPECT_EQ(At(probes, kHeld).x, At(probes, kHeld - 30).x) << "the arrow moves her no more";
    EXPECT_EQ(ShownTimer(ShotFile(shots, kHeld)), TimerFor(0)) << "0:00.00 up while she is held";
    // Held a second at 0, then the way out: not before.
    EXPECT_GE(again, out + int(demo_timed_room::kTimeUpHoldFrames));

    // Started again at her arrival, with her control, in the same room; no timer on the screen, the
    // hearts up.
    ASSERT_LT(again, kAgain - 30) << "the level started again too late for the walk";
    const Probe& arrived = At(probes, kAgain);
    EXPECT_EQ(arrived.room, int(demo_timed_room::kRoom));
    EXPECT_EQ(arrived.control, 1);
    EXPECT_NEAR(arrived.x, (demo_timed_room::kArrivalArea.left + demo_timed_room::kArrivalArea.right) / 2,
                16);
    for (int shown : ShownTimer(ShotFile(shots, kAgain))) EXPECT_EQ(shown, -1);
    EXPECT_GT(CountColour(ShotFile(shots, kAgain), Probe{}, 24, 36, 4, 18, HeartColour()), 20) << "the HUD";
    for (int frame = again; frame < kWalkAgain; ++frame) EXPECT_FALSE(countdowns.count(frame)) << frame;

    // The arrow walks her into the rect: a new countdown from its start.
    EXPECT_GT(At(probes, kWalkAgain + 12).x, arrived.x) << "she walks";
    const auto restarted = countdowns.lower_bound(kWalkAgain);
    ASSERT_NE(restarted, countdowns.end()) << "no new countdown";
    EXPECT_EQ(restarted->second.left, kCountdownFrames - 1);
    EXPECT_EQ(restarted->second.running, 1);
    // P pauses as ever.
    EXPECT_EQ(pauses.at(kEnd), 2);
}
