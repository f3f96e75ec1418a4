// Writer of ".dsfont" bitmap fonts (the layout is described in game/ui/DsFont.h).
#pragma once

#include <cstdint>
#include <vector>

struct qzDsFontGlyph {
    uint32_t codePoint = 0;
    uint8_t width = 0;
    uint8_t height = 0;
    int8_t verticalOffset = 0;
    int8_t leading = 0;
    int8_t trailing = 0;
    // width x height coverage values 0..15, row by row.
    std::vector<uint8_t> pixels;
    // The glyph's place in the atlas; -1 places it on the next free shelf.
    int16_t atlasLeft = -1;
    int16_t atlasTop = -1;
};

struct qzDsFontSource {
    uint32_t lineHeight = 12;
    uint32_t spaceAdvance = 4;
    // log2 of the bucket count; -1 chooses about one glyph per bucket.
    int bucketLog2 = -1;
    uint8_t atlasWidthLog2 = 7;
    uint8_t atlasHeightLog2 = 7;
    std::vector<qzDsFontGlyph> glyphs;
};

// The font's bytes; empty when the source cannot be written (no glyphs, a glyph whose pixels do not match
// its size, glyphs that do not fit the atlas, an atlas side above 2^15, a bucket of more than 1023
// glyphs).
std::vector<uint8_t> WriteDsFont(const qzDsFontSource& source);

// A small font for tests and the demo: 'A'..'Z', 'a'..'z', '0'..'9', '*', '.', '!' and '-' drawn as
// simple blocks of coverage, 6 pixels wide (the advance) and 8 high.
qzDsFontSource MakeTestDsFont();
