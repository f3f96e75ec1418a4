// Arbitrary bytes as a ".pvr" glyph atlas registered through the font registry, and as a text laid out
// in it with arbitrary flags, box, scales, colour and glyph limit. The registry refuses or reads the
// atlas within its bytes; the layout stays within its metrics table and writes at most 512 quads and
// 32 lines, every quad of a glyph the text holds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "fuzz/qzFuzzSupport.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/LayoutText.h"

namespace {

using qzFuzz::Require;

// The controls at the input's start.
struct Controls {
    uint8_t font;  // 0-2: the standard grids; 3: an id never given
    uint8_t flags;
    int16_t x, y, width, height;
    uint8_t scaleX, scaleY; // sixteenths
    int16_t limit;
    uint32_t colour;
    uint16_t atlasSize; // bytes of the atlas after the controls
};

template <class T> T Take(const uint8_t*& at, const uint8_t* end) {
    T value{};
    const size_t n = std::min<size_t>(sizeof(T), size_t(end - at));
    std::memcpy(&value, at, n);
    at += n;
    return value;
}

size_t CodePoints(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n + text.size(); // a malformed sequence may count byte by byte
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    Controls c;
    c.font = Take<uint8_t>(at, end) % 4;
    c.flags = Take<uint8_t>(at, end);
    c.x = Take<int16_t>(at, end), c.y = Take<int16_t>(at, end);
    c.width = Take<int16_t>(at, end), c.height = Take<int16_t>(at, end);
    c.scaleX = Take<uint8_t>(at, end), c.scaleY = Take<uint8_t>(at, end);
    c.limit = Take<int16_t>(at, end);
    c.colour = Take<uint32_t>(at, end);
    c.atlasSize = Take<uint16_t>(at, end);
    const size_t atlasBytes = std::min<size_t>(c.atlasSize, size_t(end - at));
    qzFuzz::Buffer atlas(at, atlasBytes);
    at += atlasBytes;
    const std::string text(reinterpret_cast<const char*>(at), size_t(end - at));

    qzResourceManager resources;
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    qzResourceHandle* handle = resources.Acquire("fuzz.pvr", atlas.data(), uint32_t(atlas.size));
    const GuiFontRegistry::StandardFont& standard = GuiFontRegistry::kStandardFonts[c.font % 3];
    const GuiFontRegistry::MetricsTable metrics = GuiFontRegistry::GridMetrics(standard.layout);
    GuiFontRegistry& registry = GuiFontRegistry::Create();
    const uint32_t id = registry.AddFont("fuzz.pvr", metrics.data(), standard.lineHeight, standard.spaceAdvance);
    const GuiFontRegistry::FontEntry* font = registry.Find(id);
    Require(font != nullptr);
    if (font->atlasWidth != 0)
        Require(uint64_t(font->atlasWidth) * uint64_t(font->atlasHeight) * 4 + GuiFontRegistry::kAtlasHeaderSize <=
                atlas.size);

    std::vector<GuiVertex> out(text_layout::kMaxGlyphs * text_layout::kVerticesPerGlyph);
    int32_t width = -7, lines = -7;
    const int32_t fontId = c.font == 3 ? 1000 : int32_t(id);
    const uint32_t quads = LayoutTextQuads(text.c_str(), fontId, c.x, c.y, c.width, c.height, c.flags, c.colour,
                                           &width, &lines, out.data(), float(c.scaleX) / 16.0f,
                                           float(c.scaleY) / 16.0f, c.limit);
    Require(quads <= text_layout::kMaxGlyphs);
    Require(quads <= CodePoints(text));
    if ((c.colour & 0xFF) == 0) {
        Require(quads == 0 && width == -7 && lines == -7);
    } else if (c.font == 3) {
        Require(quads == 0 && width == 0 && lines == 0);
    } else {
        Require(lines >= 0 && lines <= int32_t(text_layout::kMaxLines));
        if (c.limit >= 0) Require(quads <= uint32_t(c.limit));
    }

    GuiFontRegistry::Destroy();
    resources.Release(handle);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    return 0;
}
