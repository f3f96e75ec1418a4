// The longest render-thread frame of a room's first frames on the real renderer, against the 1/60 s
// budget: the first time a shader pair or a mix of draw states is drawn, the driver links and compiles
// for it on the render thread, so a player would see a dropped frame on first sight of something. The
// device is the OpenGL one in a hidden window of SDL's offscreen driver (Mesa's software renderer where
// there is no GPU), at 1920 x 1080, with the driver's disk cache of compiled shaders off, so every run
// starts as a first run does. The room is the demo's busiest, the second arena, started from a fresh
// file as the game starts it; the frames timed are the 300 after the one in which the level was loaded
// (its fade-in and the start of the fixed pattern of keys). Each iteration is a new device and room;
// its time is its longest frame.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

#include "bench/qzBench.h"
#include "bench/qzBenchRoom.h"
#include "sys/gpu/gpu.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTimedFrames = 300;

class HiddenWindow {
public:
    HiddenWindow() {
        // No display in CI: the offscreen driver, unless the caller chose one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_GL_LoadLibrary(nullptr) != 0) return;
        // As the program's own window.
        sys::gpu::RequestWindowFormat();
        window = SDL_CreateWindow("qzEngine", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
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

} // namespace

BENCHMARK(FirstSightFrames)->Iterations(1)->UseManualTime();

QZ_FIGURE_CONST(firstSight, "first-sight-longest-frame", "FirstSightFrames/iterations:1/manual_time",
                1.0 / 60, "<1", "1/60 s frame budget");
