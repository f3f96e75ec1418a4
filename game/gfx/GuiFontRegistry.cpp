/*
 * Loads glyph atlases into textures and files each with its table of glyph boxes under a numeric
 * id. Create builds the shared registry and passes the three standard fonts through AddFont, which
 * has ReadAtlasHeader check an atlas before a texture is made from it. The standard tables are
 * computed by GridMetrics during static initialization and held by pointer, so they must outlive
 * the registry.
 */
#include "game/gfx/GuiFontRegistry.h"

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"

namespace {

GuiFontRegistry* g_registry = nullptr;
uint32_t g_standardIds[3] = {};

// Atlases at most this wide or tall: the texture's own limit.
constexpr uint32_t kMaxSide = 4096;

const GuiFontRegistry::MetricsTable g_standardMetrics[3] = {
    GuiFontRegistry::GridMetrics(GuiFontRegistry::kStandardFonts[0].layout),
    GuiFontRegistry::GridMetrics(GuiFontRegistry::kStandardFonts[1].layout),
    GuiFontRegistry::GridMetrics(GuiFontRegistry::kStandardFonts[2].layout),
};

} // namespace

GuiFontRegistry::~GuiFontRegistry() {
    // The textures come from NewArray in AddFont, so they go back through DeleteArray rather than
    // a plain delete.
    for (auto& [id, font] : m_fonts) qzTexture::DeleteArray(font.texture);
}

bool GuiFontRegistry::ReadAtlasHeader(const uint8_t* data, size_t size, uint32_t* pixelOffset,
                                      uint32_t* width, uint32_t* height) {
    if (!data || size < kAtlasHeaderSize) return false;
    *pixelOffset = LoadU32(data);
    *height = LoadU32(data + 4);
    *width = LoadU32(data + 8);
    if (*width == 0 || *height == 0 || *width > kMaxSide || *height > kMaxSide) return false;
    if (*pixelOffset < kAtlasHeaderSize || *pixelOffset > size) return false;
    // The offset check above keeps this subtraction from wrapping. A 320 x 308 atlas with its
    // pixels at offset 12 needs 320 * 308 * 4 = 394240 bytes, so size must be at least 394252.
    return uint64_t(*width) * *height * 4 <= size - *pixelOffset;
}

uint32_t GuiFontRegistry::AddFont(const char* atlasName, const GuiGlyphMetrics* metrics, int32_t lineHeight,
                                  int32_t spaceAdvance) {
    FontEntry font;
    // Only the pointers are kept, here and for metrics, so the name and the table must live as
    // long as the font.
    font.atlasName = atlasName;
    font.metrics = metrics;
    font.lineHeight = lineHeight;
    font.spaceAdvance = spaceAdvance;

    qzResourceManager* resources = qzServices::ResourceManager();
    qzResourceHandle* atlas = resources && atlasName ? resources->Acquire(atlasName) : nullptr;
    uint32_t offset = 0, width = 0, height = 0;
    if (!atlas || !atlas->IsLoaded() || !atlas->data) {
        qzPrintf("GuiFontRegistry::AddFont(ERROR) : no glyph atlas \"%s\"\n", atlasName ? atlasName : "");
    } else if (!ReadAtlasHeader(atlas->data, atlas->size, &offset, &width, &height)) {
        qzPrintf("GuiFontRegistry::AddFont(ERROR) : the glyph atlas \"%s\" (%u bytes) does not hold its "
                 "pixels\n",
                 atlasName, atlas->size);
    } else {
        font.atlasWidth = int32_t(width);
        font.atlasHeight = int32_t(height);
        font.texture = qzTexture::NewArray(1);
        font.texture->Create(atlas->data + offset, width, height, QZ_ARGB, 1);
    }
    const uint32_t id = uint32_t(m_nextId++);
    m_fonts[id] = font;
    // Released only after Create has been given the pixels, and on the failure paths too, so an
    // acquired atlas is given back once.
    if (atlas) resources->Release(atlas);
    return id;
}

// Map nodes do not move, so the returned entry stays valid while more fonts are added, until the
// registry is deleted.
const GuiFontRegistry::FontEntry* GuiFontRegistry::Find(uint32_t id) const {
    auto found = m_fonts.find(id);
    return found == m_fonts.end() ? nullptr : &found->second;
}

GuiFontRegistry* GuiFontRegistry::Get() {
    return g_registry;
}

GuiFontRegistry& GuiFontRegistry::Create() {
    if (g_registry) return *g_registry;
    g_registry = new GuiFontRegistry();
    for (uint32_t i = 0; i < 3; ++i) {
        const StandardFont& font = kStandardFonts[i];
        g_standardIds[i] = g_registry->AddFont(font.atlasName, g_standardMetrics[i].data(), font.lineHeight,
                                               font.spaceAdvance);
    }
    return *g_registry;
}

uint32_t GuiFontRegistry::StandardFontId(uint32_t index) {
    return index < 3 ? g_standardIds[index] : 0;
}

void GuiFontRegistry::Destroy() {
    delete g_registry;
    g_registry = nullptr;
    // A following Create numbers its fonts from 1 again.
    for (uint32_t& id : g_standardIds) id = 0;
}

GuiFontRegistry::MetricsTable GuiFontRegistry::GridMetrics(const GlyphGridLayout& layout) {
    MetricsTable table{};
    for (int32_t i = 0; i < kGlyphCount; ++i) {
        const int32_t code = kFirstCode + i;
        GuiGlyphMetrics& glyph = table[size_t(i)];
        if (code < 32) continue;
        glyph.advance = layout.cellWidth;
        if (code == 32) continue;
        // Code 65 has i = 35, so column 3 and row 2: with 20 x 44 cells its box starts at left 60,
        // top 88.
        glyph.left = (i % kGridColumns) * layout.cellWidth;
        glyph.top = (i / kGridColumns) * layout.cellHeight;
        glyph.yOffset = -layout.ascent;
        glyph.width = layout.cellWidth;
        glyph.height = layout.cellHeight;
    }
    return table;
}

const GuiGlyphMetrics* GuiFontRegistry::StandardMetrics(uint32_t index) {
    return index < 3 ? g_standardMetrics[index].data() : nullptr;
}
