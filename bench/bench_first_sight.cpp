// The longest render-thread frame of what a player first sees, on the real renderer: the first time a
// shader pair or a mix of draw states is drawn, the driver links and compiles for it on the render
// thread, so a player would see a dropped frame on first sight of something. The device is the OpenGL
// one in a hidden window of SDL's offscreen driver (Mesa's software renderer where there is no GPU), with
// the driver's disk cache of compiled shaders off, so every run starts as a first run does.
//
// The busiest room, at 1920 x 1080, against the 1/60 s budget: the second arena, started from a fresh
// file as the game starts it; the frames timed are the 300 after the one in which the level was loaded
// (its fade-in and the start of the fixed pattern of keys). Each iteration is a new device and room;
// its time is its longest frame.
//
// The start, at 640 x 480 and at 1920 x 1080: the logo, the intro movie, the title, the file select
// opened from it, then a fresh file in the town square walking to the uncle and opening his talk. A
// load frame (the one in which a screen or the level is made) is counted apart from the frames after
// it: a load may take long behind its fade, the frames after it may not. The time of an iteration is the
// longest frame after a load, on a new device (the median of three such plays), against the 1/60 s
// budget. At 640 x 480 a frame takes a third of the budget or less: there the goal is under two fifths
// of it, so that a start twice as slow misses it. The busiest room's goal is under four fifths for the
// same reason.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/qzBench.h"
#include "bench/qzBenchRoom.h"
#include "engine/object/qzMoviePlayer.h"
#include "engine/state/qzBlankWorld.h"
#include "game/flow/MovieWorld.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/MenuScreens.h"
#include "game/ui/MenuServices.h"
#include "game/ui/TitleScreen.h"
#include "sys/gpu/gpu.h"
#include "tools/qzDemoTown.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTimedFrames = 300;

