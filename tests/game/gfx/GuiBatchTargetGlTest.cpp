// GUI texts and images on the real OpenGL device: a label's glyphs land in its rectangle, upright, in
// its colour; an image's texels fill its rectangle, top row up.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/gfx/GuiBatchTarget.h"

#include "engine/render/qzTextureCache.h"
#include "tools/qzTextureWriter.h"
#include "tests/support/SpriteBatchGlSupport.h"

namespace {

using namespace batch_gl_test;

// A grid atlas whose every cell is inked (white, opaque) in its top half only, so that an upside-down
// glyph would show, or a texel of the cell below.
std::vector<uint8_t> TopHalfAtlas(const GlyphGridLayout& layout) {
    const uint32_t width = uint32_t(GuiFontRegistry::GridAtlasWidth(layout));
    const uint32_t height = uint32_t(GuiFontRegistry::GridAtlasHeight(layout));
    std::vector<uint8_t> atlas(GuiFontRegistry::kAtlasHeaderSize + size_t(width) * height * 4, 0xFF);
    const uint32_t header[3] = {uint32_t(GuiFontRegistry::kAtlasHeaderSize), height, width};
    for (size_t w = 0; w < 3; ++w)
        for (size_t b = 0; b < 4; ++b) atlas[4 * w + b] = uint8_t(header[w] >> (8 * b));
    for (uint32_t y = 0; y < height; ++y) {
        // Stored bottom row first.
        const uint32_t row = (height - 1 - y) % uint32_t(layout.cellHeight);
        const uint8_t alpha = row < uint32_t(layout.cellHeight) / 2 ? 0xFF : 0x00;
        for (uint32_t x = 0; x < width; ++x)
            atlas[GuiFontRegistry::kAtlasHeaderSize + (size_t(y) * width + x) * 4 + 3] = alpha;
    }
    return atlas;
}

class GuiBatchTargetGl : public BatchGlFrameWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BatchGlFrameWorld::SetUp());
        for (const auto& font : GuiFontRegistry::kStandardFonts)
            m_handles.push_back(m_resources->Add(font.atlasName, TopHalfAtlas(font.layout)));
        GuiFontRegistry::Create();
        m_cache = std::make_unique<qzTextureCache>(&m_resources->manager);
        m_target = std::make_unique<GuiBatchTarget>(m_cache.get());
    }
    void TearDown() override {
        m_target.reset();
        m_cache.reset();
        GuiFontRegistry::Destroy();
        BatchGlFrameWorld::TearDown();
    }

    std::unique_ptr<qzTextureCache> m_cache;
    std::unique_ptr<GuiBatchTarget> m_target;
};

TEST_F(GuiBatchTargetGl, ALabelsInkLiesInItsRectangleUpright) {
    GuiManager gui;
    // Standard font 1 (cells 16 x 36, ascent 27, line 36) at half size from (20, 20): the glyphs span
    // x 20 to 36 and y 24.5 to 42.5 on the handheld screen, inked from 24.5 to 33.5.
    GuiOverlay* text =
        gui.AddText(1, "HI", 20.0f, 20.0f, 200.0f, 64.0f, GuiManager::kGlyphFont36, 0xFF0000FFu);
    text->scaleX = text->scaleY = 0.5f;
    gui.Draw(*m_target);
    ASSERT_EQ(m_batch->ItemCount(), 2u);
    const std::vector<uint32_t> pixels = RecordAndExecute();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);

    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 22, 26), kRed, 8));
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 34, 31), kRed, 8));
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 22, 39), kBackground, 8)); // the cell's bottom half
    int inside = 0, outside = 0;
    for (uint32_t y = 0; y < kScreenHeight; ++y)
        for (uint32_t x = 0; x < kScreenWidth; ++x) {
            if (gl_frame::RgbNear(Handheld(pixels, x, y), kBackground, 8)) continue;
            const bool in = x >= 20 && x < 36 && y >= 24 && y < 34;
            if (!in && outside < 4) ADD_FAILURE() << "ink at " << x << ", " << y;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(GuiBatchTargetGl, TheTextsAlphaBlendsItOverTheBackground) {
    GuiManager gui;
    GuiOverlay* text =
        gui.AddText(1, "H", 20.0f, 20.0f, 200.0f, 64.0f, GuiManager::kGlyphFont36, 0xFF000080u);
    text->scaleX = text->scaleY = 0.5f;
    gui.Draw(*m_target);
    const std::vector<uint32_t> pixels = RecordAndExecute();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    // Half of red over the background.
    uint32_t want = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const uint32_t b = (kBackground >> shift) & 0xFF, r = (kRed >> shift) & 0xFF;
        want |= ((r * 128 + b * 127 + 127) / 255) << shift;
    }
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 22, 26), want, 8));
}

TEST_F(GuiBatchTargetGl, AnImagesTexelsFillItsRectangleTopRowUp) {
    // 2 x 2 texels: a green top row over a blue one.
    m_handles.push_back(m_resources->Add(
        "button.tex", qzTextureWriter::WritePicture(QZ_ARGB, 2, 2, {kGreen, kGreen, kBlue, kBlue})));
    GuiManager gui;
    // The 2 x 2 texture as 40 x 20 units from widget (148, 116): x 20 to 60, y 20 to 40 on the
    // handheld screen.
    GuiOverlay* image = gui.AddImage(1, "button.tex", 148.0f, 116.0f, 0.0f, 0.0f);
    image->scaleX = 20.0f;
    image->scaleY = 10.0f;
    gui.Draw(*m_target);
    EXPECT_EQ(m_batch->ItemCount(), 0u); // still uploading
    m_cache->FinishUploads();
    gui.Draw(*m_target);
    ASSERT_EQ(m_batch->ItemCount(), 1u);
    const std::vector<uint32_t> pixels = RecordAndExecute();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);

    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 21, 21), kGreen, 8));
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 58, 28), kGreen, 8));
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 21, 32), kBlue, 8));
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 58, 38), kBlue, 8));
    int inside = 0, outside = 0;
    for (uint32_t y = 0; y < kScreenHeight; ++y)
        for (uint32_t x = 0; x < kScreenWidth; ++x) {
            if (gl_frame::RgbNear(Handheld(pixels, x, y), kBackground, 8)) continue;
            const bool in = x >= 20 && x < 60 && y >= 20 && y < 40;
            if (!in && outside < 4) ADD_FAILURE() << "texel at " << x << ", " << y;
            (in ? inside : outside) += 1;
        }
    EXPECT_EQ(inside, 40 * 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(GuiBatchTargetGl, AFlippedImageShowsItsColumnsMirrored) {
    // A green left column beside a blue right one.
    m_handles.push_back(m_resources->Add(
        "pair.tex", qzTextureWriter::WritePicture(QZ_ARGB, 2, 2, {kGreen, kBlue, kGreen, kBlue})));
    GuiManager gui;
    GuiOverlay* image = gui.AddImage(1, "pair.tex", 148.0f, 116.0f, 0.0f, 0.0f);
    image->scaleX = image->scaleY = 10.0f;
    image->flipped = true;
    gui.Draw(*m_target);
    m_cache->FinishUploads();
    gui.Draw(*m_target);
    ASSERT_EQ(m_batch->ItemCount(), 1u);
    const std::vector<uint32_t> pixels = RecordAndExecute();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 22, 30), kBlue, 8));
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 37, 30), kGreen, 8));
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 19, 30), kBackground, 8));
    EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, 41, 30), kBackground, 8));
}

} // namespace
