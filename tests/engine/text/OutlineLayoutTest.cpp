/*
 * Lays out marked-up text with LayoutOutlineText and checks the lines, their widths and the tags
 * found on the way. Nearly all tests use a fake font whose glyphs are one unit wide, apart from W
 * and one kanji, so a width can be read as a count of visible characters; the last test uses a
 * real font. Markup counts towards a line's code points but not towards its width. Tags are
 * recognised only while TextTagRegistry is installed, and one layout object reused for several
 * texts takes its tags over from the layout before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/text/OutlineLayout.h"
#include "engine/text/TextStream.h"
#include "engine/text/TextTagRegistry.h"
#include "engine/text/qzFont.h"
#include "tests/engine/text/FakeOutlineMetrics.h"
#include "tests/engine/text/FontTestSupport.h"

namespace {

constexpr uint32_t kWideKanji = 0x6F22; // 漢, five units wide

// A line stores its length in code points, not bytes. The stream walks that many characters, and
// the position where it ends gives the end of the text, so characters of several bytes come out
// whole.
std::string LineText(const OutlineLine& line) {
    TextStream stream(line.start, line.codePoints);
    while (stream.Next() != 0) {
    }
    return std::string(line.start, stream.Position());
}

std::vector<std::string> Lines(const OutlineLayout& layout) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < layout.lineCount; ++i) lines.push_back(LineText(layout.lines[i]));
    return lines;
}

class OutlineLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { TextTagRegistry::Install(); }

    std::vector<std::string> Wrap(const char* text, float width) {
        LayoutOutlineText(layout, text, font, width, 1.0f);
        return Lines(layout);
    }

    FakeOutlineMetrics font{{{'W', 3.0f}, {kWideKanji, 5.0f}}};
    OutlineLayout layout;
};

TEST_F(OutlineLayoutTest, ColourTagTakesNoWidth) {
    const char* text = "<F c=FF0000>abc</F>";
    ASSERT_EQ(LayoutOutlineText(layout, text, font, kOutlineNoWrap, 1.0f), 1u);
    EXPECT_FLOAT_EQ(layout.lines[0].width, 3.0f);
    // The opening tag has 12 characters, the letters 3 and the closing tag 4, which makes 19.
    EXPECT_EQ(layout.lines[0].codePoints, 19u);
    EXPECT_EQ(layout.codePoints, 19u);
    EXPECT_EQ(layout.stop, text + std::strlen(text));

    TextTag* tag = layout.FindTagAt(text, false);
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->id, TextTag::kId_Colour);
    // The attribute holds only red, green and blue; full alpha is added on top.
    EXPECT_EQ(static_cast<ColourTag*>(tag)->colour, 0xFFFF0000u);
    EXPECT_EQ(tag->openLength, 12u);
    EXPECT_EQ(tag->closeStart, text + 15);
    EXPECT_EQ(tag->closeLength, 4u);
    // The second argument picks the closing tag instead of the opening one. Offset 15 is where
    // "</F>" starts, while offset 12 below is the letter a, where no tag starts.
    EXPECT_EQ(layout.FindTagAt(text + 15, true), tag);
    EXPECT_EQ(layout.FindTagAt(text + 12, false), nullptr);
}

TEST_F(OutlineLayoutTest, NestedAndUnclosedTags) {
    const char* text = "<font c=00FF00>a<S>b</S>c<F c=0000FF>d</F>e";
    LayoutOutlineText(layout, text, font, kOutlineNoWrap, 1.0f);
    EXPECT_FLOAT_EQ(layout.lines[0].width, 5.0f);
    ASSERT_EQ(layout.OpenedTags().size(), 3u);
    ASSERT_EQ(layout.ClosedTags().size(), 2u);
    TextTag* outer = layout.OpenedTags()[0];
    EXPECT_EQ(outer->registryIndex, 0);
    EXPECT_EQ(outer->closeStart, nullptr); // "</F>" closes an "F", not a "font"
    // Closed tags are listed in the order in which they were closed, opened tags in the order of
    // the text.
    EXPECT_EQ(layout.ClosedTags()[0], layout.OpenedTags()[1]);
    EXPECT_EQ(layout.ClosedTags()[1], layout.OpenedTags()[2]);

    // The same name nested: the first closing tag closes the inner one.
    const char* same = "<W>a<W>b</W>c</W>";
    LayoutOutlineText(layout, same, font, kOutlineNoWrap, 1.0f);
    ASSERT_EQ(layout.ClosedTags().size(), 2u);
    // The inner "<W>" starts at offset 4 and is closed at 8; the outer one starts at 0 and is
    // closed at 13.
    EXPECT_EQ(layout.ClosedTags()[0]->openStart, same + 4);
    EXPECT_EQ(layout.ClosedTags()[0]->closeStart, same + 8);
    EXPECT_EQ(layout.ClosedTags()[1]->openStart, same);
    EXPECT_EQ(layout.ClosedTags()[1]->closeStart, same + 13);
}

TEST_F(OutlineLayoutTest, ReadsAttributes) {
    LayoutOutlineText(layout, "<S offsety=0.5 offsetx=2>a</S><W speed=3 increment=0.1 offsety=1.5>b", font,
                      kOutlineNoWrap, 1.0f);
    ASSERT_EQ(layout.OpenedTags().size(), 2u);
    const auto* shake = static_cast<const ShakeTag*>(layout.OpenedTags()[0]);
    // The attributes stand in the reverse order in the text, so they are matched by name and not
    // by position. For the wave, offsety sets its single amplitude.
    EXPECT_FLOAT_EQ(shake->amplitudeX, 2.0f);
    EXPECT_FLOAT_EQ(shake->amplitudeY, 0.5f);
    const auto* wave = static_cast<const WaveTag*>(layout.OpenedTags()[1]);
    EXPECT_FLOAT_EQ(wave->speed, 3.0f);
    EXPECT_FLOAT_EQ(wave->increment, 0.1f);
    EXPECT_FLOAT_EQ(wave->amplitude, 1.5f);

    struct Case {
        const char* text;
        uint32_t colour;
    };
    const Case cases[] = {
        {"<F color=00ff00>a", 0xFF00FF00u}, // the long name
        {"<F c=123456/>a", 0xFF123456u},    // "/>" ends the attributes
        {"<F  c=ABCDEF>a", 0xFFABCDEFu},    // two spaces
        {"<F x=1 c=010203>a", 0xFF010203u}, // an unknown attribute is skipped
        {"<F c>a", 0xFF000000u},            // no value: the default
        {"<F co=FFFFFF>a", 0xFF000000u},    // no prefix matching
    };
    for (const Case& k : cases) {
        LayoutOutlineText(layout, k.text, font, kOutlineNoWrap, 1.0f);
        ASSERT_EQ(layout.OpenedTags().size(), 1u) << k.text;
        EXPECT_EQ(static_cast<const ColourTag*>(layout.OpenedTags()[0])->colour, k.colour) << k.text;
        // A width of 1 shows that the whole tag was consumed and that only the letter a is left as
        // text.
        EXPECT_FLOAT_EQ(layout.lines[0].width, 1.0f) << k.text;
    }
}

TEST_F(OutlineLayoutTest, WhatOpensNoKnownTagIsText) {
    const char* cases[] = {
        "<b>x</b>",
        "<fo>x",
        "<fonts>x",
        "<Font>x",
        "<F",
        "abc<",
        "<>x",
        "< F>x",
        "</F>x",               // closes nothing
        "<F c=1",              // no '>'
        "<F c=\xC3\xA9>x",     // not plain ASCII
        "<Fxxxxxxxxxxxxxxxx>", // a name over 16 characters
        "<F c=1\n>x",
    };
    for (const char* text : cases) {
        // None of these texts holds one of the wide glyphs, so if all markup is kept as text the
        // first line is as wide as its number of code points. The count stops at a line break
        // because only the first line is measured.
        TextStream stream(text);
        uint32_t codePoints = 0;
        while (stream.Next() != 0 && stream.Current() != '\n') ++codePoints;
        LayoutOutlineText(layout, text, font, kOutlineNoWrap, 1.0f);
        EXPECT_TRUE(layout.OpenedTags().empty()) << text;
        EXPECT_FLOAT_EQ(layout.lines[0].width, float(codePoints)) << text;
    }

    // A '>' too far away does not make a tag.
    const std::string far = "<F" + std::string(200, ' ') + ">x";
    LayoutOutlineText(layout, far.c_str(), font, kOutlineNoWrap, 1.0f);
    EXPECT_TRUE(layout.OpenedTags().empty());
}

TEST_F(OutlineLayoutTest, NoMarkupBeforeTheRegistryIsInstalled) {
    TextTagRegistry::Uninstall();
    LayoutOutlineText(layout, "<F>ab</F>", font, kOutlineNoWrap, 1.0f);
    // The registry is shared, so it is put back before the results are checked.
    TextTagRegistry::Install();
    EXPECT_TRUE(layout.OpenedTags().empty());
    // Without the registry all 9 characters of the text are drawn, one unit each.
    EXPECT_FLOAT_EQ(layout.lines[0].width, 9.0f);
}

TEST_F(OutlineLayoutTest, WrapsTextsWithTags) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    // Text breaks at a space, which is dropped, and tags stay with the side they touch: in "aaaa
    // <W>bbbb</W>" the words need 4 + 1 + 4 = 9 units in a box of 6, so "<W>" moves down with its
    // word. In "日本。です" with width 2, 日本 would fill the first line, but 。 may not start the next
    // one, so 本 moves down with it.
    const Case cases[] = {
        {"aaaa bbbb", 6, {"aaaa", "bbbb"}},
        {"<F c=FF0000>aaaa</F> bbbb", 6, {"<F c=FF0000>aaaa</F>", "bbbb"}},
        {"aaaa <W>bbbb</W>", 6, {"aaaa", "<W>bbbb</W>"}},
        {"aaaa<S> bbbb</S>", 6, {"aaaa<S>", "bbbb</S>"}},
        {"aaaa bb<F>bb</F>", 9, {"aaaa bb<F>bb</F>"}},
        {"aaaa <S> bbbb</S>", 4, {"aaaa", "<S> bbbb</S>"}}, // a space after a tag is not dropped
        {"<F>aaaaaaaa</F> b", 4, {"<F>aaaaaaaa</F>", "b"}}, // a word wider than the box stays whole
        {"well-<F>known</F>", 7, {"well-<F>", "known</F>"}},
        {"日本<F>語</F>です", 2, {"日本<F>", "語</F>で", "す"}},
        {"日本。です", 2, {"日", "本。", "です"}}, // no line starts with 。
        {"日漢本", 3, {"日", "漢", "本"}},         // a glyph wider than the box on its own line
        {"<F>漢</F>本", 3, {"<F>漢</F>", "本"}},   // ... with no empty line before it
        {"漢漢", 0, {"漢", "漢"}},
        {"a\r\n<F>b</F>\rc\nd", 10, {"a", "<F>b</F>", "c", "d"}},
        {"a\n\nb", 10, {"a", "", "b"}},
        {"  a\n  b", 10, {"  a", "  b"}},   // spaces after a line end are kept
        {"<F>hello </F>", 5, {"<F>hello"}}, // the rest holds no glyph: no line
        {"hello   ", 5, {"hello"}},
        {"", 5, {}},
        {"<F></F>", 5, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Wrap(k.text, k.width), k.lines) << k.text;
        // The whole text counts as consumed, even when dropped spaces or closing tags at the end
        // produce no line.
        EXPECT_EQ(layout.stop, k.text + std::strlen(k.text)) << k.text;
    }
}

TEST_F(OutlineLayoutTest, LineWidthsAndConsumedCodePoints) {
    const char* text = "ab <F>W</F>\r\nc  dd";
    // The scale applies to the glyphs and not to the box: at scale 2 a plain glyph takes 2 of the
    // 5 units, so two fit on a line.
    LayoutOutlineText(layout, text, font, 5.0f, 2.0f);
    ASSERT_EQ(Lines(layout), (std::vector<std::string>{"ab", "<F>W</F>", "c ", "dd"}));
    EXPECT_FLOAT_EQ(layout.lines[0].width, 4.0f);
    EXPECT_FLOAT_EQ(layout.lines[1].width, 6.0f); // wider than the box, alone
    // Of the two spaces after c only the one at the break is dropped. The other stays in the line
    // and counts: (1 + 1) * 2 = 4.
    EXPECT_FLOAT_EQ(layout.lines[2].width, 4.0f);
    EXPECT_FLOAT_EQ(layout.lines[3].width, 4.0f);
    // Everything, the dropped spaces and the line end included.
    EXPECT_EQ(layout.codePoints, 18u);
}

TEST_F(OutlineLayoutTest, KerningChangesWidths) {
    font.SetKerning('A', 'V', -4096); // one unit closer
    LayoutOutlineText(layout, "AV", font, kOutlineNoWrap, 1.0f);
    // 1 + 1 - 1 = 1. Kerning grows with the scale, so the same pair is 2 wide at scale 2.
    EXPECT_FLOAT_EQ(layout.lines[0].width, 1.0f);
    LayoutOutlineText(layout, "AV", font, kOutlineNoWrap, 2.0f);
    EXPECT_FLOAT_EQ(layout.lines[0].width, 2.0f);
    LayoutOutlineText(layout, "A<F c=FF0000>V</F>", font, kOutlineNoWrap, 1.0f); // tags are transparent
    EXPECT_FLOAT_EQ(layout.lines[0].width, 1.0f);
    LayoutOutlineText(layout, "VA", font, kOutlineNoWrap, 1.0f);
    // The pair is ordered: V before A has no kerning of its own.
    EXPECT_FLOAT_EQ(layout.lines[0].width, 2.0f);

    // Kerned, the words fit one line; unkerned they do not.
    EXPECT_EQ(Wrap("AV AV", 3.0f), (std::vector<std::string>{"AV AV"}));
    // No kerning into the first glyph of a line.
    EXPECT_EQ(Wrap("AV A\nV", 3.0f), (std::vector<std::string>{"AV A", "V"}));
    // If the A before the line end were kerned with this V, the width would be 0.
    EXPECT_FLOAT_EQ(layout.lines[1].width, 1.0f);
    font.SetHasKerning(false);
    EXPECT_EQ(Wrap("AV AV", 3.0f), (std::vector<std::string>{"AV", "AV"}));
}

TEST_F(OutlineLayoutTest, StopsAfter32Lines) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "x\n";
    ASSERT_EQ(LayoutOutlineText(layout, text.c_str(), font, kOutlineNoWrap, 1.0f), 32u);
    // Each line uses up an x and its line end, so 32 lines end at offset 64 and the rest of the
    // text is left over.
    EXPECT_EQ(layout.stop, text.c_str() + 64);
    EXPECT_EQ(layout.codePoints, 64u);

    // Soft breaks count the same.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "<F>w</F> ";
    ASSERT_EQ(LayoutOutlineText(layout, words.c_str(), font, 1.0f, 1.0f), 32u);
    // Each word with its tags and space is 9 bytes long. The 32nd space is at 32 * 9 - 1 = 287 and
    // has not been consumed when the layout stops.
    EXPECT_EQ(layout.stop, words.c_str() + 32 * 9 - 1); // at the space of the 32nd break
    EXPECT_EQ(LineText(layout.lines[31]), "<F>w</F>");
}

TEST_F(OutlineLayoutTest, ClosingsOfANameNoneOpenDoNotSearchTheOpenTags) {
    // Many tags left open, then as many closings of another name: each closing looks only at the open
    // tags of its own name, and laying the text out again takes each tag back where the last one was.
    constexpr size_t kTags = 40000;
    std::string text;
    for (size_t i = 0; i < kTags; ++i) text += "<F>";
    // No time is measured. If each closing went through all open tags, this would take 40000 *
    // 40000 = 1.6 billion steps and show as a very slow test.
    for (size_t i = 0; i < kTags; ++i) text += "</S>";
    text += "<S>x</S>";
    for (int pass = 0; pass < 2; ++pass) {
        LayoutOutlineText(layout, text.c_str(), font, kOutlineNoWrap, 1.0f);
        ASSERT_EQ(layout.OpenedTags().size(), kTags + 1);
        ASSERT_EQ(layout.ClosedTags().size(), 1u);
        EXPECT_EQ(layout.ClosedTags()[0], layout.OpenedTags().back());
        // Each "</S>" without a partner is 4 glyphs of text and the final x adds one: 4 * 40000 +
        // 1 = 160001, which a float still holds exactly.
        EXPECT_FLOAT_EQ(layout.lines[0].width, float(4 * kTags + 1)); // the unmatched closings are text
    }
    const TextTag* first = layout.OpenedTags()[0];
    LayoutOutlineText(layout, text.c_str(), font, kOutlineNoWrap, 1.0f);
    // The same object comes back at the same place, so a new layout of the same text reuses its
    // tags.
    EXPECT_EQ(layout.OpenedTags()[0], first);
}

TEST_F(OutlineLayoutTest, LineMetrics) {
    font.height = 5120;     // 1.25 units
    font.ascender = 4096;   // 1.0
    font.descender = -1024; // -0.25
    LayoutOutlineText(layout, "a\nb\nc", font, kOutlineNoWrap, 2.0f, 0.25f);
    // Height and extra spacing are both scaled: (1.25 + 0.25) * 2 = 3.
    EXPECT_FLOAT_EQ(layout.lineHeight, 3.0f);
    EXPECT_FLOAT_EQ(layout.descender, -0.5f);
    EXPECT_FLOAT_EQ(layout.ascenderPlusDescender, 1.5f);
    // Three lines are two steps of 3 apart. The total covers those steps and not a third line
    // height.
    EXPECT_FLOAT_EQ(layout.totalHeight, 6.0f);
    LayoutOutlineText(layout, "", font, kOutlineNoWrap, 2.0f, 0.25f);
    EXPECT_EQ(layout.lineCount, 0u);
    // Counting steps as lines minus one must not go below zero when there is no line.
    EXPECT_FLOAT_EQ(layout.totalHeight, 0.0f);
    LayoutOutlineText(layout, nullptr, font, kOutlineNoWrap, 2.0f);
    EXPECT_EQ(layout.lineCount, 0u);
}

TEST_F(OutlineLayoutTest, LayingOutAgainKeepsTheTags) {
    const char* text = "<W speed=2>wave</W> <S>shake</S>";
    LayoutOutlineText(layout, text, font, kOutlineNoWrap, 1.0f);
    auto* wave = static_cast<WaveTag*>(layout.FindTagAt(text, false));
    ASSERT_NE(wave, nullptr);
    layout.SetTimeStep(0.5f);
    TextTagEffects effects;
    wave->Begin(effects);
    // A speed of 2 over a time step of 0.5 moves the phase by 1.
    EXPECT_FLOAT_EQ(wave->phase, 1.0f);

    // The narrower box breaks the text after "wave", but both tags start at the same places as
    // before. The wave must keep its phase, or its motion would jump whenever the text is wrapped
    // anew.
    LayoutOutlineText(layout, text, font, 4.0f, 1.0f);
    EXPECT_EQ(layout.lineCount, 2u);
    EXPECT_EQ(layout.FindTagAt(text, false), wave);
    EXPECT_FLOAT_EQ(wave->phase, 1.0f);
    EXPECT_EQ(wave->closeStart, text + 15);
    // The list is filled afresh by each layout; otherwise it would hold four entries by now.
    EXPECT_EQ(layout.ClosedTags().size(), 2u);

    layout.Clear();
    EXPECT_EQ(layout.FindTagAt(text, false), nullptr);
    EXPECT_EQ(layout.lineCount, 0u);
}

} // namespace

namespace {

class OutlineLayoutFontTest : public font_test::FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        TextTagRegistry::Install();
    }
};

TEST_F(OutlineLayoutFontTest, DejaVuKerningNarrowsAndWrapsLines) {
    qzFont* font = qzFont::Get(font_test::kDejaVu, 64);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->HasKerning());
    const float a = font->BuildGlyph('A')->advance, v = font->BuildGlyph('V')->advance;
    const float kern = float(font->Kerning(font->GlyphIndex('A'), font->GlyphIndex('V'))) / 4096.0f;
    // The widths below rely on this pair moving closer together, so a font without such kerning
    // ends the test here.
    ASSERT_LT(kern, 0.0f);

    OutlineLayout layout;
    LayoutOutlineText(layout, "<F c=FF0000>AV</F>", *font, kOutlineNoWrap, 2.0f);
    ASSERT_EQ(layout.lineCount, 1u);
    // Advances are already in world units, while kerning comes in units of 1/4096 and was
    // converted above; the sum is then scaled by 2.
    EXPECT_FLOAT_EQ(layout.lines[0].width, (a + v + kern) * 2.0f);
    EXPECT_FLOAT_EQ(layout.lineHeight, float(font->SizeHeight()) / 4096.0f * 2.0f);
    EXPECT_FLOAT_EQ(layout.descender, float(font->SizeDescender()) / 4096.0f * 2.0f);

    // Two kerned pairs and a space fit a width the unkerned ones would not.
    const float space = font->BuildGlyph(' ')->advance;
    // The box lies between the two widths. With kern = -0.1 the unkerned text would be 0.1 too
    // wide for it, while the kerned text, 0.2 narrower, leaves 0.1 free.
    const float width = 2 * (a + v) + space + kern;
    LayoutOutlineText(layout, "AV AV", *font, width, 1.0f);
    EXPECT_EQ(layout.lineCount, 1u);
    // With the same kern the box is now 0.4 narrower than the unkerned text. Two kerned pairs save
    // only 0.2, so the line has to break.
    LayoutOutlineText(layout, "AV AV", *font, width + 3 * kern, 1.0f);
    EXPECT_EQ(layout.lineCount, 2u);
}

} // namespace
