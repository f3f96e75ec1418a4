// Widgets on the real OpenGL device: a text widget in each glyph-atlas font (atlases written from the
// outline font) with a highlighted word, and an image, read back as pixels.
#include "game/gfx/GuiText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/qzTextureCache.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "tests/game/gfx/OutlineFontTestSupport.h"
#include "tests/support/SpriteBatchGlSupport.h"
#include "tools/qzGlyphAtlasWriter.h"
#include "tools/qzTextureWriter.h"

namespace {

using namespace batch_gl_test;

// Colours are packed with red in bits 16 to 23, green below it and blue lowest. Blue between 100
// and 160 counts as neither yellow nor white, so blended glyph edges fall out of both counts.
bool Yellow(uint32_t c) {
    return (c >> 16 & 0xFF) > 160 && (c >> 8 & 0xFF) > 160 && (c & 0xFF) < 100;
}
bool White(uint32_t c) {
    return (c >> 16 & 0xFF) > 160 && (c >> 8 & 0xFF) > 160 && (c & 0xFF) > 160;
}

// Sets up real fonts and textures for the widgets. The order matters: atlases are added before the
// registry is created, because it reads them then, and the texture cache is set before any image
// is made.
class GuiWidgetGl : public BatchGlFrameWorld {
protected:
    void SetUp() override {
        // A fatal failure in the base only returns from the base's own SetUp; the wrapper makes
        // this one stop too.
        ASSERT_NO_FATAL_FAILURE(BatchGlFrameWorld::SetUp());
        const std::vector<uint8_t> outline = font_test::OutlineFont();
        for (const auto& font : GuiFontRegistry::kStandardFonts) {
            std::string error;
            const std::vector<uint8_t> atlas = WriteGlyphAtlas(outline, font.layout, &error);
            ASSERT_FALSE(atlas.empty()) << error;
            m_handles.push_back(m_resources->Add(font.atlasName, atlas));
        }
        GuiFontRegistry::Create();
        m_cache = std::make_unique<qzTextureCache>(&m_resources->manager);
        GuiImage::SetTextureCache(m_cache.get());
        m_batch->SetGui(&GuiManager::Passes());
        m_gui = std::make_unique<GuiManager>();
        GuiManager::SetCurrent(m_gui.get());
    }
    void TearDown() override {
        // Taken down from the users to the used: the manager goes with its widgets while the cache
        // still exists, and the images' shared cache pointer is cleared before the cache is freed.
        m_gui.reset();
        GuiImage::SetTextureCache(nullptr);
        m_cache.reset();
        GuiFontRegistry::Destroy();
        BatchGlFrameWorld::TearDown();
    }

    std::unique_ptr<qzTextureCache> m_cache;
    std::unique_ptr<GuiManager> m_gui;
};

TEST_F(GuiWidgetGl, TextsInkTheirBoxesWithTheHighlightedWordYellowAndAnImageKeepsItsCorners) {
    // A 16 x 8 picture of blue, twice its size at handheld (200, 160): widget (328, 256).
    m_handles.push_back(m_resources->Add(
        "blue.tex", qzTextureWriter::WritePicture(QZ_ARGB, 16, 8, std::vector<uint32_t>(16 * 8, 0xFF0000FFu))));
    // The picture is loaded before the widget is made, so the recorded frame need not wait for it.
    // Acquire and Release are paired, leaving the test no reference of its own.
    m_cache->Acquire("blue.tex");
    m_cache->FinishUploads();
    m_cache->Release("blue.tex");
    ASSERT_TRUE(m_gui->Add(new GuiImage(328, 256, 16, 8, 100, "blue.tex", true, 2.0f, 2.0f)));
    // One text a font, rows 40 apart from y 40, 120 wide: at scale 0.5 the box is in handheld pixels.
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(m_gui->Add(new GuiText(10, 40 + 40 * i, 120, 40, 1 + i, "AB %CD%",
                                           int32_t(GuiFontRegistry::StandardFontId(uint32_t(i))), 0, 0xFFFFFFFFu,
                                           0.5f, 0.5f)));

    const std::vector<uint32_t> pixels = RecordAndExecute();
    // An ASSERT because the reads below index into the pixels.
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);

    // The image's corners, and just outside them.
    for (auto [x, y] : {std::pair{200u, 160u}, {231u, 160u}, {200u, 175u}, {231u, 175u}})
        EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, x, y), kBlue, 8)) << x << ", " << y;
    for (auto [x, y] : {std::pair{199u, 160u}, {232u, 168u}, {210u, 159u}, {210u, 176u}})
        EXPECT_TRUE(gl_frame::RgbNear(Handheld(pixels, x, y), kBackground, 8)) << x << ", " << y;

    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Bands of 40 rows start at 40, 80 and 120; the last ends at row 159, directly above the
        // image.
        const uint32_t top = 40 + 40 * i;
        // The seeds lie beyond either edge of the screen, so the first white or yellow pixel
        // replaces them.
        int white = 0, yellow = 0, whiteRight = -1, yellowLeft = int(kScreenWidth);
        for (uint32_t y = top; y < top + 40; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x) {
                const uint32_t c = Handheld(pixels, x, y);
                // Whatever differs from the background by more than the tolerance counts as ink
                // and must lie in columns 10 to 129, the text box.
                if (gl_frame::RgbNear(c, kBackground, 8) || (x >= 200 && y >= 160)) continue;
                EXPECT_TRUE(x >= 10 && x < 130) << "ink outside the box at " << x << ", " << y;
                if (White(c)) ++white, whiteRight = std::max(whiteRight, int(x));
                if (Yellow(c)) ++yellow, yellowLeft = std::min(yellowLeft, int(x));
            }
        // More than twenty pixels of each colour ask for real glyph shapes and not a few stray
        // dots.
        EXPECT_GT(white, 20);
        EXPECT_GT(yellow, 20);
        // The rightmost white must be left of the leftmost yellow, which proves both the order of
        // the words and that the highlight starts at the % sign's place.
        EXPECT_LT(whiteRight, yellowLeft) << "AB white, then CD yellow";
    }
}

} // namespace
