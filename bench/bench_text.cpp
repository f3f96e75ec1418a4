// Laying a page of outline-font text out (32 wrapped lines with colour, shake and wave tags, advances and
// kerning from a table as a font's glyph cache holds them) against copying the page's bytes. The figure is
// the layout's time in copies of the page: ratio = time(layout) / time(copy).
#include <cstring>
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

void TextCopyPage(benchmark::State& state) {
    const std::string& page = Page();
    std::vector<char> out(page.size() + 1);
    for (auto _ : state) {
        std::memcpy(out.data(), page.c_str(), page.size() + 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}

void TextLayoutPage(benchmark::State& state) {
    TextTagRegistry::Install();
    const std::string& page = Page();
    const TableMetrics font;
    OutlineLayout layout;
    // About 85 glyphs to a line: the page fills the 32 lines.
    const float width = 40.0f;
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

BENCHMARK(TextCopyPage);
BENCHMARK(TextLayoutPage);

// Laying out measures every glyph and breaks lines, some 900 copies' time of the page (770-1270 measured):
// a layout twice as slow fails.
QZ_FIGURE(textLayout, "text-layout-vs-memcpy", "TextLayoutPage", "TextCopyPage", "<=2000", "memcpy");
