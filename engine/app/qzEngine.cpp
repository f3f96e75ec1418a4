#include "engine/app/qzEngine.h"

#include <algorithm>
#include <cstring>

#include "engine/app/qzApplication.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzCommandLine.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzServices.h"
#include "engine/core/qzThread.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzScriptedInput.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/particles/qzParticleManager.h"
#include "engine/platform/GameSuspend.h"
#include "engine/platform/qzProfile.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/app/qzPlatform.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderThread.h"
#include "engine/render/qzScreenshot.h"
#include "engine/render/qzTextureCache.h"
#include "engine/resource/EngineTextTable.h"
#include "engine/resource/qzEntityTypeDatabase.h"
#include "engine/resource/qzFileReader.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/script/qzScript.h"
#include "engine/sound/qzSoundSystem.h"
#include "engine/state/qzStateManager.h"
#include "engine/text/qzFont.h"
#include "sys/steam/steam.h"

namespace {

constexpr uint32_t kNoThread = 0xFFFFFFFFu;

qzEngine* g_theEngine = nullptr;
sys::Thread* g_engineThread = nullptr;
uint32_t g_engineThreadId = kNoThread;

bool RenderThreadRuns() {
    qzRenderThread* renderThread = qzRenderThread::Instance();
    return renderThread && renderThread->IsRunning();
}

// The boot's hold on the render device, from before the go until the boot returns.
struct RenderDeviceHold {
    RenderDeviceHold() { HoldRenderDevice(true); }
    ~RenderDeviceHold() { HoldRenderDevice(false); }
    RenderDeviceHold(const RenderDeviceHold&) = delete;
    RenderDeviceHold& operator=(const RenderDeviceHold&) = delete;
};

float ClampStep(float seconds) {
    return std::clamp(seconds, qzEngine::kMinStep, qzEngine::kMaxStep);
}

} // namespace

qzEngine::qzEngine()
    : setTitle(&SetMainWindowTitle), requestQuit(&RequestQuit), m_allocators(DefaultAllocator()),
      m_frameSemaphore(2, kQueueSemaphoreMax) {
    g_theEngine = this;
    qzGpuWorker::SetFrameSemaphore(&m_frameSemaphore);
    // The animation banks' page counters and the outline-font library arrive with their owners.
}

qzEngine::~qzEngine() {
    while (RenderThreadRuns()) sys::Sleep(1);
    qzGpuWorker::SetFrameSemaphore(nullptr);
    DeleteInputManager();
    if (g_theEngine == this) g_theEngine = nullptr;
}

qzEngine* qzEngine::Instance() {
    return g_theEngine;
}

// ---- what the layers below reach of the engine object ------------------------------------------

namespace {

qzInputManager* EngineInputManager() {
    const qzEngine* engine = qzEngine::Instance();
    return engine ? engine->InputManager() : nullptr;
}

bool EnginePointerPosition(float* x, float* y) {
    qzInputManager* input = EngineInputManager();
    if (!input) return false;
    const float* position = input->Pointer().NormalisedPosition();
    *x = position[0];
    *y = position[1];
    return true;
}

// Scripted input's screenshots: the last layer's hook writes the frame to the path the script names.
void ScriptedShotWritten(qzScreenshot&, const char* fileName, bool written) {
    if (written)
        qzPrintf("qzScriptedInput: screenshot written to %s\n", fileName);
    else
        qzPrintf("qzScriptedInput(ERROR) : screenshot %s not written\n", fileName);
}

// A shot asked for while an earlier one is still being written is queued behind it.
void ScriptedShot(uint32_t, const char* path) {
    qzScreenshot& shot = qzScreenshot::Get(1);
    shot.fileName = path;
    shot.completion = &ScriptedShotWritten;
    shot.Request();
}

qzAllocatorStack* EngineAllocators() {
    qzEngine* engine = qzEngine::Instance();
    return engine ? &engine->Allocators() : nullptr;
}

qzDynamicBufferList* EngineDynamicBuffers() {
    qzEngine* engine = qzEngine::Instance();
    return engine ? &engine->DynamicBuffers() : nullptr;
}

float EngineFrameStep() {
    const qzEngine* engine = qzEngine::Instance();
    return engine ? engine->GetFrameStep() : 0.0f;
}

void EngineRequestQuit() {
    qzEngine* engine = qzEngine::Instance();
    if (engine && engine->requestQuit)
        engine->requestQuit();
    else
        RequestQuit();
}

[[maybe_unused]] const bool g_servicesFilled = [] {
    qzEngineServices& services = qzEngineServices::Get();
    services.inputManager = &EngineInputManager;
    services.pointerPosition = &EnginePointerPosition;
    services.allocators = &EngineAllocators;
    services.dynamicBuffers = &EngineDynamicBuffers;
    services.frameStep = &EngineFrameStep;
    services.requestQuit = &EngineRequestQuit;
    return true;
}();

// Worlds get their particle managers; this also links the particle system into every program.
[[maybe_unused]] const bool g_particlesInstalled = [] {
    qzInstallParticleSystem();
    return true;
}();

} // namespace

