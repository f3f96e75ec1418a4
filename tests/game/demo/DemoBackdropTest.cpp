// The demo backdrop on the real OpenGL device (SDL's offscreen driver over Mesa): a frame drawn through
// the layers, the post pass and the final blit shows the scene layer's clear colour around the quad
// and the demo texture's colours inside it, read back from the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzPostEffectPass.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzTextureCache.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "game/demo/DemoBackdrop.h"
#include "game/demo/DemoSprite.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "tests/support/GlFrame.h"
#include "tools/qzSpriteSheetWriter.h"
#include "tools/qzTextureWriter.h"

namespace {

// 16:9, five world units wide at 64 pixels a unit. A quad of half size 1 at the origin covers
// x 96..223 and y 26..153: each 8 x 8 cell of the 64 x 64 picture becomes 16 x 16 pixels.
constexpr uint32_t kWidth = 320, kHeight = 180;
constexpr uint32_t kQuadLeft = 96, kQuadTop = 26, kQuadSide = 128;
constexpr uint32_t kPictureSide = 64;
constexpr const char* kTexture = "test:demo.tex";

using gl_frame::RgbNear;

std::vector<std::string>* g_log = nullptr;
void CollectLog(const char* text) {
    if (g_log) g_log->push_back(text);
}

class DemoBackdropGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, m_width, m_height));
        m_texture = qzTextureWriter::TestTexture(QZ_DXT1, kPictureSide, kPictureSide);
        ASSERT_FALSE(m_texture.empty());
        m_heldTexture = m_resources.Acquire(kTexture, m_texture.data(), uint32_t(m_texture.size()));
        m_cache = std::make_unique<qzTextureCache>(&m_resources);

        ASSERT_NE(m_gl.targets->Find(qzRenderTargetTable::kTarget_Frame), nullptr);
        m_gl.BeginFrame();
    }

    void TearDown() override {
        // The backdrop leaves before the layers go, and the textures before the device.
        m_backdrop.reset();
        m_gl.EndFrame();
        m_cache.reset();
        if (m_heldTexture) m_resources.Release(m_heldTexture);
        m_gl.Close();
    }

    DemoBackdrop& MakeBackdrop(const char* name) {
        m_backdrop = std::make_unique<DemoBackdrop>(m_cache.get(), name);
        m_backdrop->SetQuad(0.0f, 0.0f, 1.0f, 1.0f);
        return *m_backdrop;
    }

    // One frame as the engine makes it: texture uploads, the camera, the cull, the recording, executed
    // here as the render thread would.
    void Frame() {
        m_cache->FinishUploads();
        qzDefaultCamera::Get().Update(0.0f);
        gl_frame::RunLayerFrame(m_gl.device);
    }

    std::vector<uint32_t> BackBuffer() { return m_gl.BackBuffer(); }
    uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) const {
        return pixels[size_t(y) * m_width + x];
    }
    // Points of the back buffer well outside the quad.
    void ExpectClearAround(const std::vector<uint32_t>& pixels, uint32_t color) {
        const uint32_t points[][2] = {
            {0, 0},    {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {80, 90},
            {240, 90}, {160, 18},       {160, 162},       {kWidth / 2, 0},           {0, kHeight / 2}};
        for (const auto& p : points)
            EXPECT_TRUE(RgbNear(At(pixels, p[0], p[1]), color, 2)) << p[0] << ", " << p[1];
    }

    uint32_t m_width = kWidth, m_height = kHeight;
    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    std::vector<uint8_t> m_texture;
    qzResourceHandle* m_heldTexture = nullptr;
    std::unique_ptr<qzTextureCache> m_cache;
    std::unique_ptr<DemoBackdrop> m_backdrop;
};

