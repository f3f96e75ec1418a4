// ".dsfont" bitmap fonts of the handheld screens: a blob with a hashed table of glyph records and 4-bit
// glyph bitmaps.
//
// The blob, little-endian, offsets 32-bit from the blob start:
//
//     0   u32 log2 of the bucket count B
//     4   u32 offset of the buckets (B u32 words: start << 10 | count)
//     8   u32 G, the number of glyph records
//     12  u32 offset of the glyph records (G x 40 bytes)
//     16  u32 reserved
//     20  u32 line height in pixels
//     24  u32 space advance in pixels (U+0020 and U+00A0)
//     28  u8  log2 of the atlas width;  29 u8 log2 of the atlas height;  30 u16 reserved
//     32  u32 relocated flag: 0 in the file, 1 once a user has checked the font
//
// Glyph record: +0 u32 code point, +4 u32 offset of the bitmap, +8 u8 width (also the advance), +9 u8
// height, +10 s8 vertical offset, +11 s8 leading and +12 s8 trailing adjustment, +24 and +28 two offsets
// nothing reads, +32 s16 atlas left, +34 s16 atlas top, +36 s16 atlas right, +38 s16 atlas bottom.
// A bitmap has height rows of (width + 1) / 2 bytes, the even pixel in the low nibble (coverage 0..15).
// Code point c lives in bucket IntegerHash(c) & (B - 1).
//
// The offsets stay offsets in memory and are resolved on each read, so the file keeps its layout;
// relocation checks the whole font (every list and bitmap inside the blob, every glyph inside the atlas)
// and sets the flag. Lookups never fail: an unknown code point takes '*', or the first glyph.
#pragma once

#include <cstddef>
#include <cstdint>

struct qzResourceHandle;

struct DsGlyph {
    uint32_t codePoint = 0;
    const uint8_t* bitmap = nullptr; // height rows of (width + 1) / 2 bytes
    uint8_t width = 0;
    uint8_t height = 0;
    int8_t verticalOffset = 0;
    int8_t leading = 0;
    int8_t trailing = 0;
    int16_t atlasLeft = 0, atlasTop = 0, atlasRight = 0, atlasBottom = 0;
};

class DsFont {
public:
    static constexpr size_t kHeaderSize = 36;
    static constexpr uint32_t kGlyphSize = 40;
    static constexpr uint32_t kBucketCountBits = 10;
    static constexpr uint32_t kMaxBucketLog2 = 16;
    // Atlases above 4096 texels a side are refused.
    static constexpr uint32_t kMaxAtlasLog2 = 12;

    // Checks a font of size bytes and, unless its flag is set, sets it. A font whose lists, bitmaps or
    // glyph rectangles do not fit is refused with a log line naming name and left as it was. The check
    // runs every time: a file may arrive with its flag already set.
    static bool Relocate(void* blob, size_t size, const char* name = "");

    DsFont() = default;
    // Relocates and views the font; false, leaving the view closed, for a broken one. The bytes must
    // outlive the view's use.
    bool Open(void* blob, size_t size, const char* name = "");
    // The same over a loaded resource; a handle that is not loaded yet gives false.
    bool Open(qzResourceHandle* handle);

    bool IsOpen() const { return m_data != nullptr; }
    const uint8_t* Data() const { return m_data; }

    uint32_t GlyphCount() const;
    uint32_t LineHeight() const;
    uint32_t SpaceAdvance() const;
    uint32_t AtlasWidth() const;
    uint32_t AtlasHeight() const;
    DsGlyph GlyphAt(uint32_t index) const;

    // The glyph of c; unknown: '*', or the first glyph when '*' is missing too.
    DsGlyph FindGlyph(uint32_t c) const;
    // Whether c has a glyph of its own.
    bool HasGlyph(uint32_t c) const;

private:
    bool Lookup(uint32_t c, uint32_t* index) const;

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// The width in pixels of one line of UTF-8 text, up to codePointLimit code points (all ones: the whole
// text): spaces (U+0020, U+00A0) take the space advance, other code points their glyph's width with the
// glyph's leading adjustment after a printing character and its trailing adjustment before one. Line
// breaks are measured like other glyphs: callers pass single lines.
int32_t MeasureText(const char* text, uint32_t codePointLimit, const DsFont& font);
