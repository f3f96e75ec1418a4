// The sprite batch on the real OpenGL device (SDL's offscreen driver over Mesa) with our own 2-D
// pipeline from the shader pak: a palettised sprite drawn through its texture set and the batch lands
// at its screen position with its palette's colours, transparent where its index is 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/qzCamera.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderStateBlock.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/framework/Fixed.h"
#include "game/framework/PaletteNode.h"
#include "game/framework/ScreenFade.h"
#include "game/framework/SpriteBatchRenderer.h"
#include "game/framework/SpriteSheetNode.h"
#include "game/framework/TextureSet.h"
#include "game/framework/TextureSetKeepAlive.h"
#include "tests/game/framework/SpriteTestSupport.h"
#include "tests/support/GlFrame.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzShaderPakWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

// The handheld screen (256 x 192) shown twice its size, as the game shows it enlarged: a handheld pixel
// is read at the window pixel that lies inside it under either pixel-centre convention.
constexpr uint32_t kScreenWidth = 256, kScreenHeight = 192;
constexpr uint32_t kWidth = 2 * kScreenWidth, kHeight = 2 * kScreenHeight;
constexpr uint32_t kBackground = 0xFF203040u;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// tools/shaders, from this file's place in the tree.
std::string ShaderSources() {
    std::string path = __FILE__;
    const size_t at = path.rfind("tests/game/framework/");
    return at == std::string::npos ? std::string("tools/shaders") : path.substr(0, at) + "tools/shaders";
}

// 16 x 16: red left half, green right half, a transparent 4 x 4 top-left corner, blue bottom-right.
std::vector<uint8_t> SpritePixels() {
    std::vector<uint8_t> pixels(256);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            uint8_t index = x < 8 ? 1 : 2;
            if (x < 4 && y < 4) index = 0;
            if (x >= 8 && y >= 12) index = 3;
            pixels[y * 16 + x] = index;
        }
    return pixels;
}

// The colour of handheld pixel (x, y), alpha set.
uint32_t Handheld(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
    return pixels[size_t(2 * y + 1) * kWidth + 2 * x + 1] | 0xFF000000u;
}

class SpriteBatchGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(kWidth, kHeight));

        qzShaderPakWriter writer;
        std::string error;
        ASSERT_TRUE(writer.AddStandardShaders(ShaderSources(), &error)) << error;
        m_pak = writer.Write();
        m_shaderPak =
            m_shaderResources.Acquire(qzShaderTable::kPakName, m_pak.data(), uint32_t(m_pak.size()));
        ASSERT_TRUE(qzShaderTable::Load(&m_shaderResources, m_gl.Device()));

        qzTransformStack::Reset();
        ScreenFade::Get().Reset();
        m_resources = std::make_unique<sprite_test::ResourceService>();
        m_batch = std::make_unique<SpriteBatchRenderer>();
        // The game's view: an orthographic camera over the handheld screen, looking along +z.
        Matrix4::Orthographic(m_camera.projection, float(kScreenWidth), float(kScreenHeight), 1.0f, 1000.0f);
        Matrix4::LookAt(m_camera.view, {0, 0, -100}, {0, 0, 0}, {0, 1, 0});
        m_camera.UpdateMatrices(kWidth, kHeight);
        m_context.Rewind();
        m_context.Reset();
    }
    void TearDown() override {
        TextureSetKeepAlive::ReleaseAll();
        m_batch.reset();
        delete ScreenFade::Get().quad;
        ScreenFade::Get().quad = nullptr;
        m_resources.reset(); // runs the release lists while the device lives
        qzShaderTable::ReleaseAll(m_gl.Device());
        if (m_shaderPak) m_shaderResources.Release(m_shaderPak);
        m_gl.Close();
    }

    // The frame as the user-interface layer records it (back buffer, alpha blend, no depth), with the
    // batch; returns the back buffer's pixels.
    std::vector<uint32_t> RecordAndExecute() {
        const int32_t backBuffer[4] = {-1, -1, -1, -1};
        m_context.WriteSelectRenderTargets(backBuffer);
        m_context.WriteApplyRenderTargets();
        m_context.SetViewport(0, 0, kWidth, kHeight, 0.0f, 1.0f);
        m_context.WriteClear(true, true, kBackground, 1.0f, 0);
        qzRenderStateBlock{&kBlendAlpha, &kDepthOff, &kRasterNoCull}.Record(m_context);
        m_batch->Draw(m_context, &m_camera);
        m_batch->EndFrame();

        gl_frame::ExecuteContext(m_gl.device, m_context, m_gl.device.renderFrameIndex);
        return gl_frame::ReadBackBuffer(m_gl.device, m_gl.Device(), kWidth, kHeight);
    }

    gl_frame::Window m_gl;
    qzResourceManager m_shaderResources;
    std::vector<uint8_t> m_pak;
    qzResourceHandle* m_shaderPak = nullptr;
    std::unique_ptr<sprite_test::ResourceService> m_resources;
    std::unique_ptr<SpriteBatchRenderer> m_batch;
    qzCamera m_camera;
    qzRenderContext m_context{1u << 20};
};

