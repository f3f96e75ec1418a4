/*
 * Draws quads of an animation page, either one frame's quad or the whole built page. Draw first
 * settles on a page whose textures and buffer are ready, then sets the states asked for by
 * quadFlags, the shader pair, the constants, the textures and the buffers, and records an indexed
 * draw. Afterwards it puts back the layer's blend and depth states and the linear filter, so its
 * own choices do not carry over to the next draw. InterfaceDrawCombination describes the plain
 * unlit variant of the same quad as a bundle of states.
 */
#include "engine/render/qzSpriteQuadRenderable.h"

#include <algorithm>
#include <cmath>

#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "sys/gpu/gpu.h"

namespace gpu = sys::gpu;

const qzBlendBlock kBlendAlphaRgb = {
    1, gpu::blend::kSrcAlpha, gpu::blend::kInvSrcAlpha, gpu::blend::kOne, gpu::blend::kZero, 0x7};
// The destination factor of one makes this additive: a source of 0.8 at alpha 0.5 over 0.3 gives
// 0.4 + 0.3 = 0.7.
const qzBlendBlock kBlendAlphaAdd = {
    1, gpu::blend::kSrcAlpha, gpu::blend::kOne, gpu::blend::kOne, gpu::blend::kZero, 0xF};

namespace {

constexpr uint32_t kFilterPoint = uint32_t(gpu::TextureFilter::kPoint);
constexpr uint32_t kFilterLinear = uint32_t(gpu::TextureFilter::kLinear);

bool PageReady(const qzAnimPage* page) {
    return page && page->TexturesCreated() && page->mainTexture && page->mainTexture->IsReady() &&
           page->quadBuffer;
}

// The projection with its far plane moved in by 10 x bias. A projection whose planes cannot be read
// back (no perspective depth term) stays as it is.
Matrix4 FarPlaneBiased(Matrix4 p, float bias) {
    // The planes are recovered from p22 = f / (f - n) and p23 = -n * f / (f - n). With near 1 and
    // far 11 these are 1.1 and -1.1, which give back 11 and 1; a bias of 0.1 moves far to 10, so a
    // = 1.111 and b = -1.111. A positive bias thus raises the depth of points beyond the near
    // plane.
    const float p22 = p.m[2][2], p23 = p.m[2][3];
    if (p22 == 1.0f) return p;
    const float farZ = -p23 / (p22 - 1.0f);
    // Guards the division below; a p23 of 0, for instance, gives a farZ of 0 and ends here.
    if (p23 == farZ) return p;
    const float nearZ = p23 * farZ / (p23 - farZ);
    const float movedFar = farZ - 10.0f * bias;
    if (movedFar == nearZ) return p;
    const float a = movedFar / (movedFar - nearZ);
    const float b = -nearZ * movedFar / (movedFar - nearZ);
    if (!std::isfinite(a) || !std::isfinite(b)) return p;
    p.m[2][2] = a;
    p.m[2][3] = b;
    return p;
}

} // namespace

qzSpriteQuadRenderable::qzSpriteQuadRenderable() : qzRenderable(kFlag_Cull), receiver(this, true) {}

qzDrawCombination qzSpriteQuadRenderable::InterfaceDrawCombination(const qzDrawSampling& sampling) {
    qzDrawCombination combination;
    // With the flags all false the lookup index is 0, which is slot 0.
    combination.pair = qzShaderTable::Pair(
        qzShaderTable::SelectSprite(false, false, false, false, false, false, false, false, false, false));
    combination.blend = &kBlendAlpha;
    combination.depth = &kDepthOff;
    combination.raster = &kRasterNoCull;
    combination.geometryFormat = int32_t(qzAnimPage::kVertexFormat);
    combination.sampling = sampling;
    return combination;
}

qzSpriteQuadRenderable::~qzSpriteQuadRenderable() {
    // The receiver was given a pointer to this object, so it is unlinked before the object goes
    // away.
    receiver.Unlink();
}

qzAnimPage* qzSpriteQuadRenderable::PageToDraw() const {
    if (!currentPage) return nullptr;
    // Pumping may complete the load, hence the second check; the fallback page is used only if the
    // current one is still not ready.
    if (!PageReady(currentPage)) qzAnimBank::PumpPageLoads();
    if (PageReady(currentPage)) return currentPage;
    return PageReady(fallbackPage) ? fallbackPage : nullptr;
}

