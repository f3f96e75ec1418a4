// A text box taking a text of 2,000 characters (SetText: wrap, markers, page count, then the layout of
// its labels in the GUI) against wrapping the same text alone with the same font. The figure is the
// box's time in wraps: ratio = time(SetText and Layout) / time(WrapText).
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchWords.h"
#include "engine/text/WrapText.h"
#include "game/gfx/GuiManager.h"
#include "game/ui/DsFont.h"
#include "game/ui/DsFontMetrics.h"
#include "game/ui/TextBox.h"
#include "tools/qzDsFontWriter.h"

namespace {

// 40 glyphs to a line; tall enough that every line of the text is on the page and has its label.
constexpr TextBoxRect kRect{0, 0, 240, 1200};

struct Font {
    Font() : bytes(WriteDsFont(MakeTestDsFont())) {
        open = font.Open(bytes.data(), bytes.size(), "bench.dsfont");
    }
    std::vector<uint8_t> bytes;
    DsFont font;
    bool open = false;
};

const Font& BenchFont() {
    static const Font font;
    return font;
}

const std::string& Text() {
    static const std::string text = [] {
        std::string out =
            BenchWords({"the", "old", "tower", "#gold#", "lantern", "river", "It\xE2\x80\x99s", "moss", "and",
                        "stone", "path,", "door.", "Wait\xE2\x80\xA6", "Vault", "%of%", "waves"},
                       2000, 29);
        out.resize(2000);
        return out;
    }();
    return text;
}

void TextBoxWrap2000(benchmark::State& state) {
    if (!BenchFont().open) {
        state.SkipWithError("no font");
        return;
    }
    const DsFontMetrics metrics(BenchFont().font);
    std::vector<LineRecord> lines(TextBox::kMaxLines);
    for (auto _ : state) {
        WrapResult result =
            WrapText(Text().c_str(), metrics, kRect.x1 - kRect.x0, lines.data(), TextBox::kMaxLines);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
}

void TextBoxSetTextLayout2000(benchmark::State& state) {
    if (!BenchFont().open) {
        state.SkipWithError("no font");
        return;
    }
    GuiManager gui;
    GuiManager::SetCurrent(&gui);
    {
        TextBox box("", nullptr, 100, 50, 20, 0, kRect);
        box.UseFont(&BenchFont().font, 0);
        box.SetText(Text().c_str(), 0);
        if (box.LabelIds().size() != box.LineCount() || box.LineCount() < 40) {
            state.SkipWithError("the page does not hold the text");
        } else {
            for (auto _ : state) {
                box.SetText(Text().c_str(), 0);
                benchmark::DoNotOptimize(box.VisibleGlyphCount());
                benchmark::ClobberMemory();
            }
        }
    }
    GuiManager::SetCurrent(nullptr);
}

} // namespace

BENCHMARK(TextBoxWrap2000);
BENCHMARK(TextBoxSetTextLayout2000);

QZ_FIGURE(textBoxLayout, "text-box-layout-vs-wrap", "TextBoxSetTextLayout2000", "TextBoxWrap2000", "<=1.5",
          "WrapText alone");
