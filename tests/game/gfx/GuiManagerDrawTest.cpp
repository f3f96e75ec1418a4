/*
 * Draws a GuiManager's images and texts into a recording target and compares the resulting lines
 * with what should appear, in order. Overlays go in through AddImage and AddText, whose returned
 * pointers let a test set visibility or a glyph limit before Draw calls the target back. The last
 * test checks the UTF-8 cut behind that limit on its own.
 */
#include "game/gfx/GuiManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each callback becomes one line, so a single comparison covers the kind, the content and the
// order of what was drawn.
struct Recorder : GuiDrawTarget {
    std::vector<std::string> drawn;
    void DrawImage(const GuiOverlay& element) override { drawn.push_back("image " + element.content); }
    void DrawText(const GuiOverlay& element, std::string_view shown) override {
        (void)element;
        drawn.push_back("text " + std::string(shown));
    }
};

TEST(GuiManagerDrawTest, HiddenElementsAreSkippedAndTextsStopAtTheirGlyphLimit) {
    GuiManager gui;
    gui.AddImage(1, "frame.tex", 0, 0, 10, 10);
    gui.AddImage(2, "hidden.tex", 0, 0, 10, 10)->visible = false;
    // The fourth code point is the two-byte \xC3\xA9, so a limit of 4 keeps five bytes and never
    // splits it.
    gui.AddText(3, "Caf\xC3\xA9 ok", 0, 0, 10, 10, 1, 0)->glyphLimit = 4;
    // With a limit of 0 the target is not called at all, rather than called with an empty text.
    gui.AddText(4, "none yet", 0, 0, 10, 10, 1, 0)->glyphLimit = 0;
    gui.AddText(5, "whole", 0, 0, 10, 10, 1, 0);
    gui.AddText(6, "short", 0, 0, 10, 10, 1, 0)->glyphLimit = 99;
    Recorder recorder;
    gui.Draw(recorder);
    EXPECT_EQ(recorder.drawn,
              (std::vector<std::string>{"image frame.tex", "text Caf\xC3\xA9", "text whole", "text short"}));
}

TEST(GuiManagerDrawTest, ElementsDrawByAscendingIdWhateverTheOrderAdded) {
    GuiManager gui;
    gui.AddImage(5, "five.tex", 0, 0, 1, 1);
    gui.AddImage(2, "two.tex", 0, 0, 1, 1);
    GuiOverlay* nine = gui.AddImage(9, "nine.tex", 0, 0, 1, 1);
    // A second overlay with id 2 is accepted here and draws after the first one with that id.
    gui.AddImage(2, "two again.tex", 0, 0, 1, 1);
    Recorder recorder;
    gui.Draw(recorder);
    EXPECT_EQ(recorder.drawn, (std::vector<std::string>{"image two.tex", "image two again.tex",
                                                        "image five.tex", "image nine.tex"}));
    // Adding and removing others keeps an element where it was.
    gui.AddImage(7, "seven.tex", 0, 0, 1, 1);
    // Both 7 and 5 sort before 9, so these changes would shift it in a plain array; the pointer
    // from AddImage must stay good.
    EXPECT_TRUE(gui.RemoveOverlay(5));
    EXPECT_EQ(gui.Find(9), nine);
    EXPECT_EQ(nine->content, "nine.tex");
}

// The limit is in code points and the result in bytes: a three-byte character then x gives 3 for a
// limit of 1 and 4 for 2. A limit beyond the end stops at the end.
TEST(GuiManagerDrawTest, GlyphPrefixCountsCodePoints) {
    struct Case {
        const char* text;
        uint32_t limit;
        size_t bytes;
    } cases[] = {{"abc", 0, 0},
                 {"abc", 2, 2},
                 {"\xE2\x80\xA6x", 1, 3},
                 {"\xE2\x80\xA6x", 2, 4},
                 {"\xF0\x9F\x98\x80", 1, 4},
                 {"", 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(GuiManager::GlyphPrefixBytes(c.text, c.limit), c.bytes) << c.text;
}

} // namespace
