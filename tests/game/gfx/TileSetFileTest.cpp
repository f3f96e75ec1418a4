#include "game/gfx/TileSetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/core/TileDecoderTable.h"
#include "tests/support/LogCapture.h"
#include "tools/qzTileSetWriter.h"

namespace {

// Converted palette whose entry i is 0x100 + i: texels show row and index.
std::vector<uint16_t> Marked() {
    std::vector<uint16_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = static_cast<uint16_t>(0x100 + i);
    return palette;
}

// Pixel (x, y) = 1 + x + (y & 1) * 8 (1..15 across a row pair) except (0, 0), which is 0 when holed.
std::vector<uint8_t> TilePixels(bool holed) {
    std::vector<uint8_t> pixels(64);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) pixels[y * 8 + x] = static_cast<uint8_t>(1 + x + (y & 1) * 7);
    if (holed) pixels[0] = 0;
    return pixels;
}

TEST(TileSetFileTest, MetatileQuartersUseTheirFlipAndPaletteRow) {
    qzTileSetWriter writer;
    const uint32_t solid = writer.AddTile(TilePixels(false));
    const uint32_t holed = writer.AddTile(TilePixels(true));
    writer.AddMetatile(qzTileSetWriter::Reference(solid), qzTileSetWriter::Reference(solid, 1, 2),
                       qzTileSetWriter::Reference(solid, 2, 15), qzTileSetWriter::Reference(solid, 3, 0));
    writer.AddMetatile(qzTileSetWriter::Reference(solid), qzTileSetWriter::Reference(holed),
                       qzTileSetWriter::Reference(solid), qzTileSetWriter::Reference(solid));
    const std::vector<uint8_t> bytes = writer.Write();
    TileSetFile file;
    ASSERT_TRUE(file.Open(bytes.data(), uint32_t(bytes.size()), "test.ts4"));
    EXPECT_FALSE(file.IsEightBit());
    EXPECT_EQ(file.MetatileCount(), 2u);
    EXPECT_EQ(file.TileCount(), 2u);

    const std::vector<uint16_t> palette = Marked();
    const std::vector<uint8_t> pixels = TilePixels(false);
    std::vector<uint16_t> cell(16 * 20, 0xDEAD);
    EXPECT_FALSE(file.DecodeMetatile(0, palette.data(), cell.data(), 20));
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t q = (y / 8) * 2 + x / 8;
            const uint32_t flip = q; // the metatile's quarters use flips 0, 1, 2, 3
            const uint32_t row = q == 1 ? 2 : q == 2 ? 15 : 0;
            const uint32_t sx = (flip & 1) ? 7 - x % 8 : x % 8, sy = (flip & 2) ? 7 - y % 8 : y % 8;
            EXPECT_EQ(cell[y * 20 + x], 0x100 + row * 16 + pixels[sy * 8 + sx]) << x << "," << y;
        }
        for (uint32_t x = 16; x < 20; ++x) EXPECT_EQ(cell[y * 20 + x], 0xDEAD);
    }
    // A quarter with index 0 marks the metatile transparent.
    EXPECT_TRUE(file.DecodeMetatile(1, palette.data(), cell.data(), 20));
    EXPECT_EQ(cell[8], 0);
}

TEST(TileSetFileTest, EightBitTilesUseTheWholePalette) {
    qzTileSetWriter writer(true);
    std::vector<uint8_t> pixels(64, 250);
    const uint32_t tile = writer.AddTile(pixels);
    writer.AddMetatile(qzTileSetWriter::Reference(tile, 0, 9), tile, tile, tile);
    const std::vector<uint8_t> bytes = writer.Write();
    TileSetFile file;
    ASSERT_TRUE(file.Open(bytes.data(), uint32_t(bytes.size()), "test.ts8"));
    EXPECT_TRUE(file.IsEightBit());
    const std::vector<uint16_t> palette = Marked();
    std::vector<uint16_t> cell(256);
    EXPECT_FALSE(file.DecodeMetatile(0, palette.data(), cell.data(), 16));
    EXPECT_EQ(cell, std::vector<uint16_t>(256, 0x100 + 250)); // the row bits do not shift 8-bit tiles
}