void qzEngine::SetFixedStep(bool fixed, float step) {
    m_fixedStepping = fixed;
    m_fixedStep = step;
}

void qzEngine::SetTitleText(const char* text) {
    std::strncpy(m_title, text ? text : "", kTitleLength);
    m_title[kTitleLength] = '\0';
    // The boot shows the title once it is ready; a state that sets one later shows its own.
    if (IsReady() && setTitle) setTitle(m_title);
}

// ---- the engine thread ---------------------------------------------------------------------------

bool qzEngine::StartEngineThread() {
    if (!g_theEngine) {
        qzPrintf("qzEngine::StartEngineThread(ERROR) : no engine object\n");
        return false;
    }
    if (g_engineThread) return false;
    uint32_t id = 0;
    g_engineThread = qzStartThread(&EngineThreadProc, g_theEngine, kStackSize, &id);
    if (!g_engineThread) {
        qzPrintf("qzEngine::StartEngineThread(ERROR) : the thread could not be started\n");
        return false;
    }
    // The thread waits for this before it boots: quit requests compare against it.
    sys::AtomicStore(g_engineThreadId, id);
    return true;
}

void qzEngine::JoinEngineThread() {
    JoinThread(g_engineThread);
    g_engineThread = nullptr;
    sys::AtomicStore(g_engineThreadId, kNoThread);
}

uint32_t qzEngine::EngineThreadId() {
    return sys::AtomicLoad(g_engineThreadId);
}

void qzEngine::EngineThreadProc(void* engine) {
    while (EngineThreadId() == kNoThread) sys::Sleep(1);
    auto* self = static_cast<qzEngine*>(engine);
    if (self->Boot()) self->MainLoop();
    self->Shutdown();
}

// ---- boot ----------------------------------------------------------------------------------------

bool qzEngine::FailBoot(const char* why) {
    qzPrintf("qzEngine::Boot(ERROR) : %s; the engine cannot start and the program quits\n", why);
    sys::AtomicStore(m_bootFailed, uint8_t(1));
    // Nobody may wait for a boot that has ended.
    sys::AtomicStore(m_ready, uint8_t(1));
    if (requestQuit) requestQuit();
    return false;
}

bool qzEngine::EndBootOnQuit() {
    qzPrintf("qzEngine::Boot : quit was asked for before the boot finished\n");
    sys::AtomicStore(m_bootFailed, uint8_t(1));
    sys::AtomicStore(m_ready, uint8_t(1));
    return false;
}

void qzEngine::LoadingFrameWait() {
    if (RenderThreadRuns()) {
        qzRenderList::PrepareFrame();
        qzRenderList::SubmitFrame();
    }
    sys::Sleep(kLoadingFrameMs);
    if (RenderThreadRuns()) {
        m_frameSemaphore.Wait();
        if (qzRenderDevice* device = qzRenderDevice::Instance()) device->FlipUpdateFrameIndex();
    }
}

bool qzEngine::WaitLoaded(qzResourceHandle* handle) {
    while (handle && !handle->IsLoaded()) {
        if (QuitRequested()) return false;
        LoadingFrameWait();
    }
    return true;
}

