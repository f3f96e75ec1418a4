// The story objects' and markers' sheets: each frame is drawn in inks its palette row colours, animated
// sheets change from frame to frame, and the rows this maker colours were empty before it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoPlacedArt.h"
#include "tools/qzDemoScriptObjects.h"
#include "tools/qzPaletteWriter.h"

namespace demo_placed_art_test {

using namespace demo_placed_art;

// The uncommon palette's colours from the makers before this one: the items' rows and the blocks'.
std::vector<uint16_t> OthersUncommon() {
    std::vector<uint16_t> colors = demo_items::UncommonColors();
    const std::vector<uint16_t> blocks = demo_blocks::UncommonColors();
    for (size_t i = 0; i < colors.size() && i < blocks.size(); ++i)
        if (blocks[i]) colors[i] = blocks[i];
    return colors;
}

// A palette's 256 sprite colours as the data holds them (the uncommon one read back from its file), and
// as they were before this maker's rows.
std::vector<uint16_t> Written(const std::string& palette) {
    if (palette == kMasterPalette) return demo_heroine::MasterColors();
    if (palette == kSecondPalette) return demo_script_objects::SecondPaletteColors();
    for (const auto& [name, bytes] : demo_items::Palettes())
        if (name == palette && bytes.size() >= 1024) {
            std::vector<uint16_t> colors(256);
            for (size_t i = 0; i < 256; ++i)
                colors[i] = uint16_t(bytes[512 + 2 * i] | bytes[513 + 2 * i] << 8);
            return colors;
        }
    return {};
}
std::vector<uint16_t> WithoutOwnRows(const std::string& palette) {
    if (palette == kSecondPalette) return demo_script_objects::SecondPaletteColors(&AddSecondColors);
    if (palette == kUncommonPalette) return OthersUncommon();
    return Written(palette);
}

TEST(DemoPlacedArtTest, FramesDrawInColouredInksAndAnimatedSheetsMove) {
    ASSERT_FALSE(Sheets().empty());
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        ASSERT_EQ(FindSheet(sheet.name), &sheet);
        const std::vector<uint16_t> colors = Written(sheet.palette);
        ASSERT_EQ(colors.size(), 256u);
        std::set<std::vector<uint8_t>> drawings;
        for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, frame);
            ASSERT_FALSE(pixels.empty()) << frame;
            std::set<uint8_t> inks(pixels.begin(), pixels.end());
            inks.erase(0);
            EXPECT_GE(inks.size(), 3u) << frame;
            for (uint8_t ink : inks)
                EXPECT_NE(colors[sheet.row * 16 + ink], 0) << frame << " ink " << int(ink);
            drawings.insert(pixels);
        }
        EXPECT_TRUE(FramePixels(sheet, sheet.frames).empty());
        // Stills are one frame; every other sheet shows at least two drawings.
        EXPECT_GE(drawings.size(), std::min<size_t>(sheet.frames, 2));
        EXPECT_LT(sheet.box[0], sheet.box[1]);
        EXPECT_LT(sheet.box[2], sheet.box[3]);
    }
}

TEST(DemoPlacedArtTest, OwnRowsWereEmptyBeforeAndSheetsOnOthersRowsAddNoColour) {
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        const std::vector<uint16_t> before = WithoutOwnRows(sheet.palette);
        const std::vector<uint16_t> after = Written(sheet.palette);
        for (uint8_t ink = 1; ink < 16; ++ink) {
            if (sheet.ownRow) {
                EXPECT_EQ(before[sheet.row * 16 + ink], 0) << "ink " << int(ink) << " was another maker's";
            } else {
                EXPECT_EQ(RowColor(sheet.palette, sheet.row, ink), 0) << "ink " << int(ink);
            }
        }
        if (sheet.ownRow) {
            EXPECT_EQ(after[sheet.row * 16 + sheet.inks.body],
                      RowColor(sheet.palette, sheet.row, sheet.inks.body));
        }
    }
}

} // namespace demo_placed_art_test
