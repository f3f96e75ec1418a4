/*
 * Builds a bitmap font as one block: a 36-byte header, a hash table of buckets, 40-byte glyph
 * records in bucket order, then the glyphs' pixels at 4 bits each. WriteDsFont checks the source,
 * gives glyphs their atlas places, sorts them into buckets by the hash of their code point and
 * writes the records, appending each bitmap as it goes. Any failed check returns an empty vector,
 * never a partial font.
 */
#include "tools/qzDsFontWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qzHash.h"

namespace {

constexpr size_t kHeaderSize = 36;
constexpr size_t kGlyphSize = 40;
constexpr uint32_t kMaxBucketCount = 1023;
constexpr uint8_t kMaxAtlasLog2 = 15;

void PutFont32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    std::memcpy(out.data() + at, &v, 4);
}
void PutFont16(std::vector<uint8_t>& out, size_t at, int16_t v) {
    std::memcpy(out.data() + at, &v, 2);
}

// Shelf packing with one pixel between glyphs, for glyphs that have no place of their own.
bool PlaceGlyphs(std::vector<qzDsFontGlyph>& glyphs, uint32_t atlasWidth, uint32_t atlasHeight) {
    // The cursor (x, y) is the next free spot and shelf is the tallest glyph on the current row.
    // Only glyphs placed here move it.
    uint32_t x = 0, y = 0, shelf = 0;
    for (qzDsFontGlyph& g : glyphs) {
        // A glyph without height has no pixels and takes no room; its unset coordinates just
        // become 0.
        if (g.height == 0) {
            g.atlasLeft = g.atlasLeft < 0 ? 0 : g.atlasLeft;
            g.atlasTop = g.atlasTop < 0 ? 0 : g.atlasTop;
            continue;
        }
        if (g.atlasLeft >= 0 && g.atlasTop >= 0) {
            // A place of its own must lie inside the atlas too: the readers refuse the font otherwise.
            if (uint32_t(g.atlasLeft) + g.width > atlasWidth || uint32_t(g.atlasTop) + g.height > atlasHeight)
                return false;
            continue;
        }
        // Starts a new shelf below the tallest glyph of this one. With 6 x 8 glyphs in an atlas
        // 128 wide, x advances by 7, the 18th glyph sits at 119, and the 19th would end at 132, so
        // it goes to x 0, y 9.
        if (x + g.width > atlasWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        // The width is tested again because a glyph wider than the whole atlas does not fit on an
        // empty shelf either.
        if (x + g.width > atlasWidth || y + g.height > atlasHeight) return false;
        g.atlasLeft = static_cast<int16_t>(x);
        g.atlasTop = static_cast<int16_t>(y);
        x += g.width + 1u;
        shelf = std::max<uint32_t>(shelf, g.height);
    }
    return true;
}

} // namespace