TEST_F(SpriteBatchGl, APalettisedSpriteShowsItsColoursWhereItIsDrawn) {
    qzSpriteSheetWriter sheetWriter;
    sheetWriter.AddSingle(0, 1, SpritePixels()); // square, 16 x 16, its corner at the origin
    qzResourceHandle* sheetHandle = m_resources->Add("test:batch.an4", sheetWriter.Write());
    qzResourceHandle* paletteHandle = m_resources->Add(
        "test:batch.pal", qzPaletteWriter::WritePal({0x7FFF, qzPaletteWriter::Color15(255, 0, 0),
                                                     qzPaletteWriter::Color15(0, 255, 0),
                                                     qzPaletteWriter::Color15(0, 0, 255)}));
    SpriteSheetNode* sheet = SpriteSheetNode::Lookup(sheetHandle);
    PaletteNode* palette = PaletteNode::Lookup(paletteHandle);
    m_resources->manager.Release(sheetHandle);
    m_resources->manager.Release(paletteHandle);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(palette, nullptr);
    TextureSet* set = TextureSet::Lookup(sheet, 0);
    ASSERT_NE(set, nullptr);

    // Drawn at pixel (100, 50), the fraction bits of the position dropped.
    const FixedVec2 position = {FixedFromInt(100) + 0x800, FixedFromInt(50) + 0x7FF};
    EXPECT_TRUE(set->Draw(FixedMat22::kIdentity, position, palette->Row(0), 0, -4096, 0xFFFFFF, 31, false));
    EXPECT_EQ(m_batch->ItemCount(), 1u);
    const std::vector<uint32_t> pixels = RecordAndExecute();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    auto at = [&](uint32_t x, uint32_t y) { return Handheld(pixels, x, y); };

    struct Probe {
        uint32_t x, y, colour;
        const char* what;
    };
    const Probe probes[] = {
        {104, 58, kRed, "left half"},
        {112, 54, kGreen, "right half"},
        {112, 63, kBlue, "bottom right"},
        {101, 51, kBackground, "index 0 is transparent"},
        {100, 54, kRed, "first column"},
        {115, 65, kBlue, "last pixel"},
        {99, 58, kBackground, "left of the sprite"},
        {116, 58, kBackground, "right of the sprite"},
        {108, 49, kBackground, "above the sprite"},
        {108, 66, kBackground, "below the sprite"},
    };
    for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.what << " at " << p.x << ", " << p.y;

    // Flipped horizontally about its origin the sprite covers the 16 pixels left of it, mirrored.
    set->Draw(FixedMat22::kIdentity, position, palette->Row(0), 1, -4096, 0xFFFFFF, 31, false);
    const std::vector<uint32_t> flipped = RecordAndExecute();
    ASSERT_EQ(flipped.size(), pixels.size());
    EXPECT_EQ(Handheld(flipped, 95, 58), kRed);  // local x 4
    EXPECT_EQ(Handheld(flipped, 87, 63), kBlue); // local x 12
    EXPECT_EQ(Handheld(flipped, 98, 51), kBackground);
    EXPECT_EQ(Handheld(flipped, 104, 58), kBackground);

    ReleaseTextureSet(set);
    ReleasePaletteNode(palette);
    // The sheet node goes with its last reference (the set held one).
    ReleaseSpriteSheetNode(sheet);
}

} // namespace
