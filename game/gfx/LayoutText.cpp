#include "game/gfx/LayoutText.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include <immintrin.h>

#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/text/TextStream.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/SpriteBatchRenderer.h"

using namespace text_layout;

namespace {

struct PlacedGlyph {
    int32_t penX, penY;
    uint32_t colour;
    const GuiGlyphMetrics* glyph;
};
struct LineRecord {
    uint32_t glyphEnd;
    int32_t width;
};

PlacedGlyph g_glyphs[kMaxGlyphs];
LineRecord g_lines[kMaxLines + 1];
GuiVertex g_scratch[kMaxGlyphs * kVerticesPerGlyph];

constexpr uint32_t kStandIn = '*';
constexpr uint32_t kLastCode = 126;
constexpr float kUvInset = 0.001f;
// The credits' state draws its glyphs without the inset.
constexpr int32_t kCreditsState = 10;
constexpr int32_t kLimitOfAll = 3000;

// The code point of a sequence starting at start (a byte of 0x80 or more); next goes past it.
[[gnu::noinline]] uint32_t DecodeSequence(const char* start, const char** next) {
    const char* cursor = start;
    uint32_t budget = TextStream::kUnlimited;
    const uint32_t code = DecodeUtf8(cursor, budget);
    if (cursor == start || code == 0) {
        // A byte that starts nothing: it counts alone.
        *next = start + 1;
        return kStandIn;
    }
    *next = cursor;
    return code;
}

// The next code point of the text, the cursor moved past it: 0 at the end. The decoder is out of line
// so that the cursor itself never has its address taken and stays in a register.
inline uint32_t NextCharacter(const char*& cursor) {
    const uint8_t first = uint8_t(*cursor);
    // Plain ASCII (and the end) without the decoder.
    if (first < 0x80) [[likely]] {
        if (first != 0) ++cursor;
        return first;
    }
    const char* next = cursor;
    const uint32_t code = DecodeSequence(cursor, &next);
    cursor = next;
    return code;
}

// The character a code point shows as: the fonts have codes 30 to 126.
uint32_t InFont(uint32_t code) {
    return code >= uint32_t(GuiFontRegistry::kFirstCode) && code <= kLastCode ? code : kStandIn;
}

uint32_t PeekCharacter(const char* cursor) {
    return NextCharacter(cursor);
}

bool EndsLayoutWord(uint32_t c) {
    return c == 0 || c == ' ' || c == '\r' || c == '\n';
}

uint32_t ToVertexColour(uint32_t rgba) {
    return ArgbFromRgba(rgba);
}

// Builds glyph quads. Four lanes at a time: [left, bottom, width, height] and [u0, u1, vBottom, vTop],
// each lane computed with the same operations, in the same order, as one float at a time would. What a
// glyph's quad holds apart from its place (its texels, colour and scaled size) is worked out the first
// time the glyph is met and kept until the colour changes.
class QuadWriter {
public:
    QuadWriter(const GuiFontRegistry::FontEntry& font, float scaleX, float scaleY, float e)
        : m_metrics(font.metrics), m_scale(_mm_setr_ps(scaleX, scaleY, scaleX, scaleY)),
          m_inset(_mm_setr_ps(e, -e, -e, e)) {
        const float perTexelU = 1.0f / float(std::max(font.atlasWidth, 1));
        const float perTexelV = 1.0f / float(std::max(font.atlasHeight, 1));
        m_perTexel = _mm_setr_ps(perTexelU, perTexelU, perTexelV, perTexelV);
        SetOffsets(0, 0);
        std::fill(std::begin(m_ready), std::end(m_ready), false);
    }

    void SetOffsets(int32_t horizontal, int32_t vertical) { m_offsets = _mm_setr_epi32(horizontal, vertical, 0, 0); }

