/*
 * Checks fonts from the file to the finished glyph. qzFont::Get opens a font or shares one already
 * made, BuildGlyph renders a code point through FreeType, and qzFontGlyph turns the bitmap into
 * texels, metrics and a textured quad. Fonts sit in a static cache that the release calls empty,
 * and freed glyph textures wait for a release list. The last test plays the file reader by hand to
 * show a font whose file arrives late.
 */
#include "engine/text/qzFont.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzMessageQueue.h"
#include "engine/render/qzTexture.h"
#include "engine/text/qzFontGlyph.h"
#include "tests/engine/text/FontTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using font_test::FontFixture;
using font_test::kDejaVu;
using font_test::kInconsolata;

class qzFontTest : public FontFixture {};

// Coverage bytes above zero in the bitmap FreeType rendered last for the face.
uint32_t InkInLastBitmap(const qzFont& font) {
    // FreeType renders each glyph of a face into the same slot, so this must be read before
    // another glyph is built.
    const FT_Bitmap& bitmap = font.Face()->glyph->bitmap;
    uint32_t ink = 0;
    // Rows start pitch bytes apart, which can be more than the width, so the padding between them
    // is left out of the count.
    for (uint32_t y = 0; y < bitmap.rows; ++y)
        for (uint32_t x = 0; x < bitmap.width; ++x)
            ink += bitmap.buffer[ptrdiff_t(y) * bitmap.pitch + x] != 0;
    return ink;
}

TEST(qzFontGlyph, TextureWidthPadsNarrowGlyphsToSixteenAndWideOnesByTwo) {
    // The width is the bitmap's plus two, but at least 16: 14 still gives 16 and 15 gives 17. The
    // height has no such minimum, so 5 rows give 7.
    const struct {
        uint32_t bitmapWidth, textureWidth;
    } cases[] = {{0, 16}, {3, 16}, {13, 16}, {14, 16}, {15, 17}, {20, 22}};
    for (const auto& c : cases)
        EXPECT_EQ(qzFontGlyph::TextureWidth(c.bitmapWidth), c.textureWidth) << c.bitmapWidth;
    EXPECT_EQ(qzFontGlyph::TextureHeight(5), 7u);
}

TEST(qzFontGlyph, TexelsHoldTheBitmapOneColumnInWithZeroBorders) {
    // Two rows of three coverage bytes, with a pitch of four.
    const uint8_t bitmap[] = {1, 2, 3, 99, 4, 5, 6, 99};
    // Filled with a value that appears nowhere in the expected result, so a border texel left
    // unwritten is caught.
    std::vector<uint8_t> texels(16 * 4, 0xEE);
    qzFontGlyph::FillTexels(texels.data(), bitmap, 4, 3, 2);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            // The bitmap starts in the top row but one column in, so the empty columns lie on both
            // sides and the empty rows only below. The 99s are pitch padding and must not show up.
            const bool inside = y < 2 && x >= 1 && x <= 3;
            const uint8_t want = inside ? bitmap[y * 4 + x - 1] : 0;
            EXPECT_EQ(texels[y * 16 + x], want) << x << ", " << y;
        }
}

