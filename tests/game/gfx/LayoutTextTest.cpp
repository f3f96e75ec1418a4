// Widget text layout: breaks, wrapping, highlights, alignment and limits measured on a test font whose
// glyphs all advance 10 (spaces 6, lines 20), and the text widget that draws it.
#include "game/gfx/LayoutText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/GuiText.h"
#include "tests/game/gfx/GuiWidgetTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace widget_test;

struct Laid {
    int32_t width = -1, lines = -1;
    std::vector<GuiVertex> vertices;
    uint32_t quads = 0;
    // Quad q's vertex k.
    const GuiVertex& At(uint32_t q, uint32_t k) const { return vertices[4 * q + k]; }
};

class LayoutTextTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        font = AddTestFont();
    }
    // Lays text out in a box of width x height (logical units) at (0, 0), scale 1.
    Laid Lay(const std::string& text, int32_t width = 100, int32_t height = 100, int32_t flags = 0,
             uint32_t colour = 0x112233CCu, int32_t limit = -1, int32_t fontId = -1) {
        Laid laid;
        laid.vertices.resize(text_layout::kMaxGlyphs * 4);
        laid.quads = LayoutTextQuads(text.c_str(), fontId < 0 ? font : fontId, 0, 0, width, height, flags, colour,
                                     &laid.width, &laid.lines, laid.vertices.data(), 1.0f, 1.0f, limit);
        return laid;
    }
    int32_t font = 0;
};

TEST_F(LayoutTextTest, LineFeedsAndCarriageReturnsBreakLines) {
    const struct {
        const char* text;
        int32_t lines;
        uint32_t quads;
    } cases[] = {
        {"a", 1, 1},        {"a\nb", 2, 2},     {"a\n\nb", 2, 2}, {"a\n\n\nb", 3, 2},
        {"a\r\nb", 2, 2},   {"a\rb", 2, 2},     {"a\r\n\nb", 3, 2}, {"", 1, 0},
        {"ab cd", 1, 4},    {"ab\n", 2, 2},
    };
    for (const auto& c : cases) {
        const Laid laid = Lay(c.text);
        EXPECT_EQ(laid.lines, c.lines) << c.text;
        EXPECT_EQ(laid.quads, c.quads) << c.text;
    }
    // The third line of "a\n\n\nb" is where b stands: two line heights below a.
    const Laid three = Lay("a\n\n\nb");
    EXPECT_FLOAT_EQ(three.At(1, 0).y - three.At(0, 0).y, 2.0f * kLineHeight);
}

TEST_F(LayoutTextTest, WordsWrapAndAWordWiderThanTheBoxSplitsAtItsFirstOverflowingCharacter) {
    // 15 logical units: 30 half units, three glyphs a line.
    const Laid split = Lay("abcdefg", 15);
    EXPECT_EQ(split.lines, 3);
    EXPECT_EQ(split.quads, 7u);
    EXPECT_EQ(split.width, 30);
    const float rows[7] = {0, 0, 0, 1, 1, 1, 2};
    for (uint32_t q = 0; q < 7; ++q) {
        EXPECT_FLOAT_EQ(split.At(q, 0).y - split.At(0, 0).y, rows[q] * kLineHeight) << q;
        EXPECT_FLOAT_EQ(split.At(q, 0).x, float(1 + (q % 3) * kAdvance)) << q;
    }
    // A word that does not fit after another goes whole to the next line.
    const Laid wrapped = Lay("ab cde", 20);
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_FLOAT_EQ(wrapped.At(2, 0).x, 1.0f);
    EXPECT_EQ(wrapped.width, 30);
}

TEST_F(LayoutTextTest, AHighlightedWordIsYellowWithTheBaseAlphaAndItsMarkersCountInTheWrap) {
    const Laid laid = Lay("a %b% c");
    ASSERT_EQ(laid.quads, 3u);
    const uint32_t base = 0xCC112233u, yellow = 0xCCFFFF00u; // vertex words, 0xAARRGGBB
    const uint32_t want[3] = {base, yellow, base};
    for (uint32_t q = 0; q < 3; ++q)
        for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(laid.At(q, k).colour, want[q]) << q;
    // The markers take no room on the line: c follows b by its advance and a space.
    EXPECT_FLOAT_EQ(laid.At(2, 0).x - laid.At(1, 0).x, float(kAdvance + kSpace));
    // '#' gives white, keeping the alpha.
    EXPECT_EQ(Lay("#w#", 100, 100, 0, 0x11223344u).At(0, 0).colour, 0x44FFFFFFu);
    // "%b%" measures 30: in a box of 24 half units it needs two lines though b alone fits.
    EXPECT_EQ(Lay("%b%", 12).lines, 2);
    EXPECT_EQ(Lay("b", 12).lines, 1);
}