    // The quad's four vertices (bottom-left, bottom-right, top-left, top-right) at out.
    void Write(int32_t penX, int32_t penY, uint32_t colour, const GuiGlyphMetrics& g, GuiVertex* out) {
        if (colour != m_colourOf || !m_hasColour) {
            m_colourOf = colour;
            m_hasColour = true;
            m_colour = _mm_castsi128_ps(_mm_set1_epi32(int32_t(ToVertexColour(colour))));
            std::fill(std::begin(m_ready), std::end(m_ready), false);
        }
        const size_t index = size_t(&g - m_metrics);
        GlyphQuad& quad = g_quads[index];
        if (!m_ready[index]) {
            Prepare(g, quad);
            m_ready[index] = true;
        }
        // [penX + xOffset + h, penY + yOffset + height + v]
        const __m128i corner = _mm_add_epi32(_mm_add_epi32(_mm_setr_epi32(penX, penY, 0, 0), m_offsets), quad.offset);
        const __m128 leftBottom = _mm_mul_ps(_mm_cvtepi32_ps(corner), m_scale);
        const __m128 rightTop = _mm_add_ps(leftBottom, quad.size);
        const __m128 rightBottom = _mm_move_ss(leftBottom, rightTop);
        const __m128 leftTop = _mm_move_ss(rightTop, leftBottom);
        // 96 bytes: six 16-byte stores.
        float* v = &out->x;
        _mm_storeu_ps(v + 0, _mm_shuffle_ps(leftBottom, quad.bottom, _MM_SHUFFLE(3, 2, 1, 0)));
        _mm_storeu_ps(v + 4, _mm_shuffle_ps(quad.bottom, rightBottom, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm_storeu_ps(v + 8, quad.bottomRight);
        _mm_storeu_ps(v + 12, _mm_shuffle_ps(leftTop, quad.top, _MM_SHUFFLE(3, 2, 1, 0)));
        _mm_storeu_ps(v + 16, _mm_shuffle_ps(quad.top, rightTop, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm_storeu_ps(v + 20, quad.topRight);
    }

private:
    // A glyph's quad without its place: vertex fields in the lanes the stores take them from.
    struct GlyphQuad {
        __m128 bottom;      // [vBottom, colour, 1, u0]
        __m128 top;         // [vTop, colour, 1, u0]
        __m128 bottomRight; // [1, u1, vBottom, colour]
        __m128 topRight;    // [1, u1, vTop, colour]
        __m128 size;        // [(width + 1) * scaleX, -((height + 1) * scaleY), 0, 0]
        __m128i offset;     // [xOffset, yOffset + height, 0, 0]
    };
    static inline GlyphQuad g_quads[GuiFontRegistry::kGlyphCount];

    void Prepare(const GuiGlyphMetrics& g, GlyphQuad& quad) const {
        const __m128 flipV = _mm_setr_ps(1.0f, 1.0f, -1.0f, -1.0f);
        const __m128 oneForV = _mm_setr_ps(0.0f, 0.0f, 1.0f, 1.0f);
        const __m128 negateTop = _mm_setr_ps(0.0f, -0.0f, 0.0f, 0.0f);
        const __m128 ones = _mm_set1_ps(1.0f);
        const __m128i uvEdges = _mm_setr_epi32(0, -1, -1, 0);
        // [left, top, xOffset, yOffset] and [width + 1, height + 1, advance, reserved]
        const __m128i box = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&g.left));
        const __m128i size =
            _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&g.width)), _mm_setr_epi32(1, 1, 0, 0));
        quad.offset = _mm_setr_epi32(g.xOffset, int32_t(uint32_t(g.yOffset) + uint32_t(g.height)), 0, 0);
        const __m128 scaled =
            _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(size, _mm_setr_epi32(-1, -1, 0, 0))), m_scale);
        quad.size = _mm_xor_ps(scaled, negateTop);
        // [left, left + width + 1, top + height + 1, top] in the atlas
        const __m128i atlas = _mm_add_epi32(
            _mm_shuffle_epi32(box, _MM_SHUFFLE(1, 1, 0, 0)),
            _mm_and_si128(_mm_shuffle_epi32(size, _MM_SHUFFLE(0, 1, 0, 0)), uvEdges));
        const __m128 texel = _mm_mul_ps(_mm_cvtepi32_ps(atlas), m_perTexel);
        const __m128 uv = _mm_add_ps(_mm_add_ps(_mm_mul_ps(texel, flipV), oneForV), m_inset);
        const __m128 oneU = _mm_unpacklo_ps(ones, uv);        // [1, u0, 1, u1]
        const __m128 vColour = _mm_unpackhi_ps(uv, m_colour); // [vBottom, c, vTop, c]
        quad.bottom = _mm_movelh_ps(vColour, oneU);
        quad.top = _mm_shuffle_ps(vColour, oneU, _MM_SHUFFLE(1, 0, 3, 2));
        quad.bottomRight = _mm_shuffle_ps(oneU, vColour, _MM_SHUFFLE(1, 0, 3, 2));
        quad.topRight = _mm_shuffle_ps(oneU, vColour, _MM_SHUFFLE(3, 2, 3, 2));
    }

    const GuiGlyphMetrics* m_metrics;
    __m128 m_scale, m_inset, m_perTexel;
    __m128i m_offsets;
    __m128 m_colour = _mm_setzero_ps();
    uint32_t m_colourOf = 0;
    bool m_hasColour = false;
    bool m_ready[GuiFontRegistry::kGlyphCount];
};