class HiddenWindow {
public:
    HiddenWindow(int width = kWidth, int height = kHeight) {
        // No display in CI: the offscreen driver, unless the caller chose one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_GL_LoadLibrary(nullptr) != 0) return;
        // As the program's own window.
        sys::gpu::RequestWindowFormat();
        window = SDL_CreateWindow("qzEngine", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }
    ~HiddenWindow() {
        if (window) SDL_DestroyWindow(window);
        SDL_FlushEvent(SDL_QUIT);
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    SDL_Window* window = nullptr;
};

void FirstSightFrames(benchmark::State& state) {
    for (auto _ : state) {
        HiddenWindow hidden;
        if (!hidden.window) {
            state.SkipWithError("no OpenGL window could be made");
            return;
        }
        bench_room::qzBenchRoom room(hidden.window);
        if (!room.ok || room.loadFrame < 0) {
            state.SkipWithError("the demo data or the device could not be set up, or the level never ran");
            return;
        }
        uint32_t frame = 0;
        while (int(room.renderSeconds.size()) - room.loadFrame - 1 < kTimedFrames) {
            bench_room::SetPattern(frame++);
            room.Frame();
        }
        const auto first = room.renderSeconds.begin() + room.loadFrame + 1;
        const float longest = *std::max_element(first, first + kTimedFrames);
        state.SetIterationTime(double(longest));
        state.counters["load_frame_ms"] = 1000.0 * double(room.renderSeconds[size_t(room.loadFrame)]);
    }
}

// The start's screens, in the order a player meets them.
enum Screen { kLogo, kIntro, kTitle, kFileSelect, kTown, kTalk, kScreenCount };
constexpr const char* kScreenNames[kScreenCount] = {"logo", "intro", "title", "file_select", "town", "talk"};
// Frames each screen is shown after its load (or after the key that opens it).
constexpr int kScreenFrames = 45;
// The file select's menu screen, and the frames she walks right from the square's arrival to the uncle.
constexpr uint8_t kFileSelectScreen = 4;
constexpr int kWalkFrames = 60;
// Frames the engine runs before its first state.
constexpr int kBootFrames = 3;
// Frames a menu's leaving and the next one's coming may take.
constexpr int kTransitionFrames = 200;

struct StartTimes {
    std::array<float, kScreenCount> load{};    // the load frame of each screen (0: it has none)
    std::array<float, kScreenCount> longest{}; // the longest frame after it
    bool ok = false;
    std::string error;
};

// Confirm (Return on the keyboard) held, or nothing: the tick's input, and the keys the menus read in
// place of a keyboard's.
constexpr uint32_t kReturnKey = 13;
void SetConfirm(bool down) {
    bench_room::g_input = {};
    bench_room::g_input.enterPressed = down;
}
void ReadMenuKeys(MenuInputFrame& out) {
    static bool wasDown = false;
    out = MenuInputFrame{};
    const bool down = bench_room::g_input.enterPressed;
    out.keyHeld[kReturnKey] = down;
    out.keyPressed[kReturnKey] = down && !wasDown;
    wasDown = down;
}

// The menus' services of the game with the keys above, while it lives.
class MenuKeys {
public:
    MenuKeys() : m_services(Menu::DefaultServices()) {
        m_services.readInput = &ReadMenuKeys;
        Menu::SetServices(&m_services);
        // The title's screens as the program installs them; other benchmarks find the table as it was.
        for (uint32_t type = 0; type < m_makers.size(); ++type)
            m_makers[type] = MenuEngine::ScreenMakerOf(uint8_t(type));
        TitleScreen::Install();
        MenuScreens::InstallTitleFlow();
    }
    ~MenuKeys() {
        for (uint32_t type = 0; type < m_makers.size(); ++type)
            MenuEngine::RegisterScreen(uint8_t(type), m_makers[type]);
        Menu::SetServices(nullptr);
    }
    MenuKeys(const MenuKeys&) = delete;
    MenuKeys& operator=(const MenuKeys&) = delete;

private:
    MenuServices m_services;
    std::array<MenuEngine::ScreenMaker, 256> m_makers{};
};

// One pass through the start on the room's device: its frames' times, load frames apart.
StartTimes PlayStart(bench_room::qzBenchRoom& room) {
    const MenuKeys keys;
    StartTimes times;
    size_t from = room.renderSeconds.size();
    auto frames = [&](Screen screen, int count) {
        for (int i = 0; i < count; ++i) room.Frame();
        for (size_t f = from; f < room.renderSeconds.size(); ++f)
            times.longest[screen] = std::max(times.longest[screen], room.renderSeconds[f]);
        from = room.renderSeconds.size();
    };
    // A screen made in the frame that follows: that frame is its load frame.
    auto load = [&](Screen screen) {
        room.Frame();
        if (room.renderSeconds.size() > from) times.load[screen] = room.renderSeconds.back();
        from = room.renderSeconds.size();
    };
    SetConfirm(false);
    // The engine's first frames, before the state table's first state: what the engine draws whatever
    // runs (the fades, the final blit, the post pass) is seen first here, as in the program.
    for (int i = 0; i < kBootFrames; ++i) room.Frame();
    from = room.renderSeconds.size();
    {
        const std::array<uint8_t, 64> stateData{};
        qzBlankWorld logo(stateData.data());
        room.screen = &logo;
        logo.OnEnter();
        load(kLogo);
        frames(kLogo, kScreenFrames);
        room.screen = nullptr;
    }
    {
        std::array<uint8_t, 64> stateData{};
        const uint32_t movie = 0;
        std::memcpy(stateData.data() + MovieWorld::kMovieIndexAt, &movie, sizeof movie);
        MovieWorld intro(stateData.data());
        room.screen = &intro;
        intro.OnEnter();
        load(kIntro);
        frames(kIntro, kScreenFrames);
        room.screen = nullptr;
        if (!intro.Player() || intro.Player()->Ended()) times.error = "the intro movie did not play";
    }
    room.EnterTitle();
    load(kTitle);
    frames(kTitle, kScreenFrames);
    SetConfirm(true);
    frames(kFileSelect, 2);
    SetConfirm(false);
    // The title's leaving and the menus' transition, then the file select shown.
    auto fileSelect = [] {
        return MenuEngine::Current() && MenuEngine::Current()->ScreenType() == kFileSelectScreen &&
               MenuEngine::CurrentScreen();
    };
    for (int i = 0; i < kTransitionFrames && !fileSelect(); ++i) frames(kFileSelect, 1);
    frames(kFileSelect, kScreenFrames);
    if (!fileSelect()) times.error = "the title's confirm did not open the file select";
    // The level's start: the frame in which the level is made is its load frame, the frames of its
    // fade-in come after it.
    const size_t beforeStart = room.renderSeconds.size();
    if (!room.StartAt(uint8_t(demo_town::kArea), demo_town::kSceneName, 0, demo_town::kSquareArrival)) {
        times.error = "the town never ran";
        return times;
    }
    const size_t townLoad = size_t(room.loadFrame);
    times.load[kTown] = room.renderSeconds[townLoad];
    for (size_t f = std::max(beforeStart, townLoad + 1); f < room.renderSeconds.size(); ++f)
        times.longest[kTown] = std::max(times.longest[kTown], room.renderSeconds[f]);
    from = room.renderSeconds.size();
    bench_room::g_input = {};
    bench_room::g_input.stickX = 1.0f;
    frames(kTown, kWalkFrames);
    SetConfirm(true);
    frames(kTalk, 2);
    SetConfirm(false);
    frames(kTalk, kScreenFrames);
    EnvBase* env = room.Level();
    if (!env || !env->dialogue || env->dialogue->IsIdle()) times.error = "the uncle's talk did not open";
    times.ok = times.error.empty();
    return times;
}

float LongestAfterLoads(const StartTimes& times) {
    return *std::max_element(times.longest.begin(), times.longest.end());
}

void Report(benchmark::State& state, const StartTimes& times) {
    for (int s = 0; s < kScreenCount; ++s) {
        if (times.load[s] > 0)
            state.counters[std::string(kScreenNames[s]) + "_load_ms"] = 1000.0 * times.load[s];
        state.counters[std::string(kScreenNames[s]) + "_ms"] = 1000.0 * times.longest[s];
    }
}

// Plays per iteration: a single frame that the machine delays (a few milliseconds against a longest
// frame of three to six at 640 x 480) moves one play's longest frame by half; the median of three does not
// move with it.
constexpr int kPlays = 3;

// The play whose longest frame after its loads is the median of the plays'.
const StartTimes& MedianPlay(std::array<StartTimes, kPlays>& plays) {
    std::sort(plays.begin(), plays.end(), [](const StartTimes& a, const StartTimes& b) {
        return LongestAfterLoads(a) < LongestAfterLoads(b);
    });
    return plays[kPlays / 2];
}

// A first launch's start: a new device for each play, so every draw is a first sight.
void FirstSightStart(benchmark::State& state) {
    for (auto _ : state) {
        std::array<StartTimes, kPlays> plays;
        for (StartTimes& times : plays) {
            HiddenWindow hidden(int(state.range(0)), int(state.range(1)));
            if (!hidden.window) {
                state.SkipWithError("no OpenGL window could be made");
                return;
            }
            bench_room::qzBenchRoom room(hidden.window, false);
            if (!room.ok) {
                state.SkipWithError("the demo data or the device could not be set up");
                return;
            }
            times = PlayStart(room);
            if (!times.ok) {
                state.SkipWithError(times.error.c_str());
                return;
            }
        }
        const StartTimes& median = MedianPlay(plays);
        state.SetIterationTime(double(LongestAfterLoads(median)));
        Report(state, median);
    }
}

} // namespace

BENCHMARK(FirstSightFrames)->Iterations(1)->UseManualTime();

QZ_FIGURE_CONST(firstSight, "first-sight-longest-frame", "FirstSightFrames/iterations:1/manual_time",
                1.0 / 60, "<0.78", "1/60 s frame budget");

BENCHMARK(FirstSightStart)->Args({640, 480})->Args({1920, 1080})->Iterations(1)->UseManualTime();

QZ_FIGURE_CONST(firstSightStart480, "first-sight-start-640x480",
                "FirstSightStart/640/480/iterations:1/manual_time", 1.0 / 60, "<0.39", "1/60 s frame budget");
QZ_FIGURE_CONST(firstSightStart1080, "first-sight-start-1920x1080",
                "FirstSightStart/1920/1080/iterations:1/manual_time", 1.0 / 60, "<1", "1/60 s frame budget");
