// Word wrap of a UTF-8 text into lines no wider than a box, by the line-break rule of LineBreak.h.
//
// A line breaks before the first character that would make it too wide, at the last break opportunity
// before it; a word wider than the box stays whole and runs over. U+000D U+000A, U+000D and U+000A end a
// line. The spaces at a soft break begin the next line and are dropped there; spaces at the start of
// the text and after a line end are kept. A glyph wider than the box goes on a line of its own, and no
// line is ever produced empty except by the text's own line ends.
#pragma once

#include <cstdint>

class GlyphMetrics;

struct LineRecord {
    const char* start = nullptr; // the line's first byte
    uint32_t codePoints = 0;     // code points on the line, line ends not counted
};

struct WrapResult {
    uint32_t lines = 0;
    // Code points consumed in total: the lines', the line ends' and the spaces dropped at soft breaks.
    uint32_t codePoints = 0;
    // Where wrapping stopped: the end of the text, or the first byte not placed on a line.
    const char* stop = nullptr;
};

// Wraps text (zero-terminated) into at most maxLines lines of at most maxWidth pixels as font measures
// them, writing a record per line into lines unless it is null (it must hold maxLines records).
WrapResult WrapText(const char* text, const GlyphMetrics& font, int32_t maxWidth, LineRecord* lines,
                    uint32_t maxLines);
