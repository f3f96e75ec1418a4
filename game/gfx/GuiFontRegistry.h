// The glyph-atlas fonts of widget text: one registry for the process, its fonts numbered from 1 in the
// order they are registered. An atlas is a resource of three little-endian words (offset of the pixels,
// height, width) and then 32-bit pixels, rows of width; its metrics table is constant program data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

class qzTexture;

struct GuiGlyphMetrics {
    int32_t left = 0, top = 0;        // the glyph's box in the atlas, pixels
    int32_t xOffset = 0, yOffset = 0; // the box from the pen position; y from the baseline (negative above)
    int32_t width = 0, height = 0;
    int32_t advance = 0; // of the pen
    int32_t reserved = 0;
};

// Our atlases lay the glyphs out on a grid: code c in cell (c - 30) of 16 columns, each cell holding
// the glyph drawn on a baseline ascent pixels below the cell's top.
struct GlyphGridLayout {
    int32_t pixelSize; // the outline font's size the atlas is drawn at
    int32_t cellWidth; // also the pen's advance (the font is monospaced)
    int32_t cellHeight;
    int32_t ascent;
};

class GuiFontRegistry {
public:
    static constexpr int32_t kGlyphCount = 97; // codes 30 to 126
    static constexpr int32_t kFirstCode = 30;
    static constexpr int32_t kGridColumns = 16;
    static constexpr size_t kAtlasHeaderSize = 12;
    using MetricsTable = std::array<GuiGlyphMetrics, kGlyphCount>;

    struct FontEntry {
        const char* atlasName = nullptr;
        const GuiGlyphMetrics* metrics = nullptr;
        int32_t glyphCount = kGlyphCount;
        qzTexture* texture = nullptr; // none when the atlas could not be read
        uint32_t reserved = 0;
        int32_t lineHeight = 0;
        int32_t spaceAdvance = 0;
        int32_t atlasWidth = 0;
        int32_t atlasHeight = 0;
        uint8_t reserved2 = 0;
    };

    // The three fonts of the game's widgets, in the order they are registered (ids 1, 2, 3).
    struct StandardFont {
        const char* atlasName;
        GlyphGridLayout layout;
        int32_t lineHeight;
        int32_t spaceAdvance;
    };
    static constexpr StandardFont kStandardFonts[3] = {
        {"arial47_glyphstexturergba.pvr", {40, 20, 44, 33}, 40, 16},
        {"arial36_glyphstexturergba.pvr", {32, 16, 36, 27}, 36, 16},
        {"jewels40_glyphstexturergba.pvr", {30, 15, 34, 25}, 34, 16},
    };

    GuiFontRegistry() = default;
    ~GuiFontRegistry();
    GuiFontRegistry(const GuiFontRegistry&) = delete;
    GuiFontRegistry& operator=(const GuiFontRegistry&) = delete;

    // Reads the atlas and files its font under the next id, which it returns. An atlas that is missing
    // or does not hold its pixels is logged and the font is filed without a texture, so that the ids
    // of the fonts after it stay what they are.
    uint32_t AddFont(const char* atlasName, const GuiGlyphMetrics* metrics, int32_t lineHeight,
                     int32_t spaceAdvance);
    // None for an id never given.
    const FontEntry* Find(uint32_t id) const;
    uint32_t Count() const { return uint32_t(m_fonts.size()); }

    // The process's registry (none before Create); Create makes it with the three standard fonts once
    // and keeps their ids in StandardFontId.
    static GuiFontRegistry* Get();
    static GuiFontRegistry& Create();
    // The id of standard font index (0, 1, 2); 0 before Create.
    static uint32_t StandardFontId(uint32_t index);
    // Tests: deletes the process's registry and its textures.
    static void Destroy();

    // The metrics of a grid-laid atlas: codes 30 and 31 are empty, code 32 only advances, every other
    // glyph's box is its whole cell.
    static MetricsTable GridMetrics(const GlyphGridLayout& layout);
    static const GuiGlyphMetrics* StandardMetrics(uint32_t index);
    // The atlas's size for a grid layout.
    static int32_t GridAtlasWidth(const GlyphGridLayout& layout) { return kGridColumns * layout.cellWidth; }
    static int32_t GridAtlasHeight(const GlyphGridLayout& layout) {
        return (kGlyphCount + kGridColumns - 1) / kGridColumns * layout.cellHeight;
    }

    // Reads an atlas's header: false when the header or the pixels it promises do not fit in size.
    static bool ReadAtlasHeader(const uint8_t* data, size_t size, uint32_t* pixelOffset, uint32_t* width,
                                uint32_t* height);

private:
    int32_t m_nextId = 1;
    std::map<uint32_t, FontEntry> m_fonts;
};