TEST(TileSetFileTest, IndicesOutsideTheSetDrawNothing) {
    qzTileSetWriter writer;
    const uint32_t tile = writer.AddTile(TilePixels(false));
    writer.AddMetatile(tile, qzTileSetWriter::Reference(5), tile, tile);
    const std::vector<uint8_t> bytes = writer.Write();
    TileSetFile file;
    ASSERT_TRUE(file.Open(bytes.data(), uint32_t(bytes.size()), "test.ts4"));
    const std::vector<uint16_t> palette = Marked();
    std::vector<uint16_t> cell(256, 0xDEAD);
    LogCapture log;
    EXPECT_TRUE(file.DecodeMetatile(0, palette.data(), cell.data(), 16));
    EXPECT_TRUE(log.Contains("Panicf tile 5 outside tile set test.ts4"));
    EXPECT_EQ(cell[8], 0);
    EXPECT_EQ(cell[7 * 16 + 15], 0);
    EXPECT_NE(cell[0], 0);
    // The set is said to be short once: the cells met again and the metatile past it draw nothing,
    // silently.
    log.Clear();
    EXPECT_TRUE(file.DecodeMetatile(0, palette.data(), cell.data(), 16));
    std::fill(cell.begin(), cell.end(), 0xDEAD);
    EXPECT_TRUE(file.DecodeMetatile(1, palette.data(), cell.data(), 16));
    EXPECT_EQ(cell, std::vector<uint16_t>(256, 0));
    EXPECT_TRUE(log.Lines().empty());
    // Opened afresh (a node made again at a room change), the file has been said: the metatile past it
    // draws nothing, silently.
    ASSERT_TRUE(file.Open(bytes.data(), uint32_t(bytes.size()), "test.ts4"));
    std::fill(cell.begin(), cell.end(), 0xDEAD);
    EXPECT_TRUE(file.DecodeMetatile(1, palette.data(), cell.data(), 16));
    EXPECT_EQ(cell, std::vector<uint16_t>(256, 0));
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
}

// Every view of a cut set (each node made of it, each atlas built for a palette) meets the tiles past
// its end: the file is named in one line between them. Another set, or the same name over other bytes,
// is said in its own line.
TEST(TileSetFileTest, ACutSetIsSaidOnceHoweverManyViewsMeetIt) {
    qzTileSetWriter writer;
    const uint32_t tile = writer.AddTile(TilePixels(false));
    writer.AddMetatile(tile, tile, tile, tile);
    writer.AddMetatile(tile, qzTileSetWriter::Reference(3), tile, tile);
    const std::vector<uint8_t> whole = writer.Write();
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 16); // half of the only tile
    const std::vector<uint16_t> palette = Marked();
    std::vector<uint16_t> cell(256);
    const auto decodeAll = [&](const std::vector<uint8_t>& bytes, const char* name) {
        TileSetFile view;
        EXPECT_TRUE(view.Open(bytes.data(), uint32_t(bytes.size()), name));
        for (int pass = 0; pass < 3; ++pass)
            for (uint32_t m = 0; m < 3; ++m) view.DecodeMetatile(m, palette.data(), cell.data(), 16);
    };
    LogCapture log;
    for (int view = 0; view < 4; ++view) decodeAll(cut, "cut_pf.ts4");
    ASSERT_EQ(log.Lines().size(), 1u) << log.Lines()[1];
    EXPECT_TRUE(log.Contains("outside tile set cut_pf.ts4"));
    log.Clear();
    decodeAll(whole, "cut_pf.ts4"); // the same name, whole: tile 3 is still past its end
    decodeAll(cut, "other_pf.ts4");
    decodeAll(cut, "other_pf.ts4");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("tile 3 outside tile set cut_pf.ts4"));
    EXPECT_TRUE(log.Contains("outside tile set other_pf.ts4"));
}

TEST(TileSetFileTest, BrokenFilesAreRefused) {
    qzTileSetWriter writer;
    writer.AddMetatile(0, 0, 0, 0);
    writer.AddMetatile(0, 0, 0, 0);
    std::vector<uint8_t> bytes = writer.Write();
    TileSetFile file;
    LogCapture log;
    EXPECT_FALSE(file.Open(bytes.data(), 7, "short.ts4"));
    EXPECT_FALSE(file.Open(bytes.data(), uint32_t(bytes.size() - 1), "cut.ts4"));
    EXPECT_FALSE(file.IsOpen());
    // Zeroed: no metatiles, nothing any layer could draw.
    const std::vector<uint8_t> zeroed(bytes.size(), 0);
    EXPECT_FALSE(file.Open(zeroed.data(), uint32_t(zeroed.size()), "zeroed.ts4"));
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(log.Contains("tile set zeroed.ts4 holds no metatiles"));
    ASSERT_TRUE(file.Open(bytes.data(), uint32_t(bytes.size()), "empty.ts4"));
    EXPECT_EQ(file.TileCount(), 0u);
}

} // namespace
