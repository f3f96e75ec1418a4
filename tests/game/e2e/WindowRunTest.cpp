// End to end: the window's own keys and size in the real program. Alt+Return switches full screen and
// back without reaching the game (the title stays up, the file select starts no file), and a size the
// user gives the bordered window is what the next start makes it. The picture keeps the size it was made
// at while the window changes (it is scaled into it): the log says what the window did.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/e2e/MenuLines.h"
#include "tests/game/e2e/SavedRun.h"

using namespace game_run;

namespace {

// Alt held around a press of Return, from frame `at` of a count ("" from the start, else "menu4+").
std::string AltWithReturn(const std::string& count, int at) {
    auto line = [&](int frame, const char* what) { return count + std::to_string(frame) + " " + what + "\n"; };
    return line(at, "down Left Alt") + line(at + 2, "down Return") + line(at + 4, "up Return") + line(at + 5, "up Left Alt");
}

// The width and height of a shot; 0 x 0 when it cannot be read.
std::pair<int, int> WindowShotSize(const std::string& path) {
    Picture picture;
    if (!picture.Read(ReadFile(path))) return {0, 0};
    return {picture.width, picture.height};
}

int Occurrences(const std::string& log, const std::string& text) {
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

// The game state of the probe of a frame of a screen; -1 when none was taken.
int GameOfProbe(const std::vector<MenuLine>& lines, int frame, int screen) {
    for (const MenuLine& m : lines)
        if (m.frame == frame && m.screen == screen) return m.game;
    return -1;
}

constexpr int kWindowTitleScreen = 3, kWindowTitleState = 3, kWindowFileScreen = 4, kWindowFileState = 6;
// The first run's window (the test runs ask for it).
constexpr std::pair<int, int> kFirstRunWindow = {640, 480};

} // namespace

// On the title (taking keys from frame 40), Alt+Return goes full screen and back; neither press starts the
// game, which Return alone then does. On the file select, Alt+Return switches again and starts no file.
TEST(WindowRun, AltReturnSwitchesFullScreenWithoutReachingTheGame) {
    constexpr int kFirst = 45, kSecond = 90, kReturn = 140;
    constexpr int kOnFileSelect = 90, kFileSelectFull = 130, kLast = 177;
    std::string script = AltWithReturn("", kFirst) + AltWithReturn("", kSecond) + Press(kReturn, "Return");
    for (int frame = 40; frame <= kReturn - 1; frame += 5) script += std::to_string(frame) + " probe\n";
    script += AltWithReturn("menu4+", kOnFileSelect);
    for (int frame : {kOnFileSelect - 1, kFileSelectFull, kLast}) script += "menu4+" + std::to_string(frame) + " probe\n";
    const std::string log = RunProgram("alt-return", script, "MenuProbe: frame " + std::to_string(kLast) + " ");
    const std::vector<MenuLine> lines = MenuLinesOf(log);
    ASSERT_FALSE(lines.empty()) << log;

    // The title stays up through both switches.
    for (int frame = 40; frame <= kReturn - 1; frame += 5)
        EXPECT_EQ(GameOfProbe(lines, frame, kWindowTitleScreen), kWindowTitleState) << "frame " << frame << "\n" << log;
    // Return alone starts it; on the file select Alt+Return starts no file.
    EXPECT_EQ(GameOfProbe(lines, kOnFileSelect - 1, kWindowFileScreen), kWindowFileState) << log;
    EXPECT_EQ(GameOfProbe(lines, kFileSelectFull, kWindowFileScreen), kWindowFileState) << log;
    EXPECT_EQ(GameOfProbe(lines, kLast, kWindowFileScreen), kWindowFileState) << log;
    // Full screen on the title, the bordered window again, full screen on the file select.
    const size_t first = log.find("qzApplication: full screen on display 0"),
                 back = log.find("qzApplication: back to the bordered window"),
                 again = log.find("qzApplication: full screen on display 0", first + 1);
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(back, std::string::npos) << log;
    ASSERT_NE(again, std::string::npos) << log;
    EXPECT_LT(first, back);
    EXPECT_LT(back, again);
    EXPECT_EQ(Occurrences(log, "qzApplication: back to the bordered window"), 1) << log;
    EXPECT_EQ(log.find("LevelProbe:"), std::string::npos) << "no level started";
}

// The bordered window resized to 800 x 500 (as a user dragging its edge): the settings file the run leaves
// holds the size, and the next start on that file makes the window, and so its picture, at it.
TEST(WindowRun, TheWindowsSizeIsWhatTheNextStartMakes) {
    const std::string folder = TempDir("window-size-shots");
    const std::string script = "30 shot " + folder + "/before.bmp\n60 window 800 500\n90 probe\n";
    const std::string log = RunProgram("window-size", script, "MenuProbe: frame 90 ");
    EXPECT_EQ(WindowShotSize(folder + "/before.bmp"), kFirstRunWindow);
    EXPECT_NE(log.find("qzApplication: the window is 800 x 500"), std::string::npos) << log;
    const std::string ini = ReadFile(TempPath("window-size") + "/" + kSettingsFile);
    EXPECT_EQ(IniValue(ini, "windowWidth"), "800") << ini;
    EXPECT_EQ(IniValue(ini, "windowHeight"), "500") << ini;
    EXPECT_EQ(IniValue(ini, "windowed"), "true") << ini;

    const std::string next = RunProgram("window-size-next", "30 shot " + folder + "/next.bmp\n30 probe\n",
                                        "MenuProbe: frame 30 ", [&](const std::string& home) {
                                            std::filesystem::create_directories(home + "/Corvane/gorvosgambit");
                                            std::ofstream(home + "/" + kSettingsFile) << ini;
                                        });
    EXPECT_EQ(WindowShotSize(folder + "/next.bmp"), std::make_pair(800, 500)) << next;
}

// A slow start says where its time went, counted from the process's start: the program's own start-up
// (the loader, the static set-up, the platform and the application's objects), SDL, the GL library, the
// settings and the window itself add up to the time the window took, and the boot's end follows it.
TEST(WindowRun, TheStartUpLogsTheTimeOfEachStepBeforeTheWindow) {
    const auto launched = std::chrono::steady_clock::now();
    const std::string log = RunProgram("start-up-times", "5 probe\n", "MenuProbe: frame 5 ");
    const auto lived = std::chrono::steady_clock::now() - launched;
    const size_t windowAt = log.find("qzApplication: the window is up ");
    ASSERT_NE(windowAt, std::string::npos) << log;
    unsigned total = 0, program = 0, sdl = 0, library = 0, settings = 0, window = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + windowAt,
                          "qzApplication: the window is up %u ms after the start (the program %u ms, SDL %u ms, "
                          "the GL library %u ms, the settings %u ms, the window %u ms)",
                          &total, &program, &sdl, &library, &settings, &window),
              6)
        << log.substr(windowAt, 200);
    EXPECT_GT(program, 0u) << "the process's start is known";
    EXPECT_LE(program + sdl + library + settings + window, total + 1);
    EXPECT_GE(program + sdl + library + settings + window + 4, total) << "the steps are the whole of it";
    EXPECT_LT(total, std::chrono::duration_cast<std::chrono::milliseconds>(lived).count())
        << "counted from this process's start, not the machine's";
    const size_t bootAt = log.find("qzApplication: the engine booted ");
    ASSERT_NE(bootAt, std::string::npos) << log;
    EXPECT_GT(bootAt, windowAt);
    unsigned booted = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + bootAt, "qzApplication: the engine booted %u ms", &booted), 1);
    EXPECT_GE(booted, total);
}
