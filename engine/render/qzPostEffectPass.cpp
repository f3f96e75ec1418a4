/*
 * Turns the lit scene image into the frame's result image, with optional blur, bloom, edge
 * smoothing and lens warp. The engine thread copies the live parameters into one of two frame
 * slots while it records, works out whether the scene is one plain colour, and records a callback.
 * The render thread's callback picks the slot of the frame being executed, so the two threads meet
 * only through those slots and the recorded command. Rendering then throttles anti-aliasing, takes
 * a flat-fill shortcut or runs the blur passes, and composites. It drives the device directly, so
 * the recorded stream has to restate what it relies on afterwards.
 */
#include "engine/render/qzPostEffectPass.h"

#include <algorithm>
#include <bit>

#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzPixelShader.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzRenderThread.h"
#include "engine/render/qzShaderPair.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzStereoEyeCamera.h"
#include "engine/render/qzVertexShader.h"

namespace gpu = sys::gpu;

// The warm-up request and the draws in Render both use this one object, so they describe the same
// blend. The extern declaration in the header gives it external linkage, which a namespace-scope
// const would not have by itself.
const qzBlendBlock kBlendOpaqueRgb = {
    0, gpu::blend::kOne, gpu::blend::kZero, gpu::blend::kOne, gpu::blend::kZero, 0x7};

namespace {

// The post quad's vertex format (position, uv).
constexpr int32_t kPostVertexFormat = 5;

// Built before main, like every renderable a layer's post-draw list holds from the start.
[[maybe_unused]] qzPostEffectPass* const g_passBuiltBeforeMain = &qzPostEffectPass::Get();

// A missing pair or a missing half binds null, so a program from an earlier draw does not stay
// active.
void BindPair(gpu::Device* device, int32_t slot) {
    const qzShaderPair* pair = qzShaderTable::Pair(slot);
    const qzVertexShader* vs = pair ? pair->vertexShader : nullptr;
    const qzPixelShader* ps = pair ? pair->pixelShader : nullptr;
    device->SetVertexShader(vs ? vs->deviceShader : nullptr);
    device->SetPixelShader(ps ? ps->deviceShader : nullptr);
}

// The factors are written even when blending is off, so none are left over from the sprites drawn
// before.
void ApplyBlend(gpu::Device* device, const qzBlendBlock& b) {
    device->SetRenderState(gpu::RenderState::kAlphaBlendEnable, b.enable);
    device->SetRenderState(gpu::RenderState::kColorWriteEnable, b.colorWriteMask);
    device->SetRenderState(gpu::RenderState::kSrcBlend, b.srcBlend);
    device->SetRenderState(gpu::RenderState::kDestBlend, b.destBlend);
    device->SetRenderState(gpu::RenderState::kSrcBlendAlpha, b.srcBlendAlpha);
    device->SetRenderState(gpu::RenderState::kDestBlendAlpha, b.destBlendAlpha);
}

void ApplyDepth(gpu::Device* device, const qzDepthBlock& d) {
    device->SetRenderState(gpu::RenderState::kZEnable, d.depthTest);
    device->SetRenderState(gpu::RenderState::kZWriteEnable, d.depthWrite);
    device->SetRenderState(gpu::RenderState::kZFunc, d.depthFunc);
    device->SetRenderState(gpu::RenderState::kStencilEnable, d.stencilEnable);
}

// Slot 0 only: -1 the back buffer.
void BindTarget(qzRenderDevice& renderDevice, int32_t index) {
    // The other three slots are set to -1 so that extra targets of the layer drawn before do not
    // stay selected.
    const int32_t indices[4] = {index, -1, -1, -1};
    renderDevice.SelectRenderTargets(indices);
    renderDevice.ApplyRenderTargets();
}

// A null entry empties the stage. The sRGB switch is cleared each time because a texture bound
// earlier through the stream may have left it on.
void BindTexture(gpu::Device* device, uint32_t stage, const qzRenderTargetTable::Entry* entry) {
    device->SetTexture(stage, entry ? entry->texture : nullptr);
    device->SetSamplerState(stage, gpu::SamplerState::kSrgbTexture, 0);
}

void SetViewport(gpu::Device* device, uint32_t width, uint32_t height) {
    device->SetViewport({0, 0, width, height, 0.0f, 1.0f});
}

// Two triangles are six unindexed vertices from vertex 0; the quad buffer and its declaration must
// already be bound.
void DrawQuad(gpu::Device* device) {
    device->DrawPrimitive(gpu::PrimitiveType::kTriangleList, 0, 2);
}

// Checks down to the device shaders, because a pair can exist while its shaders do not; BindPair
// would then bind null.
bool HasShaders(int32_t slot) {
    const qzShaderPair* pair = qzShaderTable::Pair(slot);
    return pair && pair->vertexShader && pair->vertexShader->deviceShader && pair->pixelShader &&
           pair->pixelShader->deviceShader;
}

// What the composite samples the scene image with.
qzDrawSampling SceneSampling(const qzRenderTargetTable::Entry& scene) {
    // The address mode and filter must agree with the sampler states Render sets, or the warm-up
    // would describe a different draw. A width of 1024 sets the power-of-two bit, 1280 does not.
    qzDrawSampling sampling;
    sampling.format = scene.surface ? uint32_t(scene.surface->GetDesc().format) : 0;
    if (std::has_single_bit(scene.width)) sampling.shape |= qzDrawSampling::kShape_WidthPow2;
    if (std::has_single_bit(scene.height)) sampling.shape |= qzDrawSampling::kShape_HeightPow2;
    sampling.address = gpu::address::kClamp;
    sampling.filter = uint32_t(gpu::TextureFilter::kLinear);
    return sampling;
}

void ColourToFloats(uint32_t argb, float out[4]) {
    // The shifts run 16, 8, 0, 24, which turns A8R8G8B8 into red, green, blue, alpha. 0xFF804000
    // gives about 0.502, 0.251, 0 and 1.
    for (int i = 0; i < 4; ++i) out[i] = float((argb >> (i < 3 ? 16 - 8 * i : 24)) & 0xFF) / 255.0f;
}

// The stream's cache knows nothing of the textures the pass binds: leave none bound.
void UnbindTextures(gpu::Device* device) {
    for (uint32_t stage = 0; stage < 3; ++stage) device->SetTexture(stage, nullptr);
}

} // namespace

