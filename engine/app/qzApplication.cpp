#include "engine/app/qzApplication.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/app/EngineSettings.h"
#include "engine/app/qzEngine.h"
#include "engine/app/qzEngineGlobals.h"
#include "engine/app/qzIni.h"
#include "engine/app/qzMainWindow.h"
#include "engine/app/qzPlatform.h"
#include "engine/core/qzCommandLine.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzTaskPool.h"
#include "engine/core/qzThread.h"
#include "engine/input/qzInputManager.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderThread.h"
#include "engine/render/qzTexture.h"
#include "engine/state/qzStateManager.h"
#include "engine/resource/EngineTextTable.h"
#include "engine/physics/qzPhysicsWorldSet.h"
#include "engine/resource/qzFileReader.h"
#include "engine/resource/qzLzDecompressor.h"
#include "engine/platform/AnalyticsQueue.h"
#include "engine/platform/GameSuspend.h"
#include "engine/platform/qzGameServer.h"
#include "sys/steam/steam.h"

namespace {

constexpr const char* kControllerMappingsFile = "sdlcontrollermappings.txt";
constexpr size_t kMaxControllerMappingsSize = 1 << 20;
constexpr const char* kDefaultControllerMapping =
    "addef0be000000000000504944564944,PPJoy Virtual Joystick 1,platform:Windows,a:b4,b:b5,x:b6,y:b7,back:b8,"
    "start:b10,guide:b9,leftshoulder:b11,rightshoulder:b13,leftstick:b14,rightstick:b15,leftx:a0,lefty:a1,"
    "rightx:a6,righty:a7,lefttrigger:a2,righttrigger:a3,dpdown:b2,dpleft:b0,dpright:b3,dpup:b2,";

// The long-lived objects. Built by the application's constructor, freed by the launcher's shutdown.
qzTaskPool* g_taskPool = nullptr;
[[maybe_unused]] const bool g_taskPoolPublished = (qzEngineServices::Get().taskPool = &g_taskPool, true);
qzFileReader* g_fileReader = nullptr;
qzRenderThread* g_renderThread = nullptr;
qzEngine* g_engine = nullptr;
qzLzDecompressor* g_decompressor = nullptr;

// How often the first thread looks whether the engine has booted.
constexpr uint32_t kBootPollMs = 5;

sys::Thread* g_launcher = nullptr;
bool g_steamStarted = false;

// The first thread handles input events under this lock and only while no shutdown runs; the
// launcher sets the shutdown flag under it, so the input manager is never used once the engine
// starts to go away.
sys::CriticalSection g_inputLock;

// Events are pushed only while SDL's event queue exists; Run shuts SDL down under the same lock.
std::mutex g_eventsMutex;
bool g_quitSignalled = false;
// The first of the program's own event types: the title, then the window's requests from other
// threads (the full-screen switch, a new size).
uint32_t g_titleEvent = 0;
constexpr uint32_t kOwnEventCount = 3;
std::string g_pendingTitle;
int32_t g_pendingWidth = 0, g_pendingHeight = 0;
// The keys whose press the window took: their release is the window's too.
bool g_windowKeys[256] = {};

bool TitleEventRegistered() {
    return g_titleEvent != 0 && g_titleEvent != static_cast<uint32_t>(-1);
}

uint32_t FullScreenEvent() {
    return g_titleEvent + 1;
}

uint32_t WindowSizeEvent() {
    return g_titleEvent + 2;
}

// Under g_eventsMutex.
void PushEventLocked(uint32_t type) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
}

void PushQuitEvent() {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    PushEventLocked(SDL_QUIT);
}

// Once SDL runs: a quit signal that came earlier is delivered now.
void OpenEvents() {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    if (g_titleEvent == 0) g_titleEvent = SDL_RegisterEvents(int(kOwnEventCount));
    if (g_quitSignalled) PushEventLocked(SDL_QUIT);
}

void CloseSdl() {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    SDL_Quit();
}