class Scanner {
public:
    Scanner(const GuiFontRegistry::FontEntry& font, int32_t x, int32_t y, int32_t width, uint32_t colour)
        : m_font(font), m_x(x), m_width(width), m_base(colour), m_inUse(colour), m_penX(x), m_penY(y) {}

    // Text that needs no line's width before it is placed (left-aligned, from the top) goes straight
    // into quads: the first limit glyphs, at out.
    void WriteDirect(QuadWriter* writer, GuiVertex* out, uint32_t limit) {
        m_writer = writer;
        m_out = out;
        m_limit = limit;
    }

    void Run(const char* text) {
        const char* cursor = text ? text : "";
        while (m_lines < kMaxLines) {
            const char* at = cursor;
            const uint32_t c = NextCharacter(cursor);
            if (c == 0) {
                EndLine();
                break;
            }
            if (c == '\r' || c == '\n') {
                if (PeekCharacter(cursor) == '\n') NextCharacter(cursor);
                EndLine();
                continue;
            }
            if (c == ' ') {
                m_lineWidth += m_font.spaceAdvance;
                if (m_lineWidth > m_width)
                    EndLine();
                else
                    m_penX += m_font.spaceAdvance;
                continue;
            }
            cursor = Word(at);
        }
    }

    uint32_t Lines() const { return m_lines; }
    uint32_t Glyphs() const { return m_glyphs; }
    int32_t Widest() const { return m_widest; }

private:
    const GuiGlyphMetrics& Metrics(uint32_t c) const { return m_font.metrics[InFont(c) - GuiFontRegistry::kFirstCode]; }

    // Lays out the word at start; returns where the scan goes on.
    const char* Word(const char* start) {
        // Most words fit: they are placed while they are measured, and taken back when they do not.
        const uint32_t glyphsBefore = m_glyphs;
        const int32_t penBefore = m_penX;
        const bool highlightBefore = m_highlight;
        const uint32_t inUseBefore = m_inUse;
        int32_t wordWidth = 0;
        const char* end = m_writer ? WriteWord(start, wordWidth) : PlaceWord(start, wordWidth);
        if (m_lineWidth + wordWidth <= m_width) {
            m_lineWidth += wordWidth;
            return end;
        }
        m_glyphs = glyphsBefore;
        m_penX = penBefore;
        m_highlight = highlightBefore;
        m_inUse = inUseBefore;
        // Laid out again from the start of the next line.
        if (m_penX != m_x) {
            EndLine();
            return start;
        }
        const char* cursor = start;
        bool first = true;
        while (cursor < end) {
            const char* at = cursor;
            const uint32_t c = NextCharacter(cursor);
            const GuiGlyphMetrics& glyph = Metrics(c);
            // A character wider than the box still takes a line of its own.
            if (!first && m_lineWidth + glyph.advance > m_width) {
                EndLine();
                return at;
            }
            first = false;
            m_lineWidth += glyph.advance;
            Emit(c, glyph);
        }
        return end;
    }