TEST_F(DemoBackdropGl, TheFrameShowsTheClearColourAroundTheQuadAndTheTextureInsideIt) {
    DemoBackdrop& backdrop = MakeBackdrop(kTexture);
    ASSERT_TRUE(backdrop.AddToScene());
    EXPECT_EQ(qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor, DemoBackdrop::kClearColor);
    Frame();
    const std::vector<uint32_t> pixels = BackBuffer();
    ExpectClearAround(pixels, DemoBackdrop::kClearColor);

    // Every cell of the picture at the centre of its 16 x 16 pixels, upright and not mirrored.
    const std::vector<uint32_t> picture = qzTextureWriter::TestPicture(kPictureSide, kPictureSide);
    constexpr uint32_t kCell = 8, kScale = kQuadSide / kPictureSide;
    uint32_t distinct = 0;
    for (uint32_t row = 0; row < kPictureSide / kCell; ++row)
        for (uint32_t column = 0; column < kPictureSide / kCell; ++column) {
            const uint32_t want =
                picture[size_t(row * kCell + kCell / 2) * kPictureSide + column * kCell + kCell / 2];
            const uint32_t x = kQuadLeft + (column * kCell + kCell / 2) * kScale;
            const uint32_t y = kQuadTop + (row * kCell + kCell / 2) * kScale;
            EXPECT_TRUE(RgbNear(At(pixels, x, y), want, 3)) << "cell " << column << ", " << row;
            if (!RgbNear(want, DemoBackdrop::kClearColor, 8)) ++distinct;
        }
    // The picture differs from the clear colour, so the checks above could not pass on the clear alone.
    EXPECT_GT(distinct, 32u);
}

// The demo's own scale: the back buffer of a first run on the 1024 x 768 offscreen display (the window
// 25 pixels in from its corner, reaching its far edges) and the backdrop at its half size, so each texel
// of the picture covers 8 x 8 pixels and each cell 64 x 64.
class DemoBackdropFrame : public DemoBackdropGl {
protected:
    DemoBackdropFrame() { m_width = 999, m_height = 743; }
    void TearDown() override {
        qzPostEffectPass::Get().parameters.flags = m_savedEffects;
        DemoBackdropGl::TearDown();
    }
    uint32_t m_savedEffects = qzPostEffectPass::Get().parameters.flags;
};