// On the signal watcher's thread: the same as closing the window.
void OnQuitSignal(int) {
    {
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        g_quitSignalled = true;
    }
    PushQuitEvent();
}

// "-serverport N" moves the development game server off its usual port, so that runs side by side
// (and tests) do not meet on it.
void UseServerPortOption() {
    int32_t port = 0;
    if (!qzCommandLine::TryGetInt("serverport", &port) || port <= 0 || port > 65535) return;
    GameServerSettings settings = GetGameServerSettings();
    settings.port = uint16_t(port);
    SetGameServerSettings(settings);
}

// The hits carry the game's tracking id and name and this machine's client id; where they go is the
// deployment's choice (none by default, so hits are dropped unsent).
void StartAnalytics() {
    AnalyticsSettings settings;
    if (const char* id = EngineSettings::GetText(EngineSettings::kTrackingId)) settings.trackingId = id;
    if (const char* name = EngineSettings::GetText(EngineSettings::kApplicationName))
        settings.applicationName = name;
    uint32_t secondary = 0;
    GetAnalyticsClientId(&settings.clientId, &secondary);
    settings.buildLabel = "qzEngine";
    SetAnalyticsSettings(settings);
    AnalyticsStart();
}

} // namespace

void AddControllerMappings(const char* text, size_t size) {
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        if (end > pos) {
            std::string line(text + pos, end - pos);
            if (SDL_GameControllerAddMapping(line.c_str()) < 0)
                qzPrintf("qzApplication: controller mapping refused: %s\n", SDL_GetError());
        }
        pos = end + 1;
    }
}

void LoadControllerMappings() {
    sys::File* file =
        sys::FileExists(kControllerMappingsFile) ? sys::OpenFileForRead(kControllerMappingsFile) : nullptr;
    if (file) {
        uint64_t size = 0;
        std::vector<char> text;
        if (sys::GetFileSize(file, &size) && size > 0 && size <= kMaxControllerMappingsSize) {
            text.resize(static_cast<size_t>(size));
            if (!sys::ReadFileAt(file, text.data(), static_cast<uint32_t>(size), 0)) text.clear();
        } else if (size > kMaxControllerMappingsSize) {
            qzPrintf("qzApplication: %s is too large, skipped\n", kControllerMappingsFile);
        }
        sys::CloseFile(file);
        AddControllerMappings(text.data(), text.size());
    }
    if (!qzIni::Find("sdl_gamecontroller")) qzIni::Add("sdl_gamecontroller", kDefaultControllerMapping);
    const char* mapping = qzIni::Get("sdl_gamecontroller");
    if (mapping && *mapping) AddControllerMappings(mapping, std::strlen(mapping));
}

