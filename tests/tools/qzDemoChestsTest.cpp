#include "tools/qzDemoChests.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "tests/support/DemoFileBytes.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoSpells.h"

namespace demo_chests_test {

using demo_bytes::FilesByName;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_chests;

// The inked extent of a frame: leftmost and rightmost column, top and bottom row.
struct Extent {
    uint32_t left, right, top, bottom;
};
Extent ExtentOf(const SheetInfo& sheet, const std::vector<uint8_t>& pixels) {
    Extent e{sheet.size, 0, sheet.size, 0};
    for (uint32_t y = 0; y < sheet.size; ++y)
        for (uint32_t x = 0; x < sheet.size; ++x)
            if (pixels[y * sheet.size + x]) {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// Both sheets under the asset indices the chests ask for, five frames each with the boxes the sheet
// says: the body within the struck box, both standing on the origin's row.
TEST(DemoChestsTest, EachSheetHasItsIndexFramesAndBoxes) {
    const auto files = FilesByName({Files});
    const struct {
        const char* name;
        int32_t asset;
        uint32_t width;
    } kCases[] = {{"chest_small.anm", 97, 14}, {"chest_large.anm", 96, 28}};
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetNameTable::Find(c.name), c.asset);
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->chestWidth, c.width);
        const std::vector<uint8_t>& bytes = files.at(c.name);
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        ASSERT_EQ(U16(bytes, 6), kFrames);
        const Box body = FrameBox(*sheet, 0), struck = FrameBox(*sheet, 1);
        EXPECT_EQ(struck.right - struck.left, int32_t(c.width));
        EXPECT_TRUE(body.left > struck.left && body.right < struck.right && body.top > struck.top);
        EXPECT_EQ(body.bottom, 0);
        EXPECT_EQ(struck.bottom, 0);
        for (uint32_t f = 0; f < kFrames; ++f) {
            const uint32_t record = U32(bytes, 16 + 12 * f);
            for (uint32_t b = 0; b < 2; ++b) {
                const Box box = FrameBox(*sheet, b);
                EXPECT_EQ(int16_t(U16(bytes, record + 2 * b)), box.left) << "frame " << f << " box " << b;
                EXPECT_EQ(int16_t(U16(bytes, record + 12 + 2 * b)), box.right) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 24 + 2 * b)), box.top) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 36 + 2 * b)), box.bottom) << "frame " << f;
            }
        }
        EXPECT_TRUE(FramePixels(*sheet, kFrames).empty()) << "past the last frame";
    }
    EXPECT_EQ(FindSheet("chest.anm"), nullptr);
}

// The chest stands on the bottom row at its width in every frame; the lid rises frame by frame so the
// open chest is taller than the closed one; the treasure shows only once the lid has lifted; the struck
// box covers the closed chest.
TEST(DemoChestsTest, TheLidSwingsBackAndTheTreasureShows) {
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        std::set<std::vector<uint8_t>> looks;
        uint32_t previousTop = sheet.size;
        for (uint32_t f = 0; f < kFrames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            ASSERT_EQ(pixels.size(), size_t(sheet.size) * sheet.size);
            looks.insert(pixels);
            const Extent e = ExtentOf(sheet, pixels);
            EXPECT_EQ(e.bottom, sheet.size - 1) << "frame " << f;
            EXPECT_EQ(e.right - e.left + 1, sheet.chestWidth) << "frame " << f;
            if (f == kClosedFrame) {
                // Struck anywhere on the closed chest; its body a little inside the picture.
                EXPECT_LE(FrameBox(sheet, 1).top, -int32_t(sheet.size - e.top));
                EXPECT_GT(FrameBox(sheet, 0).top, -int32_t(sheet.size - e.top));
            }
            // The lid never sinks while it swings back, and the open chest stands taller than the closed.
            EXPECT_LE(e.top, previousTop) << "frame " << f;
            if (f == kOpenFrame) {
                EXPECT_LT(e.top, ExtentOf(sheet, FramePixels(sheet, kClosedFrame)).top);
            }
            previousTop = e.top;
            const std::set<uint8_t> inks(pixels.begin(), pixels.end());
            // Ink 11 is the treasure.
            EXPECT_EQ(inks.count(11) != 0, f >= 2) << "frame " << f;
        }
        EXPECT_EQ(looks.size(), kFrames) << "every frame differs";
    }
}

// The chests colour only inks of row 10 that nobody else colours, and every ink they draw with has a
// colour.
TEST(DemoChestsTest, ColoursGoOnlyWhereNobodyElseDraws) {
    const std::vector<uint16_t> before = demo_heroine::MasterColors(&AddColors);
    std::vector<uint16_t> after = before;
    AddColors(after);
    for (uint32_t i = 0; i < 256; ++i) {
        if (after[i] == before[i]) continue;
        EXPECT_EQ(i / 16, kPaletteRow) << "ink " << i % 16;
        EXPECT_EQ(before[i], 0) << "row " << i / 16 << " ink " << i % 16 << " is someone else's";
    }
    for (const SheetInfo& sheet : Sheets())
        for (uint32_t f = 0; f < kFrames; ++f)
            for (uint8_t ink : FramePixels(sheet, f))
                if (ink) {
                    EXPECT_NE(after[kPaletteRow * 16 + ink], 0)
                        << sheet.name << " frame " << f << " ink " << int(ink);
                }
}

} // namespace demo_chests_test
