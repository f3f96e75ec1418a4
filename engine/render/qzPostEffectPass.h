// The post pass: composes the frame image from the lit scene with an optional depth-of-field blur, an
// optional bloom term, edge anti-aliasing and, in head-mounted display mode, a lens warp. It sits in
// the lit-scene layer's post-draw list; its Draw records one callback, and the work runs on the render
// thread with the copy of the parameters taken for that frame.
//
// The engine thread writes the parameters (script functions, boot) and copies them into the frame copy
// of the frame it records; the render thread reads only the copy of the frame it executes.
#pragma once

#include <cstdint>

#include "engine/render/qzRenderStateBlock.h"
#include "engine/render/qzRenderable.h"

// The pass's parameter record, 17 words.
struct PostParameters {
    uint32_t flags = 4;       // qzPostEffectPass::kEffect_*
    int32_t sceneTarget = 1;  // render target read as the scene image
    int32_t resultTarget = 2; // render target written with the result (-1 the back buffer)
    int32_t blurTargetA = 3;  // first blur target (the downsampled image)
    int32_t blurTargetB = 4;  // second blur target
    float focusNear = 5.0f;   // depth-of-field focus distances
    float focusMiddle = 10.0f;
    float focusFar = 20.0f;
    float bloomIntensity = 1.0f;
    uint32_t further[8] = {}; // parameters of effects nothing here sets
};
static_assert(sizeof(PostParameters) == 17 * 4);

// Opaque, colour channels only: the target keeps its alpha.
extern const qzBlendBlock kBlendOpaqueRgb;

class qzPostEffectPass : public qzRenderable {
public:
    // Effect flags.
    static constexpr uint32_t kEffect_DepthOfField = 0x1;
    static constexpr uint32_t kEffect_Bloom = 0x2;        // only with an intensity above 0
    static constexpr uint32_t kEffect_AntiAliasing = 0x4; // throttled by the GPU frame time
    static constexpr uint32_t kEffect_Bit3 = 0x8;         // shader variants nothing sets parameters for
    static constexpr uint32_t kEffect_Bit4 = 0x10;
    static constexpr uint32_t kEffect_LensWarp = 0x40; // head-mounted display mode

    // Frames anti-aliasing stays off after a slow one, and the limits of the GPU frame time.
    static constexpr uint32_t kThrottleFrames = 60;
    static constexpr float kSlowFrame = 1.0f / 63.0f;
    static constexpr float kFastFrame = 1.0f / 70.0f;

    // The lens distortion coefficients K0-K3 of the warp.
    static constexpr float kLensK[4] = {1.0f, 0.18f, 0.115f, 0.0f};

    qzPostEffectPass();

    // The one pass of the process, built before main.
    static qzPostEffectPass& Get();

    // Engine thread, while recording; nothing until the shader pak is loaded.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;
    // Copies the parameters into the frame copy of a frame index (0 or 1).
    void CopyParameters(uint32_t frameIndex);
    // Render thread, through the callback command: runs the pass with the frame copy of the frame being
    // executed.
    static void RenderCallback(void* pass);

    // Script functions. Depth of field on or off (flag bit 0).
    void SetDepthOfField(bool on);
    // near = max(a, 0.01), middle = max(b, near + 0.01), far = max(c, middle + 0.01).
    void SetFocusDistances(float a, float b, float c);
    void SetBloomIntensity(float intensity);

    // Render thread: one throttle step for a frame with these flags after a GPU frame of gpuTime
    // seconds; returns the flags the frame draws with (anti-aliasing cleared while the count runs).
    uint32_t Throttle(uint32_t flags, float gpuTime);
    uint32_t ThrottleCount() const { return m_throttle; }

    // Engine thread, while recording the lit-scene layer: whether the scene image is one colour this
    // frame, the colour of its clear, because no layer recorded so far draws into it (up to this pass
    // in the layer's post-draw list) and the last one to clear it clears all of it.
    bool FlatScene(const qzRenderLayer& layer, int32_t sceneTarget, uint32_t* colour) const;

    // What the frame copy knows of the scene image: one colour, with that colour (A8R8G8B8).
    struct SceneImage {
        bool flat = false;
        uint32_t colour = 0;
    };

    PostParameters parameters;
    PostParameters frames[2];
    SceneImage scenes[2];

private:
    void Render(PostParameters& frame, const SceneImage& scene);

    uint32_t m_throttle = 0; // frames left with anti-aliasing off; render thread only
};
