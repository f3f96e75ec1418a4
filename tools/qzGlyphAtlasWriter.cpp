/*
 * Renders printable glyphs with FreeType into a fixed grid of cells and returns the result as a
 * small header followed by four-byte pixels. The grid's size and cells come from GuiFontRegistry,
 * so the layout given here must be the one used to look the glyphs up. The blank variant writes
 * the same header fields without needing a font.
 */
#include "tools/qzGlyphAtlasWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

namespace {

// Writes the low byte first: 0x100 becomes 00 01 00 00. The four bytes must already exist in out.
void PutAtlasU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> WriteGlyphAtlas(const std::vector<uint8_t>& outlineFont, const GlyphGridLayout& layout,
                                     std::string* error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        if (error) *error = "FreeType did not start";
        return {};
    }
    FT_Face face = nullptr;
    // FreeType reads the face from outlineFont's own bytes, not from a copy, so they must stay in
    // place until FT_Done_Face.
    if (outlineFont.empty() ||
        FT_New_Memory_Face(library, outlineFont.data(), FT_Long(outlineFont.size()), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(layout.pixelSize)) != 0) {
        // The face is still null when the font was empty or did not open, and set when just the
        // size was refused.
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        if (error) *error = "the outline font cannot be read";
        return {};
    }

    const int32_t width = GuiFontRegistry::GridAtlasWidth(layout);
    const int32_t height = GuiFontRegistry::GridAtlasHeight(layout);
    const size_t pixelsAt = GuiFontRegistry::kAtlasHeaderSize;
    std::vector<uint8_t> out(pixelsAt + size_t(width) * size_t(height) * 4, 0);
    // Height goes before width in the header.
    PutAtlasU32(out, 0, uint32_t(pixelsAt));
    PutAtlasU32(out, 4, uint32_t(height));
    PutAtlasU32(out, 8, uint32_t(width));
    // White everywhere; only the alpha carries the glyphs.
    for (size_t p = pixelsAt; p < out.size(); p += 4) out[p] = out[p + 1] = out[p + 2] = 0xFF;

    const GuiFontRegistry::MetricsTable metrics = GuiFontRegistry::GridMetrics(layout);
    for (int32_t i = 0; i < GuiFontRegistry::kGlyphCount; ++i) {
        const GuiGlyphMetrics& cell = metrics[size_t(i)];
        if (cell.width == 0 || cell.height == 0) continue;
        const FT_ULong code = FT_ULong(GuiFontRegistry::kFirstCode + i);
        // A glyph that fails to load leaves its cell transparent, and the rest of the atlas is
        // still drawn.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        // The advance is in 1/64 pixel, hence the shift by 6 below: an advance of 640 is 10
        // pixels, which puts the pen at 3 in a 16-pixel cell.
        const FT_Bitmap& bitmap = glyph->bitmap;
        // Centred in the cell across, on the baseline down; whatever falls outside the cell is cut.
        const int32_t penX = (layout.cellWidth - int32_t(glyph->advance.x >> 6)) / 2;
        for (uint32_t row = 0; row < bitmap.rows; ++row) {
            // bitmap_top is the height of the bitmap's first row above the baseline: with an
            // ascent of 12 and a top of 9, row 0 lands on y 3 of the cell.
            const int32_t y = layout.ascent - glyph->bitmap_top + int32_t(row);
            if (y < 0 || y >= cell.height) continue;
            for (uint32_t column = 0; column < bitmap.width; ++column) {
                const int32_t x = penX + glyph->bitmap_left + int32_t(column);
                if (x < 0 || x >= cell.width) continue;
                // Bitmap rows are pitch bytes apart, which can be more than the width, so the
                // pitch has to step from row to row.
                const uint8_t coverage = bitmap.buffer[int64_t(row) * bitmap.pitch + column];
                // The atlas keeps its bottom row first.
                const size_t row = size_t(height - 1 - (cell.top + y));
                // With a height of 256, a cell top of 32 and y 5, the pixel goes to stored row
                // 218.
                const size_t at = pixelsAt + (row * size_t(width) + size_t(cell.left + x)) * 4;
                out[at + 3] = coverage;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

std::vector<uint8_t> WriteBlankGlyphAtlas(uint32_t width, uint32_t height) {
    const size_t pixelsAt = GuiFontRegistry::kAtlasHeaderSize;
    std::vector<uint8_t> out(pixelsAt + size_t(width) * height * 4, 0xFF);
    PutAtlasU32(out, 0, uint32_t(pixelsAt));
    PutAtlasU32(out, 4, height);
    PutAtlasU32(out, 8, width);
    return out;
}