TEST_F(LayoutTextTest, AlignmentFlagsPlaceLinesInTheBox) {
    // "ab" in a 50 x 40 box (100 x 80 half units): the line is 20 wide, the block 20 high.
    const struct {
        int32_t flags;
        float left, bottom; // of a's quad
    } cases[] = {
        {0x00, 1, 2 + 20},
        {0x02, 1 + 40, 2 + 20},
        {0x04, 1 + 80, 2 + 20},
        {0x06, 1 + 40, 2 + 20}, // centring wins over right
        {0x10, 1, 2 + 20 + 30},
        {0x20, 1, 2 + 20 + 60},
        {0x12, 1 + 40, 2 + 20 + 30},
        {0x01 | 0x08, 1, 2 + 20}, // other bits are ignored
    };
    for (const auto& c : cases) {
        const Laid laid = Lay("ab", 50, 40, c.flags);
        EXPECT_FLOAT_EQ(laid.At(0, 0).x, c.left) << c.flags;
        EXPECT_FLOAT_EQ(laid.At(0, 0).y, c.bottom) << c.flags;
        EXPECT_FLOAT_EQ(laid.At(0, 2).y, c.bottom - float(kGlyphHeight + 1)) << c.flags;
    }
    // A centred line broken at a space keeps the space in its width: half a space left of true centre.
    const Laid broken = Lay("ab cd", 15, 40, 0x02);
    EXPECT_EQ(broken.lines, 2);
    EXPECT_FLOAT_EQ(broken.At(0, 0).x, float(1 + (30 - 26) / 2));
    EXPECT_FLOAT_EQ(broken.At(2, 0).x, float(1 + (30 - 20) / 2));
}

TEST_F(LayoutTextTest, TextFromTheTopLeftIsPlacedAsBottomAlignedTextOfExactlyItsHeight) {
    // Top-left text is written while it is scanned; bottom-aligned text after it. In a box exactly as
    // high as its lines both must give the same quads.
    const struct {
        const char* text;
        int32_t width, limit;
    } cases[] = {
        {"ab cd ef gh", 25, -1},          // wraps, taking words back
        {"abcdefghijkl", 35, -1},         // a word split at its first overflowing character
        {"a %yellow% b #white# c", 40, -1}, // highlights across wraps
        {"one\ntwo\r\nthree", 100, 4},    // a limit across line breaks
        {"ab cd ef gh", 25, 5},
    };
    for (const auto& c : cases) {
        const Laid top = Lay(c.text, c.width, 100, 0, 0x112233CCu, c.limit);
        ASSERT_GT(top.quads, 0u) << c.text;
        const Laid bottom = Lay(c.text, c.width, top.lines * kLineHeight / 2, 0x20, 0x112233CCu, c.limit);
        ASSERT_EQ(bottom.quads, top.quads) << c.text;
        EXPECT_EQ(bottom.lines, top.lines) << c.text;
        EXPECT_EQ(bottom.width, top.width) << c.text;
        for (uint32_t i = 0; i < top.quads * 4; ++i) {
            const GuiVertex &a = top.vertices[i], &b = bottom.vertices[i];
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v && a.colour == b.colour)
                << c.text << " vertex " << i;
        }
    }
}

