// The renderable of an animation instance: draws the quad of the current frame (or every quad of the
// page) from an animation page's vertex buffer and the shared quad index buffer. Blend and depth
// blocks come from its flags, the shader pair from lighting, page-bounds mode and page format; the
// position can snap to whole pixels and the depth can be biased. A page whose textures are not ready
// yet is drawn from the fallback page. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzLightReceiver.h"
#include "engine/render/qzRenderStateBlock.h"
#include "engine/render/qzRenderable.h"

class qzAnimPage;

// Alpha blending that keeps the target's alpha channel (colour write mask 7).
extern const qzBlendBlock kBlendAlphaRgb;
// Source-alpha weighted additive blending.
extern const qzBlendBlock kBlendAlphaAdd;

class qzSpriteQuadRenderable : public qzRenderable {
public:
    // Bits of quadFlags. Blocks are recorded in the order 0x8/0x4, 0x2/0x1, 0x10: a later one wins.
    static constexpr uint32_t kQuad_BlendAlpha = 0x1;      // kBlendAlpha unless kQuad_BlendOpaque
    static constexpr uint32_t kQuad_BlendOpaque = 0x2;     // kBlendOpaque
    static constexpr uint32_t kQuad_BlendAlphaB = 0x4;     // kBlendAlpha unless kQuad_BlendAlphaRgb
    static constexpr uint32_t kQuad_BlendAlphaRgb = 0x8;   // kBlendAlphaRgb
    static constexpr uint32_t kQuad_BlendAlphaAdd = 0x10;  // kBlendAlphaAdd
    static constexpr uint32_t kQuad_DepthWriteOnly = 0x80; // kDepthWriteOnly
    static constexpr uint32_t kQuad_Lit = 0x100;           // lights and ambient sent, lit shaders
    static constexpr uint32_t kQuad_PageBounds = 0x400;    // page bounds and the pixel constant sent
    static constexpr uint32_t kQuad_PointFilter = 0x800;   // point filtering on stage 0 while drawn

    // The draw of an unlit, alpha-blended quad of a page of plain pictures in the user-interface layer
    // (a logo, a menu's art) sampling what it samples, for the warm-up of a screen that shows one.
    static qzDrawCombination InterfaceDrawCombination(const qzDrawSampling& sampling);

    // Vertex and pixel constant registers the draw writes.
    static constexpr uint32_t kVReg_WorldView = 0;
    static constexpr uint32_t kVReg_Projection = 4;
    static constexpr uint32_t kVReg_Ambient = 8;
    static constexpr uint32_t kVReg_Lights = 13; // two registers per light
    static constexpr uint32_t kVReg_PageBounds = 29;
    static constexpr uint32_t kPReg_Color = 0;
    static constexpr uint32_t kPReg_SecondColor = 1;
    static constexpr uint32_t kPReg_PixelConstant = 2;

    // Culled against the layer camera; the light receiver is linked.
    qzSpriteQuadRenderable();
    // Unlinks the light receiver; the base takes the quad out of every layer.
    ~qzSpriteQuadRenderable() override;

    // Records the draw; nothing without a ready page (current or fallback) or with colour alpha 0.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // The page drawn for this frame: the current page when its textures are ready (finished page
    // loads are pumped once when they are not), else the fallback page when it is ready, else none.
    qzAnimPage* PageToDraw() const;

    qzAnimPage* currentPage = nullptr;
    qzAnimPage* fallbackPage = nullptr;
    uint32_t quadFlags = 0;
    uint32_t color = 0xFFFFFFFFu; // A8R8G8B8 (bytes b, g, r, a); alpha 0 hides the sprite
    uint32_t secondColor = 0;
    int32_t firstIndex = -1; // start in the shared quad index buffer; -1 draws every quad of the page
    float pixelConstant[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float depthBias = 0.0f;
    uint8_t depthBiasMode = 0; // set: the far plane moves in by 10 x the bias
    uint8_t snap = 0;          // set: x and y translation rounded to whole pixels
    qzLightReceiver receiver;
};
