// Draws a GUI pass's texts through the sprite batch. Each font's glyph quads (atlas UVs, glyph-local
// positions) are built once into one vertex buffer per glyph; a text then queues one item per shown
// glyph, scaled and moved to its pen position, in the font's atlas texture and the text's colour.
// Engine thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiManager.h"

class qzTexture;
class qzVertexBuffer;

class GuiBatchTarget : public GuiDrawTarget {
public:
    // Above every level layer (their keys are 0 and below): texts draw over the level.
    static constexpr int32_t kKey = 4096;
    // A text lays out at most this many glyphs and lines.
    static constexpr uint32_t kMaxGlyphs = 512;
    static constexpr uint32_t kMaxLines = 32;
    // The atlas UVs are inset by this much, so that filtering keeps to the glyph's box.
    static constexpr float kUvInset = 0.001f;

    // One laid-out glyph: where the pen stood (element units, before the scale and the offsets of its
    // line), its metrics and colour, and the byte of the text it came from.
    struct PlacedGlyph {
        int32_t penX = 0, penY = 0;
        const GlyphMetrics* metrics = nullptr;
        uint32_t colour = 0;
        uint32_t line = 0;
        size_t byte = 0;
    };
    struct TextLayout {
        std::vector<PlacedGlyph> glyphs;
        std::vector<int32_t> lineWidths;  // trailing spaces included
        std::vector<int32_t> lineOffsets; // the alignment's, per line
        int32_t verticalOffset = 0;
    };

    GuiBatchTarget() = default;
    ~GuiBatchTarget() override;
    GuiBatchTarget(const GuiBatchTarget&) = delete;
    GuiBatchTarget& operator=(const GuiBatchTarget&) = delete;

    // Draws nothing: images name textures that nothing here looks up by name yet.
    void DrawImage(const GuiElement& element) override { (void)element; }
    void DrawText(const GuiElement& element, std::string_view shown) override;

    // The font a text's id draws with: the registry's own ids, else its standard font 1 (the id the
    // widgets name as kGlyphFont36 among them). None without a registry.
    static const GuiFontRegistry::FontEntry* ResolveFont(uint32_t fontId);
    // Word-wraps the element's whole text into its box (coordinates doubled, as the widgets lay out):
    // the glyphs that show, their pens and colours ('%' and '#' toggle the highlight).
    static TextLayout Layout(const GuiElement& element, const GuiFontRegistry::FontEntry& font);

private:
    struct FontQuads {
        const GlyphMetrics* metrics = nullptr;
        qzTexture* texture = nullptr;
        bool failed = false; // the device refused a buffer: not tried again for this atlas
        std::array<qzVertexBuffer*, GuiFontRegistry::kGlyphCount> quads{};
    };
    // The font's glyph quads, built on first use (none when they cannot be).
    FontQuads* Quads(const GuiFontRegistry::FontEntry& font);
    static void Release(FontQuads& quads);

    std::map<const GuiFontRegistry::FontEntry*, FontQuads> m_fonts;
};
