/*
 * Queues combinations of shader pair, state blocks, vertex formats and texture samplings, and
 * draws them into a tiny target of its own so that the device meets them ahead of a visible draw.
 * Request filters and queues; RunPending takes the whole queue, saves the device state it is about
 * to change, draws, marks the combinations ready and puts the state back. NoteDrawn marks a
 * combination ready without a warm-up draw. The queue and the ready set live in one shared state
 * behind a mutex, next to the device objects, which are made on first use and kept until Reset or
 * a change of device.
 */
#include "engine/render/qzDrawWarmup.h"

#include <bit>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "engine/render/qzPixelShader.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzShaderPair.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexFormats.h"
#include "engine/render/qzVertexShader.h"

namespace gpu = sys::gpu;

namespace {

// Hashes the addresses of the pair and the blocks, not their contents, so a block must stay at its
// address for a later lookup to find the same combination.
struct CombinationHash {
    size_t operator()(const qzDrawCombination& c) const {
        size_t h = std::hash<const void*>()(c.pair);
        for (const void* p : {static_cast<const void*>(c.blend), static_cast<const void*>(c.depth),
                              static_cast<const void*>(c.raster)})
            h = h * 31 + std::hash<const void*>()(p);
        // Adding 1 turns the instance format -1 (none) into 0. Geometry format 2 gives 128 without
        // instances and 132 with instance format 3; the values stay distinct while instance
        // formats are below 63, and an overlap would only cost a hash collision.
        h = h * 31 + size_t(uint32_t(c.geometryFormat) * 64u + uint32_t(c.instanceFormat + 1));
        for (const qzDrawSampling* s : {&c.sampling, &c.vertexSampling})
            for (uint32_t word : {s->format, uint32_t(s->shape), s->address, s->filter}) h = h * 31 + word;
        return h;
    }
};

// The warm-up's own target: a few pixels of the back buffer's format with a depth-stencil buffer of the
// frame's format, and zeroed vertices, which every shader turns into one point: no pixel is covered.
constexpr uint32_t kTargetSize = 4;
// Room for the three vertices of one triangle at strides of up to 2048 bytes; a vertex format with
// a longer stride would need a larger buffer.
constexpr uint32_t kZeroBytes = 3 * 2048;
// Sides of the sampled textures: a power of two, and one that is not (whole blocks of compressed formats).
constexpr uint32_t kPow2Side = 4, kOtherSide = 12;

struct SampledTexture {
    uint32_t format = 0;
    uint8_t shape = 0;
    gpu::Texture* texture = nullptr;
};

// The mutex is held for every access to pending and ready. The device objects are raw pointers
// with no destructor behind them, so they are freed only through ReleaseObjects.
struct Warmup {
    std::mutex mutex;
    std::vector<qzDrawCombination> pending;
    std::unordered_set<qzDrawCombination, CombinationHash> ready;
    gpu::Device* device = nullptr; // the device the objects below belong to
    gpu::Surface* target = nullptr;
    gpu::Surface* depth = nullptr;
    gpu::VertexBuffer* zeros = nullptr;
    std::vector<SampledTexture> textures; // made on first need, by format and shape
};

Warmup& State() {
    static Warmup warmup;
    return warmup;
}

template <class T> void ReleaseObject(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Clearing the device as well makes the next MakeObjects start afresh. Null objects are skipped,
// so this also works on a half-made set or twice in a row.
void ReleaseObjects(Warmup& w) {
    ReleaseObject(w.target);
    ReleaseObject(w.depth);
    ReleaseObject(w.zeros);
    for (SampledTexture& t : w.textures) ReleaseObject(t.texture);
    w.textures.clear();
    w.device = nullptr;
}

bool ValidFormat(int32_t format) {
    return format >= 0 && uint32_t(format) < qzVertexFormats::kCount;
}

// Format 0 means that no texture is sampled and is valid; any other must be a known texture format
// that is not a depth format.
bool ValidSampling(const qzDrawSampling& s) {
    gpu::FormatInfo info{};
    return s.format == 0 ||
           (gpu::GetFormatInfo(gpu::Format(s.format), &info) && info.isTexture && !info.isDepth);
}

// A texture of the sampling's format and shape (none when the device refuses it); its texels are never
// seen, as the draw covers no pixel.
gpu::Texture* SampledTextureFor(Warmup& w, const qzDrawSampling& s) {
    for (const SampledTexture& t : w.textures)
        if (t.format == s.format && t.shape == s.shape) return t.texture;
    // A shape with only the width bit gives a 4 x 12 texture with one level. 12 is no power of two
    // but still a multiple of 4, the block side of the common compressed formats.
    const uint32_t width = s.shape & qzDrawSampling::kShape_WidthPow2 ? kPow2Side : kOtherSide;
    const uint32_t height = s.shape & qzDrawSampling::kShape_HeightPow2 ? kPow2Side : kOtherSide;
    const uint32_t levels = s.shape & qzDrawSampling::kShape_Mipped ? 2 : 1;
    gpu::Texture* texture = nullptr;
    if (gpu::Failed(w.device->CreateTexture(width, height, levels, 0, gpu::Format(s.format),
                                            gpu::Pool::kDefault, &texture)))
        texture = nullptr;
    // A refused texture is stored as null too, so the device is not asked again for the same
    // format and shape until the objects are released. Address and filter are not part of the key,
    // because Draw sets them as sampler states.
    w.textures.push_back({s.format, s.shape, texture});
    return texture;
}

// The stage 0 sampler states a sampling sets, kept and put back around the warm-up.
constexpr gpu::SamplerState kKeptSamplerStates[] = {
    gpu::SamplerState::kAddressU, gpu::SamplerState::kAddressV, gpu::SamplerState::kMinFilter,
    gpu::SamplerState::kMagFilter};

// Reuses the objects while the device is the same and all three exist. The creation calls run in
// order and stop at the first failure, so Lock is reached only with a vertex buffer in hand; a
// failure releases what was made, and the next call tries again.
bool MakeObjects(Warmup& w, gpu::Device* device) {
    if (w.device == device && w.target && w.depth && w.zeros) return true;
    ReleaseObjects(w);
    w.device = device;
    void* bytes = nullptr;
    if (gpu::Failed(
            device->CreateRenderTarget(kTargetSize, kTargetSize, gpu::Format::kA8R8G8B8, false, &w.target)) ||
        gpu::Failed(device->CreateDepthStencilSurface(kTargetSize, kTargetSize, gpu::Format::kD24S8, false,
                                                      &w.depth)) ||
        gpu::Failed(
            device->CreateVertexBuffer(kZeroBytes, gpu::usage::kWriteOnly, gpu::Pool::kDefault, &w.zeros)) ||
        gpu::Failed(w.zeros->Lock(0, 0, &bytes, 0))) {
        ReleaseObjects(w);
        return false;
    }
    std::memset(bytes, 0, kZeroBytes);
    w.zeros->Unlock();
    return true;
}

// The render states the blocks set, kept and put back around the warm-up.
constexpr gpu::RenderState kKeptStates[] = {gpu::RenderState::kAlphaBlendEnable,
                                            gpu::RenderState::kColorWriteEnable,
                                            gpu::RenderState::kSrcBlend,
                                            gpu::RenderState::kDestBlend,
                                            gpu::RenderState::kSrcBlendAlpha,
                                            gpu::RenderState::kDestBlendAlpha,
                                            gpu::RenderState::kZEnable,
                                            gpu::RenderState::kZWriteEnable,
                                            gpu::RenderState::kZFunc,
                                            gpu::RenderState::kStencilEnable,
                                            gpu::RenderState::kStencilRef,
                                            gpu::RenderState::kStencilMask,
                                            gpu::RenderState::kStencilWriteMask,
                                            gpu::RenderState::kStencilFunc,
                                            gpu::RenderState::kStencilFail,
                                            gpu::RenderState::kStencilZFail,
                                            gpu::RenderState::kStencilPass,
                                            gpu::RenderState::kCullMode,
                                            gpu::RenderState::kFillMode};

void Draw(qzRenderDevice& renderDevice, Warmup& w, const qzDrawCombination& c) {
    gpu::Device* device = renderDevice.Device();
    const qzVertexShader* vs = c.pair->vertexShader;
    const qzPixelShader* ps = c.pair->pixelShader;
    if (!vs || !ps || !vs->deviceShader || !ps->deviceShader) return;
    // A null block applies nothing, so those states stay as the previous draw or the frame left
    // them.
    if (c.blend) qzApplyBlendBlock(device, *c.blend);
    if (c.depth) qzApplyDepthBlock(device, *c.depth);
    if (c.raster) qzApplyRasterBlock(device, *c.raster);
    device->SetVertexShader(vs->deviceShader);
    device->SetPixelShader(ps->deviceShader);
    if (c.sampling.format != 0) {
        if (gpu::Texture* texture = SampledTextureFor(w, c.sampling)) {
            const qzDrawSampling& s = c.sampling;
            device->SetSamplerState(0, gpu::SamplerState::kAddressU, s.address);
            device->SetSamplerState(0, gpu::SamplerState::kAddressV, s.address);
            device->SetSamplerState(0, gpu::SamplerState::kMinFilter, s.filter);
            device->SetSamplerState(0, gpu::SamplerState::kMagFilter, s.filter);
            device->SetTexture(0, texture);
        }
    }
    // Draws without curves read no vertex texture, as the frames' draws do (they unbind theirs).
    device->SetTexture(gpu::kVertexSampler0,
                       c.vertexSampling.format != 0 ? SampledTextureFor(w, c.vertexSampling) : nullptr);
    // Both streams may read the same buffer, since every byte of it is zero; only the strides
    // differ. An instance format of -1 takes the other branch, with a single stream.
    if (c.instanceFormat >= 0) {
        renderDevice.SetPairDeclaration(c.geometryFormat, c.instanceFormat);
        device->SetStreamSource(0, w.zeros, 0, qzVertexFormats::Stride(uint32_t(c.geometryFormat)));
        device->SetStreamSource(1, w.zeros, 0, qzVertexFormats::Stride(uint32_t(c.instanceFormat)));
        device->SetStreamSourceFreq(0, gpu::streamfreq::kIndexedData | 1u);
        device->SetStreamSourceFreq(1, gpu::streamfreq::kInstanceData | 1u);
    } else {
        renderDevice.SetFormatDeclaration(c.geometryFormat);
        device->SetStreamSource(0, w.zeros, 0, qzVertexFormats::Stride(uint32_t(c.geometryFormat)));
        // An instanced combination drawn just before leaves its frequencies set, so both streams
        // go back to 1 here.
        device->SetStreamSourceFreq(0, 1);
        device->SetStreamSourceFreq(1, 1);
    }
    device->DrawPrimitive(gpu::PrimitiveType::kTriangleList, 0, 1);
}

} // namespace

qzDrawSampling qzDrawSampling::InterfaceArt(uint8_t shape) {
    qzDrawSampling art;
    art.format = uint32_t(TextureFormatTable[QZ_ARGB].deviceFormat);
    art.shape = shape;
    art.address = sys::gpu::address::kWrap;
    art.filter = uint32_t(sys::gpu::TextureFilter::kLinear);
    return art;
}

qzDrawSampling qzDrawSampling::Of(const qzTexture& texture) {
    qzDrawSampling s;
    const qzTextureFormat* format = qzTexture::Format(texture.format);
    s.format = format ? uint32_t(format->deviceFormat) : 0;
    if (std::has_single_bit(texture.width)) s.shape |= kShape_WidthPow2;
    if (std::has_single_bit(texture.height)) s.shape |= kShape_HeightPow2;
    // Levels 0: the full chain.
    if (texture.levels != 1 && (texture.width > 1 || texture.height > 1)) s.shape |= kShape_Mipped;
    s.address = texture.samplerWords[0];
    s.filter = texture.samplerWords[1];
    return s;
}

void qzDrawWarmup::Request(const qzDrawCombination& combination) {
    // Bad input is dropped without a word. Only the instance format may be -1; the geometry format
    // has to be a real one, as it picks the declaration and the stride.
    if (!combination.pair || !ValidFormat(combination.geometryFormat) ||
        (combination.instanceFormat != -1 && !ValidFormat(combination.instanceFormat)) ||
        !ValidSampling(combination.sampling) || !ValidSampling(combination.vertexSampling))
        return;
    Warmup& w = State();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.ready.count(combination)) return;
    // The scan keeps a combination from being queued twice; its cost grows with the length of the
    // queue.
    for (const qzDrawCombination& queued : w.pending)
        if (queued == combination) return;
    w.pending.push_back(combination);
}

