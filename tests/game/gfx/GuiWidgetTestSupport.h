// A frame of the 2-D batch with the current GUI manager's passes installed, over the recording fake
// device: named textures from a cache of the test's own, a test font in the process's font registry,
// and the draws the frame records read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTextureCache.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzGlyphAtlasWriter.h"
#include "tools/qzTextureWriter.h"

namespace widget_test {

// One draw (strip or indexed) with the state the stream had set up to it.
struct Draw {
    uint32_t code = 0; // kCmd_Draw or kCmd_DrawIndexed
    uint32_t primitiveType = 0, primitiveCount = 0, vertexCount = 0;
    std::string marker;
    float vertex[9][4] = {};
    const qzTexture* texture = nullptr;
    const qzGpuBuffer* vertices = nullptr;
    const qzIndexBuffer* indices = nullptr;
    uint32_t addressU = 0, addressV = 0;

    // Constants 0-3 applied to (x, y, 0, 1): x and y of the result.
    std::pair<float, float> Map(float x, float y) const {
        return {vertex[0][0] * x + vertex[0][1] * y + vertex[0][3], vertex[1][0] * x + vertex[1][1] * y + vertex[1][3]};
    }
    // Constant 8 back as 0xAARRGGBB.
    uint32_t Tint() const {
        auto byte = [](float v) { return uint32_t(v * 255.0f + 0.5f); };
        return byte(vertex[8][3]) << 24 | byte(vertex[8][0]) << 16 | byte(vertex[8][1]) << 8 | byte(vertex[8][2]);
    }
};

inline std::vector<Draw> Draws(const qzRenderContext& context) {
    std::vector<Draw> draws;
    Draw state;
    for (const layer_test::Record& r : layer_test::Records(context)) {
        if (r.code == 0xFFFFFFFFu) ADD_FAILURE() << "unreadable record";
        if (r.code == kCmd_VertexConstants) {
            const qzCmdConstants c = r.As<qzCmdConstants>();
            for (uint32_t i = 0; i < c.count; ++i)
                if (c.first + i < 9) std::memcpy(state.vertex[c.first + i], r.at + sizeof c + i * kConstantRegisterBytes, 16);
        } else if (r.code == kCmd_SetTexture && r.As<qzCmdTexture>().stage == 0) {
            state.texture = r.As<qzCmdTexture>().texture;
        } else if (r.code == kCmd_SetVertexBuffer) {
            state.vertices = r.As<qzCmdVertexBuffer>().buffer;
        } else if (r.code == kCmd_SetIndexBuffer) {
            state.indices = r.As<qzCmdIndexBuffer>().buffer;
        } else if (r.code == kCmd_DebugMarker) {
            const char* text = r.As<qzCmdDebugMarker>().text;
            state.marker = text ? text : "";
        } else if (r.code == kCmd_SamplerAddress && r.As<qzCmdSamplerPair>().stage == 0) {
            state.addressU = r.As<qzCmdSamplerPair>().first;
            state.addressV = r.As<qzCmdSamplerPair>().second;
        } else if (r.code == kCmd_Draw) {
            const qzCmdDraw d = r.As<qzCmdDraw>();
            state.code = r.code, state.primitiveType = d.primitiveType, state.primitiveCount = d.primitiveCount;
            draws.push_back(state);
        } else if (r.code == kCmd_DrawIndexed) {
            const qzCmdDrawIndexed d = r.As<qzCmdDrawIndexed>();
            state.code = r.code, state.primitiveType = d.primitiveType, state.primitiveCount = d.primitiveCount;
            state.vertexCount = d.vertexCount;
            draws.push_back(state);
        }
    }
    return draws;
}

inline size_t CountCodes(const qzRenderContext& context, uint32_t code) {
    size_t n = 0;
    for (const layer_test::Record& r : layer_test::Records(context)) n += r.code == code;
    return n;
}

// The test font: every code from 32 up advances 10 and has an 8 x 12 box one unit right of the pen and
// 10 above the baseline, in a grid of 16 cells of 10 x 12 in a 160 x 84 atlas; spaces advance 6, lines
// are 20 apart.
constexpr int32_t kAdvance = 10, kSpace = 6, kLineHeight = 20, kGlyphWidth = 8, kGlyphHeight = 12;
constexpr int32_t kAtlasWidth = 160, kAtlasHeight = 84;
constexpr const char* kFontAtlas = "test_glyphs.pvr";

inline GuiFontRegistry::MetricsTable TestMetrics() {
    GuiFontRegistry::MetricsTable table{};
    for (int32_t i = 2; i < GuiFontRegistry::kGlyphCount; ++i)
        table[size_t(i)] = {(i % 16) * 10, (i / 16) * 12, 1, -10, kGlyphWidth, kGlyphHeight, kAdvance, 0};
    return table;
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        qzTransformStack::Reset();
        DisplaySettings::Get().displayMode = 0;
        Layer2DState::Get() = Layer2DState{};
        resources = std::make_unique<sprite_test::ResourceService>();
        cache = std::make_unique<qzTextureCache>(&resources->manager);
        GuiImage::SetTextureCache(cache.get());
        batch = std::make_unique<SpriteBatchRenderer>();
        batch->SetGui(&GuiManager::Passes());
        camera.viewProjection.SetIdentity();
        gui = std::make_unique<GuiManager>();
        GuiManager::SetCurrent(gui.get());
    }
    void TearDown() override {
        gui.reset();
        GuiManager::SetCurrent(nullptr);
        batch.reset();
        // The frames made the fade's quad on this test's device.
        delete ScreenFade::Get().quad;
        ScreenFade::Get().quad = nullptr;
        GuiImage::SetTextureCache(nullptr);
        cache.reset();
        GuiFontRegistry::Destroy();
        for (qzResourceHandle* handle : handles) resources->manager.Release(handle);
        resources.reset();
        qzTransformStack::Reset();
        DisplaySettings::Get().displayMode = 0;
        Layer2DState::Get() = Layer2DState{};
        m_rd.device.Unpublish();
    }

    // A texture of width x height under name, loaded and ready.
    qzTexture* AddTexture(const std::string& name, uint32_t width, uint32_t height) {
        handles.push_back(resources->Add(
            name, qzTextureWriter::WritePicture(QZ_ARGB, width, height, qzTextureWriter::TestPicture(width, height))));
        qzTexture* texture = cache->Acquire(name.c_str());
        cache->FinishUploads();
        cache->Release(name.c_str());
        return texture;
    }
    // The registry with the test font (its id returned).
    int32_t AddTestFont() {
        handles.push_back(resources->Add(kFontAtlas, WriteBlankGlyphAtlas(kAtlasWidth, kAtlasHeight)));
        if (!GuiFontRegistry::Get()) GuiFontRegistry::Create();
        return int32_t(GuiFontRegistry::Get()->AddFont(kFontAtlas, metrics.data(), kLineHeight, kSpace));
    }
    std::vector<Draw> Frame() {
        context.Rewind();
        context.Reset();
        batch->Draw(context, &camera);
        return Draws(context);
    }

    render_test::FakeRenderDevice m_rd;
    std::unique_ptr<sprite_test::ResourceService> resources;
    std::unique_ptr<qzTextureCache> cache;
    std::unique_ptr<SpriteBatchRenderer> batch;
    std::unique_ptr<GuiManager> gui;
    std::vector<qzResourceHandle*> handles;
    GuiFontRegistry::MetricsTable metrics = TestMetrics();
    qzRenderContext context{1u << 20};
    qzCamera camera;
};

} // namespace widget_test