bool qzEngine::Boot() {
    // The command-line word "vr": the layers draw once per eye and the post pass warps for the lenses.
    qzRenderList::RequestStereo(qzCommandLine::HasFlag("vr"));
    if (preBoot) preBoot();

    // Render handshake: the render thread creates the device in between.
    const RenderDeviceHold hold;
    ReleaseRenderGo();
    WaitRenderDone();
    qzRenderDevice* device = qzRenderDevice::Instance();
    if (RenderDeviceFailed() || !device) return FailBoot("the render device could not be created");

    switch (device->frameRateMode) {
    case 1:
        m_fixedStep = 1.0f / 60.0f;
        break;
    case 2:
        m_fixedStep = 1.0f / 30.0f;
        break;
    case 3:
        m_fixedStep = 0.02f;
        break;
    default:
        // No step belongs to an unpaced mode: the frames are measured instead of stepping by -1.
        qzPrintf("qzEngine::Boot : frame-rate mode %u has no fixed step, frame times are measured\n",
                 device->frameRateMode);
        m_fixedStepping = false;
        break;
    }

    qzRenderList::Init();

    qzResourceManager* resources = qzServices::ResourceManager();
    if (!resources) return FailBoot("there is no resource manager");
    for (const char* name : qzFileReader::kStartupPaks) {
        qzResourceHandle* pak = resources->Acquire(name);
        const bool loaded = WaitLoaded(pak);
        // The file reader keeps its own reference.
        if (pak) resources->Release(pak);
        if (!loaded) return EndBootOnQuit();
    }

    LoadEngineText();
    // The database's records are fixed up by the object factory as they are relocated.
    qzInstallObjectFactory();
    LoadEntityTypeDatabase();

    while (!qzRenderThread::IsReady()) {
        if (QuitRequested()) return EndBootOnQuit();
        if (!RenderThreadRuns()) return FailBoot("the render thread ended before it was ready");
        if (RenderShadersFailed()) return FailBoot("the render thread could not load its shaders");
        LoadingFrameWait();
    }

    qzScript::Init();
    RegisterEngineScriptFunctions();
    qzStateManager::SetScriptCollectHook(qzScript::CollectGarbage);

    if (!CreateInputManager(resources)) return EndBootOnQuit();
    if (qzScriptedInput::Get().LoadFromEnvironment()) {
        qzScriptedInput& script = qzScriptedInput::Get();
        script.shotHandler = &ScriptedShot;
        script.windowKeyHandler = &TakeScriptedWindowKey;
        script.windowSizeHandler = &AskWindowSize;
    }

    qzStateManager::LoadStateTable();
    qzLightManager::Start(GetWorkerCount());

    if (init) init();

    m_allocators.Pop();
    // A quit asked for during the boot is kept (the loop then ends after its first frame).
    sys::AtomicStore(m_ready, uint8_t(1));
    if (setTitle) setTitle(m_title);
    return true;
}

bool qzEngine::CreateInputManager(qzResourceManager* resources) {
    DeleteInputManager();
    auto* input = new qzInputManager(resources);
    sys::AtomicStore(m_inputManager, input);
    while (!input->ControlsParsed()) {
        if (QuitRequested()) return false;
        input->Update(0.0f);
        // The file reader parses the controls: a spin here would take the processor it needs on a
        // loaded machine.
        if (!input->ControlsParsed()) sys::Sleep(1);
    }
    return true;
}

void qzEngine::DeleteInputManager() {
    delete sys::AtomicExchange(m_inputManager, static_cast<qzInputManager*>(nullptr));
}

// ---- frame loop ----------------------------------------------------------------------------------

void qzEngine::ResetFrameClock() {
    m_lastCounter = sys::QueryPerformanceCounter();
}

void qzEngine::MeasureFrameTime() {
    const int64_t now = sys::QueryPerformanceCounter();
    const int64_t ticks = now >= m_lastCounter ? now - m_lastCounter : m_lastCounter - now;
    const int64_t frequency = sys::QueryPerformanceFrequency();
    m_lastFrameTime = frequency > 0 ? static_cast<float>(static_cast<double>(ticks) / frequency) : 0.0f;
    m_lastCounter = sys::QueryPerformanceCounter();
}

