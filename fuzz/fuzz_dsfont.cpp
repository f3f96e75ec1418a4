// Arbitrary bytes as a ".dsfont" bitmap font. Opening either refuses the font and leaves it byte for byte
// as it was, or every glyph, bitmap and atlas place it gives lies inside the font and its atlas; lookups
// always give a glyph and measuring never reads past the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/ui/DsFont.h"
#include "game/ui/FontNode.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte splits the input: a text to measure, then the font's exact bytes.
    const size_t textSize = size == 0 ? 0 : std::min<size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), textSize);
    const size_t at = size == 0 ? 0 : 1 + textSize;
    std::vector<uint8_t> blob(data + at, data + size);
    const std::vector<uint8_t> original = blob;

    DsFont font;
    if (!font.Open(blob.data(), blob.size(), "fuzz")) {
        Require(blob == original);
        return 0;
    }
    const uint8_t* begin = blob.data();
    const uint8_t* end = begin + blob.size();
    for (uint32_t g = 0; g < font.GlyphCount() && g < 512; ++g) {
        const DsGlyph glyph = font.GlyphAt(g);
        if (glyph.height == 0) continue;
        Require(glyph.bitmap >= begin &&
                glyph.bitmap + size_t{glyph.height} * ((glyph.width + 1u) / 2) <= end);
        Require(glyph.atlasLeft >= 0 && glyph.atlasTop >= 0 &&
                uint32_t(glyph.atlasLeft) + glyph.width <= font.AtlasWidth() &&
                uint32_t(glyph.atlasTop) + glyph.height <= font.AtlasHeight());
    }
    for (uint32_t c : {0u, 0x20u, uint32_t('*'), uint32_t('A'), 0x3042u, 0x10FFFFu})
        Require(font.FindGlyph(c).codePoint == c || !font.HasGlyph(c));
    (void)MeasureText(text.c_str(), ~0u, font);
    (void)MeasureText(text.c_str(), 3, font);
    if (font.AtlasWidth() * font.AtlasHeight() <= (1u << 20)) {
        const std::vector<uint16_t> texels = FontNode::BuildAtlasTexels(font);
        Require(texels.size() == size_t{font.AtlasWidth()} * font.AtlasHeight());
    }

    const std::vector<uint8_t> relocated = blob;
    DsFont again;
    Require(again.Open(blob.data(), blob.size(), "fuzz"));
    Require(blob == relocated);
    return 0;
}
