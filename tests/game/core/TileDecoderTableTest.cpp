/*
 * Checks the eight decoders that turn an 8 x 8 tile of palette indices into 16-bit texels, and the
 * colour conversions that go with them. Table entries 0 to 3 read 8-bit tiles and 4 to 7 read
 * 4-bit ones; within each four, bit 0 of the entry flips horizontally and bit 1 vertically. A
 * decoder takes the output, its pitch in texels, the tile and a converted palette, and returns
 * true if the tile has a pixel of index 0, which is written as 0.
 */
#include "game/core/TileDecoderTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Converted palette whose entry i is i, so texels show the source indices.
std::vector<uint16_t> IdentityPalette() {
    std::vector<uint16_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = static_cast<uint16_t>(i);
    return palette;
}

// A 4-bit tile whose pixel (x, y) has index 1 + ((x + y) & 7), or 0 at (0, 0), and its 8-bit twin.
std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> pixels(64);
    // The factor 2 on y makes rows and columns differ, so swapped axes would show: (1, 0) holds 2
    // and (0, 1) holds 3. Values stay within 0 to 8 and so fit a nibble.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            pixels[y * 8 + x] = static_cast<uint8_t>(x + y == 0 ? 0 : 1 + ((x + 2 * y) & 7));
    return pixels;
}
std::vector<uint8_t> Pack4(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> tile;
    // The left pixel of each two goes into the low nibble, so indices 1 and 2 pack to 0x21.
    for (size_t i = 0; i < 64; i += 2) tile.push_back(static_cast<uint8_t>(pixels[i] | pixels[i + 1] << 4));
    return tile;
}

TEST(TileDecoderTableTest, FourBitRowDecodesLowNibbleFirstAndFlipsHorizontally) {
    // The other rows are filled with index 1 because a single 0 in any row would make the decoders
    // return true.
    std::vector<uint8_t> tile(32, 0x11);
    const uint8_t row0[4] = {0x21, 0x43, 0x65, 0x87};
    std::copy(row0, row0 + 4, tile.begin());
    const std::vector<uint16_t> palette = IdentityPalette();
    uint16_t out[64];

    EXPECT_FALSE(TileDecoderTable[4](out, 8, tile.data(), palette.data()));
    EXPECT_EQ(std::vector<uint16_t>(out, out + 8), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(TileDecoderTable[5](out, 8, tile.data(), palette.data()));
    EXPECT_EQ(std::vector<uint16_t>(out, out + 8), (std::vector<uint16_t>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(TileDecoderTableTest, EveryDecoderMapsSourcePixelsByItsFlip) {
    const std::vector<uint8_t> pixels = Pixels();
    const std::vector<uint8_t> tile4 = Pack4(pixels);
    const std::vector<uint16_t> palette = IdentityPalette();
    for (uint32_t index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        const bool eightBit = index < 4;
        const bool flipX = index & 1, flipY = index & 2;
        EXPECT_EQ(SelectTileDecoder(eightBit, index & 3), TileDecoderTable[index]);
        // Written into a wider buffer to check the pitch.
        std::vector<uint16_t> out(8 * 12, 0xBEEF);
        const bool transparent =
            TileDecoderTable[index](out.data(), 12, eightBit ? pixels.data() : tile4.data(), palette.data());
        EXPECT_TRUE(transparent); // pixel (0, 0) has index 0
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 12; ++x) {
                // Columns 8 to 11 lie between the tile's rows in the wider buffer and must keep
                // their filler.
                if (x >= 8) {
                    EXPECT_EQ(out[y * 12 + x], 0xBEEF);
                    continue;
                }
                // With a horizontal flip, output (0, 0) reads source (7, 0), which holds 8.
                const uint32_t sx = flipX ? 7 - x : x, sy = flipY ? 7 - y : y;
                EXPECT_EQ(out[y * 12 + x], pixels[sy * 8 + sx]) << x << "," << y;
            }
        }
    }
}

TEST(TileDecoderTableTest, TileOfIndexZeroWritesZerosAndReportsTransparency) {
    const std::vector<uint8_t> zeros(64, 0);
    // Entry 0 is not zero in this palette, so the zeros below must come from the index and not
    // from a palette lookup. The 0x1234 filler shows that they are really written.
    std::vector<uint16_t> palette(256, 0x7FFF);
    for (uint32_t index = 0; index < 8; ++index) {
        std::vector<uint16_t> out(64, 0x1234);
        EXPECT_TRUE(TileDecoderTable[index](out.data(), 8, zeros.data(), palette.data()));
        EXPECT_EQ(out, std::vector<uint16_t>(64, 0));
    }
}

TEST(TileDecoderTableTest, ColoursBecomeA1R5G5B5ThroughR5G5B5A1) {
    struct Case {
        uint16_t color, r5g5b5a1, a1r5g5b5;
    };
    // The source keeps red in its low five bits. Red 0x001F moves to the top as 0xF800, and the
    // opaque bit makes it 0xF801; rotating right by one carries that bit to bit 15, giving 0xFC00.
    const Case cases[] = {
        {0x001F, 0xF801, 0xFC00},                           // red
        {0x03E0, 0x07C1, 0x83E0},                           // green
        {0x7C00, 0x003F, 0x801F},                           // blue
        {0x0000, 0x0001, 0x8000},                           // black stays opaque
        {0x7FFF, 0xFFFF, 0xFFFF}, {0x8000, 0x0001, 0x8000}, // bit 15 is not a colour bit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToR5G5B5A1(c.color), c.r5g5b5a1) << c.color;
        EXPECT_EQ(RotateTexelRight(c.r5g5b5a1), c.a1r5g5b5) << c.color;
        EXPECT_EQ(ColorToA1R5G5B5(c.color), c.a1r5g5b5) << c.color;
    }
    EXPECT_EQ(RotateTexelRight(0), 0); // index 0 stays transparent
}

TEST(TileDecoderTableTest, PaletteConversionLeavesEntryZeroTransparent) {
    std::vector<uint16_t> colors(16, 0x001F);
    std::vector<uint16_t> out(17, 0xAAAA);
    ConvertPaletteToR5G5B5A1(colors.data(), 16, out.data());
    // The source colour here is red like the others, so the 0 comes from the entry's position.
    EXPECT_EQ(out[0], 0);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(out[i], 0xF801);
    EXPECT_EQ(out[16], 0xAAAA); // nothing past count
}

} // namespace