TEST(qzFontGlyph, QuadCoversTheBitmapWithAOnePixelBorderLeftAndAbove) {
    qzFontGlyph glyph;
    // The arguments are left, top, width and rows, in pixels.
    glyph.SetBitmapMetrics(2, 10, 3, 5); // texture 16 x 7
    constexpr float p = 1.0f / 64.0f;
    EXPECT_FLOAT_EQ(glyph.left, 2 * p);
    EXPECT_FLOAT_EQ(glyph.top, 10 * p);
    EXPECT_FLOAT_EQ(glyph.width, 3 * p);
    EXPECT_FLOAT_EQ(glyph.height, 5 * p);
    // Corners run top left, top right, bottom left, bottom right. In pixels, x goes from 2 - 1 = 1
    // to 2 + 3 = 5 and y from 10 + 1 = 11 down to 10 - 5 = 5. The texture coordinates cover 4
    // texels across and 6 down, so one texel falls on one pixel, shifted by half a texel.
    const qzFontGlyph::Corner want[4] = {
        {1 * p, 11 * p, 0.5f / 16, 0.5f / 7},
        {5 * p, 11 * p, 4.0f / 16 + 0.5f / 16, 0.5f / 7},
        {1 * p, 5 * p, 0.5f / 16, 6.0f / 7 + 0.5f / 7},
        {5 * p, 5 * p, 4.0f / 16 + 0.5f / 16, 6.0f / 7 + 0.5f / 7},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(glyph.quad[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(glyph.quad[i].y, want[i].y) << i;
        EXPECT_FLOAT_EQ(glyph.quad[i].u, want[i].u) << i;
        EXPECT_FLOAT_EQ(glyph.quad[i].v, want[i].v) << i;
    }
}

TEST_F(qzFontTest, GlyphsRenderFromInconsolataAndDejaVu) {
    for (const char* name : {kInconsolata, kDejaVu}) {
        SCOPED_TRACE(name);
        qzFont* font = qzFont::Get(name, 32);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->IsLoaded());
        EXPECT_GT(font->GlyphCount(), 100u);
        // Sizes are in 64ths of a pixel, so this asks for a line height above 32 pixels. The
        // descender is negative because it lies below the baseline.
        EXPECT_GT(font->SizeHeight(), 32 * 64);
        EXPECT_LT(font->SizeDescender(), 0);

        const qzFontGlyph* glyph = font->BuildGlyph('W');
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(InkInLastBitmap(*font), 20u);
        EXPECT_GT(glyph->bitmapWidth, 10u);
        EXPECT_GT(glyph->bitmapRows, 15u);
        EXPECT_FLOAT_EQ(glyph->width, float(glyph->bitmapWidth) / 64.0f);
        EXPECT_FLOAT_EQ(glyph->height, float(glyph->bitmapRows) / 64.0f);
        EXPECT_GT(glyph->top, 0.3f); // a capital stands about 23 pixels above the baseline
        EXPECT_GT(glyph->advance, 0.2f);
        // The two bounds stand for about 13 and 45 pixels at 64 pixels per world unit, wide enough
        // for the 'W' of both fonts.
        EXPECT_LT(glyph->advance, 0.7f);
        ASSERT_NE(glyph->texture, nullptr);
        EXPECT_TRUE(glyph->texture->IsReady());
        EXPECT_NE(glyph->texture->deviceTexture, nullptr);
        EXPECT_EQ(glyph->texture->format, uint32_t(QZ_BYTE));
        EXPECT_EQ(glyph->texture->width, qzFontGlyph::TextureWidth(glyph->bitmapWidth));
        EXPECT_EQ(glyph->texture->height, glyph->bitmapRows + 2);
        // The glyph is now cached, and FindGlyph returns the same object.
        EXPECT_EQ(font->FindGlyph('W'), glyph);
    }
}

TEST_F(qzFontTest, InconsolataIsMonospacedAtHalfAnEm) {
    qzFont* font = qzFont::Get(kInconsolata, 32);
    ASSERT_NE(font, nullptr);
    for (uint32_t c : {'i', 'W', 'm', '.', ' '}) {
        const qzFontGlyph* glyph = font->BuildGlyph(c);
        ASSERT_NE(glyph, nullptr) << char(c);
        // 16 pixels of a 32-pixel em, in world units of 64 pixels.
        EXPECT_FLOAT_EQ(glyph->advance, 0.25f) << char(c);
    }
    EXPECT_FALSE(font->HasKerning());
    // Kerning may be asked of a font without any and then answers 0.
    EXPECT_EQ(font->Kerning(font->GlyphIndex('A'), font->GlyphIndex('V')), 0);
}

TEST_F(qzFontTest, DejaVuKernsAV) {
    qzFont* font = qzFont::Get(kDejaVu, 32);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->HasKerning());
    // Kerning takes glyph indices, not code points, so the letters are translated first.
    const uint32_t a = font->GlyphIndex('A'), v = font->GlyphIndex('V'), o = font->GlyphIndex('o');
    EXPECT_LT(font->Kerning(a, v), 0);
    EXPECT_LT(font->Kerning(v, a), 0);
    EXPECT_EQ(font->Kerning(o, o), 0);
}

TEST_F(qzFontTest, SameRequestSharesAFontAndOtherSizesOrStrengthsMakeNewOnes) {
    qzFont* a = qzFont::Get(kInconsolata, 24);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(qzFont::Get(kInconsolata, 24), a);
    EXPECT_EQ(qzFont::Count(), 1u);
    // A change of size or of strength alone is enough for a new font, so the cache ends up with
    // three.
    qzFont* b = qzFont::Get(kInconsolata, 25);
    qzFont* c = qzFont::Get(kInconsolata, 24, 1);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(b, a);
    EXPECT_NE(c, a);
    EXPECT_EQ(qzFont::Count(), 3u);
}