qzPostEffectPass::qzPostEffectPass() : qzRenderable(0) {}

qzPostEffectPass& qzPostEffectPass::Get() {
    // A function-local static is built on the first call, so another static initialiser that asks
    // for the pass early still gets a constructed object.
    static qzPostEffectPass pass;
    return pass;
}

// ---- engine thread -------------------------------------------------------------------------------

void qzPostEffectPass::SetDepthOfField(bool on) {
    if (on)
        parameters.flags |= kEffect_DepthOfField;
    else
        parameters.flags &= ~kEffect_DepthOfField;
}

void qzPostEffectPass::SetFocusDistances(float a, float b, float c) {
    // Each limit builds on the value already clamped, so the order of these lines matters and the
    // three distances keep rising. Input 5, 3, 20 gives 5, 5.01, 20, and three zeros give 0.01,
    // 0.02, 0.03.
    parameters.focusNear = std::max(a, 0.01f);
    parameters.focusMiddle = std::max(b, parameters.focusNear + 0.01f);
    parameters.focusFar = std::max(c, parameters.focusMiddle + 0.01f);
}

void qzPostEffectPass::SetBloomIntensity(float intensity) {
    // Stored unclamped; Render treats zero and below as bloom switched off.
    parameters.bloomIntensity = intensity;
}

void qzPostEffectPass::CopyParameters(uint32_t frameIndex) {
    // The whole record is replaced, which also brings back an anti-aliasing flag that the throttle
    // cleared in this slot two frames earlier. The live parameters never see that change.
    frames[frameIndex & 1] = parameters;
}

bool qzPostEffectPass::FlatScene(const qzRenderLayer& layer, int32_t sceneTarget, uint32_t* colour) const {
    // The colour may be written even when the answer ends up false, because a later layer can
    // still spoil the image. Callers have to test the result before using it.
    bool cleared = false;
    for (const auto* link = qzRenderList::Layers().head; link; link = link->next) {
        const qzRenderLayer& each = *link->item;
        // For the layer being recorded only what comes ahead of this pass matters, so the pass
        // itself is handed to the check below; layers before it are checked with null.
        const bool last = &each == &layer;
        bool writesScene = false;
        // A match in any target slot counts as writing the scene, not just slot 0.
        for (int32_t target : each.renderTargets) writesScene = writesScene || target == sceneTarget;
        // A post draw may bind any target, so one ahead of this pass counts wherever its layer draws.
        if (!each.DrawsNothingBefore(last ? this : nullptr) &&
            (writesScene || each.PostDrawCount() != 0 || last))
            return false;
        if (writesScene && (each.flags & qzRenderLayer::kFlag_Enabled) &&
            (each.flags & qzRenderLayer::kFlag_ClearColor)) {
            // Only a full clear through slot 0 leaves one known colour. A later clear of that kind
            // overwrites the colour of an earlier one, so the last one decides.
            if (each.renderTargets[0] != sceneTarget || !each.ClearsEveryPixel()) return false;
            cleared = true;
            *colour = each.clearColor;
        }
        // Without a clear the target still holds pixels from before, so an untouched scene is not
        // reported as flat.
        if (last) return cleared;
    }
    // The given layer was not in the list, so nothing can be said about the image.
    return false;
}

