// The draw warm-up on the real OpenGL device (SDL's offscreen driver over Mesa): combinations a loading
// level asks for are drawn once between frames, leaving the frame's pixels, bindings and states as they
// were, and a combination a frame has drawn is not drawn again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzShaderTable.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/os/os.h"
#include "tests/support/GlFrame.h"

namespace draw_warmup_gl_test {

using namespace sys::gpu;
using T = qzShaderTable;

constexpr uint32_t kWidth = 16, kHeight = 8;
constexpr uint32_t kBackground = 0xFF336699u;

// Each test body runs inside an open frame: SetUp opens the window, loads the shaders and begins
// the frame, and TearDown ends it and releases the shader objects while the device still exists.
class DrawWarmupGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(gl.Open(kWidth, kHeight));
        d = gl.Device();
        ASSERT_NO_FATAL_FAILURE(shaders.Load(&resources, d, QZ_SHADER_SOURCES));
        device.BeginFrame();
    }
    void TearDown() override {
        // The device pointer is still null if opening the window failed; then there is no frame to
        // end and nothing on the device to release.
        if (d) {
            device.EndFrame(sys::QueryPerformanceCounter());
            // The queue is static, so an item left by EndFrame would stay there for the next test.
            delete qzGpuWorker::Queue().TryPop(); // no worker runs here
            T::ReleaseAll(d);
        }
        gl.Close();
        shaders.Release();
    }

    // Copies the back buffer into a system memory surface that can be locked, and returns it as
    // tightly packed rows. The checks are EXPECT because gtest's ASSERT macros return without a
    // value and do not compile in a function that returns one.
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> pixels(kWidth * kHeight);
        Surface* readback = nullptr;
        EXPECT_EQ(
            d->CreateOffscreenPlainSurface(kWidth, kHeight, Format::kA8R8G8B8, Pool::kSystemMem, &readback),
            Result::kOk);
        EXPECT_EQ(d->GetRenderTargetData(device.BackBuffer(), readback), Result::kOk);
        LockedRect locked{};
        EXPECT_EQ(readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
        // Copied row by row because the pitch may be larger than the 16 x 4 = 64 bytes of a row.
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[y * kWidth], static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch),
                        kWidth * 4);
        readback->UnlockRect();
        readback->Release();
        return pixels;
    }

    gl_frame::Window gl;
    // Refers into gl, which therefore has to be declared before it.
    qzRenderDevice& device = gl.device;
    Device* d = nullptr;
    qzResourceManager resources;
    gl_frame::StandardShaderPak shaders;
};

// The combinations the renderer's families draw with: plain and instanced vertex streams, the state
// blocks of the render list's layers and of the sprite batch.
std::vector<qzDrawCombination> Combinations() {
    auto make = [](int32_t slot, const qzBlendBlock* blend, const qzDepthBlock* depth,
                   const qzRasterBlock* raster, int32_t geometry, int32_t instances) {
        qzDrawCombination c;
        c.pair = T::Pair(slot);
        c.blend = blend, c.depth = depth, c.raster = raster;
        c.geometryFormat = geometry, c.instanceFormat = instances;
        return c;
    };
    // The rows must all differ, since the first test expects one queued entry for each. Their
    // order counts too: the vertex texture test takes index 4, the instanced particle draw. The
    // last row has null state blocks, so the warm-up has to cope with a combination that names
    // none.
    return {
        make(T::kSlot_Sprite2D, &kBlendAlpha, &kDepthOff, &kRasterNoCull, 4, -1),
        make(T::kSlot_Sprite2D, &kBlendAdditive, &kDepthOff, &kRasterNoCull, 4, -1),
        make(T::kSlot_Fade, &kBlendAlpha, &kDepthOff, &kRasterNoCull, 0, -1),
        make(T::kSlot_Text, &kBlendOpaque, &kDepthTestWrite, &kRasterCullCW, 33, -1),
        make(T::kParticleBFirst, &kBlendAdditive, &kDepthWriteOnly, &kRasterNoCull, 5, 18),
        make(T::kSlot_FinalBlit, nullptr, nullptr, nullptr, 5, -1),
    };
}