// The whole frame, pixel by pixel, as the platform draws it. The camera pulls its projection by
// kPixelOffset / size in clip units, which moves the picture kPixelOffset / 2 of a pixel left and down:
// the quad's edges lie at x 243.255 and y 115.745 (the back buffer's middle is 499.5, 371.5), so it
// covers columns 244-755 and rows 116-627, and each pixel centre samples the texture there, point
// sampling the texel it falls in and linear sampling the four around it, with the edges clamped. With
// the edge anti-aliasing off (as its throttle leaves it after a slow frame) that is every pixel; with
// it on, it smooths the corners where cells meet and leaves every other pixel as it is.
TEST_F(DemoBackdropFrame, EveryPixelSamplesThePictureWhereThePlatformDoes) {
    namespace gpu = sys::gpu;
    DemoBackdrop& backdrop = MakeBackdrop(kTexture);
    backdrop.SetQuad(0.0f, 0.0f, DemoBackdrop::kHalfSize, DemoBackdrop::kHalfSize);
    ASSERT_TRUE(backdrop.AddToScene());
    const std::vector<uint32_t> picture = qzTextureWriter::TestPicture(kPictureSide, kPictureSide);
    const float side = 2.0f * DemoBackdrop::kHalfSize * qzCamera::kPixelsPerUnit;
    const float pull = qzCamera::kPixelOffset / 2.0f;
    const float left = float(m_width) / 2.0f - side / 2.0f - pull,
                top = float(m_height) / 2.0f - side / 2.0f + pull;
    const float texelsPerPixel = float(kPictureSide) / side;
    // The device samples a sub-pixel step (1/256 of a pixel here) past each pixel centre, so that ties
    // fall as on the platform; the two linear copies after the scene (post pass, final blit) each mix
    // that much of the next pixels in.
    constexpr int kLinearSlack = 4;
    ASSERT_EQ(texelsPerPixel, 0.125f);
    auto texel = [&](int x, int y, int shift) {
        x = std::clamp(x, 0, int(kPictureSide) - 1), y = std::clamp(y, 0, int(kPictureSide) - 1);
        return int(picture[size_t(y) * kPictureSide + size_t(x)] >> shift & 0xFF);
    };
    // Pixels within 5 of a point where cell edges meet, the corners of the quad's outline included.
    auto nearCorner = [&](uint32_t x, uint32_t y) {
        const float cell = side / 8.0f;
        auto away = [&](float p, float edge) {
            return std::fabs(p - edge - cell * std::clamp(std::round((p - edge) / cell), 0.0f, 8.0f));
        };
        return away(float(x), left) <= 5.0f && away(float(y), top) <= 5.0f;
    };

    const struct {
        gpu::TextureFilter filter;
        bool antiAliasing;
    } cases[] = {
        {gpu::TextureFilter::kPoint, false},
        {gpu::TextureFilter::kLinear, false},
        {gpu::TextureFilter::kPoint, true},
    };
    for (const auto& c : cases) {
        const bool point = c.filter == gpu::TextureFilter::kPoint;
        SCOPED_TRACE(testing::Message()
                     << (point ? "point" : "linear") << (c.antiAliasing ? ", anti-aliased" : ""));
        // The engine leaves the filter to whoever draws; the demo's sprites leave point sampling.
        ASSERT_EQ(m_gl.Device()->SetSamplerState(0, gpu::SamplerState::kMinFilter, uint32_t(c.filter)),
                  gpu::Result::kOk);
        ASSERT_EQ(m_gl.Device()->SetSamplerState(0, gpu::SamplerState::kMagFilter, uint32_t(c.filter)),
                  gpu::Result::kOk);
        uint32_t& effects = qzPostEffectPass::Get().parameters.flags;
        effects = c.antiAliasing ? effects | qzPostEffectPass::kEffect_AntiAliasing
                                 : effects & ~qzPostEffectPass::kEffect_AntiAliasing;
        Frame();
        const std::vector<uint32_t> pixels = BackBuffer();

        uint32_t wrong = 0;
        for (uint32_t y = 0; y < m_height; ++y)
            for (uint32_t x = 0; x < m_width; ++x) {
                if (c.antiAliasing && nearCorner(x, y)) continue;
                const float u = (float(x) - left) * texelsPerPixel, v = (float(y) - top) * texelsPerPixel;
                const bool covered =
                    u >= 0.0f && u < float(kPictureSide) && v >= 0.0f && v < float(kPictureSide);
                const uint32_t got = At(pixels, x, y);
                bool near = true;
                for (int shift = 0; shift < 24; shift += 8) {
                    int want = int(DemoBackdrop::kClearColor >> shift & 0xFF);
                    if (covered && point) {
                        want = texel(int(u), int(v), shift);
                    } else if (covered) {
                        const int tx = int(std::floor(u - 0.5f)), ty = int(std::floor(v - 0.5f));
                        const float fx = u - 0.5f - float(tx), fy = v - 0.5f - float(ty);
                        const float upper =
                            float(texel(tx, ty, shift)) * (1 - fx) + float(texel(tx + 1, ty, shift)) * fx;
                        const float lower = float(texel(tx, ty + 1, shift)) * (1 - fx) +
                                            float(texel(tx + 1, ty + 1, shift)) * fx;
                        want = int(std::lround(upper * (1 - fy) + lower * fy));
                    }
                    near = near && std::abs(int(got >> shift & 0xFF) - want) <= (point ? 0 : kLinearSlack);
                }
                if (!near && ++wrong <= 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << got;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(DemoBackdropGl, AMissingTextureLeavesTheClearedSceneWithALogLine) {
    std::vector<std::string> log;
    g_log = &log;
    qzSetPrintHook(&CollectLog);
    DemoBackdrop& backdrop = MakeBackdrop("test:absent.tex");
    const bool added = backdrop.AddToScene();
    Frame();
    qzSetPrintHook(nullptr);
    g_log = nullptr;
    ASSERT_TRUE(added);
    bool logged = false;
    for (const std::string& line : log) logged |= line.find("test:absent.tex") != std::string::npos;
    EXPECT_TRUE(logged);
    const std::vector<uint32_t> pixels = BackBuffer();
    ExpectClearAround(pixels, DemoBackdrop::kClearColor);
    for (uint32_t y = kQuadTop + 4; y < kQuadTop + kQuadSide; y += 20)
        for (uint32_t x = kQuadLeft + 4; x < kQuadLeft + kQuadSide; x += 20)
            EXPECT_TRUE(RgbNear(At(pixels, x, y), DemoBackdrop::kClearColor, 2)) << x << ", " << y;
}

TEST_F(DemoBackdropGl, RemovingItGivesTheSceneItsClearColourBackAndReleasesTheTexture) {
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    scene->clearColor = 0xFF102030u;
    DemoBackdrop& backdrop = MakeBackdrop(kTexture);
    ASSERT_TRUE(backdrop.AddToScene());
    ASSERT_TRUE(backdrop.AddToScene()); // a second add keeps one reference
    EXPECT_EQ(m_cache->References(kTexture), 1);
    EXPECT_EQ(scene->RenderableCount(), 1u);
    Frame();

    backdrop.RemoveFromScene();
    EXPECT_FALSE(backdrop.IsAdded());
    EXPECT_FALSE(scene->Contains(&backdrop));
    EXPECT_EQ(m_cache->References(kTexture), 0);
    EXPECT_EQ(scene->clearColor, 0xFF102030u);
    Frame();
    const std::vector<uint32_t> pixels = BackBuffer();
    ExpectClearAround(pixels, 0xFF102030u);
    EXPECT_TRUE(RgbNear(At(pixels, kWidth / 2, kHeight / 2), 0xFF102030u, 2));
}

// A 15-bit palette colour as the A8R8G8B8 colour it shows.
uint32_t Shown(uint16_t color) {
    auto channel = [](uint32_t five) { return (five * 255 + 15) / 31; };
    return 0xFF000000u | channel(color & 0x1F) << 16 | channel(color >> 5 & 0x1F) << 8 |
           channel(color >> 10 & 0x1F);
}

TEST_F(DemoBackdropGl, TheDemoCreaturesShowInTheirPaletteRowsWhereTheyStand) {
    const qzDemoSprite demo = MakeDemoSprite();
    qzResourceHandle* sheet = m_resources.Acquire(
        DemoSprite::kSheetName, const_cast<uint8_t*>(demo.sheet.data()), uint32_t(demo.sheet.size()));
    qzResourceHandle* palette = m_resources.Acquire(
        DemoSprite::kPaletteName, const_cast<uint8_t*>(demo.palette.data()), uint32_t(demo.palette.size()));
    qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
    qzTransformStack::Reset();
    ScreenFade::Get().Reset();
    auto colour = [&](uint32_t i) { return uint16_t(demo.palette[2 * i] | demo.palette[2 * i + 1] << 8); };
    {
        DemoSprite sprite;
        ASSERT_TRUE(sprite.AddToScene());
        Frame();
        const std::vector<uint32_t> pixels = BackBuffer();
        // Handheld pixel (x, y) at the window pixel holding its centre: 192 handheld rows over 180.
        auto at = [&](float x, float y) {
            const float scale = float(kHeight) / DemoSprite::kScreenHeight;
            return At(pixels, uint32_t(kWidth / 2 + (x + 0.5f - 128.0f) * scale),
                      uint32_t(kHeight / 2 + (y + 0.5f - 96.0f) * scale));
        };
        // The body (index 2) 16 pixels right of the top-left corner of each creature and 24 above its
        // feet: the stander in row 0, the walker, at the start of its walk, in row 1.
        const uint32_t background = At(pixels, 0, 0);
        const uint32_t stander = at(DemoSprite::kStandX, DemoSprite::kGroundY - 24);
        const uint32_t walker = at(DemoSprite::kWalkLeft, DemoSprite::kGroundY - 24);
        EXPECT_TRUE(RgbNear(stander, Shown(colour(2)), 4)) << std::hex << stander;
        EXPECT_TRUE(RgbNear(walker, Shown(colour(18)), 4)) << std::hex << walker;
        EXPECT_FALSE(RgbNear(Shown(colour(2)), background, 8));
        // Above the creatures and between them: the background.
        EXPECT_TRUE(RgbNear(at(DemoSprite::kStandX, DemoSprite::kGroundY - 40), background, 2));
        EXPECT_TRUE(RgbNear(at(112, DemoSprite::kGroundY - 24), background, 2));
    }
    TextureSetKeepAlive::ReleaseAll();
    GfxReleaseList::Get().Clear();
    SpriteSheetNode::ReleaseSpriteIndexBuffer();
    delete ScreenFade::Get().quad;
    ScreenFade::Get().quad = nullptr;
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
    m_resources.Release(sheet);
    m_resources.Release(palette);
}

} // namespace
