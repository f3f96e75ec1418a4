/*
 * Brings the graphics device up, runs each frame's begin, fence, pacing and present on it, and
 * tears it down again. Create fills the members in dependency order, and both its later failure
 * exits and Release go through ReleaseObjects, so a half-built device comes apart the same way as
 * a whole one. A frame runs BeginFrame, EndFrame and Present in that order; between the first two
 * the command stream selects targets, applies them and sets declarations. Selecting changes this
 * object's arrays alone, applying changes the device, and resolving works from the indices last
 * bound.
 */
#include "engine/render/qzRenderDevice.h"

#include <SDL2/SDL.h>

#include <atomic>

#include "engine/core/qzAllocator.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderTargetTable.h"
#include "sys/os/os.h"

namespace gpu = sys::gpu;

namespace {

// Atomic because Instance() is called from threads other than the one that publishes.
std::atomic<qzRenderDevice*> g_device{nullptr};
std::atomic<void (*)(uint32_t)> g_sleepForTest{nullptr};

// Sleeps toward the pacing target. The whole remainder is slept at once, to the microsecond: whole
// milliseconds followed by yields through the last one would wake the render thread several times a
// frame and burn its time for nothing. Tests see the millisecond steps.
void PacingSleep(uint32_t milliseconds, int64_t remainingTicks) {
    // One load serves both the test and the call, so a hook cleared in between cannot turn into a
    // call through null. With 10,000,000 ticks a second and 36,000 ticks left, the hook gets 3
    // milliseconds while the real sleep asks for 3,600 microseconds.
    if (auto sleep = g_sleepForTest.load())
        sleep(milliseconds);
    else
        sys::SleepMicroseconds(uint32_t(remainingTicks * 1000000 / sys::QueryPerformanceFrequency()));
}

// Takes the pointer by reference and nulls it, so teardown may run twice or over members that were
// not created.
template <class T> void ReleaseDeviceObject(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

} // namespace

qzRenderDevice::qzRenderDevice() = default;

qzRenderDevice::~qzRenderDevice() {
    Release();
    Unpublish();
}

qzRenderDevice* qzRenderDevice::Instance() {
    return g_device.load();
}

void qzRenderDevice::Publish() {
    g_device.store(this);
    qzServices::Set(qzServices::kSlot_RenderDevice, this);
}

void qzRenderDevice::Unpublish() {
    // compare_exchange_strong overwrites its first argument on a mismatch, so it gets a local copy
    // of the pointer. Another device published in the meantime stays published.
    qzRenderDevice* self = this;
    g_device.compare_exchange_strong(self, nullptr);
    qzServices::ClearIf(qzServices::kSlot_RenderDevice, this);
}

void qzRenderDevice::SetSleepForTest(void (*sleep)(uint32_t milliseconds)) {
    g_sleepForTest.store(sleep);
}

bool qzRenderDevice::Create(const qzRenderConfig& config) {
    // The back buffer and the window size are always the same.
    uint32_t width = 0, height = 0;
    // The command-line words win over the start-up size, and that wins over the window's own pixel
    // size; "480p" wins when both words are given. A size with one zero side counts as not given,
    // so 1280 x 0 falls through to the window.
    if (config.word480p) {
        width = 640, height = 480;
    } else if (config.word720p) {
        width = 1280, height = 720;
    } else if (config.windowWidth != 0 && config.windowHeight != 0) {
        width = config.windowWidth, height = config.windowHeight;
    } else if (config.window) {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(config.window, &w, &h);
        width = w > 0 ? uint32_t(w) : 0;
        height = h > 0 ? uint32_t(h) : 0;
    }
    if (width == 0 || height == 0) {
        qzPrintf("qzRenderDevice::Create(ERROR) : no back-buffer size (no size given and no window)\n");
        return false;
    }
    backBufferWidth = windowWidth = width;
    backBufferHeight = windowHeight = height;
    m_window = config.window;

    m_params = gpu::PresentParams{};
    m_params.backBufferWidth = width;
    m_params.backBufferHeight = height;
    m_params.backBufferFormat = gpu::Format::kA8R8G8B8;
    m_params.backBufferCount = 1;
    m_params.window = config.window;
    m_params.windowed = true;
    // Mode 3 presents immediately even with the word "v"; its 50 frames a second come from the
    // timer in Present.
    m_params.presentationInterval = config.wordV && (frameRateMode == 1 || frameRateMode == 2)
                                        ? gpu::presentinterval::kDefault
                                        : gpu::presentinterval::kImmediate;

    // The extended driver when there is one; the plain driver when it is missing or refuses.
    if (gpu::Driver* driver = gpu::CreateDriverEx()) {
        const gpu::Result r = driver->CreateDevice(m_params, kBehaviourFlags, &m_device);
        // Until a device exists the local pointer owns the driver, so the failure branch has to
        // release it here; ReleaseObjects sees m_driver alone.
        if (gpu::Succeeded(r) && m_device) {
            m_driver = driver;
            m_extended = true;
        } else {
            qzPrintf("qzRenderDevice::Create : the extended device failed (%s), trying the plain one\n",
                     gpu::ResultName(r));
            m_device = nullptr;
            driver->Release();
        }
    }
    if (!m_device) {
        gpu::Driver* driver = gpu::CreateDriver();
        if (!driver) {
            qzPrintf("qzRenderDevice::Create(ERROR) : no graphics driver\n");
            return false;
        }
        const gpu::Result r = driver->CreateDevice(m_params, kBehaviourFlags, &m_device);
        if (gpu::Failed(r) || !m_device) {
            qzPrintf("qzRenderDevice::Create(ERROR) : the graphics device could not be created (%s)\n",
                     gpu::ResultName(r));
            m_device = nullptr;
            driver->Release();
            return false;
        }
        m_driver = driver;
        m_extended = false;
    }

    const gpu::Result depth =
        m_device->CreateDepthStencilSurface(width, height, gpu::Format::kD24S8, false, &m_depthStencil);
    if (gpu::Failed(depth) || !m_depthStencil) {
        qzPrintf("qzRenderDevice::Create(ERROR) : no depth-stencil surface (%s)\n", gpu::ResultName(depth));
        ReleaseObjects();
        return false;
    }
    m_device->SetDepthStencilSurface(m_depthStencil);

    for (uint32_t format = 0; format < kFormatCount; ++format) {
        uint32_t count = 0;
        const gpu::VertexElement* elements = qzVertexFormats::Elements(format, &count);
        // One entry more than the largest format, for the marker that tells the driver where the
        // list stops.
        gpu::VertexElement list[qzVertexFormats::kMaxElements + 1];
        for (uint32_t i = 0; i < count; ++i) list[i] = elements[i];
        list[count] = gpu::kDeclEnd;
        if (gpu::Failed(m_device->CreateVertexDeclaration(list, &m_formatDecls[format])))
            qzPrintf("qzRenderDevice::Create(ERROR) : vertex format %u has no declaration\n", format);
    }
    m_currentDecl = nullptr;

    // The indices start apart, so the render thread does not execute the context the engine thread
    // records into.
    renderFrameIndex = 1;
    updateFrameIndex = 0;
    for (int32_t& index : selectedTargets) index = -1;
    for (int32_t& index : boundTargets) index = -1;

    for (uint32_t s = 0; s < gpu::kPixelSamplerCount; ++s) {
        m_device->SetSamplerState(s, gpu::SamplerState::kMinFilter, uint32_t(gpu::TextureFilter::kLinear));
        m_device->SetSamplerState(s, gpu::SamplerState::kMagFilter, uint32_t(gpu::TextureFilter::kLinear));
        m_device->SetSamplerState(s, gpu::SamplerState::kMipFilter, uint32_t(gpu::TextureFilter::kLinear));
        m_device->SetSamplerState(s, gpu::SamplerState::kAddressU, gpu::address::kWrap);
        m_device->SetSamplerState(s, gpu::SamplerState::kAddressV, gpu::address::kWrap);
    }
    // Vertex samplers fetch single texels: point filtering, no mip levels and clamped edges, where
    // the pixel samplers blend and wrap.
    for (uint32_t n = 0; n < gpu::kVertexSamplerCount; ++n) {
        const uint32_t s = gpu::kVertexSampler0 + n;
        m_device->SetSamplerState(s, gpu::SamplerState::kMinFilter, uint32_t(gpu::TextureFilter::kPoint));
        m_device->SetSamplerState(s, gpu::SamplerState::kMagFilter, uint32_t(gpu::TextureFilter::kPoint));
        m_device->SetSamplerState(s, gpu::SamplerState::kMipFilter, uint32_t(gpu::TextureFilter::kNone));
        m_device->SetSamplerState(s, gpu::SamplerState::kAddressU, gpu::address::kClamp);
        m_device->SetSamplerState(s, gpu::SamplerState::kAddressV, gpu::address::kClamp);
    }
    m_device->SetRenderState(gpu::RenderState::kSeparateAlphaBlendEnable, 1);
    m_device->SetRenderState(gpu::RenderState::kAlphaTestEnable, 0);

    brightness = 0.5f;
    // Without the fence the engine could run ahead of the GPU.
    const gpu::Result query = m_device->CreateQuery(gpu::QueryType::kEvent, &m_eventQuery);
    if (gpu::Failed(query) || !m_eventQuery) {
        qzPrintf("qzRenderDevice::Create(ERROR) : no event query (%s)\n", gpu::ResultName(query));
        ReleaseObjects();
        return false;
    }
    CreateRenderAllocator();
    return true;
}

void qzRenderDevice::Release() {
    // Read before ReleaseObjects nulls m_device. After a failed Create or an earlier Release it is
    // false, and no quit event goes out.
    const bool hadDevice = m_device != nullptr;
    ReleaseObjects();
    // The first thread's event loop ends on this, as when the window is closed.
    if (hadDevice && m_window && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
    m_window = nullptr;
}

void qzRenderDevice::ReleaseObjects() {
    if (m_device) {
        m_device->SetTexture(0, nullptr);
        m_device->SetVertexDeclaration(nullptr);
    }
    // The warm-up's objects and what it made ready belong to this device.
    qzDrawWarmup::Reset();
    // An alias of a cached declaration, so it is nulled and not released; a stale value could make
    // a later bind look redundant.
    m_currentDecl = nullptr;
    for (gpu::VertexDeclaration*& decl : m_formatDecls) ReleaseDeviceObject(decl);
    for (gpu::VertexDeclaration*& decl : m_pairDecls) ReleaseDeviceObject(decl);
    // These are borrowed from the back buffer or the target table, so they hold no reference to
    // give back.
    for (gpu::Surface*& surface : m_selectedSurfaces) surface = nullptr;
    ReleaseDeviceObject(m_backBuffer);
    ReleaseDeviceObject(m_depthStencil);
    ReleaseDeviceObject(m_eventQuery);
    ReleaseDeviceObject(m_device);
    ReleaseDeviceObject(m_driver);
    m_extended = false;
}

void qzRenderDevice::BeginFrame() {
    if (!m_device) return;
    gpu::Surface* back = nullptr;
    m_device->GetBackBuffer(&back);
    ReleaseDeviceObject(m_backBuffer);
    m_backBuffer = back;
    // The selection borrowed last frame's back-buffer pointer, which has just been released.
    // Refreshing it keeps a selection of -1 valid across frames without a new SelectRenderTargets.
    if (selectedTargets[0] == -1) m_selectedSurfaces[0] = m_backBuffer;
    m_device->BeginScene();
}

float qzRenderDevice::EndFrame(int64_t frameStart) {
    if (m_device) {
        m_device->EndScene();
        if (m_eventQuery) {
            // The query signals once the GPU has finished the work issued before it. The flush in
            // each poll pushes queued commands out; without it the loop could wait on work that
            // was not yet submitted.
            m_eventQuery->Issue(gpu::issue::kEnd);
            for (;;) {
                uint8_t done = 0;
                const gpu::Result r = m_eventQuery->GetData(&done, sizeof done, gpu::getdata::kFlush);
                if (r == gpu::Result::kOk) break;
                // A lost device never signals: waiting on would hang the renderer and the engine.
                if (gpu::Failed(r)) {
                    qzPrintf("qzRenderDevice::EndFrame(ERROR) : the GPU fence failed (%s)\n",
                             gpu::ResultName(r));
                    break;
                }
                sys::YieldThread();
            }
        }
    }
    const int64_t elapsed = sys::QueryPerformanceCounter() - frameStart;
    const float gpuTime =
        float(double(elapsed < 0 ? -elapsed : elapsed) / double(sys::QueryPerformanceFrequency()));
    // Posted without a device and after a failed fence as well, so the worker still hears of the
    // frame.
    qzGpuWorker::PostFrameDone(renderFrameIndex);
    return gpuTime;
}

void qzRenderDevice::Present() {
    if (frameRateMode >= 1 && frameRateMode <= 3) {
        if (!m_pacing) {
            const int64_t frequency = sys::QueryPerformanceFrequency();
            // Kept at 1 or more because the wait below divides by it. At 10,000,000 ticks a second
            // it is 10,000, and the interval is 166,666 ticks for mode 1, 333,333 for mode 2 and
            // 200,000 for mode 3. This first call has no earlier present to pace against, so it
            // does not wait.
            m_ticksPerMs = frequency / 1000 > 0 ? frequency / 1000 : 1;
            m_frameInterval = frequency / (frameRateMode == 1 ? 60 : frameRateMode == 2 ? 30 : 50);
            m_pacing = true;
        } else {
            const int64_t target = m_lastPresent + m_frameInterval;
            for (int64_t now = sys::QueryPerformanceCounter(); now < target;
                 now = sys::QueryPerformanceCounter())
                PacingSleep(uint32_t((target - now) / m_ticksPerMs), target - now);
        }
        // Read after the wait, so a late frame moves the schedule along; the following frames are
        // not rushed to catch up.
        m_lastPresent = sys::QueryPerformanceCounter();
    }
    if (!m_device) return;
    if (m_extended)
        m_device->PresentEx(m_presentWindow, 0);
    else
        m_device->Present(m_presentWindow);
}

void qzRenderDevice::SetFormatDeclaration(int32_t format) {
    if (!m_device || format < 0 || format >= int32_t(kFormatCount)) return;
    gpu::VertexDeclaration* decl = m_formatDecls[format];
    if (decl == m_currentDecl) return;
    m_device->SetVertexDeclaration(decl);
    m_currentDecl = decl;
}

void qzRenderDevice::SetPairDeclaration(int32_t geometryFormat, int32_t instanceFormat) {
    if (!m_device || geometryFormat < 0 || geometryFormat >= int32_t(kFormatCount) || instanceFormat < 0 ||
        instanceFormat >= int32_t(kFormatCount))
        return;
    // A reference into the cache, so the creation below fills the slot itself. The order of the
    // pair matters: (0, 1) lands in slot 1 and (1, 0) in slot kFormatCount. A failure leaves the
    // slot null, and the next call tries again.
    gpu::VertexDeclaration*& decl = m_pairDecls[geometryFormat * kFormatCount + instanceFormat];
    if (!decl) {
        gpu::VertexElement list[2 * qzVertexFormats::kMaxElements + 1];
        qzVertexFormats::BuildPair(uint32_t(geometryFormat), uint32_t(instanceFormat), list);
        if (gpu::Failed(m_device->CreateVertexDeclaration(list, &decl))) {
            qzPrintf("qzRenderDevice(ERROR) : no declaration for formats %d and %d\n", geometryFormat,
                     instanceFormat);
            decl = nullptr;
            return;
        }
    }
    if (decl == m_currentDecl) return;
    m_device->SetVertexDeclaration(decl);
    m_currentDecl = decl;
}

// The result is borrowed and may be null, for an index the table does not know or when there is no
// table.
gpu::Surface* qzRenderDevice::TargetSurface(int32_t index, uint32_t slot) const {
    if (index == -1) return slot == 0 ? m_backBuffer : nullptr;
    qzRenderTargetTable* table = qzRenderTargetTable::Instance();
    qzRenderTargetTable::Entry* entry = table ? table->Find(index) : nullptr;
    return entry ? entry->surface : nullptr;
}

// Looks the surfaces up now but leaves the device alone until ApplyRenderTargets, so a table
// change in between is not picked up.
void qzRenderDevice::SelectRenderTargets(const int32_t indices[4]) {
    for (uint32_t slot = 0; slot < 4; ++slot) {
        selectedTargets[slot] = indices[slot];
        m_selectedSurfaces[slot] = TargetSurface(indices[slot], slot);
    }
}

void qzRenderDevice::ApplyRenderTargets() {
    if (!m_device) return;
    for (uint32_t slot = 0; slot < 4; ++slot) {
        m_device->SetRenderTarget(slot, m_selectedSurfaces[slot]);
        boundTargets[slot] = selectedTargets[slot];
    }
}

// Bypasses the selection: the next ApplyRenderTargets puts the selected surface back in this slot.
void qzRenderDevice::SetRenderTargetSlot(int32_t index, uint32_t slot) {
    if (!m_device || slot >= 4) return;
    qzRenderTargetTable* table = qzRenderTargetTable::Instance();
    qzRenderTargetTable::Entry* entry = table ? table->Find(index) : nullptr;
    m_device->SetRenderTarget(slot, entry ? entry->surface : nullptr);
    boundTargets[slot] = index;
}

void qzRenderDevice::ResolveRenderTargets() {
    qzRenderTargetTable* table = qzRenderTargetTable::Instance();
    if (!m_device || !table) return;
    for (int32_t index : boundTargets) {
        qzRenderTargetTable::Entry* entry = table->Find(index);
        // A target that draws straight into its texture has nothing to copy. GetSurfaceLevel hands
        // out a reference, which the loop gives back after the copy.
        if (!entry || !entry->separateSurface || !entry->surface || !entry->texture) continue;
        gpu::Surface* level = nullptr;
        if (gpu::Failed(entry->texture->GetSurfaceLevel(0, &level)) || !level) continue;
        m_device->StretchRect(entry->surface, nullptr, level, nullptr, gpu::TextureFilter::kNone);
        level->Release();
    }
}
