#include "engine/text/GlyphMetrics.h"

#include <algorithm>

#include "engine/text/TextStream.h"

int32_t MeasureText(const char* text, uint32_t codePointLimit, const GlyphMetrics& font) {
    TextStream stream(text, codePointLimit);
    // Summed wide: a long enough line of wide glyphs must not wrap around to a small width.
    int64_t width = 0;
    for (uint32_t c = stream.Next(); c != 0; c = stream.Next())
        width += font.GlyphAdvance(stream.Previous(), c, stream.Peek(0));
    return int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}