namespace {

void ReadSettings() {
    qzIni::Load();
    qzMainWindow& w = qzMainWindow::Get();
    DisplaySettings& display = DisplaySettings::Get();
    constexpr int32_t kMaxSize = 16384;
    w.monitorIndex = qzIni::ReadInt("monitorIdx", 0, 0, 255);
    int32_t resolutionX = qzIni::ReadInt("resolutionX", 1920, 1, kMaxSize);
    int32_t resolutionY = qzIni::ReadInt("resolutionY", 1080, 1, kMaxSize);
    w.windowed = qzIni::ReadFlag("windowed", true);
    w.positionX = qzIni::ReadInt("windowPosX", 0, INT32_MIN, INT32_MAX);
    w.positionY = qzIni::ReadInt("windowPosY", 0, INT32_MIN, INT32_MAX);
    w.width = qzIni::ReadInt("windowWidth", 1920, 1, kMaxSize);
    w.height = qzIni::ReadInt("windowHeight", 1080, 1, kMaxSize);
    w.keptWidth = w.width;
    w.keptHeight = w.height;

    // Command-line overrides. A size word without a usable number leaves the setting as it was.
    if (qzCommandLine::HasFlag("w")) w.windowed = true;
    int32_t number = 0;
    if (qzCommandLine::TryGetInt("width", &number) && number > 0) {
        resolutionX = number;
        w.width = std::clamp(number, 640, 1920);
    }
    if (qzCommandLine::TryGetInt("height", &number) && number > 0) {
        resolutionY = number;
        w.height = std::clamp(number, 480, 1080);
    }
    DisplaySettings::SetResolution(resolutionX, resolutionY);

    if (!IsPositionOnDisplay(w.positionX, w.positionY)) {
        w.positionX = 0;
        w.positionY = 0;
    }

    LoadControllerMappings();

    display.displayMode = qzIni::ReadInt("resMode", 0, 0, 2);
    display.musicVolume = qzIni::ReadFloat("volMusic", 1.0f, 0.0f, 1.0f);
    display.effectsVolume = qzIni::ReadFloat("volSfx", 1.0f, 0.0f, 1.0f);
}

void WriteSettings() {
    const qzMainWindow& w = qzMainWindow::Get();
    const DisplaySettings& display = DisplaySettings::Get();
    qzIni::SetInt("monitorIdx", w.monitorIndex);
    qzIni::SetString("windowed", w.windowed ? "true" : "false");
    // The bordered window comes back at the size the user left it.
    qzIni::SetInt("windowWidth", w.keptWidth);
    qzIni::SetInt("windowHeight", w.keptHeight);
    qzIni::SetInt("resMode", display.displayMode);
    qzIni::SetFloat("volMusic", display.musicVolume);
    qzIni::SetFloat("volSfx", display.effectsVolume);
    qzIni::Save();
}

uint32_t MillisecondsSince(int64_t counter) {
    const int64_t frequency = sys::QueryPerformanceFrequency();
    const int64_t ticks = sys::QueryPerformanceCounter() - counter;
    return frequency > 0 && ticks > 0 ? uint32_t(ticks * 1000 / frequency) : 0;
}

// The launcher's thread starts, in order; false at the first that cannot start.
bool StartEngineThreads() {
    if (g_taskPool && !g_taskPool->Start()) return false;
    if (!StartFileReaderThread(g_fileReader)) return false;
    if (!qzGpuWorker::Start()) return false;
    if (!g_renderThread->Start()) return false;
    if (!qzEngine::StartEngineThread()) return false;
    sys::AtomicStore(QuitState().engineThreadId, qzEngine::EngineThreadId());
    return g_decompressor->StartDecompressionThread(GetWorkerCount());
}

// Under g_inputLock: the engine while the first thread may use it.
qzEngine* LiveEngine() {
    return sys::AtomicLoad(QuitState().shutdownRunning) ? nullptr : g_engine;
}

void DeleteObjects() {
    qzEngine* engine;
    {
        sys::Lock lock(g_inputLock);
        engine = g_engine;
        g_engine = nullptr;
    }
    delete engine;
    delete g_renderThread;
    g_renderThread = nullptr;
    delete g_fileReader;
    g_fileReader = nullptr;
    qzTexture::SetDecompressor(nullptr);
    delete g_decompressor;
    g_decompressor = nullptr;
    if (g_taskPool) g_taskPool->Stop();
    delete g_taskPool;
    g_taskPool = nullptr;
}

} // namespace

void ReadStartupSettings() {
    ReadSettings();
}

void WriteStartupSettings() {
    WriteSettings();
}

// ---- the application object --------------------------------------------------------------------

qzApplication::qzApplication() {
    g_taskPool = new qzTaskPool(GetWorkerCount());
    qzInstallPhysicsAllocator();
    g_fileReader = new qzFileReader();
    g_renderThread = new qzRenderThread();
    g_engine = new qzEngine();
    g_engine->setTitle = &SetMainWindowTitle;
    g_decompressor = new qzLzDecompressor();
    // Texture decodes queue on it until its thread starts.
    qzTexture::SetDecompressor(g_decompressor);
}

qzApplication::~qzApplication() {
    // Only what a launcher that never ran left behind.
    DeleteObjects();
}

