/*
 * Writes small layer files in memory and reads them back through LayerFile, covering the split of
 * tile words, bounds checks and rectangles. A file that fails its size checks is refused as a
 * whole, while a bad index in an accepted file merely reads as empty. Callers can therefore look
 * up cells without checking them first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/core/LayerFile.h"
#include "tests/support/LogCapture.h"
#include "tools/qzLayerWriter.h"

namespace {

TEST(LayerFileTest, WordsSplitByTheFlags) {
    struct Case {
        uint16_t flags;
        uint16_t drawIndex;
        uint8_t attribute;
        uint16_t mask;
    };
    const Case cases[] = {
        {0, 0x3FF, 0x3E, 0x7FF}, // bit 10 is both the draw index's top and the attribute's bottom
        {qzLayerWriter::kFlag_DrawIndex10Bits, 0x3FF, 0x3F, 0x3FF},
        {qzLayerWriter::kFlag_Attribute5Bits, 0x7FF, 0x1F, 0x7FF},
        {qzLayerWriter::kFlag_Attribute5Bits | qzLayerWriter::kFlag_DrawIndex10Bits, 0x3FF, 0x1F, 0x3FF},
        {qzLayerWriter::kFlag_SeparateAttributes, 0xFFFF, 0xC3, 0xFFFF},
    };
    // Each flag combination gets its own file, as the flags decide how many bits of a word belong
    // to the draw index and how many to the attribute.
    for (const Case& c : cases) {
        qzLayerWriter writer(2, 1, c.flags);
        qzLayerWriter::Block block{};
        qzLayerWriter::Attributes attributes{};
        // Index 17 is column 1 of row 1, at 16 tiles to a row, which is the tile read back below
        // as (1, 1).
        block[17] = writer.Word(c.drawIndex, c.attribute);
        // Filled in every case, though only the layout with separate attributes has to take the
        // value from here.
        attributes[17] = c.attribute;
        writer.SetCell(1, 0, writer.AddBlock(block, attributes));
        const std::vector<uint8_t> bytes = writer.Write();
        LayerFile layer;
        ASSERT_TRUE(layer.Open(bytes.data(), uint32_t(bytes.size()), "t.lyr")) << c.flags;
        EXPECT_EQ(layer.DrawIndexMask(), c.mask);
        EXPECT_EQ(layer.BlockAt(1, 0), 0u);
        EXPECT_EQ(layer.TileWord(0, 1, 1) & layer.DrawIndexMask(), c.drawIndex) << c.flags;
        EXPECT_EQ(layer.Attribute(0, 1, 1), c.attribute) << c.flags;
        // A neighbouring tile that was left at zero, to show that the attribute did not spill
        // over.
        EXPECT_EQ(layer.Attribute(0, 1, 2), 0) << c.flags;
    }
}

TEST(LayerFileTest, BrokenSectionsAndIndicesReadEmpty) {
    qzLayerWriter writer(2, 2);
    qzLayerWriter::Block block;
    block.fill(writer.Word(5, 2));
    writer.AddBlock(block);
    writer.SetCell(1, 1, 7); // past the block count
    writer.AddObjectRecord({1, 2, 3});
    std::vector<uint8_t> bytes = writer.Write();

    LayerFile layer;
    ASSERT_TRUE(layer.Open(bytes.data(), uint32_t(bytes.size()), "t.lyr"));
    // The map hands out the stored index unchecked; it is the tile and attribute lookups that turn
    // a block past the count into 0.
    EXPECT_EQ(layer.BlockAt(1, 1), 7u);
    EXPECT_EQ(layer.TileWord(7, 0, 0), 0);
    EXPECT_EQ(layer.Attribute(7, 0, 0), 0);
    EXPECT_EQ(layer.TileWord(0, 0, 0) & layer.DrawIndexMask(), 5);
    EXPECT_EQ(layer.Attribute(0, 0, 0), 2);
    // Outside the 2 by 2 map the answer is 0xFFFF, for negative columns too.
    EXPECT_EQ(layer.BlockAt(2, 0), 0xFFFFu);
    EXPECT_EQ(layer.BlockAt(-1, 0), 0xFFFFu);
    ASSERT_NE(layer.ObjectRecord(0), nullptr);
    EXPECT_EQ(layer.ObjectRecord(0)[2], 3);
    EXPECT_EQ(layer.ObjectRecord(1), nullptr);

    LogCapture log;
    // One byte short of the last block, and a header claiming more blocks than there are.
    EXPECT_FALSE(layer.Open(bytes.data(), uint32_t(bytes.size() - 1), "short.lyr"));
    EXPECT_TRUE(log.Contains("short.lyr"));
    // The layer was open before the refused call. A failed Open closes it, so no tiles of the
    // earlier file can be read by mistake.
    EXPECT_FALSE(layer.IsOpen());
    EXPECT_EQ(layer.TileWord(0, 0, 0), 0);
    // The header now promises two blocks, but only one follows.
    writer.SetHeaderBlockCount(2);
    bytes = writer.Write();
    EXPECT_FALSE(layer.Open(bytes.data(), uint32_t(bytes.size()), "count.lyr"));
    EXPECT_FALSE(layer.Open(bytes.data(), 19, "header.lyr"));
    EXPECT_TRUE(log.Contains("header.lyr"));
}

// The stored right and bottom name the last pixel inside, so the far edge is one pixel further:
// 100 becomes 101 * 4096. That edge itself still counts as inside, and one unit beyond it does
// not.
TEST(LayerFileTest, RectanglesAreInclusiveOnAllSides) {
    qzLayerWriter writer(1, 1);
    writer.AddRect8({10, 20, 100, 40});
    writer.AddRect16({0, 0, 15, 15, 3, 4, 5, 6});
    const std::vector<uint8_t> bytes = writer.Write();
    LayerFile layer;
    ASSERT_TRUE(layer.Open(bytes.data(), uint32_t(bytes.size()), "t.lyr"));
    LayerRect rect;
    ASSERT_TRUE(layer.Rect8(0, &rect));
    EXPECT_EQ(rect.right, 101 * 4096);
    EXPECT_EQ(rect.bottom, 41 * 4096);
    struct Probe {
        Fixed x, y;
        bool inside;
    };
    const Probe probes[] = {
        {10 * 4096, 20 * 4096, true},       {101 * 4096, 41 * 4096, true},
        {101 * 4096 + 1, 30 * 4096, false}, {10 * 4096 - 1, 30 * 4096, false},
        {50 * 4096, 20 * 4096 - 1, false},
    };
    for (const Probe& p : probes) EXPECT_EQ(rect.Contains(p.x, p.y), p.inside) << p.x << "," << p.y;
    ASSERT_TRUE(layer.Rect16(0, &rect));
    EXPECT_EQ(rect.right, 16 * 4096);
    EXPECT_EQ(rect.kind, 3);
    EXPECT_EQ(rect.flags, 6);
    // Only one such rectangle was written, so index 1 is refused.
    EXPECT_FALSE(layer.Rect16(1, &rect));
}

} // namespace
