// End to end: a save standing at room 10's last door. Up takes it: the credits' lines scroll up, Space
// (pressed every half second all along) does nothing before the last line has waited six seconds, the
// line fades, the completion page waits six seconds more, and the ending page shows the picture of the
// ending chosen for the slot: two hours played with few special items.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/ui/CreditsScreen.h"
#include "game/ui/EndingPage.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoTexts.h"

using namespace game_run;

namespace {

struct MenuLine {
    int frame = -1, game = -1, screen = -1, sub = -1, mode = -1, choice = -1;
};

std::vector<MenuLine> MenuLinesOf(const std::string& log) {
    std::vector<MenuLine> lines;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) {
        MenuLine m;
        int engine = 0, input = 0, elements = 0;
        if (std::sscanf(line.c_str(),
                        "MenuProbe: frame %d game %d engine %d screen %d sub %d input %d elements %d mode %d "
                        "choice %d",
                        &m.frame, &m.game, &engine, &m.screen, &m.sub, &input, &elements, &m.mode,
                        &m.choice) == 9)
            lines.push_back(m);
    }
    return lines;
}

// The first probed frame of a screen in a sub-state (any, at -1); 0 when none is.
int FirstOf(const std::vector<MenuLine>& lines, int screen, int sub = -1) {
    for (const MenuLine& m : lines)
        if (m.screen == screen && (sub < 0 || m.sub == sub)) return m.frame;
    return 0;
}

std::string Tail(const std::string& log) {
    return log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
}


// Window pixels within a small distance of an opaque 0xRRGGBBAA colour.
int PixelsNear(const ScreenPicture& shot, uint32_t colour) {
    const int r = int(colour >> 24), g = int(colour >> 16 & 0xFF), b = int(colour >> 8 & 0xFF);
    int count = 0;
    for (size_t i = 0; i + 2 < shot.picture.rgb.size(); i += 3) {
        const uint8_t* p = &shot.picture.rgb[i];
        count += std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) <= 30;
    }
    return count;
}

// The bank's pictures are 0xAARRGGBB.
uint32_t EndingColour(int ending) {
    return demo_texts::kEndingColours[ending] << 8 | 0xFF;
}

} // namespace

TEST(CreditsRun, TheLastDoorRollsTheCreditsAndShowsTheChosenEnding) {
    constexpr int kUp = 41, kSpaceFrom = 100, kLastScreenShot = 600, kEnd = 1515;
    const std::string folder = TempDir("credits-shots");
    std::string script = Hold(kUp, kUp + 6, "Up") + TakeShot(folder, kLastScreenShot) + TakeShot(folder, kEnd);
    // Space every ten frames from before the credits to the end: only the presses after each wait count.
    for (int frame = kSpaceFrom; frame < kEnd; frame += 10) script += Press(frame, "Space");
    script += EveryFrame(30, 200);
    for (int frame = 205; frame <= kEnd; frame += 5) script += std::to_string(frame) + " probe\n";
    SavedRun save;
    save.door = demo_level::kCreditsDoor;
    // Over two hours with few special items.
    save.playFrames = (2 * 3600 + 3 * 60 + 4) * 60;
    const std::string log =
        RunProgram("credits", StartFirstSlot() + LevelFrames(script), "MenuProbe: frame " + std::to_string(kEnd) + " ",
                   [&](const std::string& home) { WriteSavedRun(home, save); });

    // She stands in room 10's last door before the Up.
    const std::vector<Probe> probes = ProbesOf(log);
    const Probe& before = At(probes, kUp - 1);
    EXPECT_EQ(before.room, int(demo_level::kEndRoom));
    const demo_level::Door& door = demo_level::kCreditsDoorRect.door;
    EXPECT_TRUE(before.x >= door.left && before.x <= door.right) << before.x;

    const std::vector<MenuLine> lines = MenuLinesOf(log);
    ASSERT_FALSE(lines.empty()) << Tail(log);
    const int scrolling = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_Scrolling);
    const int last = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_LastScreen);
    const int fading = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_FadingLast);
    const int completion = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_Completion);
    const int countDown = FirstOf(lines, CreditsScreen::kScreenType, CreditsScreen::kSub_CountDown);
    const int ending = FirstOf(lines, EndingPage::kScreenType);
    ASSERT_GT(scrolling, kUp) << Tail(log);
    EXPECT_LE(scrolling, 200) << "the door leads straight to the credits";
    // The demo's lines, one line tall each, scroll for their length; nothing cuts it short.
    const int length = CreditsScreen::LengthOf(int(demo_texts::CreditLines().size()) * CreditsScreen::kLineHeight);
    ASSERT_GT(last, scrolling);
    EXPECT_GE(last - scrolling, length - 1);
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
    for (const MenuLine& m : lines) {
        EXPECT_EQ(m.game, 10) << m.frame;
        if (m.screen == EndingPage::kScreenType) {
            // Over two hours without every special item.
            EXPECT_EQ(m.choice, EndingOf(save.playFrames, 0)) << m.frame;
            EXPECT_EQ(m.choice, 0) << m.frame;
            EXPECT_GT(m.mode, 0) << "the page waits eight seconds before a press counts";
        }
    }

    // The last screen shows the credits' ink: the yellow title, the magenta line and the white ones.
    ScreenPicture credits, page;
    ASSERT_TRUE(credits.Read(ShotFile(folder, kLastScreenShot)));
    EXPECT_GT(PixelsNear(credits, CreditsScreen::kColours[1]), 40) << "yellow";
    EXPECT_GT(PixelsNear(credits, CreditsScreen::kColours[2]), 40) << "magenta";
    EXPECT_GT(PixelsNear(credits, CreditsScreen::kColours[0]), 40) << "white";
    // The ending page shows the chosen picture, none of the others, and no credit line.
    ASSERT_TRUE(page.Read(ShotFile(folder, kEnd)));
    EXPECT_GT(PixelsNear(page, EndingColour(0)), 400);
    for (int other = 1; other < 4; ++other) EXPECT_EQ(PixelsNear(page, EndingColour(other)), 0) << other;
    EXPECT_EQ(PixelsNear(page, CreditsScreen::kColours[1]), 0);
    EXPECT_EQ(PixelsNear(page, CreditsScreen::kColours[2]), 0);
}
