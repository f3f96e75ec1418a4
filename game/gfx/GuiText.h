// The text widget: its own copy of a text laid out word-wrapped in its box in a glyph-atlas font, with
// alignment flags, a colour (0xRRGGBBAA), scales and a glyph limit (typewriter reveals; -1 shows all).
// Its vertex buffer of 512 glyphs and index buffer are made once; the text is laid out again on every
// change of text or geometry and on every draw. Engine thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/gfx/GuiElement.h"
#include "game/gfx/LayoutText.h"

class qzIndexBuffer;
class qzVertexBuffer;

class GuiText : public GuiElement {
public:
    GuiText(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, const char* text, int32_t fontId,
            int32_t flags, uint32_t colour, float scaleX, float scaleY);
    ~GuiText() override;

    // Draws with the colour's alpha byte replaced by the widget's alpha and up to the glyph limit.
    void Draw(qzRenderContext& context) override;
    // Store and lay out again; X only stores.
    void SetY(int32_t value) override;
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    void SetText(const char* text);

    const std::string& Text() const { return m_text; }
    qzVertexBuffer* Vertices() const { return m_vertices; }
    qzIndexBuffer* Indices() const { return m_indices; }
    // The index pattern of glyph q: 4q, 4q+1, 4q+2, 4q+1, 4q+3, 4q+2.
    static void FillIndices(uint16_t* indices, uint32_t glyphs);

    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t glyphLimit = -1;
    int32_t flags = 0;
    int32_t fontId = 0;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t measuredWidth = 0;
    int32_t measuredLines = 0;
    // When set, only what lies inside the box (in the pixels of the screen drawn on) is drawn.
    std::optional<text_layout::ClipBox> clip;

private:
    void Relayout();

    std::string m_text;
    qzVertexBuffer* m_vertices = nullptr;
    qzIndexBuffer* m_indices = nullptr;
};