std::vector<uint8_t> WriteDsFont(const qzDsFontSource& source) {
    // Atlas coordinates are s16: larger atlases cannot be addressed (nor shifted out of a u32).
    if (source.glyphs.empty() || source.bucketLog2 > 16 || source.atlasWidthLog2 > kMaxAtlasLog2 ||
        source.atlasHeightLog2 > kMaxAtlasLog2)
        return {};
    // Placement writes coordinates into the glyphs, so it works on a copy and leaves the caller's
    // source alone.
    std::vector<qzDsFontGlyph> glyphs = source.glyphs;
    for (const qzDsFontGlyph& g : glyphs)
        if (g.pixels.size() != size_t{g.width} * g.height) return {};
    if (!PlaceGlyphs(glyphs, 1u << source.atlasWidthLog2, 1u << source.atlasHeightLog2)) return {};

    // A negative value picks the smallest power of two that is not below the glyph count, up to
    // 2^16: 66 glyphs give 7, which is 128 buckets.
    int log2 = source.bucketLog2;
    if (log2 < 0)
        for (log2 = 0; (size_t{1} << log2) < glyphs.size() && log2 < 16; ++log2) {
        }
    const uint32_t buckets = 1u << log2;
    // Grouping by bucket comes first because a bucket can only describe a run of neighbouring
    // records. The mask works as a remainder since the bucket count is a power of two.
    std::vector<std::vector<size_t>> members(buckets);
    for (size_t i = 0; i < glyphs.size(); ++i)
        members[IntegerHash(glyphs[i].codePoint) & (buckets - 1)].push_back(i);

    const size_t bucketsAt = kHeaderSize;
    const size_t glyphsAt = bucketsAt + 4 * size_t{buckets};
    // With 66 glyphs in 128 buckets the records start at 36 + 512 = 548 and the bitmaps at 548 +
    // 2640 = 3188.
    size_t bitmapAt = glyphsAt + kGlyphSize * glyphs.size();
    std::vector<uint8_t> out(bitmapAt, 0);
    PutFont32(out, 0, uint32_t(log2));
    PutFont32(out, 4, uint32_t(bucketsAt));
    PutFont32(out, 8, uint32_t(glyphs.size()));
    PutFont32(out, 12, uint32_t(glyphsAt));
    PutFont32(out, 20, source.lineHeight);
    PutFont32(out, 24, source.spaceAdvance);
    out[28] = source.atlasWidthLog2;
    out[29] = source.atlasHeightLog2;

    uint32_t record = 0;
    for (uint32_t b = 0; b < buckets; ++b) {
        if (members[b].size() > kMaxBucketCount) return {};
        // The low 10 bits hold the glyph count, hence the limit of 1023, and the bits above them
        // the index of the bucket's first record. Two glyphs starting at record 5 give 5 << 10 | 2
        // = 5122.
        PutFont32(out, bucketsAt + 4 * b, record << 10 | uint32_t(members[b].size()));
        for (size_t index : members[b]) {
            const qzDsFontGlyph& g = glyphs[index];
            const size_t at = glyphsAt + kGlyphSize * record++;
            PutFont32(out, at, g.codePoint);
            out[at + 8] = g.width;
            out[at + 9] = g.height;
            out[at + 10] = static_cast<uint8_t>(g.verticalOffset);
            out[at + 11] = static_cast<uint8_t>(g.leading);
            out[at + 12] = static_cast<uint8_t>(g.trailing);
            PutFont16(out, at + 32, g.atlasLeft);
            PutFont16(out, at + 34, g.atlasTop);
            PutFont16(out, at + 36, static_cast<int16_t>(g.atlasLeft + g.width));
            PutFont16(out, at + 38, static_cast<int16_t>(g.atlasTop + g.height));
            // Leaves the bitmap offset at 0 for a glyph with nothing to draw.
            if (g.height == 0) continue;
            PutFont32(out, at + 4, uint32_t(bitmapAt));
            // Rows start on a whole byte, so an odd width rounds up: 5 pixels take 3 bytes. The
            // left pixel of a pair goes into the low half of the byte, so the values 15, 3 become
            // 0x3F.
            const size_t rowBytes = (g.width + 1u) / 2;
            // Growing may move the buffer, which is why everything here is addressed by offset and
            // no pointer into it is kept.
            out.resize(bitmapAt + rowBytes * g.height, 0);
            for (uint32_t r = 0; r < g.height; ++r)
                for (uint32_t j = 0; j < g.width; ++j)
                    out[bitmapAt + r * rowBytes + j / 2] |=
                        static_cast<uint8_t>((g.pixels[size_t{r} * g.width + j] & 0xF) << ((j & 1) * 4));
            bitmapAt = out.size();
        }
    }
    return out;
}

qzDsFontSource MakeTestDsFont() {
    qzDsFontSource font;
    font.lineHeight = 10;
    font.spaceAdvance = 4;
    std::vector<uint32_t> codes;
    for (uint32_t c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
    for (uint32_t c = 'a'; c <= 'z'; ++c) codes.push_back(c);
    for (uint32_t c = '0'; c <= '9'; ++c) codes.push_back(c);
    for (uint32_t c : {'*', '.', '!', '-'}) codes.push_back(c);
    for (uint32_t c : codes) {
        qzDsFontGlyph g;
        g.codePoint = c;
        g.width = 6;
        g.height = 8;
        // The outermost pixels stay 0, leaving a gap around the frame. In column 3, rows 2 to 5
        // show bits 2, 3, 0 and 1 of the code point; for 'A' (65) only row 4 is lit.
        g.pixels.assign(48, 0);
        // A frame with one column of the code point's low bits, so glyphs differ.
        for (uint32_t y = 1; y < 7; ++y)
            for (uint32_t x = 1; x < 5; ++x)
                g.pixels[y * 6 + x] = (y == 1 || y == 6 || x == 1 || ((c >> (y % 4)) & 1 && x == 3)) ? 15 : 0;
        font.glyphs.push_back(g);
    }
    return font;
}
