// Arbitrary bytes through the markup parser and the outline-text layout. The layout ends, keeps its lines
// and tags inside the text, makes an empty line only at a line end of the text, and lays the same text
// out again to the same lines with the same tag objects.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/text/OutlineLayout.h"
#include "engine/text/TextTagRegistry.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

// A font made of arithmetic, so the layout depends on the text and width alone. Advances run from
// 0 to 1 in quarters: 'A' (65) takes no width, 'a' (97) takes 0.5. Kerning pulls in pairs whose
// sum divides by 3, such as 'A' and 'C' (132).
struct Metrics : OutlineFontMetrics {
    uint32_t GlyphIndex(uint32_t codePoint) const override { return codePoint % 97; }
    float Advance(uint32_t codePoint) const override { return float(codePoint % 5) * 0.25f; }
    bool HasKerning() const override { return true; }
    int32_t Kerning(uint32_t left, uint32_t right) const override {
        return (left + right) % 3 == 0 ? -1024 : 0;
    }
    int32_t SizeHeight() const override { return 4096; }
    int32_t SizeAscender() const override { return 3072; }
    int32_t SizeDescender() const override { return -1024; }
};

void Check(const OutlineLayout& layout, const char* text, const char* end) {
    Require(layout.lineCount <= OutlineLayout::kMaxLines);
    Require(layout.stop >= text && layout.stop <= end);
    // A code point takes at least one byte, so the byte count bounds it.
    Require(layout.codePoints <= size_t(end - text));
    const char* previousStart = text;
    for (uint32_t i = 0; i < layout.lineCount; ++i) {
        const OutlineLine& line = layout.lines[i];
        Require(line.start >= previousStart && line.start <= end);
        Require(std::isfinite(line.width));
        // Reading at end is in bounds, since the terminator is there, but it fails the test: no
        // empty line may be made at the end of the text.
        if (line.codePoints == 0) Require(*line.start == '\r' || *line.start == '\n');
        previousStart = line.start;
    }
    TextTagEffects effects;
    for (TextTag* tag : layout.OpenedTags()) {
        Require(tag->openStart >= text && tag->openStart + tag->openLength <= end);
        Require(tag->openStart[0] == '<' && tag->openStart[tag->openLength - 1] == '>');
        Require(layout.FindTagAt(tag->openStart, false) == tag);
        // Null for a tag that was never closed.
        if (tag->closeStart) {
            Require(tag->closeStart >= tag->openStart + tag->openLength);
            Require(tag->closeStart + tag->closeLength <= end);
            Require(tag->closeStart[1] == '/' && tag->closeStart[tag->closeLength - 1] == '>');
        }
        // One effects object serves all the tags, so each Begin is paired with an End before the
        // next tag.
        tag->Begin(effects);
        Require(std::isfinite(effects.jitterX) && std::isfinite(effects.jitterY));
        Require(std::isfinite(effects.waveAmplitude) && std::isfinite(effects.waveIncrement));
        tag->End(effects);
    }
    for (TextTag* tag : layout.ClosedTags()) Require(tag->closeStart != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextTagRegistry::Install();
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    // Text stops at the first zero byte, so "ab", 0, "cd" is checked as two characters.
    const char* end = text.data() + strlen(text.data());

    const Metrics font;
    // The first byte is both text and width, 0 to 15.5 in half steps: a text opening with '<' (60)
    // gets 28 * 0.5 = 14. Empty input is laid out without wrapping.
    const float width = size ? float(data[0] % 32) * 0.5f : kOutlineNoWrap;
    OutlineLayout layout;
    LayoutOutlineText(layout, text.data(), font, width, 1.0f, 0.5f);
    Check(layout, text.data(), end);

    // Again with the same layout: the same lines and tags.
    const uint32_t lines = layout.lineCount;
    // Copied because the second pass reuses the same layout object.
    const std::vector<TextTag*> tags(layout.OpenedTags().begin(), layout.OpenedTags().end());
    OutlineLine first[OutlineLayout::kMaxLines];
    std::memcpy(first, layout.lines, sizeof first);
    // A time step set between the passes must not change the lines.
    layout.SetTimeStep(0.016f);
    LayoutOutlineText(layout, text.data(), font, width, 1.0f, 0.5f);
    Check(layout, text.data(), end);
    Require(layout.lineCount == lines);
    for (uint32_t i = 0; i < lines; ++i)
        Require(layout.lines[i].start == first[i].start && layout.lines[i].codePoints == first[i].codePoints);
    // Compares addresses and order, so a tag replaced by an equal new object elsewhere fails.
    Require(std::vector<TextTag*>(layout.OpenedTags().begin(), layout.OpenedTags().end()) == tags);
    return 0;
}
