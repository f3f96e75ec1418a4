#include "engine/text/WrapText.h"

#include "engine/text/GlyphMetrics.h"
#include "engine/text/LineBreak.h"
#include "engine/text/TextStream.h"

namespace {

constexpr uint32_t kWrapCarriageReturn = 0x0D, kWrapLineFeed = 0x0A, kWrapNoBreakSpace = 0xA0;

enum class WrapLineEnd { kText, kHard, kSoft };

} // namespace

WrapResult WrapText(const char* text, const GlyphMetrics& font, int32_t maxWidth, LineRecord* lines,
                    uint32_t maxLines) {
    WrapResult result;
    result.stop = text;
    if (!text) return result;

    uint32_t remaining = TextStream::kUnlimited;
    const char* current = text;
    bool afterHardBreak = true;
    while (result.lines < maxLines && *current != 0 && remaining != 0) {
        const char* lineStart = current;
        uint32_t length = 0;
        TextStream stream(lineStart, remaining);
        // The last break opportunity: where the line would end, and the counters at that point.
        const char* breakAt = lineStart;
        uint32_t breakRemaining = remaining, breakLength = 0;
        bool breakFound = false, nonSpaceSeen = false;
        WrapLineEnd end = WrapLineEnd::kText;

        for (uint32_t c = stream.Peek(0); c != 0; c = stream.Peek(0)) {
            const uint32_t n = stream.Peek(1);
            if (c == kWrapCarriageReturn || c == kWrapLineFeed) {
                stream.Skip();
                --remaining;
                if (c == kWrapCarriageReturn && n == kWrapLineFeed) {
                    stream.Skip();
                    --remaining;
                }
                current = stream.Position();
                end = WrapLineEnd::kHard;
                break;
            }
            // c is only peeked: the code point before it is the stream's current one.
            if (IsLineBreakAllowed(stream.Current(), c, n)) {
                breakAt = stream.Position();
                breakRemaining = remaining;
                breakLength = length;
                breakFound = true;
            }
            // A break with nothing before it would make an empty line and start the next one at the same
            // place: a glyph wider than the box is placed first and the line breaks after it.
            if (breakFound && breakLength != 0 && MeasureText(lineStart, length + 1, font) > maxWidth) {
                length = breakLength;
                current = breakAt;
                remaining = breakRemaining;
                end = WrapLineEnd::kSoft;
                break;
            }
            if (!afterHardBreak && !nonSpaceSeen) {
                if (c == ' ' || c == kWrapNoBreakSpace) {
                    // The spaces of a soft break are dropped from the start of the next line.
                    stream.Skip();
                    --remaining;
                    lineStart = current = breakAt = stream.Position();
                    breakRemaining = remaining;
                    continue;
                }
                nonSpaceSeen = true;
            }
            stream.Skip();
            ++length;
            --remaining;
            current = stream.Position();
        }

        // The text ended (or stopped at a byte that ends it) with nothing left for this line: no line.
        if (end == WrapLineEnd::kText && length == 0) {
            current = lineStart;
            break;
        }
        if (lines) lines[result.lines] = {lineStart, length};
        ++result.lines;
        afterHardBreak = end == WrapLineEnd::kHard;
        // A byte that cannot be decoded ends the text; wrapping stops rather than start there again.
        if (end == WrapLineEnd::kText) break;
    }
    result.codePoints = TextStream::kUnlimited - remaining;
    result.stop = current;
    return result;
}