bool qzApplication::Run() {
    const int64_t started = sys::QueryPerformanceCounter();
    // What went before: the loader, the static set-up, the platform and the application's objects.
    const uint32_t programMs = sys::MillisecondsSinceProcessStart();
    g_steamStarted = sys::steam::Init();
    qzPrintf("SteamAPI Init - %s!\n", g_steamStarted ? "SUCCESS" : "FAILURE");

    // Quit signals are watched by the program itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) {
        // Pads without haptic rumble are still pads.
        qzPrintf("qzApplication: SDL start-up without haptics (%s)\n", SDL_GetError());
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
            qzPrintf("qzApplication: SDL start-up without controllers (%s)\n", SDL_GetError());
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0) {
            qzPrintf("qzApplication: SDL cannot start: %s\n", SDL_GetError());
            sys::steam::Shutdown();
            return false;
        }
    }
    const uint32_t sdlMs = MillisecondsSince(started);
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    OpenEvents();
    // The GL driver stays loaded until the process ends: unloading it with the window gains nothing
    // at exit and would hide its allocations from the leak check.
    if (SDL_GL_LoadLibrary(nullptr) != 0) qzPrintf("qzApplication: no GL library: %s\n", SDL_GetError());
    const uint32_t libraryMs = MillisecondsSince(started);

    ReadStartupSettings();
    UseServerPortOption();

    const uint32_t settingsMs = MillisecondsSince(started);
    SDL_Window* window = qzMainWindow::Create();
    // Each step's share, so that a slow start names the step it waited in.
    const uint32_t windowMs = MillisecondsSince(started);
    qzPrintf("qzApplication: the window is up %u ms after the start (the program %u ms, SDL %u ms, the GL "
             "library %u ms, the settings %u ms, the window %u ms)\n",
             programMs + windowMs, programMs, sdlMs, libraryMs - sdlMs, settingsMs - libraryMs,
             windowMs - settingsMs);
    bool launched = false;
    bool booted = false;
    if (window) {
        qzRenderConfig config{};
        config.window = window;
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        config.windowWidth = static_cast<uint32_t>(width);
        config.windowHeight = static_cast<uint32_t>(height);
        config.word480p = qzCommandLine::HasWord("480p");
        config.word720p = qzCommandLine::HasWord("720p");
        config.wordV = qzCommandLine::HasWord("v");
        qzRenderThread::Configure(config);

        g_launcher = qzStartThread(&EngineLauncherThread, nullptr, kLauncherStackSize);
        launched = g_launcher != nullptr;
        if (!launched) qzPrintf("qzApplication: the launcher thread cannot start\n");
    }

    if (launched) {
        // Window events wait until the engine has booted (or has given up, or the launcher could
        // not start it and has already torn everything down). Sleeping rather than yielding keeps a
        // core free for the boot; the boot takes seconds, so a look every few milliseconds is soon
        // enough, and a look every millisecond cost a tenth of a second of processor time.
        for (;;) {
            {
                sys::Lock lock(g_inputLock);
                qzEngine* engine = LiveEngine();
                if (!engine) break;
                if (engine->IsReady()) {
                    booted = !engine->BootFailed();
                    if (booted) {
                        qzPrintf("qzApplication::Run : the engine is ready, frames are running\n");
                        qzPrintf("qzApplication: the engine booted %u ms after the start\n",
                                 programMs + MillisecondsSince(started));
                    }
                    break;
                }
            }
            sys::Sleep(kBootPollMs);
        }

        SDL_Event event;
        const uint32_t pollMs = EventPollMilliseconds(SDL_GetCurrentVideoDriver());
        for (;;) {
            if (pollMs > 0) {
                while (!SDL_PollEvent(&event)) sys::Sleep(pollMs);
            } else if (!SDL_WaitEvent(&event)) {
                // Without events there is no way to be told to quit: quit now.
                qzPrintf("qzApplication: the event queue failed (%s); quitting\n", SDL_GetError());
                RequestQuit();
                break;
            }
            sys::Lock lock(g_inputLock);
            qzEngine* engine = LiveEngine();
            if (!HandleApplicationEvent(event, engine ? engine->InputManager() : nullptr)) break;
        }

        // After the join: the engine thread sets the volumes (from the save) until it has ended.
        JoinThread(g_launcher);
        g_launcher = nullptr;
        WriteStartupSettings();
    }
    UnregisterOverlayCallback();
    sys::steam::Shutdown();

    qzMainWindow::Destroy();
    CloseSdl();
    return launched && booted;
}

