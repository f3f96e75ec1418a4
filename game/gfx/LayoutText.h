// Word-wrapped text in a glyph-atlas font of the GuiFontRegistry, laid out into one quad per glyph. The
// box is in logical-screen units and doubled first; the quads are the half-pixel positions times the
// scales. Spaces, carriage returns and line feeds break lines; a word wider than the box is split at its
// first overflowing character; '%' and '#' toggle a yellow or white highlight (they take no room on
// the line but count in the word's width). At most 512 glyphs and 32 lines are laid out. Text is UTF-8;
// a code point outside 30..126 shows as '*' and a malformed byte counts as one such character.
// The working tables are shared by every call: engine thread only, not reentrant.
#pragma once

#include <cstdint>

#include "game/gfx/GuiElement.h"

class qzIndexBuffer;
class qzRenderContext;
class qzVertexBuffer;

namespace text_layout {
constexpr uint32_t kMaxGlyphs = 512;
constexpr uint32_t kMaxLines = 32;
constexpr uint32_t kVerticesPerGlyph = 4;
constexpr uint32_t kIndicesPerGlyph = 6;
// Alignment flags.
constexpr int32_t kFlag_CentreX = 0x02;
constexpr int32_t kFlag_Right = 0x04;
constexpr int32_t kFlag_CentreY = 0x10;
constexpr int32_t kFlag_Bottom = 0x20;
// A glyph limit that shows every glyph.
constexpr int32_t kAllGlyphs = -1;

// A box in the quads' units (the pixels of the screen the text is drawn on, y down). Text clipped to it
// shows only what lies inside: a glyph across an edge is cut there, its texels with it, and a glyph
// wholly outside is not drawn.
struct ClipBox {
    float left, top, right, bottom;
};

// Cuts count quads at quads to box, the kept ones packed to the front in their order; returns how many
// are kept.
uint32_t ClipQuads(GuiVertex* quads, uint32_t count, const ClipBox& box);
} // namespace text_layout

// The quads of text into out (room for 512 glyphs): returns how many were written. The measured width
// (half-pixel units, trailing spaces included) and line count go to the out values when given, except
// for a colour (0xRRGGBBAA) of alpha 0, which does nothing at all. An unknown font measures 0 and 0.
// With clip, the quads are cut to it (the measures are the whole text's).
uint32_t LayoutTextQuads(const char* text, int32_t fontId, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t flags, uint32_t colour, int32_t* outWidth, int32_t* outLines, GuiVertex* out,
                         float scaleX, float scaleY, int32_t glyphLimit,
                         const text_layout::ClipBox* clip = nullptr);

// The same into vertices (a GuiText's), and with draw set records the text's indexed draw into context
// through indices: the atlas bound, the tint opaque white, the text mapping (x - 128, 96 - y) through
// the current 2-D camera. Without draw nothing is recorded.
void LayoutText(const char* text, int32_t fontId, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t flags, uint32_t colour, int32_t* outWidth, int32_t* outLines, bool draw,
                qzVertexBuffer* vertices, qzIndexBuffer* indices, float scaleX, float scaleY, int32_t glyphLimit,
                qzRenderContext* context, const text_layout::ClipBox* clip = nullptr);