void qzSpriteQuadRenderable::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    // A zero alpha byte returns before PageToDraw, so an invisible quad does not pump page loads
    // either.
    if (!currentPage || (color >> 24) == 0) return;
    qzAnimPage* page = PageToDraw();
    if (!page) return;
    // With six indices a quad, 3 built quads hold 18 indices, so 12 is the last firstIndex that
    // passes. The sum is done in 64 bits so it cannot wrap.
    const uint32_t builtQuads = page->BuiltQuadCount();
    // A frame quad the page's buffer does not hold would draw vertices past its end.
    if (builtQuads == 0 || (firstIndex >= 0 && uint64_t(firstIndex) + qzAnimPage::kIndicesPerQuad >
                                                   uint64_t(builtQuads) * qzAnimPage::kIndicesPerQuad))
        return;

    // The order of these tests sets the priority, as a later call replaces an earlier one:
    // additive wins over opaque, and opaque over the alpha variants. With no blend flag the
    // current state stays.
    if (quadFlags & (kQuad_BlendAlphaB | kQuad_BlendAlphaRgb))
        context.SetBlendState(quadFlags & kQuad_BlendAlphaRgb ? &kBlendAlphaRgb : &kBlendAlpha);
    if (quadFlags & (kQuad_BlendAlpha | kQuad_BlendOpaque))
        context.SetBlendState(quadFlags & kQuad_BlendOpaque ? &kBlendOpaque : &kBlendAlpha);
    if (quadFlags & kQuad_BlendAlphaAdd) context.SetBlendState(&kBlendAlphaAdd);
    if (quadFlags & kQuad_DepthWriteOnly) context.SetDepthState(&kDepthWriteOnly);
    if (quadFlags & kQuad_PointFilter) context.WriteSamplerFilter(0, kFilterPoint, kFilterPoint);

    const bool lit = (quadFlags & kQuad_Lit) != 0;
    // The receiver holds four lights; a larger count must not upload what lies past them.
    const uint32_t lights = lit ? std::min(receiver.lightCount, qzLightReceiver::kMaxLights) : 0;
    const bool pageBounds = (quadFlags & kQuad_PageBounds) != 0;
    const uint32_t format = page->ImageFormat();
    // The light flags are cumulative, as the lookup requires: two lights give true, true, false,
    // false. Outside the scene layer, lit by two lights, without page bounds or a special format,
    // the index is 512 + 256 + 128 = 896, whose rank is slot 48.
    const int32_t slot =
        qzShaderTable::SelectSprite(layer.Bit() == qzRenderLayer::kBit_Scene, lit, lights >= 1, lights >= 2,
                                    lights >= 3, lights >= 4, pageBounds, format == kAnimImage_Dxt1Pair,
                                    format == kAnimImage_Dxt1Pair5, format == kAnimImage_Dxt1Dxt5);
    if (const qzShaderPair* pair = qzShaderTable::Pair(slot)) context.SetShaderPair(pair);

    Matrix4 worldMatrix = world;
    // Rounds the x and y translation to the nearest 1/64: 1.01 becomes 65 / 64 = 1.015625. This
    // changes the local copy, so world keeps its exact position.
    if (snap) {
        worldMatrix.m[0][3] = std::floor(worldMatrix.m[0][3] * 64.0f + 0.5f) / 64.0f;
        worldMatrix.m[1][3] = std::floor(worldMatrix.m[1][3] * 64.0f + 0.5f) / 64.0f;
    }
    const qzCamera* camera = layer.GetCamera();
    Matrix4 worldView;
    Matrix4::Multiply(worldView, camera->ViewMatrix(), worldMatrix);
    context.SetVertexConstants(kVReg_WorldView, &worldView.m[0][0], 4);
    Matrix4 projection = camera->projection;
    // Either mode alters a copy of the projection, leaving the camera's own untouched; the second
    // mode works from the unsnapped position.
    if (depthBias != 0.0f) {
        const Vec3 position = {world.m[0][3], world.m[1][3], world.m[2][3]};
        projection = depthBiasMode ? FarPlaneBiased(projection, depthBias)
                                   : camera->DepthBiasedProjection(depthBias, position);
    }
    context.SetVertexConstants(kVReg_Projection, &projection.m[0][0], 4);

    context.SetColorConstant(kPReg_Color, color);
    context.SetColorConstant(kPReg_SecondColor, secondColor);

    if (lit) {
        // A nonzero fourth component switches the override on; otherwise the frame's shared
        // ambient vector is used.
        const float* ambient = receiver.ambientOverride[3] != 0.0f
                                   ? receiver.ambientOverride
                                   : LightFrameConstants::Current().vectors[0];
        context.SetVertexConstants(kVReg_Ambient, ambient, 1);
        // A light takes two registers, so three lights upload six, read in one run from the start
        // of the array.
        if (lights) context.SetVertexConstants(kVReg_Lights, &receiver.lights[0].position[0], 2 * lights);
    }
    if (pageBounds) {
        const float bounds[4] = {page->left, page->top, page->width, page->height};
        context.SetVertexConstants(kVReg_PageBounds, bounds, 1);
        context.SetPixelConstant(kPReg_PixelConstant, pixelConstant);
    }

    context.WriteSkip4();
    context.SetTexture(0, page->mainTexture);
    // The range test relies on the two-texture formats having consecutive values.
    if (format >= kAnimImage_Dxt1Pair && format <= kAnimImage_Dxt1Dxt5)
        context.SetTexture(1, page->secondTexture);
    context.SetVertexBuffer(page->quadBuffer);
    context.SetIndexBuffer(qzAnimPage::QuadIndexBuffer());
    // A negative firstIndex selects the whole page. At four vertices and two triangles a quad, the
    // triangle count is half the vertex count: 5 quads give 20 vertices and 10 triangles.
    if (firstIndex < 0) {
        const uint32_t vertexCount = builtQuads * qzAnimPage::kVerticesPerQuad;
        context.DrawIndexedTriangles(vertexCount, 0, vertexCount / 2);
    } else {
        context.DrawIndexedTriangles(qzAnimPage::kVerticesPerQuad, uint32_t(firstIndex), 2);
    }

    // Stage 1 is cleared even if this draw did not use it, so a second page texture cannot stay
    // bound for later draws.
    context.ClearTextureStage(1);
    if (layer.stateBlock.blend) context.SetBlendState(layer.stateBlock.blend);
    if (layer.stateBlock.depth) context.SetDepthState(layer.stateBlock.depth);
    // Linear is written back as a fixed value, not a saved one, so the surrounding draws are
    // expected to use linear on stage 0.
    if (quadFlags & kQuad_PointFilter) context.WriteSamplerFilter(0, kFilterLinear, kFilterLinear);
}