// ---- the launcher ------------------------------------------------------------------------------

void EngineLauncherThread(void*) {
    qzQuitState& quit = QuitState();
    sys::AtomicStore(quit.launcherRunning, uint8_t(1));
    bool started = StartEngineThreads();
    StartAnalytics();
    if (started) {
        quit.quitSemaphore.Wait();
    } else {
        qzPrintf("qzApplication: an engine thread could not start; shutting down\n");
    }
    {
        sys::Lock lock(g_inputLock);
        sys::AtomicStore(quit.shutdownRunning, uint8_t(1));
    }
    EngineShutdown();
    sys::AtomicStore(quit.shutdownRunning, uint8_t(0));
    sys::AtomicStore(quit.launcherRunning, uint8_t(0));
    // However the quit was asked for, the first thread's event loop ends now.
    PushQuitEvent();
}

void EngineShutdown() {
    ReleaseEngineText();
    if (g_decompressor) g_decompressor->StopDecompressionThread();
    // The engine thread's teardown waits for the page loads in flight: none will complete now.
    qzTexture::AbandonDecodes();
    qzAnimBank::AbandonDecodes();
    if (g_engine) {
        g_engine->SetQuit();
        qzEngine::JoinEngineThread();
    }
    qzAnimBank::EndPageLoads();
    sys::AtomicStore(QuitState().engineThreadId, 0xFFFFFFFFu);
    // Also joins a render thread that ended early (no device).
    if (g_renderThread) g_renderThread->Stop();
    qzGpuWorker::Stop();
    if (g_fileReader) StopFileReaderThread(g_fileReader);
    DeleteObjects();
    AnalyticsStop();
}

// ---- quit and restart ----------------------------------------------------------------------------

void RequestQuit() {
    qzQuitState& quit = QuitState();
    if (sys::CurrentThreadId() == sys::AtomicLoad(quit.engineThreadId)) {
        PushQuitEvent();
        return;
    }
    if (!sys::AtomicLoad(quit.shutdownRunning)) quit.quitSemaphore.Release();
}

void OnQuitRequest(int32_t reason) {
    if (reason == static_cast<int32_t>(qzApplication::kQuitReasonRestart))
        sys::AtomicStore(QuitState().restart, uint8_t(1));
    if (sys::CurrentThreadId() == sys::AtomicLoad(QuitState().engineThreadId)) {
        const int32_t index = qzStateManager::FindState(qzApplication::kQuitStateName);
        if (index >= 0 && qzStateManager::RequestState(index)) {
            qzPrintf("qzApplication: quit request %d goes through \"%s\"\n", reason,
                     qzApplication::kQuitStateName);
            return;
        }
    }
    RequestQuit();
}

bool RelaunchIfRequested(const std::string& executablePath) {
    if (!sys::AtomicLoad(QuitState().restart)) return false;
    if (executablePath.empty() || !sys::StartProcess(executablePath.c_str())) {
        qzPrintf("qzApplication: cannot start %s again\n", executablePath.c_str());
        return false;
    }
    return true;
}

bool WatchQuitSignals() {
    return sys::StartQuitSignalWatch(&OnQuitSignal);
}

void StopWatchingQuitSignals() {
    sys::StopQuitSignalWatch();
}

// ---- the event loop --------------------------------------------------------------------------------

