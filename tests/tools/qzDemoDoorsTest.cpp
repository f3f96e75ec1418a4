/*
 * Checks the door maker's two sheets against what the Door class asks for: asset indices, frame
 * numbers, palette rows, colours and boxes. Each test builds its own data from the maker, so none
 * depends on another having run. The first and last tests read the written sheet bytes, while the
 * middle two compare the pixels that FramePixels returns for each frame.
 */
#include "tools/qzDemoDoors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/doors/Door.h"
#include "tests/support/DemoFileBytes.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzPaletteWriter.h"

namespace demo_doors_test {

using namespace demo_doors;
using demo_bytes::U16;
using demo_bytes::U32;

TEST(DemoDoorsTest, EachSheetUnderItsAssetNameHoldsTheFramesTheDoorShows) {
    const auto files = demo_bytes::FilesByName({&Files});
    ASSERT_EQ(Sheets().size(), 2u);
    EXPECT_EQ(AssetNameTable::Find("key_forest.an4"), int32_t(Door::kForestKeyAsset));
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        const std::vector<uint8_t>& bytes = files.at(sheet.name);
        // An assertion that stops the test, because the frame count below is read straight from
        // byte 6 of the same bytes.
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), sheet.name));
        EXPECT_EQ(U16(bytes, 6), sheet.frames);
        EXPECT_TRUE(FramePixels(sheet, sheet.frames).empty()) << "past the last frame";
    }
    EXPECT_EQ(AssetNameTable::Find(kDoorPalette), int32_t(Door::kPaletteAsset));
    EXPECT_EQ(AssetNameTable::Find(kKeyPalette), int32_t(Door::kKeyPaletteAsset));
    EXPECT_EQ(kKeyRow, Door::kKeyRow);

    // Every frame the doorway's sequences step to is drawn, in the row the sequences name.
    const SheetInfo& doorway = *FindSheet("lab_doorway.anm");
    for (uint32_t n = 0; n < Door::kSequences; ++n) {
        const AnimSequenceDesc& d = Door::SequenceOf(Door::kType_LabDoorway, n);
        EXPECT_STREQ(d.fileName, doorway.name);
        EXPECT_EQ(d.paletteRow, doorway.row);
        // A step with a negative code is skipped, so its value is not held to the frame range.
        for (uint32_t i = 0; i < d.stepCount; ++i)
            if (d.steps[i].code >= 0) {
                EXPECT_LT(uint32_t(d.steps[i].value), doorway.frames) << n << ":" << i;
            }
    }
}

// Colours come from two places: the doorway's palette is filled here by AddColors, while any other
// sheet is looked up in the palette file the heroine's maker writes.
TEST(DemoDoorsTest, EveryInkHasAColourInTheRowTheGameDrawsWith) {
    // Starts as all zeros, so a nonzero entry afterwards can only come from AddColors. Both the
    // ink check and the check of the other rows rest on this.
    std::vector<uint16_t> doorColours(qzPaletteWriter::kColorCount, 0);
    AddColors(doorColours);
    const auto heroine = demo_bytes::FilesByName({&demo_heroine::Files});
    const std::vector<uint8_t>& master = heroine.at(kKeyPalette);
    for (const SheetInfo& sheet : Sheets()) {
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            ASSERT_EQ(pixels.size(), size_t(sheet.width) * sheet.height);
            const std::set<uint8_t> inks(pixels.begin(), pixels.end());
            EXPECT_GT(inks.size(), 4u) << sheet.name << " frame " << f;
            for (uint8_t ink : inks) {
                if (ink == 0) continue;
                // Converted to std::string so that the palette names are compared by their text
                // and not by pointer.
                const uint16_t colour = std::string(sheet.palette) == kDoorPalette
                                            ? doorColours[sheet.row * 16 + ink]
                                            : demo_bytes::SceneColour(master, sheet.row, ink);
                // Zero counts as no colour, so an ink deliberately given the value 0 would fail
                // here too.
                EXPECT_NE(colour, 0) << sheet.name << " frame " << f << " ink " << int(ink);
            }
        }
    }
    // Only the doorway's row is written: the palette's other rows belong to other objects.
    for (uint32_t i = 0; i < doorColours.size(); ++i)
        if (i / 16 != kDoorwayRow) {
            EXPECT_EQ(doorColours[i], 0) << i;
        }
}