    // Measures the word at cursor into width while its glyphs are recorded; returns its end.
    const char* PlaceWord(const char* cursor, int32_t& width) {
        for (;;) {
            const char* at = cursor;
            const uint32_t c = NextCharacter(cursor);
            if (EndsLayoutWord(c)) return at;
            const GuiGlyphMetrics& glyph = Metrics(c);
            width += glyph.advance;
            Emit(c, glyph);
        }
    }

    // The same written straight into quads. The running values are kept in locals: any vector store may
    // touch any memory, so members would be read back after every quad.
    const char* WriteWord(const char* cursor, int32_t& width) {
        QuadWriter& writer = *m_writer;
        GuiVertex* const out = m_out;
        const uint32_t limit = m_limit;
        const int32_t penY = m_penY;
        int32_t penX = m_penX, wordWidth = width;
        uint32_t glyphs = m_glyphs, inUse = m_inUse;
        bool highlight = m_highlight;
        for (;;) {
            const char* at = cursor;
            const uint32_t c = NextCharacter(cursor);
            if (EndsLayoutWord(c)) {
                cursor = at;
                break;
            }
            const GuiGlyphMetrics& glyph = Metrics(c);
            wordWidth += glyph.advance;
            if (c == '%' || c == '#') {
                Toggle(c, highlight, inUse);
                continue;
            }
            if (glyphs < kMaxGlyphs) {
                if (glyphs < limit) writer.Write(penX, penY, inUse, glyph, out + glyphs * kVerticesPerGlyph);
                ++glyphs;
            }
            penX += glyph.advance;
        }
        m_penX = penX;
        m_glyphs = glyphs;
        m_inUse = inUse;
        m_highlight = highlight;
        width = wordWidth;
        return cursor;
    }

    // '%' and '#' turn their highlight on and off.
    void Toggle(uint32_t c, bool& highlight, uint32_t& inUse) const {
        highlight = !highlight;
        if (!highlight)
            inUse = m_base;
        else
            inUse = c == '%' ? (m_base & 0xFFu) | 0xFFFF0000u : m_base | 0xFFFFFF00u;
    }

    void Emit(uint32_t c, const GuiGlyphMetrics& glyph) {
        if (c == '%' || c == '#') {
            Toggle(c, m_highlight, m_inUse);
            return;
        }
        if (m_glyphs < kMaxGlyphs) {
            if (m_writer) {
                if (m_glyphs < m_limit)
                    m_writer->Write(m_penX, m_penY, m_inUse, glyph, m_out + m_glyphs * kVerticesPerGlyph);
                ++m_glyphs;
            } else {
                g_glyphs[m_glyphs++] = {m_penX, m_penY, m_inUse, &glyph};
            }
        }
        m_penX += glyph.advance;
    }

    void EndLine() {
        if (m_lines < kMaxLines) {
            g_lines[m_lines++] = {m_glyphs, m_lineWidth};
            m_widest = std::max(m_widest, m_lineWidth);
        }
        m_penY += m_font.lineHeight;
        m_penX = m_x;
        m_lineWidth = 0;
    }

    const GuiFontRegistry::FontEntry& m_font;
    const int32_t m_x, m_width;
    const uint32_t m_base;
    uint32_t m_inUse;
    bool m_highlight = false;
    int32_t m_penX, m_penY;
    int32_t m_lineWidth = 0;
    int32_t m_widest = 0;
    uint32_t m_lines = 0;
    uint32_t m_glyphs = 0;
    QuadWriter* m_writer = nullptr;
    GuiVertex* m_out = nullptr;
    uint32_t m_limit = 0;
};

} // namespace