// The sprite draw sampling textures of each kind the driver tells apart: format, power-of-two sides,
// mip levels, address and filter modes.
std::vector<qzDrawCombination> SamplingCombinations() {
    using S = qzDrawSampling;
    // Entries three and four differ in the width bit alone, so the shape has to be part of what
    // tells combinations apart.
    const S samplings[] = {
        {uint32_t(Format::kA1R5G5B5), S::kShape_WidthPow2 | S::kShape_HeightPow2, address::kClamp,
         uint32_t(TextureFilter::kPoint)},
        {uint32_t(Format::kA1R5G5B5), S::kShape_WidthPow2 | S::kShape_HeightPow2, 0, 0},
        {uint32_t(Format::kA8R8G8B8), 0, address::kMirror, 0},
        {uint32_t(Format::kA8R8G8B8), S::kShape_WidthPow2, address::kMirror, 0},
        {uint32_t(Format::kDxt5), S::kShape_HeightPow2 | S::kShape_Mipped, address::kWrap,
         uint32_t(TextureFilter::kLinear)},
    };
    std::vector<qzDrawCombination> out;
    for (const S& sampling : samplings) {
        qzDrawCombination c;
        c.pair = T::Pair(T::kSlot_Sprite2D);
        // Everything except the sampling equals the first row of Combinations, so these entries
        // count as new ones through their sampling alone.
        c.blend = &kBlendAlpha, c.depth = &kDepthOff, c.raster = &kRasterNoCull;
        c.geometryFormat = 4;
        c.sampling = sampling;
        out.push_back(c);
    }
    return out;
}