// Falls to 0 as soon as RunPending has taken the queue, which is before its draws are done;
// IsReady answers for a single combination.
uint32_t qzDrawWarmup::PendingCount() {
    Warmup& w = State();
    std::lock_guard<std::mutex> lock(w.mutex);
    return uint32_t(w.pending.size());
}

bool qzDrawWarmup::IsReady(const qzDrawCombination& combination) {
    Warmup& w = State();
    std::lock_guard<std::mutex> lock(w.mutex);
    return w.ready.count(combination) != 0;
}

uint32_t qzDrawWarmup::ReadyCount() {
    Warmup& w = State();
    std::lock_guard<std::mutex> lock(w.mutex);
    return uint32_t(w.ready.size());
}

uint32_t qzDrawWarmup::RunPending(qzRenderDevice& renderDevice) {
    Warmup& w = State();
    std::vector<qzDrawCombination> work;
    {
        // The lock covers only the swap. IsReady and NoteDrawn in the loop below lock the same
        // mutex, which is not recursive, so holding it on would deadlock; other threads can also
        // go on queueing meanwhile.
        std::lock_guard<std::mutex> lock(w.mutex);
        work.swap(w.pending);
    }
    gpu::Device* device = renderDevice.Device();
    if (work.empty() || !device) return 0;
    if (!MakeObjects(w, device)) {
        // Without its target the warm-up would draw into the frame: the combinations stay cold.
        return 0;
    }

    // The surfaces and textures read back here come with a reference that is released after they
    // are bound again. Slots start as null, so a slot that yields nothing is put back as unbound.
    gpu::Surface* targets[gpu::kMaxRenderTargets] = {};
    for (uint32_t i = 0; i < gpu::kMaxRenderTargets; ++i) device->GetRenderTarget(i, &targets[i]);
    gpu::Viewport viewport{};
    device->GetViewport(&viewport);
    uint32_t states[std::size(kKeptStates)] = {};
    for (size_t i = 0; i < std::size(kKeptStates); ++i) device->GetRenderState(kKeptStates[i], &states[i]);
    gpu::Texture* stage0 = nullptr;
    device->GetTexture(0, &stage0);
    gpu::Texture* vertexStage0 = nullptr;
    device->GetTexture(gpu::kVertexSampler0, &vertexStage0);
    uint32_t samplerStates[std::size(kKeptSamplerStates)] = {};
    for (size_t i = 0; i < std::size(kKeptSamplerStates); ++i)
        device->GetSamplerState(0, kKeptSamplerStates[i], &samplerStates[i]);

    device->SetRenderTarget(0, w.target);
    // The frame's further targets must not stay bound beside the small one, or the warm-up's draws
    // would have them as outputs.
    for (uint32_t i = 1; i < gpu::kMaxRenderTargets; ++i) device->SetRenderTarget(i, nullptr);
    device->SetDepthStencilSurface(w.depth);
    device->SetViewport({0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f});
    uint32_t drawn = 0;
    for (const qzDrawCombination& c : work) {
        // A combination can become ready after it was queued, when NoteDrawn is called for it;
        // drawing it again would gain nothing.
        if (!IsReady(c)) {
            Draw(renderDevice, w, c);
            ++drawn;
        }
        NoteDrawn(c);
    }

    // The frame finds its bindings and states as they were; shaders and streams are left unbound.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    // The last combination may have been an instanced one, and its frequencies would otherwise
    // carry over into the frame's next draws.
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetStreamSource(1, nullptr, 0, 0);
    for (size_t i = 0; i < std::size(kKeptStates); ++i) device->SetRenderState(kKeptStates[i], states[i]);
    for (size_t i = 0; i < std::size(kKeptSamplerStates); ++i)
        device->SetSamplerState(0, kKeptSamplerStates[i], samplerStates[i]);
    device->SetTexture(0, stage0);
    if (stage0) stage0->Release();
    device->SetTexture(gpu::kVertexSampler0, vertexStage0);
    if (vertexStage0) vertexStage0->Release();
    device->SetDepthStencilSurface(renderDevice.DepthStencil());
    for (uint32_t i = 0; i < gpu::kMaxRenderTargets; ++i) {
        if (i == 0 && !targets[0]) continue; // slot 0 always holds a target
        device->SetRenderTarget(i, targets[i]);
        if (targets[i]) targets[i]->Release();
    }
    // Comes after the targets, so that the frame's viewport stands even where binding a target
    // changes it.
    device->SetViewport(viewport);
    return drawn;
}

// Noting the same combination twice changes nothing, as ready is a set. A copy still in the queue
// stays there and is passed over by the next RunPending.
void qzDrawWarmup::NoteDrawn(const qzDrawCombination& combination) {
    Warmup& w = State();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.ready.insert(combination);
}

// Forgets the ready combinations along with the queue, so they have to be requested or noted again
// before IsReady reports them. The device pointer is cleared too, and the next RunPending with
// work makes new objects.
void qzDrawWarmup::Reset() {
    Warmup& w = State();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.pending.clear();
    w.ready.clear();
    ReleaseObjects(w);
}
