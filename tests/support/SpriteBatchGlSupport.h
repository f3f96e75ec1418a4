// The sprite batch on the real OpenGL device (SDL's offscreen driver over Mesa) for pixel tests: the
// handheld screen (256 x 192) shown twice its size, as the game shows it enlarged, our own 2-D pipeline
// from the shader pak, a resource manager for sheets and palettes, the batch and the game's view.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/qzCamera.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderStateBlock.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/gfx/PaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "tests/support/GlFrame.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace batch_gl_test {

constexpr uint32_t kScreenWidth = 256, kScreenHeight = 192;
constexpr uint32_t kWidth = 2 * kScreenWidth, kHeight = 2 * kScreenHeight;
constexpr uint32_t kBackground = 0xFF203040u;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// The colour of handheld pixel (x, y), alpha set: read at the window pixel that lies inside it under
// either pixel-centre convention.
inline uint32_t Handheld(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
    return pixels[size_t(2 * y + 1) * kWidth + 2 * x + 1] | 0xFF000000u;
}

// A one-frame sheet and its palette as nodes, with the frame's texture set: a reference on each.
struct SpriteArt {
    SpriteSheetNode* sheet = nullptr;
    PaletteNode* palette = nullptr;
    TextureSet* set = nullptr;
};

class BatchGlWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(m_width, m_height));

        ASSERT_NO_FATAL_FAILURE(m_shaders.Load(&m_shaderResources, m_gl.Device(), QZ_SHADER_SOURCES));

        qzTransformStack::Reset();
        ScreenFade::Get().Reset();
        m_resources = std::make_unique<sprite_test::ResourceService>();
        m_batch = std::make_unique<SpriteBatchRenderer>();
        // The game's view: an orthographic camera over the handheld screen (and the margins of a wider
        // window), two window pixels a handheld pixel, looking along +z.
        Matrix4::Orthographic(m_camera.projection, float(m_width) / 2.0f, float(m_height) / 2.0f, 1.0f,
                              1000.0f);
        Matrix4::LookAt(m_camera.view, {0, 0, -100}, {0, 0, 0}, {0, 1, 0});
        m_camera.UpdateMatrices(m_width, m_height);
    }
    void TearDown() override {
        TextureSetKeepAlive::ReleaseAll();
        // A reference a test keeps would make the next test's nodes shared with this one's.
        EXPECT_EQ(TextureSet::CacheCount(), 0u) << "a texture set reference was not given back";
        EXPECT_EQ(SpriteSheetNode::CacheCount(), 0u) << "a sheet reference was not given back";
        EXPECT_EQ(PaletteNode::CacheCount(), 0u) << "a palette reference was not given back";
        m_batch.reset();
        delete ScreenFade::Get().quad;
        ScreenFade::Get().quad = nullptr;
        for (qzResourceHandle* handle : m_handles) m_resources->manager.Release(handle);
        m_resources.reset(); // runs the release lists while the device lives
        qzShaderTable::ReleaseAll(m_gl.Device());
        m_shaders.Release();
        m_gl.Close();
    }

    // A 16 x 16 sheet of one frame (its corner at the origin) and a palette of colours, under name.an4
    // and name.pal; the caller gives the references back.
    SpriteArt AddSprite(const std::string& name, const std::vector<uint8_t>& pixels,
                        std::initializer_list<uint16_t> colours) {
        qzSpriteSheetWriter sheetWriter;
        sheetWriter.AddSingle(0, 1, pixels);
        qzResourceHandle* sheetHandle = m_resources->Add(name + ".an4", sheetWriter.Write());
        qzResourceHandle* paletteHandle = m_resources->Add(name + ".pal", qzPaletteWriter::WritePal(colours));
        SpriteArt art;
        art.sheet = SpriteSheetNode::Lookup(sheetHandle);
        art.palette = PaletteNode::Lookup(paletteHandle);
        m_resources->manager.Release(sheetHandle);
        m_resources->manager.Release(paletteHandle);
        if (art.sheet) art.set = TextureSet::Lookup(art.sheet, 0);
        return art;
    }

    // The frame as the user-interface layer records it into context (back buffer, alpha blend, no
    // depth), with the batch, executed as render frame; returns the back buffer's pixels.
    std::vector<uint32_t> RecordAndExecute(qzRenderContext& context, uint32_t frame) {
        const int32_t backBuffer[4] = {-1, -1, -1, -1};
        context.WriteSelectRenderTargets(backBuffer);
        context.WriteApplyRenderTargets();
        context.SetViewport(0, 0, uint16_t(m_width), uint16_t(m_height), 0.0f, 1.0f);
        context.WriteClear(true, true, kBackground, 1.0f, 0);
        qzRenderStateBlock{&kBlendAlpha, &kDepthOff, &kRasterNoCull}.Record(context);
        m_batch->Draw(context, &m_camera);
        m_batch->EndFrame();
        gl_frame::ExecuteContext(m_gl.device, context, frame);
        return gl_frame::ReadBackBuffer(m_gl.device, m_gl.Device(), m_width, m_height);
    }

    // The window's size: twice the handheld screen's unless a fixture sets a wider one before SetUp.
    uint32_t m_width = kWidth, m_height = kHeight;

    gl_frame::Window m_gl;
    qzResourceManager m_shaderResources;
    gl_frame::StandardShaderPak m_shaders;
    std::unique_ptr<sprite_test::ResourceService> m_resources;
    std::vector<qzResourceHandle*> m_handles; // released before the resources go
    std::unique_ptr<SpriteBatchRenderer> m_batch;
    qzCamera m_camera;
};

// The world with a command buffer of its own, rewound for each test, that frames record into.
class BatchGlFrameWorld : public BatchGlWorld {
protected:
    void SetUp() override {
        BatchGlWorld::SetUp();
        m_context.Rewind();
        m_context.Reset();
    }

    std::vector<uint32_t> RecordAndExecute() {
        return BatchGlWorld::RecordAndExecute(m_context, m_gl.device.renderFrameIndex);
    }

    qzRenderContext m_context{1u << 20};
};

} // namespace batch_gl_test
