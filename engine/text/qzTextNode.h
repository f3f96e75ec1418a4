// The renderable of a text component: the laid-out glyphs of one text in one outline font, placed by
// the component every frame and drawn in the user-interface layer, one textured quad per glyph through
// the text shaders (clipped when a clip fraction is set). The node holds a use of its font, so the font
// and its glyph textures stay while the node exists. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/qzMath.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzRenderable.h"

class qzFont;
class qzFontGlyph;

// One placed position: a glyph (a space too) or the one position a tag takes.
struct qzTextGlyphSlot {
    const qzFontGlyph* glyph = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f; // in the node's space
    int32_t line = 0;
    uint32_t color = 0; // 0xAARRGGBB
    uint8_t visible = 0;
    uint8_t isGlyph = 0;
};

class qzTextNode : public qzRenderable {
public:
    // The draw of an unclipped, alpha-blended node in the user-interface layer with glyphs of a shape
    // (qzDrawSampling's bits), for the warm-up of a screen that shows text.
    static qzDrawCombination DrawCombination(uint8_t glyphShape);

    // Alignment flags.
    static constexpr uint32_t kAlign_Right = 0x2;
    static constexpr uint32_t kAlign_CentreX = 0x4;
    static constexpr uint32_t kAlign_HorizontalMask = 0x6;
    static constexpr uint32_t kAlign_CentreY = 0x8;
    static constexpr uint32_t kAlign_Bottom = 0x20;
    static constexpr uint32_t kAlign_IgnoreBox = 0x40;
    static constexpr uint32_t kAlign_Centred = kAlign_CentreX | kAlign_CentreY; // what the UI uses
    static constexpr uint32_t kNoGlyphLimit = 0xFFFFFFFFu;
    static constexpr uint32_t kBlend_Alpha = 0x1;

    // Vertex and pixel registers the draw writes.
    static constexpr uint32_t kVReg_Transform = 0;
    static constexpr uint32_t kVReg_Corners = 4;
    static constexpr uint32_t kPReg_Color = 0;
    static constexpr uint32_t kPReg_Clip = 1;

    // Copies the text and takes a use of the font (none: draws nothing); slotCount cleared slots.
    qzTextNode(const char* text, qzFont* font, int32_t pixelSize, int32_t emboldening, uint32_t slotCount);
    // Leaves every layer and gives the font use back.
    ~qzTextNode() override;

    // Records the shadow pass (when set) and the glyphs up to the glyph limit.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // True when a clip fraction is set (top above 0 or bottom below 1).
    bool IsClipped() const { return clipTop > 0.0f || clipBottom < 1.0f; }
    // The colour a slot draws in: its colour with the alpha scaled by the opacity byte.
    uint32_t DrawColor(uint32_t color) const;

    const char* Text() const { return text.c_str(); }
    qzFont* Font() const { return font; }

    std::string text;
    qzFont* font = nullptr;
    int32_t pixelSize = 0;
    int32_t emboldening = 0;
    uint32_t color = 0xFFFFFFFFu; // 0xAARRGGBB, the base colour owners write
    uint32_t alignment = 0;
    uint32_t textLength = 0;             // bytes
    uint32_t glyphLimit = kNoGlyphLimit; // glyph slots drawn (a typewriter reveal)
    uint32_t linesReached = 0;           // lines holding a glyph within the limit at the last placement
    uint8_t opacity = 255;
    std::vector<qzTextGlyphSlot> slots;
    float clipTop = 0.0f, clipBottom = 1.0f; // fractions of the block; 0 and 1: no clipping
    float clipTopY = 0.0f, clipBottomY = 0.0f, clipLineHeight = 1.0f;
    uint32_t blend = kBlend_Alpha;
    uint8_t shadow = 0;
    uint32_t shadowColor = 0xFF000000u;
    Vec3 shadowOffset;
    float outlineSize = 0.0f; // 0: one pass at the shadow offset; else four passes around the glyph
};