void qzEngine::AddFrameTime(float seconds) {
    if (m_frameTimeCount == kFrameTimeSamples) {
        m_frameTimeCount = kFrameTimeSamples - 1;
        m_frameTimeIndex = (m_frameTimeIndex + 1) % kFrameTimeSamples;
    }
    m_frameTimes[(m_frameTimeIndex + m_frameTimeCount) % kFrameTimeSamples] = seconds;
    ++m_frameTimeCount;
}

float qzEngine::GetFrameStep() const {
    if (m_fixedStepping) return m_fixedStep;
    if (m_frameTimeCount == 0) return ClampStep(m_lastFrameTime);
    float sum = 0.0f;
    for (uint32_t i = 0; i < m_frameTimeCount; ++i)
        sum += ClampStep(m_frameTimes[(m_frameTimeIndex + i) % kFrameTimeSamples]);
    return sum / static_cast<float>(m_frameTimeCount);
}

void qzEngine::MainLoop() {
    ResetFrameClock();
    while (RunFrame()) {
    }
}

bool qzEngine::RunFrame() {
    if (idle) {
        while (!m_frameSemaphore.Wait(0)) idle();
    } else {
        m_frameSemaphore.Wait();
    }
    qzTextureCache::Instance().FinishUploads();
    m_allocators.Push(DefaultAllocator());

    MeasureFrameTime();
    AddFrameTime(m_lastFrameTime);
    const float step = GetFrameStep();
    qzDefaultCamera::Get().Update(step);

    const bool suspended = IsGameSuspended();
    if (suspended != m_lastSuspended && pauseChange) pauseChange(suspended);
    m_lastSuspended = suspended;
    if (!suspended && frame) frame();

    sys::steam::RunCallbacks();
    // The save-slot scans join the profile jobs here with the save game.
    qzProfileManager::RunFrame();

    if (m_inputManager) {
        qzScriptedInput::Get().Step(*m_inputManager);
        m_inputManager->Update(step);
    }
    qzStateManager::Update();
    qzScriptedInput::Get().FinishFrame();

    qzRenderList::PrepareFrame();
    qzLightManager::Update();
    m_dynamicBuffers.Flip();
    qzTextureCache::Instance().FinishUploads();
    qzRenderList::SubmitFrame();
    // The sound update and ducking, unless suspended, once the sound system has started.
    if (!suspended && GetSoundSystem()->IsInitialised()) GetSoundSystem()->Update(step);
    if (qzRenderDevice* device = qzRenderDevice::Instance()) device->FlipUpdateFrameIndex();

    const bool quit = QuitRequested();
    if (quit) {
        m_frameSemaphore.Wait();
        TearDownStates();
    }
    m_allocators.Pop();
    return !quit;
}

void qzEngine::TearDownStates() {
    if (!qzStateManager::IsActive()) return;
    qzStateManager::SetShuttingDown(true);
    qzStateManager::DestroyAllStates();
    // The screen-transition world goes here once it exists.
    qzStateManager::ReleaseStateTable();
    qzStateManager::SetShuttingDown(false);
}

// ---- shutdown ------------------------------------------------------------------------------------

void qzEngine::Shutdown() {
    // A game whose boot ended early never started: nothing of it to shut down.
    if (!BootFailed() && shutdown) shutdown();
    qzLightManager::Stop();
    qzFont::ReleaseAll();
    qzProfileManager::Shutdown();
    if (!BootFailed() && qzRenderDevice::Instance()) {
        // A last frame.
        m_dynamicBuffers.Flip();
        qzRenderList::PrepareFrame();
        qzRenderList::SubmitFrame();
        qzRenderDevice::Instance()->FlipUpdateFrameIndex();
    }
    DeleteInputManager();
    qzScript::Close();
    ReleaseEntityTypeDatabase();
    // Also when the states never ran: no handle may outlive the resource manager that made it.
    qzStateManager::ReleaseStateTable();
    qzRenderList::FreeLayerPools();
}
