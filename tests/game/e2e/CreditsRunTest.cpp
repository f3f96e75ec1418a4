// End to end: a save standing at room 10's last door. Up takes it: the credits' lines scroll up, Space
// (pressed every ten frames) does nothing before the last line has waited six seconds alone, the line
// fades, the completion page waits six seconds more over an empty screen, and the ending page shows the
// picture of the ending chosen for the slot: two hours played with few special items. A press after
// eight seconds leaves it: the first completion for the magic mode screen, which saves the unlock, then
// the title; a completion with the mode unlocked already straight for the title.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/progress/SaveGame.h"
#include "game/ui/CreditsScreen.h"
#include "game/ui/EndingPage.h"
#include "game/ui/ModeSelectScreen.h"
#include "tests/game/e2e/MenuLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoTexts.h"

using namespace game_run;

namespace {

std::string Tail(const std::string& log) {
    return log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
}

// Pixels near a colour in the window's columns left of a share of its width.
int PixelsNearLeftOf(const ScreenPicture& shot, uint32_t colour, double share) {
    ScreenPicture left = shot;
    const size_t width = size_t(shot.picture.width), columns = size_t(shot.picture.width * share);
    left.picture.rgb.clear();
    for (size_t y = 0; y < size_t(shot.picture.height); ++y) {
        const auto row = shot.picture.rgb.begin() + std::ptrdiff_t(y * width * 3);
        left.picture.rgb.insert(left.picture.rgb.end(), row, row + std::ptrdiff_t(columns * 3));
    }
    return PixelsNear(left, colour);
}

// The probe at a frame; none (screen -1) when that frame was not probed.
MenuLine LineAt(const std::vector<MenuLine>& lines, int frame) {
    for (const MenuLine& m : lines)
        if (m.frame == frame) return m;
    return MenuLine{};
}

// Over two hours with few special items.
constexpr uint32_t kPlayFrames = (2 * 3600 + 3 * 60 + 4) * 60;
// The magic mode screen's message.
constexpr uint32_t kMagicGold = 0xFFDE00FFu;
// The credits' lines start at the window's left edge; the completion page is centred right of this
// share of its width.
constexpr double kListColumns = 0.35;

struct Completion {
    std::string log, home;
    std::vector<MenuLine> lines;
};

constexpr int kUp = 41;
// Level frames (the probes count from the level's first tick): a shot while the list scrolls by, then
// a row of shots over the waits, each classed by the probe of its frame.
constexpr int kScrollShot = 660, kWaitShotsFrom = 800, kWaitShotsTo = 1640, kWaitShotStep = 40;
// Space through the credits until then: past the two six-second waits at sixty frames a second, and
// short of the ending page's eight seconds however fast a slow machine ran through the waits.
constexpr int kCreditsPressesTo = 1590;
constexpr int kProbesTo = 3200;
// Counted from their screens' first frames: the ending page takes a press after 480 frames; the magic
// mode text has slid in after about 30.
constexpr int kEndingPress = 490, kMagicPress = 45;

// The ending page is left by a press of key at its frame press.
Completion Complete(const std::string& name, uint8_t unlockedBefore, const std::string& shots,
                    const char* key = "Space", int press = kEndingPress) {
    std::string script = Hold(kUp, kUp + 6, "Up");
    script += EveryFrame(30, 200);
    // Space every ten frames through the credits: only the presses after each wait count.
    for (int frame = 100; frame <= kCreditsPressesTo; frame += 10) script += Press(frame, "Space");
    // Skip held from then until the ending page shows: each wait of the credits ends once its seconds
    // have passed, however many frames they took; a held key is no press for the ending page.
    script += std::to_string(kCreditsPressesTo) + " down P\n";
    for (int frame = 205; frame <= kProbesTo; frame += 5) script += std::to_string(frame) + " probe\n";
    if (!shots.empty()) {
        script += TakeShot(shots, kScrollShot);
        for (int frame = kWaitShotsFrom; frame <= kWaitShotsTo; frame += kWaitShotStep)
            script += TakeShot(shots, frame);
        script += MenuFrame(EndingPage::kScreenType, 100) + " shot " + shots + "/ending.bmp\n";
        script += MenuFrame(MagicModeScreen::kScreenType, kMagicPress - 5) + " shot " + shots + "/magic.bmp\n";
    }
    script += MenuFrame(EndingPage::kScreenType, 10) + " up P\n";
    script += MenuFrame(EndingPage::kScreenType, press) + " down " + key + "\n" +
              MenuFrame(EndingPage::kScreenType, press + 2) + " up " + key + "\n";
    script += MenuFrame(MagicModeScreen::kScreenType, kMagicPress) + " down Space\n" +
              MenuFrame(MagicModeScreen::kScreenType, kMagicPress + 2) + " up Space\n";

    SavedRun save;
    save.door = demo_level::kCreditsDoor;
    save.playFrames = kPlayFrames;
    save.magicModeUnlocked = unlockedBefore;
    Completion run;
    run.home = TempPath(name);
    // The first probe of the title's game state ends the run.
    run.log = RunProgram(name, StartFirstSlot() + LevelFrames(script), " game 3 engine ",
                         [&](const std::string& home) { WriteSavedRun(home, save); });
    run.lines = MenuLinesOf(run.log);
    return run;
}

// The magic mode flag of the save file the run left.
int SavedMagicFlag(const std::string& home) {
    const std::string bytes = ReadFile(home + "/Corvane/gorvosgambit/save0.sav");
    const size_t at = qzSaveFileWriter::kHeaderSize + offsetof(SaveData, magicModeUnlocked);
    return bytes.size() > at ? uint8_t(bytes[at]) : -1;
}

// The screens in the order the probes saw them, with their game states.
std::vector<std::pair<int, int>> RouteOf(const std::vector<MenuLine>& lines) {
    std::vector<std::pair<int, int>> route;
    for (const MenuLine& m : lines)
        if (route.empty() || route.back() != std::make_pair(m.game, m.screen)) route.emplace_back(m.game, m.screen);
    return route;
}

} // namespace