uint32_t text_layout::ClipQuads(GuiVertex* quads, uint32_t count, const ClipBox& box) {
    // A value between two ends, at where between their places.
    const auto along = [](float where, float from, float to, float atFrom, float atTo) {
        return to == from ? atFrom : atFrom + (atTo - atFrom) * (where - from) / (to - from);
    };
    uint32_t kept = 0;
    for (uint32_t q = 0; q < count; ++q) {
        // Bottom-left, bottom-right, top-left, top-right.
        const GuiVertex* v = quads + size_t(q) * kVerticesPerGlyph;
        const float left = v[0].x, right = v[1].x, bottom = v[0].y, top = v[2].y;
        if (right <= box.left || left >= box.right || bottom <= box.top || top >= box.bottom) continue;
        const float newLeft = std::max(left, box.left), newRight = std::min(right, box.right);
        const float newTop = std::max(top, box.top), newBottom = std::min(bottom, box.bottom);
        const float u0 = along(newLeft, left, right, v[0].u, v[1].u);
        const float u1 = along(newRight, left, right, v[0].u, v[1].u);
        const float vTop = along(newTop, top, bottom, v[2].v, v[0].v);
        const float vBottom = along(newBottom, top, bottom, v[2].v, v[0].v);
        GuiVertex cut[kVerticesPerGlyph] = {v[0], v[1], v[2], v[3]};
        for (uint32_t k = 0; k < kVerticesPerGlyph; ++k) {
            const bool isRight = k % 2 == 1, isTop = k >= 2;
            cut[k].x = isRight ? newRight : newLeft;
            cut[k].u = isRight ? u1 : u0;
            cut[k].y = isTop ? newTop : newBottom;
            cut[k].v = isTop ? vTop : vBottom;
        }
        std::copy(cut, cut + kVerticesPerGlyph, quads + size_t(kept) * kVerticesPerGlyph);
        ++kept;
    }
    return kept;
}

namespace {
// The text's quads, uncut.
uint32_t PlaceQuads(const char* text, int32_t fontId, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t flags, uint32_t colour, int32_t* outWidth, int32_t* outLines, GuiVertex* out,
                    float scaleX, float scaleY, int32_t glyphLimit) {
    if ((colour & 0xFFu) == 0) return 0;
    x *= 2, y *= 2, width *= 2, height *= 2;
    const GuiFontRegistry* registry = GuiFontRegistry::Get();
    const GuiFontRegistry::FontEntry* font = registry ? registry->Find(uint32_t(fontId)) : nullptr;
    if (!font || !font->metrics) {
        if (outWidth) *outWidth = 0;
        if (outLines) *outLines = 0;
        return 0;
    }
    const uint32_t limit = uint32_t(glyphLimit < 0 ? kLimitOfAll : glyphLimit);
    const float e = Layer2DState::Get().GameState() == kCreditsState ? 0.0f : kUvInset;
    QuadWriter writer(*font, scaleX, scaleY, e);
    Scanner scanner(*font, x, y, width, colour);
    const bool direct = out && (flags & (kFlag_CentreX | kFlag_Right | kFlag_CentreY | kFlag_Bottom)) == 0;
    if (direct) {
        writer.SetOffsets(0, font->lineHeight);
        scanner.WriteDirect(&writer, out, limit);
    }
    scanner.Run(text);
    const uint32_t lines = scanner.Lines();
    if (outWidth) *outWidth = scanner.Widest();
    if (outLines) *outLines = int32_t(lines);
    if (scanner.Glyphs() == 0 || !out) return 0;
    if (direct) return std::min(scanner.Glyphs(), limit);

    int32_t verticalOffset = font->lineHeight;
    const int32_t block = font->lineHeight * int32_t(lines);
    if (flags & kFlag_CentreY)
        verticalOffset += (height - block) / 2;
    else if (flags & kFlag_Bottom)
        verticalOffset += height - block;
    uint32_t quads = 0;
    uint32_t q = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        const int32_t lineWidth = g_lines[line].width;
        int32_t horizontalOffset = 0;
        if (flags & kFlag_CentreX)
            horizontalOffset = (width - lineWidth) / 2;
        else if (flags & kFlag_Right)
            horizontalOffset = width - lineWidth;
        writer.SetOffsets(horizontalOffset, verticalOffset);
        const uint32_t lineEnd = g_lines[line].glyphEnd;
        const uint32_t shownEnd = std::min(lineEnd, std::max(limit, q));
        for (; q < shownEnd; ++q) {
            const PlacedGlyph& placed = g_glyphs[q];
            writer.Write(placed.penX, placed.penY, placed.colour, *placed.glyph,
                         out + size_t(quads) * kVerticesPerGlyph);
            ++quads;
        }
        q = lineEnd;
    }
    return quads;
}
} // namespace