TEST_F(qzFontTest, AGlyphIsRasterisedOnceAndASpaceHasAnAdvanceButNoTexture) {
    qzFont* font = qzFont::Get(kDejaVu, 20);
    ASSERT_NE(font, nullptr);
    const qzFontGlyph* first = font->BuildGlyph('g');
    EXPECT_EQ(font->RasterisedCount(), 1u);
    EXPECT_EQ(font->BuildGlyph('g'), first);
    // The count stays at one because the second call is answered from the cache.
    EXPECT_EQ(font->RasterisedCount(), 1u);

    const qzFontGlyph* space = font->BuildGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->texture, nullptr);
    EXPECT_GT(space->advance, 0.0f);
    // The space counts as rasterised although it has no texture.
    EXPECT_EQ(font->RasterisedCount(), 2u);
}

TEST_F(qzFontTest, EmboldeningWidensTheBitmap) {
    qzFont* plain = qzFont::Get(kDejaVu, 32, 0);
    qzFont* bold = qzFont::Get(kDejaVu, 32, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(bold, nullptr);
    const qzFontGlyph* a = plain->BuildGlyph('H');
    const qzFontGlyph* b = bold->BuildGlyph('H');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->bitmapWidth, a->bitmapWidth);
    EXPECT_GT(b->bitmapRows, a->bitmapRows);
}

TEST_F(qzFontTest, EmboldeningABitmapFontsGlyphLeavesTheFacesOwnDataAlone) {
    // An 8-bit BDF: its driver hands out the face's own glyph bitmap, which emboldening reallocates.
    const std::string bdf = "STARTFONT 2.1\nFONT -qz-test-medium-r-normal--8-80-75-75-c-40-iso10646-1\n"
                            "SIZE 8 75 75 8\nFONTBOUNDINGBOX 4 4 0 0\nSTARTPROPERTIES 3\nFONT_ASCENT 4\n"
                            "FONT_DESCENT 0\nPIXEL_SIZE 8\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                            "SWIDTH 500 0\nDWIDTH 4 0\nBBX 4 4 0 0\nBITMAP\nFF00FF00\n00FF00FF\nFF00FF00\n"
                            "00FF00FF\nENDCHAR\nENDFONT\n";
    ASSERT_TRUE(AddFile("_fonts:grey.bdf", std::vector<uint8_t>(bdf.begin(), bdf.end())));
    qzFont* plain = qzFont::Get("_fonts:grey.bdf", 8, 0);
    qzFont* bold = qzFont::Get("_fonts:grey.bdf", 8, 1);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(bold, nullptr);
    const qzFontGlyph* a = plain->BuildGlyph('A');
    const qzFontGlyph* b = bold->BuildGlyph('A');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Checked after the bold glyph was built, so the plain one must have kept its own size of 4.
    EXPECT_EQ(a->bitmapWidth, 4u);
    EXPECT_GT(b->bitmapWidth, a->bitmapWidth);
    // Closing the faces (the fixture's ReleaseAll) frees each glyph's data once.
    qzFont::ReleaseAll();
    EXPECT_EQ(qzFont::Count(), 0u);
}

TEST_F(qzFontTest, ReleaseUnusedKeepsFontsInUse) {
    qzFont* held = qzFont::Get(kInconsolata, 32);
    qzFont* loose = qzFont::Get(kDejaVu, 32);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(loose, nullptr);
    held->AddUse();
    held->BuildGlyph('A');
    loose->BuildGlyph('A');
    // Empties the release lists first, so that the counts below belong to the ReleaseUnused calls
    // alone.
    font_test::RunReleaseLists();

    qzFont::ReleaseUnused();
    EXPECT_EQ(qzFont::Count(), 1u);
    // The same pointer comes back, and its glyph 'A' is still there, so the font was kept and not
    // made again.
    EXPECT_EQ(qzFont::Get(kInconsolata, 32), held);
    ASSERT_NE(held->FindGlyph('A'), nullptr);
    // The freed font's glyph texture waits for the frame's release list.
    EXPECT_EQ(font_test::RunReleaseLists(), 1u);

    // With its only use gone, the font is taken by the next ReleaseUnused, and its one texture
    // joins the release list.
    held->RemoveUse();
    qzFont::ReleaseUnused();
    EXPECT_EQ(qzFont::Count(), 0u);
    EXPECT_EQ(font_test::RunReleaseLists(), 1u);
}