TEST_F(LayoutTextTest, LimitsAndBoundsOfWhatIsLaidOut) {
    // A glyph limit shows the first glyphs and measures the whole text.
    const Laid limited = Lay("abcde", 100, 100, 0, 0x112233CCu, 3);
    EXPECT_EQ(limited.quads, 3u);
    EXPECT_EQ(limited.width, 50);
    EXPECT_EQ(limited.lines, 1);
    EXPECT_EQ(Lay("abcde", 100, 100, 0, 0x112233CCu, 0).quads, 0u);

    EXPECT_EQ(Lay(std::string(513, 'x'), 3000).quads, 512u);
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "a\n";
    const Laid tall = Lay(forty);
    EXPECT_EQ(tall.lines, 32);
    EXPECT_EQ(tall.quads, 32u);

    // A code point outside the fonts' range is one '*'; so is a malformed byte.
    const struct {
        const char* text;
        uint32_t quads;
    } odd[] = {{"\xE2\x80\x94", 1}, {"\x80", 1}, {"a\xC3", 2}, {"\x01", 1}, {"\x7F", 1}};
    const Laid star = Lay("*");
    for (const auto& c : odd) {
        const Laid laid = Lay(c.text);
        ASSERT_EQ(laid.quads, c.quads) << c.text;
        EXPECT_FLOAT_EQ(laid.At(c.quads - 1, 0).u, star.At(0, 0).u) << c.text;
        EXPECT_FLOAT_EQ(laid.At(c.quads - 1, 0).v, star.At(0, 0).v) << c.text;
    }

    // Alpha 0 does nothing at all; an unknown font measures nothing.
    const Laid clear = Lay("abc", 100, 100, 0, 0xFFFFFF00u);
    EXPECT_EQ(clear.quads, 0u);
    EXPECT_EQ(clear.width, -1);
    EXPECT_EQ(clear.lines, -1);
    const Laid unknown = Lay("abc", 100, 100, 0, 0xFFFFFFFFu, -1, 99);
    EXPECT_EQ(unknown.quads, 0u);
    EXPECT_EQ(unknown.width, 0);
    EXPECT_EQ(unknown.lines, 0);
}

TEST_F(LayoutTextTest, OneGlyphsQuadAndTexelsByHand) {
    // 'A' (code 65, index 35: cell column 3, row 2 of the test grid) at (10, 20) in a 100 x 100 box,
    // scale 0.5: pen (20, 40) in half units, the line's offset 20.
    std::vector<GuiVertex> v(text_layout::kMaxGlyphs * 4);
    const auto lay = [&] {
        return LayoutTextQuads("A", font, 10, 20, 100, 100, 0, 0xFF0000FFu, nullptr, nullptr, v.data(), 0.5f, 0.5f,
                               -1);
    };
    ASSERT_EQ(lay(), 1u);
    const float left = (20 + 1) * 0.5f, right = left + 9 * 0.5f;
    const float bottom = (40 - 10 + 12 + 20) * 0.5f, top = bottom - 13 * 0.5f;
    const float e = 0.001f;
    const float u0 = 30.0f / 160 + e, u1 = 39.0f / 160 - e;
    const float vBottom = 1.0f - 37.0f / 84 - e, vTop = 1.0f - 24.0f / 84 + e;
    const GuiVertex want[4] = {{left, bottom, 1, u0, vBottom, 0xFFFF0000u},
                               {right, bottom, 1, u1, vBottom, 0xFFFF0000u},
                               {left, top, 1, u0, vTop, 0xFFFF0000u},
                               {right, top, 1, u1, vTop, 0xFFFF0000u}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[k].x, want[k].x) << k;
        EXPECT_FLOAT_EQ(v[k].y, want[k].y) << k;
        EXPECT_FLOAT_EQ(v[k].z, 1.0f) << k;
        EXPECT_FLOAT_EQ(v[k].u, want[k].u) << k;
        EXPECT_FLOAT_EQ(v[k].v, want[k].v) << k;
        EXPECT_EQ(v[k].colour, want[k].colour) << k;
    }
    // The credits' state samples without the inset.
    static int32_t s_state = 10;
    Layer2DState::Get().gameStateQuery = [] { return s_state; };
    ASSERT_EQ(lay(), 1u);
    EXPECT_FLOAT_EQ(v[0].u, 30.0f / 160);
    EXPECT_FLOAT_EQ(v[1].u, 39.0f / 160);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f - 37.0f / 84);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f - 24.0f / 84);
}