void qzPostEffectPass::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    if (!qzShaderTable::IsLoaded()) return;
    const qzRenderDevice* device = qzRenderDevice::Instance();
    // The slot follows the parity of the update frame: frame 7 uses slot 1, frame 8 slot 0.
    // RenderCallback applies the same mask to the render frame.
    const uint32_t frameIndex = device ? device->updateFrameIndex & 1 : 0;
    // The copy comes first because the flatness test below reads the scene target from it.
    CopyParameters(frameIndex);
    SceneImage& scene = scenes[frameIndex];
    scene.flat = FlatScene(layer, frames[frameIndex].sceneTarget, &scene.colour);
    // The callback changes shaders, constants, textures, targets and states behind the stream's back:
    // the cache starts over, and what the layer's later draws take for granted is recorded again.
    context.WriteCallback(&qzPostEffectPass::RenderCallback, this, true);
    // Render leaves these three stages on clamp, so wrap is recorded again for the layer's later
    // draws.
    for (uint32_t stage = 0; stage < 3; ++stage)
        RecordStageStatePair(context, stage, gpu::address::kWrap, gpu::address::kWrap);
    // Render ends with alpha writes masked off; the layer's own blend block replaces that.
    context.SetBlendState(layer.stateBlock.blend);
}

// ---- render thread -------------------------------------------------------------------------------

void qzPostEffectPass::RenderCallback(void* pass) {
    const qzRenderDevice* device = qzRenderDevice::Instance();
    if (!pass || !device) return;
    qzPostEffectPass* self = static_cast<qzPostEffectPass*>(pass);
    // Uses the frame being executed, not the one being recorded, since the engine thread may be
    // filling the other slot now.
    const uint32_t frameIndex = device->renderFrameIndex & 1;
    self->Render(self->frames[frameIndex], self->scenes[frameIndex]);
}

uint32_t qzPostEffectPass::Throttle(uint32_t flags, float gpuTime) {
    // With anti-aliasing not requested the countdown stands still.
    if (!(flags & kEffect_AntiAliasing)) return flags;
    // The limits are about 15.9 ms and 14.3 ms. A 17 ms frame sets the count to 60, a 15 ms frame
    // leaves it as it is, and a 13 ms frame takes one off. The sixtieth fast frame brings it to 0
    // and already draws with anti-aliasing. The gap between the limits keeps the effect from
    // flickering on and off around one value.
    if (gpuTime > kSlowFrame)
        m_throttle = kThrottleFrames;
    else if (m_throttle != 0 && gpuTime < kFastFrame)
        --m_throttle;
    if (m_throttle != 0) flags &= ~kEffect_AntiAliasing;
    return flags;
}

