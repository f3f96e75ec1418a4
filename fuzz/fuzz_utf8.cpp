// Arbitrary bytes through the UTF-8 text stream, measuring and word wrap. The stream reads nothing past
// its budget or its terminator and gives only characters; wrapping ends, keeps its lines inside the
// text and makes an empty line only at a line end of the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/text/GlyphMetrics.h"
#include "engine/text/TextStream.h"
#include "engine/text/WrapText.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

bool IsCharacter(uint32_t c) {
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

struct Metrics : GlyphMetrics {
    int32_t GlyphAdvance(uint32_t previous, uint32_t current, uint32_t next) const override {
        return int32_t(current % 7) + (previous == ' ') + (next == 0);
    }
};

// Walks the stream with a mix of peeks, skips and reads chosen by the bytes themselves.
void Walk(TextStream& stream, const char* begin, const char* end, const uint8_t* choices, size_t count) {
    const char* last = begin;
    for (size_t i = 0; i < count + 8; ++i) {
        const uint8_t choice = i < count ? choices[i] : 0;
        if (choice & 4) {
            Require(IsCharacter(stream.Peek(choice & 3)));
        } else if (choice & 8) {
            stream.Skip();
        } else {
            Require(IsCharacter(stream.Next()));
        }
        Require(stream.Position() >= last && stream.Position() <= end);
        Require(stream.Cursor() >= stream.Position() && stream.Cursor() <= end);
        last = stream.Position();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Unterminated, read under a byte budget.
    std::vector<char> bytes(data, data + size);
    if (size != 0) {
        TextStream stream(bytes.data(), TextStream::kUnlimited, uint32_t(size));
        Walk(stream, bytes.data(), bytes.data() + size, data, size);
    }

    // Terminated, read to its first zero byte.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const char* end = text.data() + strlen(text.data());
    {
        TextStream stream(text.data());
        Walk(stream, text.data(), end, data, size);
    }
    const Metrics font;
    MeasureText(text.data(), TextStream::kUnlimited, font);

    const int32_t width = size ? data[0] % 24 : 4;
    constexpr uint32_t kMaxLines = 64;
    LineRecord lines[kMaxLines];
    const WrapResult result = WrapText(text.data(), font, width, lines, kMaxLines);
    Require(result.lines <= kMaxLines);
    Require(result.stop >= text.data() && result.stop <= end);
    Require(result.codePoints <= size_t(end - text.data()));
    const char* previousStart = text.data();
    for (uint32_t i = 0; i < result.lines; ++i) {
        Require(lines[i].start >= previousStart && lines[i].start <= end);
        if (lines[i].codePoints == 0) Require(*lines[i].start == '\r' || *lines[i].start == '\n');
        previousStart = lines[i].start;
    }
    return 0;
}