TEST_F(LayoutTextTest, EveryQuadIsItsGlyphsOwnWhateverWasLaidOutBefore) {
    // A second font whose glyphs differ in size and offset as well as in texels.
    GuiFontRegistry::MetricsTable varied{};
    for (int32_t i = 2; i < GuiFontRegistry::kGlyphCount; ++i)
        varied[size_t(i)] = {(i % 16) * 10, (i / 16) * 12, i % 3, -(i % 11), 3 + i % 5, 5 + i % 7, kAdvance, 0};
    const int32_t other = int32_t(GuiFontRegistry::Get()->AddFont(kFontAtlas, varied.data(), kLineHeight, kSpace));
    static int32_t s_state = 0;
    Layer2DState::Get().gameStateQuery = [] { return s_state; };
    // Laid out one after another: repeated glyphs, colour changes, and scales, fonts and the credits'
    // texel inset that change from one text to the next.
    const struct {
        const char* text;
        float scale;
        bool variedFont, credits;
    } cases[] = {
        {"abab", 1.0f, false, false},   {"abab", 0.5f, false, false}, {"abab", 0.5f, true, false},
        {"b%ab%a", 0.5f, true, true},   {"ba#b#a", 2.0f, true, false}, {"%aa%aa#a#", 1.0f, false, false},
        {"zaz%za%", 1.5f, true, false}, {"zaz%za%", 1.5f, false, true},
    };
    const uint32_t base = 0x112233CCu;
    for (const auto& c : cases) {
        s_state = c.credits ? 10 : 0;
        const GuiFontRegistry::MetricsTable& table = c.variedFont ? varied : metrics;
        std::vector<GuiVertex> v(text_layout::kMaxGlyphs * 4);
        const uint32_t quads = LayoutTextQuads(c.text, c.variedFont ? other : font, 0, 0, 100, 100, 0, base, nullptr,
                                               nullptr, v.data(), c.scale, c.scale, -1);
        const float e = c.credits ? 0.0f : 0.001f;
        uint32_t q = 0, colour = 0xCC112233u;
        int32_t penX = 0;
        for (const char* at = c.text; *at; ++at) {
            if (*at == '%' || *at == '#') {
                const uint32_t lit = *at == '%' ? 0xCCFFFF00u : 0xCCFFFFFFu;
                colour = colour == 0xCC112233u ? lit : 0xCC112233u;
                continue;
            }
            const GuiGlyphMetrics& g = table[size_t(*at - GuiFontRegistry::kFirstCode)];
            const float left = float(penX + g.xOffset) * c.scale, right = left + float(g.width + 1) * c.scale;
            const float bottom = float(g.yOffset + g.height + kLineHeight) * c.scale;
            const float top = bottom - float(g.height + 1) * c.scale;
            const float u0 = float(g.left) / kAtlasWidth + e, u1 = float(g.left + g.width + 1) / kAtlasWidth - e;
            const float vBottom = 1.0f - float(g.top + g.height + 1) / kAtlasHeight - e;
            const float vTop = 1.0f - float(g.top) / kAtlasHeight + e;
            const GuiVertex want[4] = {{left, bottom, 1, u0, vBottom, colour},
                                       {right, bottom, 1, u1, vBottom, colour},
                                       {left, top, 1, u0, vTop, colour},
                                       {right, top, 1, u1, vTop, colour}};
            ASSERT_LT(q, quads) << c.text;
            for (int k = 0; k < 4; ++k) {
                const GuiVertex& got = v[4 * q + size_t(k)];
                EXPECT_FLOAT_EQ(got.x, want[k].x) << c.text << " glyph " << q << " vertex " << k;
                EXPECT_FLOAT_EQ(got.y, want[k].y) << c.text << " glyph " << q << " vertex " << k;
                EXPECT_FLOAT_EQ(got.z, 1.0f) << c.text << " glyph " << q << " vertex " << k;
                EXPECT_FLOAT_EQ(got.u, want[k].u) << c.text << " glyph " << q << " vertex " << k;
                EXPECT_FLOAT_EQ(got.v, want[k].v) << c.text << " glyph " << q << " vertex " << k;
                EXPECT_EQ(got.colour, want[k].colour) << c.text << " glyph " << q << " vertex " << k;
            }
            ++q;
            penX += g.advance;
        }
        EXPECT_EQ(quads, q) << c.text;
    }
}

