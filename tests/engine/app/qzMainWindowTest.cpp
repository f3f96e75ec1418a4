// The window modes on SDL's offscreen driver, which offers one 1024 x 768 display at the origin.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/app/EngineSettings.h"
#include "engine/app/qzApplication.h"
#include "engine/app/qzIni.h"
#include "engine/app/qzMainWindow.h"
#include "engine/core/qzCommandLine.h"
#include "engine/input/qzInputManager.h"
#include "sys/os/os.h"
#include "tests/support/LogCapture.h"

namespace {

class qzMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(SDL_GetNumVideoDisplays(), 1);
        SDL_Rect bounds;
        ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
        ASSERT_EQ(bounds.w, 1024);
        ASSERT_EQ(bounds.h, 768);
        qzMainWindow& w = qzMainWindow::Get();
        w = qzMainWindow{};
        w.window = SDL_CreateWindow("test", 40, 30, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(w.window, nullptr) << SDL_GetError();
        w.positionX = 40;
        w.positionY = 30;
        w.width = 640;
        w.height = 480;
    }
    void TearDown() override {
        qzMainWindow::Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    static void ExpectPlacement(int x, int y, int width, int height) {
        int px = -1, py = -1, pw = -1, ph = -1;
        SDL_GetWindowPosition(qzMainWindow::Get().window, &px, &py);
        SDL_GetWindowSize(qzMainWindow::Get().window, &pw, &ph);
        EXPECT_EQ(px, x);
        EXPECT_EQ(py, y);
        EXPECT_EQ(pw, width);
        EXPECT_EQ(ph, height);
    }
};

std::string UserHome(const std::string& name) {
    const char* base = std::getenv("QZ_TEST_TMP");
    return std::string(base ? base : "/tmp") + "/window_test_" + std::to_string(::getpid()) + "/" + name;
}

TEST_F(qzMainWindowTest, APositionCountsOnADisplayWithItsEdges) {
    const struct {
        int x, y;
        bool inside;
    } cases[] = {
        {0, 0, true},    {500, 300, true}, {1024, 768, true},     {1025, 0, false},
        {-1, 10, false}, {10, 769, false}, {-3000, -3000, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPositionOnDisplay(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(qzMainWindowTest, AltReturnWithOneDisplayGoesFullScreenAndBack) {
    qzMainWindow& w = qzMainWindow::Get();
    ASSERT_TRUE(w.windowed);

    CycleFullscreenMonitor();
    EXPECT_FALSE(w.windowed);
    EXPECT_EQ(w.monitorIndex, 0);
    EXPECT_TRUE(w.ownMove);
    ExpectPlacement(0, 0, 1024, 768);
    EXPECT_EQ(DisplaySettings::Get().resolutionWidth, 1024);
    EXPECT_EQ(DisplaySettings::Get().resolutionHeight, 768);
    EXPECT_EQ(EngineSettings::GetInt(EngineSettings::kResolutionX), 1024);

    w.ownMove = false;
    CycleFullscreenMonitor();
    EXPECT_TRUE(w.windowed);
    EXPECT_TRUE(w.ownMove);
    ExpectPlacement(40, 30, 640, 480);

    // And once more: the bordered window's current position is what it comes back to.
    SDL_SetWindowPosition(w.window, 70, 80);
    CycleFullscreenMonitor();
    EXPECT_FALSE(w.windowed);
    CycleFullscreenMonitor();
    EXPECT_TRUE(w.windowed);
    ExpectPlacement(70, 80, 640, 480);
}

TEST_F(qzMainWindowTest, AMissingDisplayLeavesTheWindowAsItIs) {
    qzMainWindow& w = qzMainWindow::Get();
    for (int display : {1, -1, 5}) {
        EXPECT_FALSE(EnterBorderlessFullscreen(display));
        EXPECT_EQ(w.monitorIndex, 0);
        EXPECT_FALSE(w.ownMove);
        ExpectPlacement(40, 30, 640, 480);
    }
}

// The settings steps of the start-up, with the settings file in a user folder of the test's own.
TEST_F(qzMainWindowTest, StartupSettingsFollowTheFileAndTheCommandLine) {
    struct Case {
        const char* name;
        const char* file; // null: no settings file
        std::vector<const char*> arguments;
        bool windowed;
        int32_t positionX, positionY, width, height, resolutionX, resolutionY;
    } cases[] = {
        // Defaults from the display: the window 25 pixels in and reaching its far edges; without
        // "windowed" the window is bordered.
        {"defaults", nullptr, {}, true, 25, 25, 999, 743, 1024, 768},
        // A stored position on a display that is no longer there becomes 0,0.
        {"gone", "windowPosX=3000\nwindowPosY=200\n", {}, true, 0, 0, 999, 743, 1024, 768},
        {"edge",
         "windowPosX=1024\nwindowPosY=768\nwindowed=false\n",
         {},
         false,
         1024,
         768,
         999,
         743,
         1024,
         768},
        {"w", "windowed=false\n", {"-W"}, true, 25, 25, 999, 743, 1024, 768},
        {"sizes", nullptr, {"-width", "3000", "-height", "200"}, true, 25, 25, 1920, 480, 3000, 200},
        {"sizes-inside", nullptr, {"-width", "800", "-height", "600"}, true, 25, 25, 800, 600, 800, 600},
        // A size word without a number leaves the setting as it was.
        {"no-number", "windowWidth=900\n", {"-width", "-height", "x"}, true, 25, 25, 900, 743, 1024, 768},
    };
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    std::string savedHome = oldHome ? oldHome : "";
    for (const Case& c : cases) {
        std::string home = UserHome(c.name);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        std::string folder = home + "/Corvane/gorvosgambit";
        ASSERT_TRUE(sys::CreateDirectories(folder.c_str()));
        if (c.file) {
            ASSERT_TRUE(sys::WriteWholeFile((folder + "/qzEngine.ini").c_str(), c.file, std::strlen(c.file)));
        }
        qzCommandLine::Parse(static_cast<int>(c.arguments.size()), c.arguments.data());

        LogCapture log;
        ReadStartupSettings();
        const qzMainWindow& w = qzMainWindow::Get();
        EXPECT_EQ(w.windowed, c.windowed) << c.name;
        EXPECT_EQ(w.positionX, c.positionX) << c.name;
        EXPECT_EQ(w.positionY, c.positionY) << c.name;
        EXPECT_EQ(w.width, c.width) << c.name;
        EXPECT_EQ(w.height, c.height) << c.name;
        EXPECT_EQ(DisplaySettings::Get().resolutionWidth, c.resolutionX) << c.name;
        EXPECT_EQ(DisplaySettings::Get().resolutionHeight, c.resolutionY) << c.name;
        EXPECT_EQ(EngineSettings::GetInt(EngineSettings::kResolutionX), c.resolutionX) << c.name;
    }
    qzCommandLine::Clear();
    if (oldHome)
        setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// The first window of a first run: inside the display's usable area (what panels and docks leave of
// it), 25 pixels in from its top-left corner and reaching its right and bottom edges.
TEST(qzFirstWindow, FitsTheUsableAreaOfItsDisplay) {
    const struct {
        qzWindowRect area, window;
    } cases[] = {
        {{0, 0, 1920, 1080}, {25, 25, 1895, 1055}},
        {{0, 32, 1920, 1048}, {25, 57, 1895, 1023}},    // a panel along the top
        {{70, 0, 1850, 1080}, {95, 25, 1825, 1055}},    // a dock on the left
        {{1920, 0, 1280, 1024}, {1945, 25, 1255, 999}}, // a display right of another
        {{0, 0, 20, 10}, {25, 25, 1, 1}},               // smaller than the inset
    };
    for (const auto& c : cases) {
        const qzWindowRect got = FirstWindowRect(c.area);
        EXPECT_EQ(got.x, c.window.x) << c.area.x << "," << c.area.y;
        EXPECT_EQ(got.y, c.window.y) << c.area.x << "," << c.area.y;
        EXPECT_EQ(got.width, c.window.width) << c.area.x << "," << c.area.y;
        EXPECT_EQ(got.height, c.window.height) << c.area.x << "," << c.area.y;
    }
}

// A bordered window with the window manager's frame around it: the frame, title bar included, stays
// in the display's usable area; a window that fits as it is stays where it was asked for.
TEST(qzFirstWindow, TheFrameAroundTheWindowStaysInTheUsableArea) {
    const qzWindowBorders none{}, frame{30, 2, 2, 2};
    const struct {
        const char* what;
        qzWindowRect wanted, area;
        qzWindowBorders borders;
        qzWindowRect window;
    } cases[] = {
        {"the first window on 1280 x 800, no frame",
         {25, 25, 1255, 775},
         {0, 0, 1280, 800},
         none,
         {25, 25, 1255, 775}},
        {"the first window on 1280 x 800 with its title bar",
         FirstWindowRect({0, 0, 1280, 800}),
         {0, 0, 1280, 800},
         frame,
         {23, 30, 1255, 768}},
        {"inside already", {100, 100, 640, 480}, {0, 0, 1280, 800}, frame, {100, 100, 640, 480}},
        {"off the top left", {-100, -50, 640, 480}, {0, 0, 1024, 768}, {24, 0, 0, 0}, {0, 24, 640, 480}},
        {"larger than a display with a top panel",
         {0, 0, 1920, 1080},
         {0, 27, 1280, 773},
         {20, 1, 1, 1},
         {1, 47, 1278, 752}},
        {"past the bottom right of a second display",
         {3000, 900, 640, 480},
         {1920, 0, 1280, 1024},
         {30, 0, 0, 0},
         {2560, 544, 640, 480}},
        {"a frame larger than the area", {0, 0, 640, 480}, {0, 0, 40, 20}, frame, {2, 30, 36, 1}},
    };
    for (const auto& c : cases) {
        const qzWindowRect got = FitWindowRect(c.wanted, c.area, c.borders);
        EXPECT_EQ(got.x, c.window.x) << c.what;
        EXPECT_EQ(got.y, c.window.y) << c.what;
        EXPECT_EQ(got.width, c.window.width) << c.what;
        EXPECT_EQ(got.height, c.window.height) << c.what;
    }
}

// The bordered window can be dragged to another size, down to the smallest the settings allow.
TEST_F(qzMainWindowTest, TheBorderedWindowIsResizableDownToTheSmallestSettingsSize) {
    qzMainWindow::Destroy();
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    ASSERT_NE(qzMainWindow::Create(), nullptr);
    SDL_Window* window = qzMainWindow::Get().window;
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    int minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
    SDL_GetWindowMinimumSize(window, &minWidth, &minHeight);
    SDL_GetWindowMaximumSize(window, &maxWidth, &maxHeight);
    EXPECT_EQ(minWidth, 640);
    EXPECT_EQ(minHeight, 480);
    EXPECT_EQ(maxWidth, 0); // no largest size
    EXPECT_EQ(maxHeight, 0);
    ExpectPlacement(40, 30, 640, 480);
}

// The window keeps the name it was made with until a state names it; an empty title would show it as
// unnamed.
TEST_F(qzMainWindowTest, AnEmptyTitleKeepsTheWindowsNameAndAStatesTitleReplacesIt) {
    SDL_Window* window = qzMainWindow::Get().window;
    SDL_SetWindowTitle(window, qzMainWindow::kTitle);
    LogCapture log;
    qzMainWindow::ShowTitle("");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "qzEngine");
    qzMainWindow::ShowTitle("Tavinka: Gorvo's Gambit");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Tavinka: Gorvo's Gambit");
    qzMainWindow::ShowTitle("Tavinka: Gorvo's Gambit");
    qzMainWindow::ShowTitle(nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Tavinka: Gorvo's Gambit");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "qzApplication: the window is titled \"Tavinka: Gorvo's Gambit\"\n");
}

// Full screen's own moves (the border going, the window at the display's origin) are not the place
// the bordered window comes back to; the user's moves of the bordered window are.
TEST_F(qzMainWindowTest, OnlyMovesOfTheBorderedWindowAreWhereItComesBackTo) {
    qzMainWindow& w = qzMainWindow::Get();
    auto moved = [&](int x, int y) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_MOVED;
        event.window.windowID = SDL_GetWindowID(w.window);
        event.window.data1 = x;
        event.window.data2 = y;
        HandleApplicationEvent(event, nullptr);
    };
    CycleFullscreenMonitor();
    ASSERT_FALSE(w.windowed);
    moved(0, 0); // the move full screen asked for
    moved(0, 0); // and one more as the border goes
    CycleFullscreenMonitor();
    ASSERT_TRUE(w.windowed);
    ExpectPlacement(40, 30, 640, 480);
    moved(40, 30);  // the move back
    moved(120, 90); // the user's
    EXPECT_EQ(w.positionX, 120);
    EXPECT_EQ(w.positionY, 90);
}

// A size change as the window reports it.
void SizeChanged(int width, int height) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.windowID = SDL_GetWindowID(qzMainWindow::Get().window);
    event.window.data1 = width;
    event.window.data2 = height;
    HandleApplicationEvent(event, nullptr);
}

// The user's size for the bordered window is kept while it is bordered, not taken from full screen,
// comes back after full screen and is written at exit, so that the next start makes the window at it.
TEST_F(qzMainWindowTest, TheUsersWindowSizeComesBackAfterFullScreenAndOnTheNextStart) {
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    std::string savedHome = oldHome ? oldHome : "";
    std::string home = UserHome("size");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    ASSERT_TRUE(sys::CreateDirectories((home + "/Corvane/gorvosgambit").c_str()));
    qzCommandLine::Clear();
    ReadStartupSettings();
    qzMainWindow& w = qzMainWindow::Get();
    w.width = 640;
    w.height = 480;

    SDL_SetWindowSize(w.window, 700, 520);
    SizeChanged(700, 520);
    EXPECT_EQ(w.width, 700);
    EXPECT_EQ(w.height, 520);
    CycleFullscreenMonitor();
    ASSERT_FALSE(w.windowed);
    SizeChanged(1024, 768); // full screen's size
    EXPECT_EQ(w.width, 700);
    CycleFullscreenMonitor();
    ASSERT_TRUE(w.windowed);
    ExpectPlacement(40, 30, 700, 520);
    SizeChanged(0, 0); // no size at all
    EXPECT_EQ(w.width, 700);
    SDL_SetWindowMinimumSize(w.window, 640, 480);
    SizeChanged(100, 100); // the size it was made at, below the smallest the user can drag it to
    EXPECT_EQ(w.width, 700);
    EXPECT_EQ(w.height, 520);
    WriteStartupSettings();

    ASSERT_TRUE(qzIni::Load());
    EXPECT_STREQ(qzIni::Get("windowWidth"), "700");
    EXPECT_STREQ(qzIni::Get("windowHeight"), "520");
    w = qzMainWindow{};
    ReadStartupSettings();
    EXPECT_EQ(w.width, 700);
    EXPECT_EQ(w.height, 520);
    if (oldHome)
        setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A size on the command line is for that run: the settings keep the stored size at exit, unless the
// user gives the window one of their own, which the next start then makes.
TEST_F(qzMainWindowTest, ACommandLineSizeIsNotKeptButTheUsersIs) {
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    std::string savedHome = oldHome ? oldHome : "";
    std::string home = UserHome("one-off-size");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string folder = home + "/Corvane/gorvosgambit";
    ASSERT_TRUE(sys::CreateDirectories(folder.c_str()));
    const char* stored = "windowWidth=900\nwindowHeight=600\n";
    ASSERT_TRUE(sys::WriteWholeFile((folder + "/qzEngine.ini").c_str(), stored, std::strlen(stored)));
    const std::vector<const char*> arguments = {"-width", "800", "-height", "500"};
    qzCommandLine::Parse(static_cast<int>(arguments.size()), arguments.data());
    ReadStartupSettings();
    qzMainWindow& w = qzMainWindow::Get();
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 500);
    SDL_SetWindowSize(w.window, 800, 500);
    SizeChanged(800, 500); // the window made at the command line's size
    WriteStartupSettings();
    ASSERT_TRUE(qzIni::Load());
    EXPECT_STREQ(qzIni::Get("windowWidth"), "900");
    EXPECT_STREQ(qzIni::Get("windowHeight"), "600");

    // The same run, the user dragging the window's edge: that size is kept.
    SDL_SetWindowSize(w.window, 720, 540);
    SizeChanged(720, 540);
    WriteStartupSettings();
    ASSERT_TRUE(qzIni::Load());
    EXPECT_STREQ(qzIni::Get("windowWidth"), "720");
    EXPECT_STREQ(qzIni::Get("windowHeight"), "540");

    // The next start without the size words makes the user's.
    qzCommandLine::Clear();
    SDL_Window* window = w.window;
    w = qzMainWindow{};
    w.window = window;
    ReadStartupSettings();
    EXPECT_EQ(w.width, 720);
    EXPECT_EQ(w.height, 540);
    if (oldHome)
        setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// Alt+Return belongs to the window: it goes full screen and back, and neither the press nor its release
// reaches the game, which plain Return and Alt with other keys still do.
TEST_F(qzMainWindowTest, AltReturnSwitchesTheWindowAndDoesNotReachTheGame) {
    qzInputManager input;
    const auto key = [&](uint32_t type, SDL_Scancode scancode, uint16_t mod) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        EXPECT_TRUE(HandleApplicationEvent(event, &input));
    };
    qzMainWindow& w = qzMainWindow::Get();
    struct Case {
        SDL_Scancode scancode;
        uint16_t mod;
        bool reachesGame, switches;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_LALT, false, true},
        {SDL_SCANCODE_RETURN, KMOD_RALT, false, true},
        {SDL_SCANCODE_KP_ENTER, KMOD_LALT, false, true},
        {SDL_SCANCODE_RETURN, KMOD_NONE, true, false},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, true, false},
        {SDL_SCANCODE_Z, KMOD_LALT, true, false},
    };
    for (const Case& c : cases) {
        const uint8_t virtualKey = ScancodeToVirtualKey(c.scancode);
        const bool windowedBefore = w.windowed;
        key(SDL_KEYDOWN, c.scancode, c.mod);
        EXPECT_EQ(input.KeyState(virtualKey) != 0, c.reachesGame) << int(c.scancode) << " " << c.mod;
        EXPECT_EQ(w.windowed != windowedBefore, c.switches) << int(c.scancode) << " " << c.mod;
        key(SDL_KEYUP, c.scancode, c.mod);
        input.ClearAllKeys();
    }
    // A held Alt+Return repeats without switching again.
    const bool windowed = w.windowed;
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.scancode = SDL_SCANCODE_RETURN;
    repeat.key.keysym.mod = KMOD_LALT;
    repeat.key.repeat = 1;
    EXPECT_TRUE(HandleApplicationEvent(repeat, &input));
    EXPECT_EQ(w.windowed, windowed);
    EXPECT_EQ(input.KeyState(ScancodeToVirtualKey(SDL_SCANCODE_RETURN)), 0);
}

// Without a settings file the window the start-up makes lies wholly on the display.
TEST_F(qzMainWindowTest, TheFirstRunsWindowLiesOnTheDisplay) {
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    std::string savedHome = oldHome ? oldHome : "";
    std::string home = UserHome("first-run");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    qzCommandLine::Clear();
    ReadStartupSettings();
    qzMainWindow::Destroy();
    // The window is made for OpenGL: the GL driver stays loaded, as in the program, so the leak check can
    // still name its code.
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    ASSERT_NE(qzMainWindow::Create(), nullptr);

    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int x = -1, y = -1, width = -1, height = -1;
    SDL_GetWindowPosition(qzMainWindow::Get().window, &x, &y);
    SDL_GetWindowSize(qzMainWindow::Get().window, &width, &height);
    EXPECT_EQ(x, usable.x + 25);
    EXPECT_EQ(y, usable.y + 25);
    EXPECT_EQ(x + width, usable.x + usable.w);
    EXPECT_EQ(y + height, usable.y + usable.h);
    if (oldHome)
        setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(qzMainWindowTest, TheSettingsWrittenAtExitHoldTheRunningValues) {
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    std::string savedHome = oldHome ? oldHome : "";
    std::string home = UserHome("write");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    std::string folder = home + "/Corvane/gorvosgambit";
    ASSERT_TRUE(sys::CreateDirectories(folder.c_str()));
    const char file[] = "volSfx=0.25\nunknownKey=kept\n";
    ASSERT_TRUE(sys::WriteWholeFile((folder + "/qzEngine.ini").c_str(), file, sizeof file - 1));
    qzCommandLine::Clear();

    ReadStartupSettings();
    EXPECT_FLOAT_EQ(DisplaySettings::Get().effectsVolume, 0.25f);
    EXPECT_FLOAT_EQ(DisplaySettings::Get().musicVolume, 1.0f);
    CycleFullscreenMonitor();
    DisplaySettings::Get().displayMode = 2;
    WriteStartupSettings();

    ASSERT_TRUE(qzIni::Load());
    EXPECT_STREQ(qzIni::Get("windowed"), "false");
    EXPECT_STREQ(qzIni::Get("monitorIdx"), "0");
    EXPECT_STREQ(qzIni::Get("resMode"), "2");
    EXPECT_STREQ(qzIni::Get("volSfx"), "0.250000");
    EXPECT_STREQ(qzIni::Get("volMusic"), "1.000000");
    EXPECT_STREQ(qzIni::Get("unknownKey"), "kept");
    ASSERT_NE(qzIni::Get("sdl_gamecontroller"), nullptr);
    if (oldHome)
        setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
