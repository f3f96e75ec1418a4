/*
 * Runs a table of colours, each row holding one colour in three forms, through the conversions for
 * all six directions between those forms, so each is checked against literals rather than by round
 * trip.
 */
#include "game/gfx/Layer2DState.h"

#include <gtest/gtest.h>

namespace {

// One colour in the three forms: widget text's 0xRRGGBBAA, the tint's 0xAARRGGBB, and the nodes' bytes
// blue, green, red, alpha.
TEST(Layer2DStateTest, ColourWordsConvertBetweenTheirThreeForms) {
    struct Case {
        uint32_t rgba;
        uint32_t argb;
        BgraBytes bgra;
    };
    // The first row has four different bytes, so any swapped pair shows: red 0x11, green 0x22,
    // blue 0x33, alpha 0x44. The fourth has zero alpha and must still keep its colour.
    const Case cases[] = {
        {0x11223344u, 0x44112233u, {0x33, 0x22, 0x11, 0x44}},
        {0xFF0000FFu, 0xFFFF0000u, {0x00, 0x00, 0xFF, 0xFF}},
        {0x000000FFu, 0xFF000000u, {0x00, 0x00, 0x00, 0xFF}},
        {0xFFFFFF00u, 0x00FFFFFFu, {0xFF, 0xFF, 0xFF, 0x00}},
        {0x21212180u, 0x80212121u, {0x21, 0x21, 0x21, 0x80}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArgbFromRgba(c.rgba), c.argb) << std::hex << c.rgba;
        EXPECT_EQ(RgbaFromArgb(c.argb), c.rgba) << std::hex << c.rgba;
        EXPECT_EQ(BgraFromArgb(c.argb), c.bgra) << std::hex << c.rgba;
        EXPECT_EQ(ArgbFromBgra(c.bgra), c.argb) << std::hex << c.rgba;
        EXPECT_EQ(BgraFromRgba(c.rgba), c.bgra) << std::hex << c.rgba;
        EXPECT_EQ(RgbaFromBgra(c.bgra), c.rgba) << std::hex << c.rgba;
    }
}

} // namespace