TEST(DemoDoorsTest, TheGrateComesDownFrameByFrameAndTheLockedFrameAddsAPadlock) {
    const SheetInfo& doorway = *FindSheet("lab_doorway.anm");
    EXPECT_EQ(GrateRows(kOpenFrame), 0u);
    EXPECT_EQ(GrateRows(kShutFrame), kOpeningHeight);
    EXPECT_EQ(GrateRows(kLockedFrame), kOpeningHeight);
    for (uint32_t f = 1; f <= kShutFrame; ++f) EXPECT_GT(GrateRows(f), GrateRows(f - 1)) << f;

    // The frames differ only inside the opening, and more of it is covered each frame.
    auto differing = [&](uint32_t a, uint32_t b) {
        // Counts the pixels that differ between two frames and, on the way, expects each of them
        // to lie inside box 0 of frame a.
        const std::vector<uint8_t> pa = FramePixels(doorway, a), pb = FramePixels(doorway, b);
        uint32_t n = 0;
        const Box open = FrameBox(doorway, a, 0);
        for (size_t i = 0; i < pa.size(); ++i) {
            if (pa[i] == pb[i]) continue;
            ++n;
            // Turns a pixel index into box coordinates, whose origin is the middle column just
            // below the last row: column width / 2 becomes x = 0 and the bottom row becomes y =
            // -1. The casts come before the subtraction because unsigned values would wrap.
            const int32_t x = int32_t(i % doorway.width) - int32_t(doorway.width / 2);
            const int32_t y = int32_t(i / doorway.width) - int32_t(doorway.height);
            EXPECT_TRUE(x >= open.left && x <= open.right && y >= open.top && y <= open.bottom)
                << a << "/" << b;
        }
        return n;
    };
    for (uint32_t f = 1; f <= kShutFrame; ++f)
        EXPECT_GT(differing(f, kOpenFrame), differing(f - 1, kOpenFrame)) << f;
    // Both frames have the same GrateRows, so the grate's height cannot account for these pixels.
    EXPECT_GT(differing(kLockedFrame, kShutFrame), 10u);
}

TEST(DemoDoorsTest, TheDoorwayBoxesAreWrittenAndSheStandsInTheUseBox) {
    const SheetInfo& doorway = *FindSheet("lab_doorway.anm");
    const std::vector<uint8_t> bytes = MakeSheet(doorway);
    // The frame table starts at byte 16 with 12 bytes a frame, and each entry begins with the
    // offset of that frame's record; frame 2's entry would be at byte 40.
    const uint32_t record = U32(bytes, 16 + 12 * kShutFrame);
    for (uint32_t b : {0u, 2u}) {
        const Box box = FrameBox(doorway, kShutFrame, b);
        // Each edge has its own 12-byte run of 16-bit values, one per box: box 2 has its left at
        // 4, right at 16, top at 28 and bottom at 40. The cast restores the sign of edges left of
        // or above the origin.
        EXPECT_EQ(int16_t(U16(bytes, record + 2 * b)), box.left) << b;
        EXPECT_EQ(int16_t(U16(bytes, record + 12 + 2 * b)), box.right) << b;
        EXPECT_EQ(int16_t(U16(bytes, record + 24 + 2 * b)), box.top) << b;
        EXPECT_EQ(int16_t(U16(bytes, record + 36 + 2 * b)), box.bottom) << b;
    }
    // Her feet on the floor in front of the door are in the use box, which lies inside the opening.
    const Box use = FrameBox(doorway, 0, 2), open = FrameBox(doorway, 0, 0);
    // The origin is where her feet are, so the box must span x = 0 and end exactly at y = 0; y
    // grows downwards, which makes the top negative.
    EXPECT_TRUE(use.left <= 0 && use.right >= 0 && use.top < 0 && use.bottom == 0);
    EXPECT_TRUE(use.left >= open.left && use.right <= open.right && use.top >= open.top);
}

} // namespace demo_doors_test