void qzPostEffectPass::Render(PostParameters& p, const SceneImage& sceneImage) {
    qzRenderDevice* renderDevice = qzRenderDevice::Instance();
    gpu::Device* device = renderDevice ? renderDevice->Device() : nullptr;
    qzRenderTargetTable* table = qzRenderTargetTable::Instance();
    qzGpuBuffer* quad = qzGpuResources::TexturedQuad();
    // These exits come before the first device call, so a missing resource leaves the device state
    // as it was.
    if (!device || !table || !quad || !quad->deviceBuffer) return;
    const qzRenderTargetTable::Entry* scene = table->Find(p.sceneTarget);
    if (!scene) return;

    const qzRenderThread* thread = qzRenderThread::Instance();
    // The throttled flags are stored back into the frame slot. Without a render thread the time is
    // 0, which counts as a fast frame.
    p.flags = Throttle(p.flags, thread ? thread->GpuTime() : 0.0f);

    // Filters too: the sprites drawn before leave their own, and each mix is a program of its own to a
    // software driver.
    for (uint32_t stage = 0; stage < 3; ++stage) {
        // Clamping makes filter taps beyond the border repeat the edge pixel instead of fetching
        // from the opposite side.
        device->SetSamplerState(stage, gpu::SamplerState::kAddressU, gpu::address::kClamp);
        device->SetSamplerState(stage, gpu::SamplerState::kAddressV, gpu::address::kClamp);
        device->SetSamplerState(stage, gpu::SamplerState::kMinFilter, uint32_t(gpu::TextureFilter::kLinear));
        device->SetSamplerState(stage, gpu::SamplerState::kMagFilter, uint32_t(gpu::TextureFilter::kLinear));
    }
    renderDevice->SetFormatDeclaration(kPostVertexFormat);
    // An instanced draw before this may have left stream 0 repeating per instance; a frequency of
    // 1 makes the quad an ordinary draw again.
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
    device->SetStreamSource(0, quad->deviceBuffer, 0, quad->stride);
    ApplyBlend(device, kBlendOpaque);
    ApplyDepth(device, kDepthOff);
    device->SetRenderState(gpu::RenderState::kCullMode, gpu::cull::kNone);

    const float bw = float(renderDevice->backBufferWidth), bh = float(renderDevice->backBufferHeight);
    const bool depthOfField = (p.flags & kEffect_DepthOfField) != 0;
    const bool bloom = (p.flags & kEffect_Bloom) != 0 && p.bloomIntensity > 0.0f;
    const qzRenderTargetTable::Entry* blurA = table->Find(p.blurTargetA);
    const qzRenderTargetTable::Entry* blurB = table->Find(p.blurTargetB);
    // Both blur targets are needed, since the passes bounce between them. If one is missing, depth
    // of field and bloom drop out of the shader choice and the composite still runs.
    const bool blurred = (depthOfField || bloom) && blurA && blurB;
    const bool antiAliasing = (p.flags & kEffect_AntiAliasing) != 0;
    const bool lensWarp = (p.flags & kEffect_LensWarp) != 0;
    const int32_t composite =
        qzShaderTable::SelectPost(depthOfField && blurred, bloom && blurred, antiAliasing,
                                  (p.flags & kEffect_Bit3) != 0, lensWarp, (p.flags & kEffect_Bit4) != 0);

    // Every tap of a one-colour image reads that colour, so the composite writes it everywhere unless
    // the warp blacks out the corners or a blur rounds it: a flat fill writes the same pixels without
    // the edge search's nine reads a pixel.
    if (sceneImage.flat && !blurred && !lensWarp && HasShaders(qzShaderTable::kSlot_Fade)) {
        // The inputs are emptied before the target changes, so the result target is not bound as a
        // texture while it is written.
        BindTexture(device, 0, nullptr);
        BindTexture(device, 1, nullptr);
        BindTarget(*renderDevice, p.resultTarget);
        SetViewport(device, renderDevice->backBufferWidth, renderDevice->backBufferHeight);
        ApplyBlend(device, kBlendOpaqueRgb);
        BindPair(device, qzShaderTable::kSlot_Fade);
        float colour[4];
        ColourToFloats(sceneImage.colour, colour);
        device->SetPixelShaderConstantF(0, colour, 1);
        DrawQuad(device);
        // The composite's program is made ready before the first frame with a picture in the scene.
        qzDrawCombination combination;
        // These fields mirror the state of the composite draw further down; a change there has to
        // be made here too.
        combination.pair = qzShaderTable::Pair(composite);
        combination.blend = &kBlendOpaqueRgb;
        combination.depth = &kDepthOff;
        combination.raster = &kRasterNoCull;
        combination.geometryFormat = kPostVertexFormat;
        combination.sampling = SceneSampling(*scene);
        qzDrawWarmup::Request(combination);
        UnbindTextures(device);
        return;
    }

    if (blurred) {
        // Downsample the scene into the first blur target.
        BindTarget(*renderDevice, p.blurTargetA);
        // The viewport takes the blur target's size, so the full quad shrinks the scene to fit it.
        SetViewport(device, blurA->width, blurA->height);
        BindPair(device, qzShaderTable::kSlot_PostCopy);
        // One back-buffer texel, then half of one: at 1280 by 720 that is 1/1280, 1/720, 1/2560
        // and 1/1440.
        const float texel[4] = {1.0f / bw, 1.0f / bh, 0.5f / bw, 0.5f / bh};
        device->SetVertexShaderConstantF(0, texel, 1);
        BindTexture(device, 0, scene);
        BindTexture(device, 1, nullptr);
        DrawQuad(device);

        // Vertically from the first target into the second, then horizontally back.
        const struct {
            const qzRenderTargetTable::Entry* source;
            const qzRenderTargetTable::Entry* target;
            int32_t targetIndex;
            int32_t slot;
            bool vertical;
        } passes[2] = {{blurA, blurB, p.blurTargetB, qzShaderTable::kSlot_BlurVertical, true},
                       {blurB, blurA, p.blurTargetA, qzShaderTable::kSlot_BlurHorizontal, false}};
        for (const auto& pass : passes) {
            const float tw = float(pass.target->width), th = float(pass.target->height);
            // In the second pass stage 0 still holds blurA from the first, and blurA is about to
            // become the target. Sampling a target while drawing into it gives undefined results.
            BindTexture(device, 0, nullptr);
            BindTarget(*renderDevice, pass.targetIndex);
            SetViewport(device, pass.target->width, pass.target->height);
            BindPair(device, pass.slot);
            // Only x carries the step; the direction lies in the chosen program. A 320 by 180
            // target gets 1/180 vertically and 1/320 horizontally.
            const float step[4] = {pass.vertical ? 1.0f / th : 1.0f / tw, 0.0f, 0.0f, 0.0f};
            device->SetPixelShaderConstantF(0, step, 1);
            const float half[4] = {0.5f / tw, 0.5f / th, 0.5f / tw, 0.5f / th};
            device->SetVertexShaderConstantF(0, half, 1);
            BindTexture(device, 0, pass.source);
            DrawQuad(device);
        }
    }

    // The composite.
    BindPair(device, composite);
    BindTexture(device, 0, nullptr);
    BindTexture(device, 1, nullptr);
    BindTarget(*renderDevice, p.resultTarget);
    SetViewport(device, renderDevice->backBufferWidth, renderDevice->backBufferHeight);
    ApplyBlend(device, kBlendOpaqueRgb);
    // Without a first blur target the back-buffer size stands in, which keeps the divisions below
    // valid.
    const float blurW = blurA ? float(blurA->width) : bw, blurH = blurA ? float(blurA->height) : bh;
    const float half[4] = {0.5f / bw, 0.5f / bh, 0.5f / blurW, 0.5f / blurH};
    device->SetVertexShaderConstantF(0, half, 1);
    if (antiAliasing) {
        // The rows are contiguous, so one call fills registers 0 to 4. The first four are offsets
        // in back-buffer pixels turned into texture units, and the last holds plain factors. Bloom
        // uses register 6 and the warp 8 to 10, so the uploads do not overlap.
        const float edge[5][4] = {{1.0f / bw, 1.0f / bh, 0.0f, 0.0f},
                                  {-0.5f / bw, -0.5f / bh, 0.5f / bw, 0.5f / bh},
                                  {-2.0f / bw, -2.0f / bh, 2.0f / bw, 2.0f / bh},
                                  {8.0f / bw, 8.0f / bh, -4.0f / bw, -4.0f / bh},
                                  {1.0f, -1.0f, 0.25f, -0.25f}};
        device->SetPixelShaderConstantF(0, edge[0], 5);
    }
    if (bloom) {
        const float intensity[4] = {p.bloomIntensity, 0.0f, 0.0f, 0.0f};
        device->SetPixelShaderConstantF(6, intensity, 1);
    }
    if (lensWarp) {
        const HmdDescription& hmd = GetHmdDescription();
        // An unset screen size falls back to 1 because it is a divisor below.
        const float size = hmd.horizontalScreenSize > 0.0f ? hmd.horizontalScreenSize : 1.0f;
        // The lens offset from the middle of one eye's half, in units of half that half's width.
        // Size 0.16 and separation 0.064 give (0.04 - 0.032) * 4 / 0.16 = 0.2.
        const float centre = (size * 0.25f - hmd.lensSeparation * 0.5f) * 4.0f / size;
        const float ww = renderDevice->windowWidth ? float(renderDevice->windowWidth) : bw;
        const float wh = renderDevice->windowHeight ? float(renderDevice->windowHeight) : bh;
        const float lens[4] = {bw * 0.5f / ww, bh / wh, 0.8f, centre};
        device->SetPixelShaderConstantF(8, lens, 1);
        // This is the absolute value of -0.8 - centre. With centre 0.2, r is 1, the polynomial
        // gives 1 + 0.18 + 0.115 = 1.295, and its inverse is about 0.772.
        const float r = -0.8f - centre < 0.0f ? 0.8f + centre : -0.8f - centre;
        const float r2 = r * r;
        const float scale = kLensK[0] + kLensK[1] * r2 + kLensK[2] * r2 * r2 + kLensK[3] * r2 * r2 * r2;
        const float inverse[4] = {1.0f / scale, 0.0f, 0.0f, 0.0f};
        device->SetPixelShaderConstantF(9, inverse, 1);
        device->SetPixelShaderConstantF(10, kLensK, 1);
    }
    BindTexture(device, 0, scene);
    // Both blur passes leave their final image in blurA. Otherwise stage 1 stays empty from the
    // unbinding above.
    if (blurred) BindTexture(device, 1, blurA);
    DrawQuad(device);

    UnbindTextures(device);
}
