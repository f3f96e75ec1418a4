// A text node on the real OpenGL device (SDL's offscreen driver over Mesa): a frame drawn through the
// layers shows the glyphs' ink in the text colour where the text stands, and nothing elsewhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/object/qzTextComponent.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/text/qzTextNode.h"
#include "tests/engine/text/FontTestSupport.h"
#include "tests/support/GlFrame.h"

namespace {

// 16:9, five world units wide at 64 pixels a unit.
constexpr uint32_t kWidth = 320, kHeight = 180;

// Pixels whose red is strong and whose green and blue are weak: ink of a red text.
uint32_t RedPixels(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t x1, uint32_t y0 = 0,
                   uint32_t y1 = kHeight) {
    uint32_t count = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t c = pixels[size_t(y) * kWidth + x];
            const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            count += r > 160 && r - g > 100 && r - b > 100;
        }
    return count;
}

class qzTextNodeGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        m_font = font_test::ReadFile(font_test::kInconsolataPath);
        ASSERT_FALSE(m_font.empty());
        m_heldFont = m_resources.Acquire(font_test::kInconsolata, m_font.data(), uint32_t(m_font.size()));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);

        qzTransformStack::Reset();
        m_gl.BeginFrame();
    }

    void TearDown() override {
        // The text leaves before the layers go, and the glyph textures before the device.
        m_text.reset();
        qzFont::ReleaseAll();
        font_test::RunReleaseLists();
        m_gl.EndFrame();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        if (m_heldFont) m_resources.Release(m_heldFont);
        m_gl.Close();
    }

    std::vector<uint32_t> Frame() {
        if (m_text) m_text->Update(0.0f);
        qzDefaultCamera::Get().Update(0.0f);
        gl_frame::RunLayerFrame(m_gl.device);
        return m_gl.BackBuffer();
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    std::vector<uint8_t> m_font;
    qzResourceHandle* m_heldFont = nullptr;
    std::unique_ptr<qzTextComponent> m_text;
};

TEST_F(qzTextNodeGl, ARenderedGlyphShowsInkInTheTextColourWhereTheTextStands) {
    const std::vector<uint32_t> empty = Frame();
    EXPECT_EQ(RedPixels(empty, 0, kWidth), 0u);

    // "WW" at 48 pixels, left-aligned at the origin: right of the screen's centre.
    m_text = std::make_unique<qzTextComponent>(font_test::kInconsolata, 48, 0xFFFF0000u, "WW");
    m_text->Node()->alignment = qzTextNode::kAlign_CentreY;
    const std::vector<uint32_t> pixels = Frame();
    ASSERT_TRUE(m_text->Node()->IsInLayer(qzRenderLayer::kBit_UserInterface));
    EXPECT_GT(RedPixels(pixels, kWidth / 2, kWidth), 150u);
    EXPECT_EQ(RedPixels(pixels, 0, kWidth / 2 - 4), 0u);
}

TEST_F(qzTextNodeGl, ClipFractionsCutTheBlockOfLinesFromItsTopAndBottom) {
    // Two lines centred on the screen's middle row: the first above it, the second below.
    m_text = std::make_unique<qzTextComponent>(font_test::kInconsolata, 48, 0xFFFF0000u, "WW\nWW");
    m_text->Node()->alignment = qzTextNode::kAlign_CentreY;
    const std::vector<uint32_t> whole = Frame();
    const uint32_t upper = RedPixels(whole, 0, kWidth, 0, kHeight / 2);
    const uint32_t lower = RedPixels(whole, 0, kWidth, kHeight / 2, kHeight);
    ASSERT_GT(upper, 150u);
    ASSERT_GT(lower, 150u);

    const struct {
        float top, bottom;
        bool upperShown, lowerShown;
    } cases[] = {
        {0.0f, 0.999f, true, true}, // clipping on, but around the whole block
        {0.001f, 1.0f, true, true},
        {0.0f, 0.5f, true, false},
        {0.5f, 1.0f, false, true},
        {0.5f, 0.5f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " to " << c.bottom);
        m_text->Node()->clipTop = c.top;
        m_text->Node()->clipBottom = c.bottom;
        ASSERT_TRUE(m_text->Node()->IsClipped());
        const std::vector<uint32_t> pixels = Frame();
        EXPECT_EQ(RedPixels(pixels, 0, kWidth, 0, kHeight / 2), c.upperShown ? upper : 0u);
        EXPECT_EQ(RedPixels(pixels, 0, kWidth, kHeight / 2, kHeight), c.lowerShown ? lower : 0u);
    }
}

} // namespace
