// The process frame: the application object that owns the engine's long-lived objects, the window
// and its SDL event loop on the first thread, the launcher thread that starts and stops every
// engine thread, and quit and restart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/qzQuitState.h"
#include "sys/os/os.h"

union SDL_Event;
class qzInputManager;

class qzApplication {
public:
    static constexpr uint32_t kLauncherStackSize = 0x8000;
    static constexpr uint32_t kQuitReasonRestart = 4;
    // The state the game's own quits switch to when the state table has it: it waits, then hands over
    // to the quit screen, which ends the program once the saves being written are done.
    static constexpr const char* kQuitStateName = "Quit";

    // Builds the task pool, the file reader (which requests the start-up paks), the render-thread
    // object, the engine object and the decompression manager, in that order.
    qzApplication();
    // Frees whatever the launcher's shutdown has not (it frees everything when it ran).
    ~qzApplication();
    qzApplication(const qzApplication&) = delete;
    qzApplication& operator=(const qzApplication&) = delete;

    // Steam, SDL, the settings, the window, the launcher thread, the event loop until quit, the
    // settings written back, the launcher joined. False, with a log line, when SDL or the window
    // cannot start (nothing was started then) or the engine could not boot (everything was shut
    // down again).
    bool Run();
};

// Run's settings steps. Reading (SDL's video running): the settings file with its defaults, the
// command-line overrides, the window position checked against the displays, the controller mappings,
// the display mode and volumes. Writing: the values the program may have changed, then the file.
void ReadStartupSettings();
void WriteStartupSettings();

// Adds one SDL game-controller mapping per line; CR and LF both end a line, empty lines are skipped.
// A line SDL refuses is logged and skipped.
void AddControllerMappings(const char* text, size_t size);
// The mappings of "sdlcontrollermappings.txt" in the working folder (when it exists and is not empty),
// then the one of the settings key "sdl_gamecontroller" (added with its default when missing).
void LoadControllerMappings();


// Body of the launcher thread: starts the threads, waits for the quit semaphore, shuts down.
void EngineLauncherThread(void* argument);
// The teardown, on the launcher thread.
void EngineShutdown();
// Asks for shutdown from any thread. On the engine thread it goes through the window's event loop
// (which asks again from the first thread); elsewhere it releases the quit semaphore once, unless
// shutdown already runs.
void RequestQuit();
// The game's quit request: reason 4 asks for a restart. On the engine thread it switches to the state
// table's "Quit" state when there is one (the quit screen after it quits once pending saves are
// written); otherwise, or while another switch runs, it quits at once.
void OnQuitRequest(int32_t reason);

// Starts the executable again when a quit asked for a restart; false when none was asked or the
// program cannot be started.
bool RelaunchIfRequested(const std::string& executablePath);

// One event of the loop on the first thread; input is the engine's input manager or null while it
// does not exist (mouse and key events are then ignored). False when the loop ends.
bool HandleApplicationEvent(const SDL_Event& event, qzInputManager* input);

// How long the first thread's loop sleeps between looks for an event under a video driver (SDL's name)
// that cannot wait for one: SDL would look every millisecond there. 0: SDL waits for the next event.
constexpr uint32_t kHeadlessEventPollMs = 10;
uint32_t EventPollMilliseconds(const char* videoDriver);

// The keys the window keeps for itself, whatever the game binds: Alt+Return switches full screen,
// Alt+F4 closes the window.
enum class WindowKey : uint8_t { kNone, kFullScreen, kQuit };
constexpr uint8_t kReturnKey = 13, kF4Key = 115;
WindowKey WindowKeyOf(uint8_t virtualKey, bool altDown);
// A scripted key press met as the window meets a real one: the window's keys ask for what they do (from
// the engine thread, through the first thread's loop) and are taken; true when taken.
bool TakeScriptedWindowKey(uint8_t virtualKey, bool altDown);
// Asks the first thread to resize the bordered window (nothing in full screen), as a user dragging
// its edge would.
void AskWindowSize(int32_t width, int32_t height);

// From now on SIGINT and SIGTERM ask the program to quit exactly as closing the window does (they
// take effect once the engine has booted, like the window's close). False when it cannot watch.
bool WatchQuitSignals();
void StopWatchingQuitSignals();

// Whether the Steam client started; the Steam-dependent services check it.
bool SteamStarted();

// Shows a title in the main window; callable from any thread (the first thread applies it).
void SetMainWindowTitle(const char* title);