uint32_t EventPollMilliseconds(const char* videoDriver) {
    // The drivers without a screen cannot block on their queue: SDL's wait polls every millisecond
    // there, a wake-up that cost a tenth of a core. No user types into them; what other threads push
    // (quit, title, window requests) can wait a few milliseconds.
    if (!videoDriver) return 0;
    for (const char* headless : {"offscreen", "dummy"})
        if (std::strcmp(videoDriver, headless) == 0) return kHeadlessEventPollMs;
    return 0;
}

void SetMainWindowTitle(const char* title) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_pendingTitle = title ? title : "";
    if (TitleEventRegistered()) PushEventLocked(g_titleEvent);
}

namespace {

bool AskQuitFromWindow() {
    const qzQuitState& quit = QuitState();
    if (sys::AtomicLoad(quit.launcherRunning) && !sys::AtomicLoad(quit.shutdownRunning)) RequestQuit();
    return false;
}

// Pushes one of the window's requests to the first thread.
void PushWindowRequest(uint32_t (*type)()) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    if (TitleEventRegistered()) PushEventLocked(type());
}

// A key the window keeps: the press and its release go no further. False for the game's keys.
bool TakeWindowKey(const SDL_KeyboardEvent& key) {
    const uint8_t virtualKey = ScancodeToVirtualKey(key.keysym.scancode);
    const WindowKey use = WindowKeyOf(virtualKey, (key.keysym.mod & KMOD_ALT) != 0);
    if (use == WindowKey::kNone) return false;
    g_windowKeys[virtualKey] = true;
    // Holding the keys must not flip the window mode on every repeat.
    if (use == WindowKey::kFullScreen && !key.repeat) CycleFullscreenMonitor();
    return true;
}

void HandleKeyDown(const SDL_KeyboardEvent& key, qzInputManager* input) {
    if (!input || input->KeyboardDisabled()) return;
    input->PressKey(ScancodeToVirtualKey(key.keysym.scancode));
}

void HandleKeyUp(const SDL_KeyboardEvent& key, qzInputManager* input) {
    const uint8_t virtualKey = ScancodeToVirtualKey(key.keysym.scancode);
    if (g_windowKeys[virtualKey]) {
        g_windowKeys[virtualKey] = false;
        return;
    }
    if (input) input->ReleaseKey(virtualKey);
}

// The user's size for the bordered window; full screen's and a maximised window's sizes are not it.
void LearnWindowSize(SDL_Window* window, int32_t width, int32_t height) {
    qzMainWindow& w = qzMainWindow::Get();
    constexpr uint32_t kNotUserSized =
        SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
    if (!w.windowed || !window || (SDL_GetWindowFlags(window) & kNotUserSized) != 0) return;
    if (width <= 0 || height <= 0 || (width == w.width && height == w.height)) return;
    // Below the smallest the user can drag it to: the size it was made at, reported late.
    int minWidth = 0, minHeight = 0;
    SDL_GetWindowMinimumSize(window, &minWidth, &minHeight);
    if (width < minWidth || height < minHeight) return;
    w.width = w.keptWidth = width;
    w.height = w.keptHeight = height;
    qzPrintf("qzApplication: the window is %d x %d\n", width, height);
}

// A size asked for from another thread, as if the user had dragged the window's edge.
void ApplyPendingWindowSize() {
    int32_t width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        width = g_pendingWidth;
        height = g_pendingHeight;
    }
    const qzMainWindow& w = qzMainWindow::Get();
    if (w.window && w.windowed && width > 0 && height > 0) SDL_SetWindowSize(w.window, width, height);
}

