// Draws a GUI pass's texts and images through the sprite batch. Each font's glyph quads (atlas UVs,
// glyph-local positions) are built once into one vertex buffer per glyph; a text then queues one item
// per shown glyph, scaled and moved to its pen position, in the font's atlas texture and the text's
// colour. An image queues one item: the shared unit quad stretched over its texture's size times its
// scale at its widget-space place, in the texture of its name from the named-texture cache (one
// reference per name, held until the target goes).
// Engine thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiManager.h"

class qzTexture;
class qzTextureCache;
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
        const GuiGlyphMetrics* metrics = nullptr;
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

    // cache: where image textures are acquired (none: the process's cache).
    explicit GuiBatchTarget(qzTextureCache* cache = nullptr) : m_cache(cache) {}
    // cache as above; key: the batch key its items go under.
    GuiBatchTarget(qzTextureCache* cache, int32_t key) : key(key), m_cache(cache) {}
    // Releases the glyph and image quads and every image texture it acquired.
    ~GuiBatchTarget() override;
    GuiBatchTarget(const GuiBatchTarget&) = delete;
    GuiBatchTarget& operator=(const GuiBatchTarget&) = delete;

    // One item over the image's quad, textured with the texture its name gives and tinted by its
    // colour. Nothing while the texture is still loading, and
    // nothing (with one log line per name) for a name the cache has no texture for.
    void DrawImage(const GuiOverlay& element) override;
    void DrawText(const GuiOverlay& element, std::string_view shown) override;

    // The font a text's id draws with: the registry's own ids, else its standard font 1 (the id the
    // widgets name as kGlyphFont36 among them). None without a registry.
    static const GuiFontRegistry::FontEntry* ResolveFont(uint32_t fontId);
    // Where an image's quad lies on the logical screen (y down); a flipped one runs right to left
    // (negative width from its right edge).
    struct QuadPlace {
        float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    };
    static QuadPlace ImagePlace(const GuiOverlay& element, float textureWidth, float textureHeight);
    // Word-wraps the element's whole text into its box (coordinates doubled, as the widgets lay out):
    // the glyphs that show, their pens and colours ('%' and '#' toggle the highlight).
    static TextLayout Layout(const GuiOverlay& element, const GuiFontRegistry::FontEntry& font);

    int32_t key = kKey;

private:
    struct FontQuads {
        const GuiGlyphMetrics* metrics = nullptr;
        qzTexture* texture = nullptr;
        bool failed = false; // the device refused a buffer: not tried again for this atlas
        std::array<qzVertexBuffer*, GuiFontRegistry::kGlyphCount> quads{};
    };
    // The font's glyph quads, built on first use (none when they cannot be).
    FontQuads* Quads(const GuiFontRegistry::FontEntry& font);
    static void Release(FontQuads& quads);

    struct ImageTexture {
        qzTexture* texture = nullptr; // the cache's, one reference; none for a name it refused
        bool reported = false;        // the missing texture was logged
    };
    qzTextureCache& Cache() const;
    // The texture of an image's name, acquired on its first use.
    ImageTexture& Image(const std::string& name);
    // The quad the images share: 0..1 in x and y with UVs to match (none when the device refused it).
    qzVertexBuffer* UnitQuad();

    std::map<const GuiFontRegistry::FontEntry*, FontQuads> m_fonts;
    qzTextureCache* m_cache = nullptr;
    std::map<std::string, ImageTexture, std::less<>> m_images;
    qzVertexBuffer* m_unitQuad = nullptr;
    bool m_unitQuadFailed = false;
};
