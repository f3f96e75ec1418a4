// Laying a page of outline-font text out (32 wrapped lines with colour, shake and wave tags, advances and
// kerning from a table as a font's glyph cache holds them) against a plain greedy word wrap of the same
// bytes: an advance from a flat table per byte, tags stepped over, a break at the last space past the
// width. The figure is the layout's time in plain wraps: ratio = time(layout) / time(wrap). A copy of the
// page's 2.8 KB took some 50 ns, too short and too unlike the layout to hold a steady ratio.
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchWords.h"
#include "engine/text/OutlineLayout.h"
#include "engine/text/TextTagRegistry.h"

namespace {

// Advances of a proportional face (world units at size 64 and scale 1) with kerning pairs, looked up the
// way qzFont answers: a glyph index, an advance from the cache, kerning by index pair.
class TableMetrics : public OutlineFontMetrics {
public:
    TableMetrics() {
        for (uint32_t c = 0; c < 128; ++c) m_advance[c] = 0.3f + float((c * 7) % 11) * 0.04f;
        m_advance[' '] = 0.28f;
    }
    uint32_t GlyphIndex(uint32_t codePoint) const override { return codePoint < 128 ? codePoint : 0; }
    float Advance(uint32_t codePoint) const override { return m_advance[GlyphIndex(codePoint)]; }
    bool HasKerning() const override { return true; }
    int32_t Kerning(uint32_t left, uint32_t right) const override {
        // A few classic pairs pull closer.
        if ((left == 'A' && (right == 'V' || right == 'W' || right == 'T')) ||
            (left == 'T' && right == 'o') || (left == 'V' && right == 'a'))
            return -300;
        return 0;
    }
    int32_t SizeHeight() const override { return 4864; }
    int32_t SizeAscender() const override { return 3712; }
    int32_t SizeDescender() const override { return -960; }

private:
    float m_advance[128];
};

const std::string& Page() {
    static const std::string page = [] {
        return BenchWords({"the", "old", "tower", "<F c=FFD040>gold</F>", "AVOW", "Toward", "Vault", "river",
                           "<S>shaking</S>", "lantern", "<W speed=6>waves</W>", "of", "moss", "and", "stone",
                           "path,", "door.", "Travel"},
                          2800, 23);
    }();
    return page;
}

// Where the layout of the page stops: the bytes both benchmarks go through.
size_t LaidOutBytes(const OutlineFontMetrics& font, float width) {
    TextTagRegistry::Install();
    OutlineLayout layout;
    LayoutOutlineText(layout, Page().c_str(), font, width, 1.0f);
    return size_t(layout.stop - Page().c_str());
}

constexpr float kWidth = 40.0f; // about 85 glyphs to a line: the page fills the 32 lines

void TextWrapPlainPage(benchmark::State& state) {
    const std::string& page = Page();
    const TableMetrics font;
    const size_t bytes = LaidOutBytes(font, kWidth);
    float advance[128];
    for (uint32_t c = 0; c < 128; ++c) advance[c] = font.Advance(c);
    uint32_t starts[OutlineLayout::kMaxLines + 1] = {};
    for (auto _ : state) {
        const char* text = page.c_str();
        uint32_t lines = 0;
        size_t lineStart = 0, lastSpace = 0;
        float x = 0.0f, xAtSpace = 0.0f;
        for (size_t i = 0; i < bytes; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '<') {
                while (i + 1 < bytes && text[i + 1] != '>') ++i;
                ++i;
                continue;
            }
            if (c == '\n') {
                starts[lines++ % (OutlineLayout::kMaxLines + 1)] = uint32_t(lineStart);
                lineStart = i + 1, lastSpace = 0, x = 0.0f;
                continue;
            }
            if (c == ' ') lastSpace = i, xAtSpace = x;
            x += advance[c & 127];
            if (x > kWidth && lastSpace > lineStart) {
                starts[lines++ % (OutlineLayout::kMaxLines + 1)] = uint32_t(lineStart);
                lineStart = lastSpace + 1;
                x -= xAtSpace + advance[' '];
                lastSpace = 0;
            }
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(starts);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void TextLayoutPage(benchmark::State& state) {
    TextTagRegistry::Install();
    const std::string& page = Page();
    const TableMetrics font;
    OutlineLayout layout;
    const float width = kWidth;
    LayoutOutlineText(layout, page.c_str(), font, width, 1.0f);
    if (layout.lineCount != OutlineLayout::kMaxLines) {
        state.SkipWithError("the page does not fill the lines");
        return;
    }
    for (auto _ : state) {
        LayoutOutlineText(layout, page.c_str(), font, width, 1.0f);
        benchmark::DoNotOptimize(layout.lines);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(layout.stop - page.c_str()));
}

} // namespace

BENCHMARK(TextWrapPlainPage);
BENCHMARK(TextLayoutPage);

// Laying out measures every glyph through the font, reads the tags and breaks lines: some 15 plain wraps'
// time on a quiet machine (12.6-15.2), and a layout twice as slow some 29 (25.9-30.3).
QZ_FIGURE(textLayout, "text-layout-vs-plain-wrap", "TextLayoutPage", "TextWrapPlainPage", "<=20",
          "plain greedy word wrap of the same bytes");
