// The engine object. It runs on its own engine thread: the boot (render handshake, start-up archives,
// engine text, entity types, scripting, input, game states, the game's init callback), then the frame
// loop until the quit flag is set, then the engine's shutdown. The application creates it and starts
// and stops the thread.
#pragma once

#include <cstdint>

#include "engine/core/qzAllocatorStack.h"
#include "engine/render/qzDynamicBufferList.h"
#include "sys/os/os.h"

class qzInputManager;
class qzResourceManager;

class qzEngine {
public:
    using Callback = void (*)();
    using PauseChangeCallback = void (*)(bool suspended);
    using TitleCallback = void (*)(const char* title);

    static constexpr uint32_t kStackSize = 0x20000;
    static constexpr uint32_t kFrameTimeSamples = 5;
    static constexpr uint32_t kTitleLength = 255;
    // Step clamp of measured frame times: 60 to 30 frames per second.
    static constexpr float kMinStep = 1.0f / 60.0f;
    static constexpr float kMaxStep = 1.0f / 30.0f;
    // Boot's loading frames, while start-up files load.
    static constexpr uint32_t kLoadingFrameMs = 30;

    // Publishes the object and hands its frame semaphore to the GPU worker.
    qzEngine();
    // Waits until the render thread no longer runs.
    ~qzEngine();
    qzEngine(const qzEngine&) = delete;
    qzEngine& operator=(const qzEngine&) = delete;

    static qzEngine* Instance();

    // Plain callback slots, set before the engine thread starts; all run on the engine thread.
    Callback preBoot = nullptr;                // first in the boot
    Callback init = nullptr;                   // end of the boot (GameInit)
    Callback frame = nullptr;                  // once per frame unless suspended (GameFrame)
    Callback idle = nullptr;                   // while the frame semaphore is not yet signalled
    Callback shutdown = nullptr;               // first in the shutdown (GameShutdown)
    PauseChangeCallback pauseChange = nullptr; // the suspended state changed
    // Shows the title text in the main window; called at the end of the boot and for each title set
    // after it. The engine keeps no window: the application's SetMainWindowTitle unless replaced.
    TitleCallback setTitle;
    // Asks the program to quit; the boot calls it when the engine cannot start. The application's
    // RequestQuit unless replaced.
    Callback requestQuit;

    // The boot replaces the step by the render device's frame-rate mode's.
    void SetFixedStep(bool fixed, float step);

    // Set by the engine thread at the end of the boot, also when the boot ended without starting the
    // engine (BootFailed: it could not start, or quit was asked for meanwhile), so that nobody waits
    // for it for ever; polled by the first thread.
    bool IsReady() const { return sys::AtomicLoad(m_ready) != 0; }
    bool BootFailed() const { return sys::AtomicLoad(m_bootFailed) != 0; }
    // Set from the launcher thread; the engine thread leaves its loop at the end of the frame.
    void SetQuit() { sys::AtomicStore(m_quit, uint8_t(1)); }
    bool QuitRequested() const { return sys::AtomicLoad(m_quit) != 0; }

    // Created by the boot, deleted by the shutdown; the first thread reads it for its events.
    qzInputManager* InputManager() const { return sys::AtomicLoad(m_inputManager); }
    sys::Semaphore& FrameSemaphore() { return m_frameSemaphore; }
    qzAllocatorStack& Allocators() { return m_allocators; }
    // The dynamic GPU buffers written this frame, flipped once per frame under the engine lock.
    qzDynamicBufferList& DynamicBuffers() { return m_dynamicBuffers; }

    // The window title text: empty until a game state sets one. Set once the engine is ready, it is
    // shown at once.
    const char* TitleText() const { return m_title; }
    void SetTitleText(const char* text);

    // ---- the engine thread ----
    static bool StartEngineThread();
    static void JoinEngineThread();
    // -1 while no engine thread runs.
    static uint32_t EngineThreadId();
    static void EngineThreadProc(void* engine);

    // False when the engine cannot start (the render device failed, no resources) or quit was asked
    // during the boot; the frame loop is then skipped.
    bool Boot();
    // The boot's input step: creates the input manager and runs input updates until player 0's
    // controls are parsed. False when quit was asked for meanwhile.
    bool CreateInputManager(qzResourceManager* resources);
    void MainLoop();
    // One frame of the loop; false when the quit flag ended it.
    bool RunFrame();
    void Shutdown();

    // ---- frame timing ----
    // The step of the current frame, in seconds.
    float GetFrameStep() const;
    // Last frame time := |counter - last counter| / frequency; last counter := a fresh reading.
    void MeasureFrameTime();
    // Stores a frame time in the ring of the last five, dropping the oldest when it is full.
    void AddFrameTime(float seconds);
    // Restarts the measurement from now (before the first frame).
    void ResetFrameClock();
    float LastFrameTime() const { return m_lastFrameTime; }
    uint32_t FrameTimeCount() const { return m_frameTimeCount; }

private:
    // Boot's wait step: a loading frame while the render thread runs, 30 ms, then the frame hand-off.
    void LoadingFrameWait();
    // Waits with loading frames until the handle has loaded; false when quit was asked meanwhile.
    bool WaitLoaded(struct qzResourceHandle* handle);
    // Ends the boot: logs why and asks the program to quit.
    bool FailBoot(const char* why);
    // Ends the boot because quit was asked for meanwhile.
    bool EndBootOnQuit();
    void TearDownStates();
    void DeleteInputManager();

    qzAllocatorStack m_allocators;
    qzDynamicBufferList m_dynamicBuffers;
    qzInputManager* m_inputManager = nullptr;
    int64_t m_lastCounter = 0;
    float m_lastFrameTime = 0.0f;
    float m_fixedStep = 1.0f / 60.0f;
    bool m_fixedStepping = false;
    uint8_t m_ready = 0;
    uint8_t m_bootFailed = 0;
    bool m_lastSuspended = false;
    uint32_t m_frameTimeIndex = 0;
    uint32_t m_frameTimeCount = 0;
    float m_frameTimes[kFrameTimeSamples] = {};
    uint8_t m_quit = 0;
    sys::Semaphore m_frameSemaphore;
    char m_title[kTitleLength + 1] = {};
};