TEST(CreditsRun, TheLastDoorRollsTheCreditsShowsTheEndingAndUnlocksTheMagicModeOnce) {
    const std::string folder = TempDir("credits-shots");
    const Completion run = Complete("credits", 0, folder);
    const std::string& log = run.log;

    // She stands in room 10's last door before the Up.
    const std::vector<Probe> probes = ProbesOf(log);
    const Probe& before = At(probes, kUp - 1);
    EXPECT_EQ(before.room, int(demo_level::kEndRoom));
    const demo_level::Door& door = demo_level::kCreditsDoorRect.door;
    EXPECT_TRUE(before.x >= door.left && before.x <= door.right) << before.x;

    const std::vector<MenuLine>& lines = run.lines;
    ASSERT_FALSE(lines.empty()) << Tail(log);
    const int start = FirstOf(lines, CreditsScreen::kScreenType);
    const int scrolling = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_Scrolling);
    const int last = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_LastScreen);
    const int fading = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_FadingLast);
    const int completion = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_Completion);
    const int countDown = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_CountDown);
    const int ending = FirstOf(lines, EndingPage::kScreenType);
    const int magic = FirstOf(lines, MagicModeScreen::kScreenType);
    const int title = FirstOf(lines, 3);
    ASSERT_GT(start, kUp) << Tail(log);
    EXPECT_EQ(scrolling, start) << "the lines are built on the first frame";
    EXPECT_LE(start, 200) << "the door leads straight to the credits";
    // The demo's lines, one line tall each, scroll for their length; nothing cuts it short.
    const int length = CreditsScreen::LengthOf(int(demo_texts::CreditLines().size()) * CreditsScreen::kLineHeight);
    ASSERT_GT(last, scrolling);
    EXPECT_GE(last - scrolling, length - 5);
    EXPECT_LE(last - scrolling, length + 5);
    // Space has been pressed every ten frames: the last screen waits six seconds (paced at most sixty
    // frames a second, however slow the machine is), then one second of fading.
    ASSERT_GT(fading, last);
    EXPECT_GT(fading - last, 90);
    EXPECT_LE(fading - last, 400);
    ASSERT_GT(completion, fading);
    EXPECT_GE(completion - fading, 15);
    EXPECT_LE(completion - fading, 70);
    // The completion page waits as long, then two seconds of hand-over before the ending page.
    ASSERT_GT(countDown, completion);
    EXPECT_GT(countDown - completion, 90);
    EXPECT_LE(countDown - completion, 400);
    ASSERT_GT(ending, countDown) << Tail(log);
    EXPECT_GE(ending - countDown, 120);
    // Eight seconds of the page, the press, half a second, the fade: the magic mode screen, then the
    // title once its text has slid in, been dismissed and slid out.
    ASSERT_GT(magic, ending) << Tail(log);
    EXPECT_GE(magic - ending, kEndingPress + EndingPage::kLeaveFrames);
    EXPECT_LE(magic - ending, kEndingPress + EndingPage::kLeaveFrames + 60);
    ASSERT_GT(title, magic) << Tail(log);
    EXPECT_GE(title - magic, kMagicPress + 30);
    EXPECT_LE(title - magic, kMagicPress + 100);
    const std::vector<std::pair<int, int>> route = {
        {10, CreditsScreen::kScreenType}, {10, EndingPage::kScreenType}, {5, MagicModeScreen::kScreenType}, {3, 3}};
    EXPECT_EQ(RouteOf(lines), route);
    for (const MenuLine& m : lines)
        if (m.screen == EndingPage::kScreenType) {
            // Over two hours without every special item.
            EXPECT_EQ(m.choice, EndingOf(kPlayFrames, 0)) << m.frame;
            EXPECT_EQ(m.choice, 0) << m.frame;
        }
    EXPECT_EQ(SavedMagicFlag(run.home), 1) << "the unlock is saved";

    // While the list scrolls by: the yellow titles, the magenta roles and the white names.
    ScreenPicture scroll, page, magicShot;
    ASSERT_TRUE(scroll.Read(ShotFile(folder, kScrollShot)));
    EXPECT_GT(PixelsNear(scroll, CreditsScreen::kColours[1]), 40) << "yellow";
    EXPECT_GT(PixelsNear(scroll, CreditsScreen::kColours[2]), 40) << "magenta";
    EXPECT_GT(PixelsNear(scroll, CreditsScreen::kColours[0]), 40) << "white";
    // The waits: the last line alone, then the completion page with nothing of the list above it.
    int waiting = 0, completing = 0;
    for (int frame = kWaitShotsFrom; frame <= kWaitShotsTo; frame += kWaitShotStep) {
        const MenuLine m = LineAt(lines, frame);
        ScreenPicture shot;
        ASSERT_TRUE(shot.Read(ShotFile(folder, frame))) << frame;
        const int green = PixelsNear(shot, CreditsScreen::kColours[4]);
        EXPECT_EQ(PixelsNear(shot, CreditsScreen::kColours[2]), 0) << frame << ": no role is left";
        if (m.sub == CreditsScreen::kSub_LastScreen) {
            ++waiting;
            EXPECT_GT(green, 40) << frame << ": the last line";
            EXPECT_EQ(PixelsNear(shot, CreditsScreen::kColours[1]), 0) << frame;
            EXPECT_EQ(PixelsNear(shot, CreditsScreen::kColours[0]), 0) << frame;
        } else if (m.sub == CreditsScreen::kSub_Completion) {
            ++completing;
            EXPECT_EQ(green, 0) << frame;
            // The page's white and yellow text, and none on the left where the list's lines start.
            EXPECT_GT(PixelsNear(shot, CreditsScreen::kColours[0]), 40) << frame;
            EXPECT_GT(PixelsNear(shot, CreditsScreen::kColours[1]), 40) << frame;
            EXPECT_EQ(PixelsNearLeftOf(shot, CreditsScreen::kColours[0], kListColumns), 0) << frame;
            EXPECT_EQ(PixelsNearLeftOf(shot, CreditsScreen::kColours[1], kListColumns), 0) << frame;
        }
    }
    EXPECT_GT(waiting, 0);
    EXPECT_GT(completing, 0);
    // The ending page shows the chosen picture, none of the others, and no credit line.
    ASSERT_TRUE(page.Read(folder + "/ending.bmp"));
    EXPECT_GT(PixelsNear(page, EndingColour(0)), 400);
    for (int other = 1; other < 4; ++other) EXPECT_EQ(PixelsNear(page, EndingColour(other)), 0) << other;
    EXPECT_EQ(PixelsNear(page, CreditsScreen::kColours[1]), 0);
    EXPECT_EQ(PixelsNear(page, CreditsScreen::kColours[2]), 0);
    // The picture names its ending above the sun and says how to go on below the horizon: the labels'
    // ink above and below the window's middle.
    const uint32_t ink = demo_texts::kLabelInk << 8 | 0xFF;
    const int middle = page.picture.height / 2;
    const int above = PixelsNearInRows(page, ink, 0, middle - 1),
              below = PixelsNearInRows(page, ink, middle, page.picture.height);
    EXPECT_GT(above, 60) << "the ending's name";
    EXPECT_GT(below, 60) << "the way on";
    // The magic mode screen's gold message, and under it, in white, the key that goes on.
    ASSERT_TRUE(magicShot.Read(folder + "/magic.bmp"));
    EXPECT_GT(PixelsNear(magicShot, kMagicGold), 40);
    int goldBottom = -1;
    for (int row = 0; row < magicShot.picture.height; ++row)
        if (PixelsNearInRows(magicShot, kMagicGold, row, row) > 0) goldBottom = row;
    ASSERT_GT(goldBottom, 0);
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    EXPECT_GT(PixelsNearInRows(magicShot, kWhite, goldBottom + 1, magicShot.picture.height - 1), 40)
        << "the prompt under the message";
    EXPECT_EQ(PixelsNearInRows(magicShot, kWhite, 0, goldBottom - 40), 0) << "nothing white above it";
}

