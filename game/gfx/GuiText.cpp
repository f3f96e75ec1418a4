/*
 * Keeps a text widget's quads and measured size in step with its text and box. The constructor
 * makes the buffers and lays the text out once; the setters go through Relayout, which measures
 * and fills vertices without drawing, while Draw lays out afresh and issues the draw. Both paths
 * share the buffers and the measurements.
 */
#include "game/gfx/GuiText.h"

#include <vector>

#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/LayoutText.h"

using namespace text_layout;

void GuiText::FillIndices(uint16_t* indices, uint32_t glyphs) {
    for (uint32_t q = 0; q < glyphs; ++q) {
        // Indices are 16-bit: 512 glyphs reach vertex 2047, and past 16384 glyphs this would wrap.
        const uint16_t base = uint16_t(4 * q);
        const uint16_t pattern[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                     uint16_t(base + 1), uint16_t(base + 3), uint16_t(base + 2)};
        for (uint32_t i = 0; i < 6; ++i) indices[6 * q + i] = pattern[i];
    }
}

GuiText::GuiText(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, const char* text,
                 int32_t fontId, int32_t flags, uint32_t colour, float scaleX, float scaleY)
    : scaleX(scaleX), scaleY(scaleY), flags(flags), fontId(fontId), colour(colour), m_text(text ? text : "") {
    this->x = x;
    this->y = y;
    this->width = width;
    this->height = height;
    this->id = id;
    m_vertices = MakeWidgetVertices(kMaxGlyphs * kVerticesPerGlyph);
    // Without vertices no indices are made; layout still measures but draws nothing.
    if (m_vertices) {
        std::vector<uint16_t> indices(kMaxGlyphs * kIndicesPerGlyph);
        FillIndices(indices.data(), kMaxGlyphs);
        m_indices = qzIndexBuffer::Make(false, uint32_t(indices.size()), 0, indices.data());
    }
    Relayout();
}

GuiText::~GuiText() {
    // Deleted here only when ReleaseLater returns false.
    if (m_vertices && !m_vertices->ReleaseLater()) delete m_vertices;
    if (m_indices && !m_indices->ReleaseLater()) delete m_indices;
}

void GuiText::Relayout() {
    // Layout doubles the box, so a width of 100 wraps at 200 and measuredWidth is in those doubled
    // units.
    LayoutText(m_text.c_str(), fontId, x, y, width, height, flags, colour, &measuredWidth, &measuredLines, false,
               m_vertices, m_indices, scaleX, scaleY, kAllGlyphs, nullptr, clip ? &*clip : nullptr);
}

void GuiText::Draw(qzRenderContext& context) {
    if (fontId == 0) return;
    const uint32_t shown = (colour & 0xFFFFFF00u) | AlphaByte(alpha);
    LayoutText(m_text.c_str(), fontId, x, y, width, height, flags, shown, &measuredWidth, &measuredLines, true,
               m_vertices, m_indices, scaleX, scaleY, glyphLimit, &context, clip ? &*clip : nullptr);
}

void GuiText::SetY(int32_t value) {
    y = value;
    Relayout();
}

void GuiText::SetWidth(int32_t value) {
    width = value;
    Relayout();
}

void GuiText::SetHeight(int32_t value) {
    height = value;
    Relayout();
}

void GuiText::SetText(const char* text) {
    m_text = text ? text : "";
    // Layout returns before writing either measurement when the colour's alpha byte is zero, which
    // would leave the old text's values.
    measuredWidth = measuredLines = 0;
    Relayout();
}