uint32_t LayoutTextQuads(const char* text, int32_t fontId, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t flags, uint32_t colour, int32_t* outWidth, int32_t* outLines, GuiVertex* out,
                         float scaleX, float scaleY, int32_t glyphLimit, const ClipBox* clip) {
    const uint32_t quads =
        PlaceQuads(text, fontId, x, y, width, height, flags, colour, outWidth, outLines, out, scaleX, scaleY,
                   glyphLimit);
    return clip && quads > 0 ? ClipQuads(out, quads, *clip) : quads;
}

void LayoutText(const char* text, int32_t fontId, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t flags, uint32_t colour, int32_t* outWidth, int32_t* outLines, bool draw,
                qzVertexBuffer* vertices, qzIndexBuffer* indices, float scaleX, float scaleY, int32_t glyphLimit,
                qzRenderContext* context, const ClipBox* clip) {
    const bool fits = vertices && vertices->capacity >= kMaxGlyphs * kVerticesPerGlyph;
    // A dynamic buffer takes the quads straight into its CPU copy: while a frame is recorded (a draw),
    // the copy that frame uploads, never the one the render thread may be uploading for the last.
    const bool direct = fits && vertices->IsDynamic() && vertices->WriteCopy();
    const qzRenderDevice* device = qzRenderDevice::Instance();
    const uint32_t frame = device ? device->updateFrameIndex : 0;
    uint8_t* copy = !direct ? nullptr : context ? vertices->RecordingCopy(frame) : vertices->WriteCopy();
    GuiVertex* out = copy ? reinterpret_cast<GuiVertex*>(copy) : g_scratch;
    const uint32_t quads = LayoutTextQuads(text, fontId, x, y, width, height, flags, colour, outWidth, outLines,
                                           out, scaleX, scaleY, glyphLimit, clip);
    if (quads == 0) return;
    if (direct && context)
        vertices->MarkRecorded(*context, frame, quads * kVerticesPerGlyph);
    else if (direct)
        vertices->MarkWritten(quads * kVerticesPerGlyph);
    else if (fits)
        WriteWidgetVertices(vertices, g_scratch, quads * kVerticesPerGlyph);
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    if (!draw || !fits || !indices || !context || !batch) return;
    const GuiFontRegistry::FontEntry* font = GuiFontRegistry::Get()->Find(uint32_t(fontId));
    if (font->texture) font->texture->samplerWords[0] = GuiImage::kAddressMode;
    batch->BindSpriteTexture(*context, font->texture);
    batch->SetCurrentColor(0xFFFFFFFFu);
    context->SetVertexBuffer(vertices);
    context->SetShaderPair(SpriteBatchRenderer::ShaderPair());
    batch->RecordConstants(*context, SpriteBatchRenderer::kScreenWidth * 0.5f,
                           SpriteBatchRenderer::kScreenHeight * 0.5f, true, false);
    context->SetBlendState(SpriteBatchRenderer::BlendBlock());
    context->SetIndexBuffer(indices);
    context->WriteDebugMarker("NewGUIStuffTextDraw");
    context->DrawIndexedTriangles(quads * kVerticesPerGlyph, 0, quads * 2);
}
