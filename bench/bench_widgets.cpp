// The widget kit's costs. LayoutText of a page of 512 glyphs in 32 lines against copying the 2,048
// vertices it writes (ratio = time(layout) / time(memcpy)); and a screen of 64 widgets (48 images, 16
// texts) updated and drawn through both layer passes into a render context, as a share of a 1/60 s
// frame.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchSpriteData.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTextureCache.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/gfx/LayoutText.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "tools/qzGlyphAtlasWriter.h"
#include "tools/qzTextureWriter.h"

namespace {

constexpr uint32_t kPageVertices = text_layout::kMaxGlyphs * text_layout::kVerticesPerGlyph;
constexpr const char* kAtlas = "bench_glyphs.pvr";

// 32 lines of 16 letters.
const std::string& Page() {
    // Built on the first call and kept, so the timed loop doesn't pay for making the text.
    static const std::string page = [] {
        std::string text;
        for (int line = 0; line < 32; ++line) {
            for (int i = 0; i < 16; ++i) text += char('A' + (line * 7 + i) % 26);
            // No newline after the last line, which keeps the count at 32 lines; the text is 512
            // letters and 31 newlines.
            if (line < 31) text += '\n';
        }
        return text;
    }();
    return page;
}

struct Kit {
    Kit()
        : data({{kAtlas, WriteBlankGlyphAtlas(256, 256)},
                {"bench_image.tex",
                 qzTextureWriter::WritePicture(QZ_ARGB, 32, 16, qzTextureWriter::TestPicture(32, 16))}}),
          cache(&data.resources), context(qzRenderContext::kDefaultCapacity) {
        // This pointer is shared by all GuiImage objects, so a Kit must exist before images use
        // the cache, and two Kits can't overlap.
        GuiImage::SetTextureCache(&cache);
        registry = &GuiFontRegistry::Create();
        metrics = GuiFontRegistry::GridMetrics(GuiFontRegistry::kStandardFonts[1].layout);
        font = int32_t(registry->AddFont(kAtlas, metrics.data(), 36, 16));
        cache.Acquire("bench_image.tex");
        // Uploads are finished here, in set-up, so they stay out of the timed loops.
        cache.FinishUploads();
        cache.Release("bench_image.tex");
    }
    // The body runs before the members are destroyed, so GuiImage drops its pointer while the
    // cache still exists.
    ~Kit() {
        GuiImage::SetTextureCache(nullptr);
        GuiFontRegistry::Destroy();
    }
    // Must stay declared before cache, which is constructed with the address of its resources.
    qzBenchSpriteData data;
    qzTextureCache cache;
    GuiFontRegistry* registry = nullptr;
    GuiFontRegistry::MetricsTable metrics{};
    int32_t font = 0;
    qzRenderContext context;
};

void WidgetLayoutPage512(benchmark::State& state) {
    Kit kit;
    std::vector<GuiVertex> out(kPageVertices);
    int32_t width = 0, lines = 0;
    // A trial call with the same arguments as the timed one: a page that lost glyphs or wrapped
    // differently would make the comparison with 2,048 copied vertices meaningless.
    if (LayoutTextQuads(Page().c_str(), kit.font, 0, 0, 400, 800, 0, 0xFFFFFFFFu, &width, &lines, out.data(),
                        0.3f, 0.3f, -1) != 512 ||
        lines != 32) {
        state.SkipWithError("the page is not 512 glyphs in 32 lines");
        return;
    }
    for (auto _ : state) {
        const uint32_t quads = LayoutTextQuads(Page().c_str(), kit.font, 0, 0, 400, 800, 0, 0xFFFFFFFFu,
                                               &width, &lines, out.data(), 0.3f, 0.3f, -1);
        benchmark::DoNotOptimize(quads);
        benchmark::ClobberMemory();
    }
}

// Both buffers in one page-aligned block, the copy's destination half a page off the source's page
// offset: where the heap happens to put two buffers (the same offset in their pages, say) changes the
// copy's time by half, and the reference must not move with it.
struct PageCopyBlock {
    static constexpr size_t kBytes = kPageVertices * sizeof(GuiVertex);
    static constexpr size_t kPage = 4096;
    // The size rounded up to whole pages, plus half a page: 49,152 bytes, for example, would be 12
    // pages and put the destination at 51,200. The rounding also keeps the two buffers from
    // overlapping.
    static constexpr size_t kToOffset = (kBytes + kPage - 1) / kPage * kPage + kPage / 2;
    PageCopyBlock()
        : block(static_cast<std::byte*>(::operator new(kToOffset + kBytes, std::align_val_t(kPage)))) {}
    // The aligned form of delete must match the aligned new, with the same alignment.
    ~PageCopyBlock() { ::operator delete(block, std::align_val_t(kPage)); }
    // The block has one owner; a copy would free it a second time.
    PageCopyBlock(const PageCopyBlock&) = delete;
    PageCopyBlock& operator=(const PageCopyBlock&) = delete;
    GuiVertex* From() { return reinterpret_cast<GuiVertex*>(block); }
    GuiVertex* To() { return reinterpret_cast<GuiVertex*>(block + kToOffset); }
    std::byte* block;
};

void WidgetPageMemcpy(benchmark::State& state) {
    PageCopyBlock buffers;
    // Filling both buffers touches their pages before timing, so first-use page faults aren't
    // counted as copying.
    std::fill_n(buffers.From(), kPageVertices, GuiVertex{1, 2, 3, 4, 5, 6});
    std::fill_n(buffers.To(), kPageVertices, GuiVertex{});
    for (auto _ : state) {
        std::memcpy(buffers.To(), buffers.From(), PageCopyBlock::kBytes);
        // With the clobber below, this makes the copied bytes count as used; otherwise the
        // compiler could drop the memcpy.
        benchmark::DoNotOptimize(buffers.To());
        benchmark::ClobberMemory();
    }
}

void WidgetScreen64(benchmark::State& state) {
    Kit kit;
    SpriteBatchRenderer batch;
    // Declared after kit and so destroyed before it, while the texture cache and font registry are
    // still in place.
    GuiManager gui;
    for (int32_t i = 0; i < 48; ++i) {
        // A grid of 8 columns and 6 rows: i = 47 lands at x = 128 + 7 * 32 = 352, y = 96 + 5 * 30
        // = 246.
        auto* image = new GuiImage(128 + (i % 8) * 32, 96 + (i / 8) * 30, 32, 16, i, "bench_image.tex",
                                   i % 5 == 0, 1.0f, 1.0f);
        // Alternating layers split the images 24 and 24, so that both draw passes have images to
        // handle.
        image->layer = int8_t(i % 2);
        // Every third image, 16 of the 48, is half transparent, so the screen mixes both kinds.
        if (i % 3 == 0) image->SetAlpha(0.5f);
        gui.Add(image);
    }
    // Numbered 100 to 115, clear of the images' 0 to 47.
    for (int32_t i = 0; i < 16; ++i)
        gui.Add(new GuiText(10, 10 + i * 10, 200, 20, 100 + i, "Gems %999% and keys 12", kit.font, 0x02,
                            0xFFFFFFFFu, 0.3f, 0.3f));
    if (gui.ElementCount() != 64 || !kit.data.ok) {
        state.SkipWithError("the screen is not set up");
        return;
    }
    for (auto _ : state) {
        // Each iteration starts the context afresh, so that the drawing of earlier iterations
        // doesn't pile up in its fixed capacity.
        kit.context.Rewind();
        kit.context.Reset();
        // Layer 1 is drawn before the update and layer 0 after it, so within one iteration the
        // first pass shows the widgets' state from the previous update.
        gui.DrawLayer1(kit.context);
        gui.UpdateAll();
        gui.DrawLayer0(kit.context);
        benchmark::DoNotOptimize(kit.context.Used());
    }
}

} // namespace

BENCHMARK(WidgetLayoutPage512);
BENCHMARK(WidgetPageMemcpy);
BENCHMARK(WidgetScreen64);

// Both names must match the registered benchmarks exactly, since the times are looked up by name.
QZ_FIGURE(widgetLayout, "widget-text-layout-vs-memcpy", "WidgetLayoutPage512", "WidgetPageMemcpy", "<=6",
          "memcpy of the page's 2,048 vertices");
// The goal allows 9 microseconds for a whole screen: 0.00054 of 1/60 s.
QZ_FIGURE_CONST(widgetScreen, "widget-screen-64-share", "WidgetScreen64", 1.0 / 60, "<0.00054",
                "1/60 s frame budget");