// Clipped text keeps what lies in the box: a glyph across an edge is cut there with its texels (the
// texel at each kept place is the one the whole glyph shows there), a glyph outside or only touching
// an edge is not drawn, and the kept glyphs stay in their order.
TEST_F(LayoutTextTest, ClippedTextKeepsOnlyWhatLiesInsideItsBox) {
    std::vector<GuiVertex> whole(text_layout::kMaxGlyphs * 4), cut(text_layout::kMaxGlyphs * 4);
    const auto lay = [&](std::vector<GuiVertex>& out, const text_layout::ClipBox* clip) {
        return LayoutTextQuads("ABCD", font, 0, 0, 200, 100, 0, 0xFFFFFFFFu, nullptr, nullptr, out.data(), 1.0f,
                               1.0f, -1, clip);
    };
    ASSERT_EQ(lay(whole, nullptr), 4u);
    // Glyph q's edges in the whole layout.
    const auto left = [&](int q) { return whole[4 * q].x; };
    const auto right = [&](int q) { return whole[4 * q + 1].x; };
    const float top = whole[2].y, bottom = whole[0].y;
    const float middle0 = (left(0) + right(0)) / 2, middle2 = (left(2) + right(2)) / 2;
    const float across = (top + bottom) / 2;
    const struct {
        const char* what;
        text_layout::ClipBox box;
        std::vector<int> kept; // the whole layout's glyphs that are drawn, in order
    } cases[] = {
        {"all inside", {-1000, -1000, 1000, 1000}, {0, 1, 2, 3}},
        {"the left edge through the first", {middle0, -1000, 1000, 1000}, {0, 1, 2, 3}},
        {"the left edge past the first", {right(0) + 0.5f, -1000, 1000, 1000}, {1, 2, 3}},
        {"the right edge through the third", {-1000, -1000, middle2, 1000}, {0, 1, 2}},
        {"both edges", {right(0) + 0.5f, -1000, middle2, 1000}, {1, 2}},
        {"the right edge on the first's left", {-1000, -1000, left(0), 1000}, {}},
        {"the left edge on the last's right", {right(3), -1000, 1000, 1000}, {}},
        {"the top edge across the line", {-1000, across, 1000, 1000}, {0, 1, 2, 3}},
        {"the bottom edge across the line", {-1000, -1000, 1000, across}, {0, 1, 2, 3}},
        {"above the line", {-1000, -1000, 1000, top}, {}},
        {"below the line", {-1000, bottom, 1000, 1000}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(lay(cut, &c.box), uint32_t(c.kept.size()));
        for (size_t k = 0; k < c.kept.size(); ++k) {
            const GuiVertex* w = &whole[4 * size_t(c.kept[k])];
            const GuiVertex* v = &cut[4 * k];
            for (int corner = 0; corner < 4; ++corner) {
                const GuiVertex& p = v[corner];
                EXPECT_EQ(p.x, std::clamp(w[corner].x, c.box.left, c.box.right)) << k << "," << corner;
                EXPECT_EQ(p.y, std::clamp(w[corner].y, c.box.top, c.box.bottom)) << k << "," << corner;
                // The whole glyph's texel at the kept place.
                const float u = w[0].u + (w[1].u - w[0].u) * (p.x - w[0].x) / (w[1].x - w[0].x);
                const float t = w[2].v + (w[0].v - w[2].v) * (p.y - w[2].y) / (w[0].y - w[2].y);
                EXPECT_FLOAT_EQ(p.u, u) << k << "," << corner;
                EXPECT_FLOAT_EQ(p.v, t) << k << "," << corner;
                EXPECT_EQ(p.colour, w[corner].colour);
                EXPECT_EQ(p.z, w[corner].z);
            }
        }
    }
}

class GuiTextTest : public LayoutTextTest {};

TEST_F(GuiTextTest, TheWidgetOwnsItsTextAndLaysOutAgainOnTextAndGeometry) {
    char buffer[] = "ab cd";
    GuiText text(0, 0, 100, 100, 1, buffer, font, 0, 0xFFFFFFFFu, 1.0f, 1.0f);
    buffer[0] = 'z';
    EXPECT_EQ(text.Text(), "ab cd");
    EXPECT_EQ(text.measuredWidth, 46);
    EXPECT_EQ(text.measuredLines, 1);
    text.SetWidth(15);
    EXPECT_EQ(text.measuredLines, 2);
    text.SetText("abcdefg");
    EXPECT_EQ(text.measuredLines, 3);
    text.SetHeight(5);
    text.SetY(7);
    EXPECT_EQ(text.measuredLines, 3);
    text.SetText(nullptr);
    EXPECT_EQ(text.Text(), "");
    EXPECT_EQ(text.measuredWidth, 0);
    // Its buffers were made once, with room for 512 glyphs.
    ASSERT_NE(text.Vertices(), nullptr);
    ASSERT_NE(text.Indices(), nullptr);
    EXPECT_EQ(text.Vertices()->capacity, 2048u);
    EXPECT_EQ(text.Indices()->indexCount, 3072u);

    uint16_t indices[12];
    GuiText::FillIndices(indices, 2);
    const uint16_t pattern[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(indices[i], pattern[i]) << i;
}

TEST_F(GuiTextTest, LayingOutRecordsNothingAndADrawRecordsOneIndexedDraw) {
    auto* text = new GuiText(10, 20, 100, 100, 1, "ab c", font, 0, 0xFFFFFF80u, 0.5f, 0.5f);
    gui->Add(text);
    text->SetText("abc d");
    text->SetWidth(90);
    EXPECT_EQ(context.Used(), 0u) << "layout alone records nothing";

    text->SetAlpha(0.5f);
    text->glyphLimit = 3;
    for (int32_t mode : {0, int32_t(SpriteBatchRenderer::kStretchDisplayMode)}) {
        DisplaySettings::Get().displayMode = mode;
        const std::vector<Draw> draws = Frame();
        ASSERT_EQ(draws.size(), 1u);
        const Draw& d = draws[0];
        EXPECT_EQ(d.code, uint32_t(kCmd_DrawIndexed));
        EXPECT_EQ(d.marker, "NewGUIStuffTextDraw");
        EXPECT_EQ(d.primitiveCount, 6u);
        EXPECT_EQ(d.vertexCount, 12u);
        EXPECT_EQ(d.indices, text->Indices());
        EXPECT_EQ(d.vertices, static_cast<const qzGpuBuffer*>(text->Vertices()));
        EXPECT_EQ(d.texture, GuiFontRegistry::Get()->Find(uint32_t(font))->texture);
        EXPECT_EQ(d.Tint(), 0xFFFFFFFFu);
        // The text mapping: x - 128, 96 - y, x stretched in Stretch mode.
        const float stretch = mode ? SpriteBatchRenderer::kStretchFactor : 1.0f;
        const auto [x, y] = d.Map(128.0f, 0.0f);
        EXPECT_FLOAT_EQ(x, 0.0f);
        EXPECT_FLOAT_EQ(y, 96.0f);
        EXPECT_FLOAT_EQ(d.Map(256.0f, 96.0f).first, 128.0f * stretch);
    }
    // Invisible, or without a font: nothing.
    text->SetVisible(false);
    EXPECT_TRUE(Frame().empty());
    text->SetVisible(true);
    text->SetAlpha(0.0f);
    EXPECT_TRUE(Frame().empty());
}

// A clipped text widget draws only the glyphs its box keeps, and nothing when it keeps none.
TEST_F(GuiTextTest, AClippedWidgetDrawsOnlyTheGlyphsItsBoxKeeps) {
    auto* text = new GuiText(0, 0, 200, 100, 1, "abcd", font, 0, 0xFFFFFFFFu, 1.0f, 1.0f);
    gui->Add(text);
    std::vector<GuiVertex> whole(text_layout::kMaxGlyphs * 4);
    ASSERT_EQ(LayoutTextQuads("abcd", font, 0, 0, 200, 100, 0, 0xFFFFFFFFu, nullptr, nullptr, whole.data(), 1.0f,
                              1.0f, -1),
              4u);
    const float pastFirst = whole[1].x + 0.5f, lastLeft = whole[12].x;
    const struct {
        const char* what;
        std::optional<text_layout::ClipBox> clip;
        uint32_t glyphs; // 0: no draw at all
    } cases[] = {
        {"no clip", std::nullopt, 4},
        {"the first glyph cut away", text_layout::ClipBox{pastFirst, -1000, 1000, 1000}, 3},
        {"the first and the last cut away", text_layout::ClipBox{pastFirst, -1000, lastLeft, 1000}, 2},
        {"all outside", text_layout::ClipBox{-1000, -1000, whole[0].x, 1000}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        text->clip = c.clip;
        const std::vector<Draw> draws = Frame();
        if (c.glyphs == 0) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].primitiveCount, 2 * c.glyphs);
        EXPECT_EQ(draws[0].vertexCount, 4 * c.glyphs);
    }
    // The measures stay the whole text's.
    EXPECT_EQ(text->measuredWidth, 40);
}

} // namespace