TEST(CreditsRun, ACompletionWithTheMagicModeUnlockedEndsAtTheTitle) {
    const Completion run = Complete("credits-again", 1, "");
    const std::vector<std::pair<int, int>> route = {
        {10, CreditsScreen::kScreenType}, {10, EndingPage::kScreenType}, {3, 3}};
    EXPECT_EQ(RouteOf(run.lines), route) << Tail(run.log);
    const int ending = FirstOf(run.lines, EndingPage::kScreenType), title = FirstOf(run.lines, 3);
    ASSERT_GT(ending, 0);
    EXPECT_GE(title - ending, kEndingPress + EndingPage::kLeaveFrames);
    EXPECT_LE(title - ending, kEndingPress + EndingPage::kLeaveFrames + 60);
    EXPECT_EQ(SavedMagicFlag(run.home), 1);
}

// Return presses on as on every menu: at the page's frame 600 it leaves for the title like Space.
TEST(CreditsRun, ReturnOnTheEndingPageLeavesItAsSpaceDoes) {
    constexpr int kReturnPress = 600;
    const Completion run = Complete("credits-return", 1, "", "Return", kReturnPress);
    const std::vector<std::pair<int, int>> route = {
        {10, CreditsScreen::kScreenType}, {10, EndingPage::kScreenType}, {3, 3}};
    EXPECT_EQ(RouteOf(run.lines), route) << Tail(run.log);
    const int ending = FirstOf(run.lines, EndingPage::kScreenType), title = FirstOf(run.lines, 3);
    ASSERT_GT(ending, 0) << Tail(run.log);
    EXPECT_GE(title - ending, kReturnPress + EndingPage::kLeaveFrames);
    EXPECT_LE(title - ending, kReturnPress + EndingPage::kLeaveFrames + 60);
}
