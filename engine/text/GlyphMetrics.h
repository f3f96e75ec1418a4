// What text measuring needs of a font: the pen advance of one code point between its neighbours.
// Bitmap fonts and outline fonts implement it; measuring and word wrap work on any of them.
#pragma once

#include <cstdint>

class GlyphMetrics {
public:
    virtual ~GlyphMetrics() = default;
    // The advance in pixels of current, with previous and next its neighbours on the line (0 at either
    // end; fonts use them for adjustments that apply only between glyphs).
    virtual int32_t GlyphAdvance(uint32_t previous, uint32_t current, uint32_t next) const = 0;
};

// Width in pixels of one line: the sum of the advances of the first codePointLimit code points of text
// (TextStream::kUnlimited: up to its end). Line ends are measured like other code points; callers pass
// single lines.
int32_t MeasureText(const char* text, uint32_t codePointLimit, const GlyphMetrics& font);