// Sets up a frame with unusual states, a partial viewport and a bound texture, runs the warm-up,
// and then reads everything back. Any state the warm-up changes without restoring it shows up as a
// difference from the saved values.
TEST_F(DrawWarmupGl, WarmsEachCombinationOnceAndLeavesNoPixelBindingOrStateBehind) {
    ASSERT_EQ(d->Clear(0, nullptr, clear::kTarget, kBackground, 1.0f, 0), Result::kOk);
    // States unlike every block's, so that one left behind shows.
    const std::pair<RenderState, uint32_t> states[] = {{RenderState::kAlphaBlendEnable, 1},
                                                       {RenderState::kSrcBlend, blend::kDestAlpha},
                                                       {RenderState::kDestBlend, blend::kInvDestAlpha},
                                                       {RenderState::kSrcBlendAlpha, blend::kZero},
                                                       {RenderState::kDestBlendAlpha, blend::kOne},
                                                       {RenderState::kColorWriteEnable, 0x7},
                                                       {RenderState::kZEnable, 1},
                                                       {RenderState::kZWriteEnable, 0},
                                                       {RenderState::kZFunc, cmp::kGreater},
                                                       {RenderState::kStencilEnable, 1},
                                                       {RenderState::kStencilRef, 3},
                                                       {RenderState::kStencilFunc, cmp::kEqual},
                                                       {RenderState::kCullMode, cull::kCCW},
                                                       {RenderState::kFillMode, fill::kSolid}};
    for (const auto& [state, value] : states) ASSERT_EQ(d->SetRenderState(state, value), Result::kOk);
    const Viewport viewport{2, 1, 9, 5, 0.25f, 0.75f};
    ASSERT_EQ(d->SetViewport(viewport), Result::kOk);
    // Read after the clear and before any warm-up, as the reference for the comparison below.
    const std::vector<uint32_t> before = Pixels();

    // Stage 0's texture and sampler states, unlike any sampling's.
    sys::gpu::Texture* bound = nullptr;
    ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, Format::kA8R8G8B8, Pool::kDefault, &bound), Result::kOk);
    ASSERT_EQ(d->SetTexture(0, bound), Result::kOk);
    const std::pair<SamplerState, uint32_t> samplerStates[] = {
        {SamplerState::kAddressU, address::kBorder},
        {SamplerState::kAddressV, address::kClamp},
        {SamplerState::kMinFilter, uint32_t(TextureFilter::kAnisotropic)},
        {SamplerState::kMagFilter, uint32_t(TextureFilter::kLinear)}};
    for (const auto& [state, value] : samplerStates)
        ASSERT_EQ(d->SetSamplerState(0, state, value), Result::kOk);

    std::vector<qzDrawCombination> wanted = Combinations();
    for (const qzDrawCombination& c : SamplingCombinations()) wanted.push_back(c);
    for (const qzDrawCombination& c : wanted) {
        // The warm-up's record is reached through static functions, so this also requires that no
        // earlier test in the process left these combinations marked as ready.
        EXPECT_FALSE(qzDrawWarmup::IsReady(c));
        qzDrawWarmup::Request(c);
        qzDrawWarmup::Request(c); // asked for twice, queued once
    }
    // Six combinations plus five samplings make 11, although 22 requests were made.
    EXPECT_EQ(qzDrawWarmup::PendingCount(), wanted.size());
    // Returns how many combinations it drew, here the whole queue in one call.
    EXPECT_EQ(qzDrawWarmup::RunPending(device), wanted.size());
    EXPECT_EQ(qzDrawWarmup::PendingCount(), 0u);
    for (const qzDrawCombination& c : wanted) EXPECT_TRUE(qzDrawWarmup::IsReady(c));
    // Ready combinations are not queued again.
    for (const qzDrawCombination& c : wanted) qzDrawWarmup::Request(c);
    EXPECT_EQ(qzDrawWarmup::PendingCount(), 0u);

    // Compares all 16 x 8 pixels, so a warm-up draw that reached the back buffer and changed a
    // single one fails here.
    EXPECT_EQ(Pixels(), before) << "the warm-up drew into the frame";
    for (const auto& [state, value] : states) {
        uint32_t now = 0;
        EXPECT_EQ(d->GetRenderState(state, &now), Result::kOk);
        EXPECT_EQ(now, value) << "render state " << uint32_t(state);
    }
    for (const auto& [state, value] : samplerStates) {
        uint32_t now = 0;
        EXPECT_EQ(d->GetSamplerState(0, state, &now), Result::kOk);
        EXPECT_EQ(now, value) << "sampler state " << uint32_t(state);
    }
    sys::gpu::Texture* stage0 = nullptr;
    ASSERT_EQ(d->GetTexture(0, &stage0), Result::kOk);
    EXPECT_EQ(stage0, bound);
    // GetTexture hands out a reference of its own, which is given back here; the reference from
    // CreateTexture is released separately below.
    if (stage0) stage0->Release();
    // Unbound first, so that the device no longer uses the texture when the test gives up its own
    // reference.
    d->SetTexture(0, nullptr);
    bound->Release();
    Viewport after{};
    ASSERT_EQ(d->GetViewport(&after), Result::kOk);
    EXPECT_EQ(after.x, viewport.x);
    EXPECT_EQ(after.y, viewport.y);
    EXPECT_EQ(after.width, viewport.width);
    EXPECT_EQ(after.height, viewport.height);
    EXPECT_EQ(after.minZ, viewport.minZ);
    EXPECT_EQ(after.maxZ, viewport.maxZ);
    Surface* target = nullptr;
    ASSERT_EQ(d->GetRenderTarget(0, &target), Result::kOk);
    // The warm-up may draw into another target, but the back buffer must be in slot 0 again
    // afterwards.
    EXPECT_EQ(target, device.BackBuffer());
    if (target) target->Release();
    // The remaining slots must be empty, or the frame's later draws would write to a leftover
    // target as well.
    for (uint32_t slot = 1; slot < kMaxRenderTargets; ++slot) {
        Surface* other = nullptr;
        // The result is not checked because the pointer decides: it starts as null, so a call that
        // writes nothing reads as an empty slot.
        d->GetRenderTarget(slot, &other);
        EXPECT_EQ(other, nullptr) << "slot " << slot;
        if (other) other->Release();
    }
}

TEST_F(DrawWarmupGl, SamplingsNoTextureCanHaveAreIgnored) {
    for (Format format : {Format::kD24S8, Format::kD16, Format::kIndex16, Format(12345u)}) {
        // Starts from a sampling that the first test queues successfully and changes its format
        // alone, so a refusal can come from nothing else.
        qzDrawCombination c = SamplingCombinations()[0];
        c.sampling.format = uint32_t(format);
        qzDrawWarmup::Request(c);
        // Checked inside the loop, so a failure names the format that was queued by mistake.
        EXPECT_EQ(qzDrawWarmup::PendingCount(), 0u) << uint32_t(format);
    }
}