void HandleWindowEvent(const SDL_WindowEvent& event, qzInputManager* input) {
    qzMainWindow& w = qzMainWindow::Get();
    SDL_Window* window = SDL_GetWindowFromID(event.windowID);
    bool minimised = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
    // The frame the window manager puts around the window may be known only once it is shown.
    qzMainWindow::LearnBorders();
    switch (event.event) {
    case SDL_WINDOWEVENT_MOVED:
        if (w.ownMove) {
            w.ownMove = false;
        } else if (w.windowed) {
            // Full screen's own moves (the border going, the display's origin) are not where the
            // bordered window comes back to.
            w.positionX = event.data1;
            w.positionY = event.data2;
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        LearnWindowSize(window, event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!minimised) SetWindowHasFocus(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (minimised) break;
        SetWindowHasFocus(false);
        if (input) input->ClearAllKeys();
        if (!w.windowed && w.window) SDL_MinimizeWindow(w.window);
        break;
    default:
        break;
    }
}

void HandleMouse(const SDL_Event& event, qzInputManager* input) {
    if (!input) return;
    qzPointerInput& pointer = input->Pointer();
    sys::Lock lock(pointer.Lock());
    switch (event.type) {
    case SDL_MOUSEMOTION:
        if (SDL_GetRelativeMouseMode()) {
            pointer.accumulatedMotion[0] += static_cast<float>(event.motion.xrel);
            pointer.accumulatedMotion[1] += static_cast<float>(event.motion.yrel);
            if (pointer.relativeRequest <= 0) SDL_SetRelativeMouseMode(SDL_FALSE);
        } else {
            pointer.absolutePosition[0] = static_cast<float>(event.motion.x);
            pointer.absolutePosition[1] = static_cast<float>(event.motion.y);
            if (pointer.relativeRequest > 0) SDL_SetRelativeMouseMode(SDL_TRUE);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint8_t bit = event.button.button == SDL_BUTTON_LEFT     ? qzPointerInput::kButtonLeft
                      : event.button.button == SDL_BUTTON_MIDDLE ? qzPointerInput::kButtonMiddle
                      : event.button.button == SDL_BUTTON_RIGHT  ? qzPointerInput::kButtonRight
                                                                 : 0;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            pointer.buttons |= bit;
        else
            pointer.buttons &= static_cast<uint8_t>(~bit);
        break;
    }
    case SDL_MOUSEWHEEL:
        pointer.accumulatedWheel += static_cast<int16_t>(event.wheel.y);
        break;
    default:
        break;
    }
}

} // namespace

bool HandleApplicationEvent(const SDL_Event& event, qzInputManager* input) {
    switch (event.type) {
    case SDL_QUIT:
        return AskQuitFromWindow();
    case SDL_KEYDOWN: {
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (alt && event.key.keysym.scancode == SDL_SCANCODE_F4) return AskQuitFromWindow();
        if (!TakeWindowKey(event.key)) HandleKeyDown(event.key, input);
        return true;
    }
    case SDL_KEYUP:
        HandleKeyUp(event.key, input);
        return true;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window, input);
        return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        HandleMouse(event, input);
        return true;
    default:
        break;
    }
    if (TitleEventRegistered() && event.type == FullScreenEvent()) {
        CycleFullscreenMonitor();
        return true;
    }
    if (TitleEventRegistered() && event.type == WindowSizeEvent()) {
        ApplyPendingWindowSize();
        return true;
    }
    if (TitleEventRegistered() && event.type == g_titleEvent) {
        std::string title;
        {
            std::lock_guard<std::mutex> lock(g_eventsMutex);
            title = g_pendingTitle;
        }
        qzMainWindow::ShowTitle(title.c_str());
    }
    return true;
}

WindowKey WindowKeyOf(uint8_t virtualKey, bool altDown) {
    if (!altDown) return WindowKey::kNone;
    if (virtualKey == kReturnKey) return WindowKey::kFullScreen;
    if (virtualKey == kF4Key) return WindowKey::kQuit;
    return WindowKey::kNone;
}

bool TakeScriptedWindowKey(uint8_t virtualKey, bool altDown) {
    switch (WindowKeyOf(virtualKey, altDown)) {
    case WindowKey::kFullScreen:
        PushWindowRequest(&FullScreenEvent);
        return true;
    case WindowKey::kQuit:
        RequestQuit();
        return true;
    default:
        return false;
    }
}

void AskWindowSize(int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_pendingWidth = width;
    g_pendingHeight = height;
    if (TitleEventRegistered()) PushEventLocked(WindowSizeEvent());
}

bool SteamStarted() {
    return g_steamStarted;
}