TEST_F(qzFontTest, ReleaseAllFreesFontsInUseToo) {
    qzFont* font = qzFont::Get(kInconsolata, 32);
    ASSERT_NE(font, nullptr);
    // This use is never given back. After ReleaseAll the pointer is dead all the same and must not
    // be touched.
    font->AddUse();
    qzFont::ReleaseAll();
    EXPECT_EQ(qzFont::Count(), 0u);
}

TEST_F(qzFontTest, AFileFreeTypeCannotOpenIsRefusedWithALogLineEveryTime) {
    const std::vector<uint8_t> real = font_test::ReadFile(font_test::kInconsolataPath);
    // The second case copies the first 200 bytes, so the file has to be longer than that.
    ASSERT_GT(real.size(), 200u);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"_fonts:text.otf", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}},
        {"_fonts:cut.otf", std::vector<uint8_t>(real.begin(), real.begin() + 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AddFile(c.name, c.bytes));
        // Created after AddFile and anew for each case, so the line found comes from this font's
        // Get.
        LogCapture log;
        EXPECT_EQ(qzFont::Get(c.name, 16), nullptr);
        EXPECT_TRUE(log.Contains("qzFont::Get(ERROR)"));
        EXPECT_EQ(qzFont::Get(c.name, 16), nullptr);
    }
}

TEST_F(qzFontTest, AMissingFileIsRefusedWithALogLine) {
    LogCapture log;
    EXPECT_EQ(qzFont::Get("_fonts:absent.otf", 16), nullptr);
    EXPECT_TRUE(log.Contains("absent.otf"));
}

TEST_F(qzFontTest, PixelSizesAreClampedToOneAndAbove) {
    qzFont* font = qzFont::Get(kDejaVu, 0);
    ASSERT_NE(font, nullptr);
    // PixelSize reports the 0 that was asked for, while the face is opened at the smallest size:
    // its height is above zero but below 4 pixels.
    EXPECT_EQ(font->PixelSize(), 0);
    EXPECT_GT(font->SizeHeight(), 0);
    EXPECT_LT(font->SizeHeight(), 4 * 64);
}

TEST_F(qzFontTest, AFontFileStillBeingReadOpensOnTheFirstRequestAfterItArrives) {
    // This manager gets a queue that no reader thread serves here, so the test decides when the
    // file arrives.
    qzMessageQueue reads;
    qzResourceManager files(&reads);
    qzServices::Set(qzServices::kSlot_ResourceManager, &files);
    LogCapture log;
    // The first request only queues the read. A file that is still on its way gives no font but is
    // not an error, so nothing is logged.
    EXPECT_EQ(qzFont::Get("later.otf", 16), nullptr);
    EXPECT_TRUE(log.Lines().empty());

    // The reader's side.
    qzMessage* request = reads.TryPop();
    ASSERT_NE(request, nullptr);
    // The message carries the handle in arg0 and a character array in arg1.
    auto* handle = reinterpret_cast<qzResourceHandle*>(request->arg0);
    const std::vector<uint8_t> file = font_test::ReadFile(font_test::kDejaVuPath);
    // The buffer passes to the handle and is not freed here.
    handle->data = static_cast<uint8_t*>(std::malloc(file.size()));
    std::memcpy(handle->data, file.data(), file.size());
    handle->size = uint32_t(file.size());
    // Data and size are filled in before this call, since from then on the load counts as
    // complete.
    files.CompleteLoad(handle);
    // Gives up the reader's hold on the handle, which leaves the font to return its own at the
    // end.
    files.Release(handle);
    // Whoever pops a message owns it, so both the array and the message are deleted here.
    delete[] reinterpret_cast<char*>(request->arg1);
    delete request;

    qzFont* font = qzFont::Get("later.otf", 16);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->BuildGlyph('x'), nullptr);
    // The font gives its handle back to the manager that made it.
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    // Has to run while files, a local, is still alive, because the font holds one of its handles.
    // By now the service slot names another manager, so a count of zero shows that the font
    // remembered where its handle came from.
    qzFont::ReleaseAll();
    EXPECT_EQ(files.HandleCount(), 0u);
}

} // namespace