// A particle draw reads its curve texture in the vertex shader: what that texture is tells combinations
// apart, the warm-up binds one of its kind there, and the frame's vertex texture is bound again after.
TEST_F(DrawWarmupGl, AVertexTextureIsPartOfTheCombinationAndIsPutBack) {
    sys::gpu::Texture* frameCurves = nullptr;
    ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, Format::kA32B32G32R32F, Pool::kDefault, &frameCurves),
              Result::kOk);
    ASSERT_EQ(d->SetTexture(kVertexSampler0, frameCurves), Result::kOk);

    qzDrawCombination plain = Combinations()[4]; // the instanced particle draw
    qzDrawCombination curves = plain;
    curves.vertexSampling.format = uint32_t(Format::kA32B32G32R32F);
    // The three combinations differ in the vertex sampling alone: plain leaves it at its default,
    // while curves and otherCurves share a format and differ in the width bit. Three pending
    // entries show that format and shape both count.
    curves.vertexSampling.shape = qzDrawSampling::kShape_WidthPow2;
    qzDrawCombination otherCurves = curves;
    otherCurves.vertexSampling.shape = 0;
    for (const qzDrawCombination* c : {&plain, &curves, &otherCurves}) qzDrawWarmup::Request(*c);
    EXPECT_EQ(qzDrawWarmup::PendingCount(), 3u);
    EXPECT_EQ(qzDrawWarmup::RunPending(device), 3u);
    for (const qzDrawCombination* c : {&plain, &curves, &otherCurves}) EXPECT_TRUE(qzDrawWarmup::IsReady(*c));

    sys::gpu::Texture* bound = nullptr;
    ASSERT_EQ(d->GetTexture(kVertexSampler0, &bound), Result::kOk);
    // Must be the frame's own texture and not the one the warm-up bound in its place.
    EXPECT_EQ(bound, frameCurves);
    if (bound) bound->Release();
    // A depth format is no texture a vertex shader reads: such a combination is ignored.
    qzDrawCombination depthCurves = curves;
    // Differs from the accepted curves in this format alone. It is also a combination that has not
    // been drawn, so the empty queue below means it was refused, not that it was ready.
    depthCurves.vertexSampling.format = uint32_t(Format::kD24S8);
    qzDrawWarmup::Request(depthCurves);
    EXPECT_EQ(qzDrawWarmup::PendingCount(), 0u);
    d->SetTexture(kVertexSampler0, nullptr);
    frameCurves->Release();
}

// Covers the link between ordinary drawing and the warm-up in both directions: executing a draw
// marks its combination as ready, and executing a context first runs the warm-ups that are
// pending.
TEST_F(DrawWarmupGl, WhatAFrameDrewIsReadyAndNotWarmedAgain) {
    ASSERT_TRUE(qzGpuResources::CreateAll());
    qzGpuBuffer* quad = qzGpuResources::FullScreenQuad();
    ASSERT_NE(quad, nullptr);
    qzRenderContext context;
    context.SetShaderPair(T::Pair(T::kSlot_Fade));
    context.SetBlendState(&kBlendAlpha);
    context.SetDepthState(&kDepthOff);
    context.SetRasterState(&kRasterNoCull);
    context.SetVertexBuffer(quad);
    context.WriteDraw(uint32_t(PrimitiveType::kTriangleStrip), 0, 2);
    // The calls above record into the context; the draw happens here, and with it the combination
    // becomes ready without any Request.
    context.Execute(device);
    qzDrawCombination drawn;
    drawn.pair = T::Pair(T::kSlot_Fade);
    drawn.blend = &kBlendAlpha, drawn.depth = &kDepthOff, drawn.raster = &kRasterNoCull;
    // Taken from the quad itself, because the combination has to match the vertex format of the
    // buffer that was bound for the draw.
    drawn.geometryFormat = quad->vertexFormat;
    EXPECT_TRUE(qzDrawWarmup::IsReady(drawn));
    qzDrawWarmup::Request(drawn);
    EXPECT_EQ(qzDrawWarmup::PendingCount(), 0u);
    // The same program with other states is a combination of its own.
    qzDrawCombination other = drawn;
    // The blend block is the single difference, which is enough to make the combination unknown
    // again.
    other.blend = &kBlendAdditive;
    EXPECT_FALSE(qzDrawWarmup::IsReady(other));
    qzDrawWarmup::Request(other);
    EXPECT_EQ(qzDrawWarmup::PendingCount(), 1u);
    // The next frame's execution draws it before its own records.
    qzRenderContext next;
    // This context holds a marker and no draw, so the other combination can become ready only
    // through the pending warm-up that Execute runs.
    next.WriteDebugMarker("frame");
    next.Execute(device);
    EXPECT_TRUE(qzDrawWarmup::IsReady(other));
    EXPECT_EQ(qzDrawWarmup::PendingCount(), 0u);
    // Released while the device is still open; TearDown closes it afterwards.
    qzGpuResources::ReleaseAll();
}

} // namespace draw_warmup_gl_test
