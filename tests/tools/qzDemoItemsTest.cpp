/*
 * Checks the demo's item sheets and the two palette scenes made with them. Sheets and FindSheet
 * describe each sheet, FramePixels and FrameBox give its drawings and boxes, and Files and
 * Palettes give the encoded bytes that must agree with them. Drawn and ColoursOf hold the
 * exceptions of you_got_items.anm, where some frames are blank and the half keys use another
 * palette than the rest. The colour tests then make sure that the inks in use have a colour and
 * that AddColors overwrites no entry already taken.
 */
#include "tools/qzDemoItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoSpells.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_items_test {

using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_items;

bool Drawn(uint32_t frame) {
    return std::find(std::begin(kDrawnHeldFrames), std::end(kDrawnHeldFrames), frame) !=
           std::end(kDrawnHeldFrames);
}

// The colours a frame is drawn with: the master palette, or one of the two made here.
const std::vector<uint16_t>& ColoursOf(const SheetInfo& sheet, uint32_t frame) {
    // Built once on the first call and kept, so the returned references stay valid between calls.
    static const std::vector<uint16_t> master = demo_heroine::MasterColors(), uncommon = UncommonColors(),
                                       bottom = BottomColors();
    // Copied into a std::string so that the comparisons below look at the text and not at
    // pointers.
    const std::string name = sheet.name;
    if (name == "warpsquid.an4") return uncommon;
    // The two half keys share the sheet with the other held items but are looked up in the master
    // palette.
    if (name == "you_got_items.anm" && frame != kHalfKey1 && frame != kHalfKey2) return bottom;
    return master;
}

TEST(DemoItemsTest, EverySheetHasItsIndexFramesAndBoxes) {
    const auto files = demo_bytes::FilesByName({Files, Palettes});
    const struct {
        const char* name;
        uint32_t frames, row;
    } kCases[] = {
        {"key.anm", 3, 6},       {"heart_holder.anm", 3, 7},   {"magicjam.an4", 3, 14},
        {"warpsquid.an4", 4, 3}, {"you_got_items.anm", 26, 0},
    };
    // Equal counts make a newly added sheet fail here until it gets a case of its own.
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(AssetNameTable::Find(c.name), 0);
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->frames, c.frames);
        EXPECT_EQ(sheet->row, c.row);
        const std::vector<uint8_t>& bytes = files.at(c.name);
        // The reads below use raw offsets, so the sheet must be valid before they run.
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        ASSERT_EQ(U16(bytes, 6), c.frames);
        const Box body = FrameBox(*sheet, 0), collect = FrameBox(*sheet, 1);
        for (uint32_t f = 0; f < c.frames; ++f) {
            // The frame table starts at byte 16 with 12 bytes a frame, the first four being the
            // record's offset; frame 2's entry is at byte 40.
            const uint32_t record = U32(bytes, 16 + 12 * f);
            for (uint32_t b = 0; b < 2; ++b) {
                const Box box = FrameBox(*sheet, b);
                // A record groups its 16-bit values by edge, 12 bytes apart, not by box: box 1 has
                // its left at byte 2 and its top at byte 26. The cast restores the sign of edges
                // left of or above the origin.
                EXPECT_EQ(int16_t(U16(bytes, record + 2 * b)), box.left) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 12 + 2 * b)), box.right) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 24 + 2 * b)), box.top) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 36 + 2 * b)), box.bottom) << "frame " << f;
            }
        }
        EXPECT_EQ(body.bottom, 0);
        EXPECT_EQ(collect.bottom, 0);
        // The bottoms need no comparison, as both were just checked to be 0.
        EXPECT_TRUE(body.left >= collect.left && body.right <= collect.right && body.top >= collect.top);
        EXPECT_TRUE(FramePixels(*sheet, c.frames).empty()) << "past the last frame";
    }
    EXPECT_EQ(FindSheet("no_such.anm"), nullptr);
}

// A key lying at her feet is taken with her feet inside its body box: the box reaches the floor and is
// no narrower than the key.
TEST(DemoItemsTest, TheKeysBodyBoxCoversItsDrawing) {
    const SheetInfo& key = *FindSheet("key.anm");
    const std::vector<uint8_t> pixels = FramePixels(key, 0);
    // Starting outside the 16-pixel frame on either side lets the first inked pixel replace both
    // values.
    int32_t left = 16, right = -1;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if (pixels[size_t(y * 16 + x)]) left = std::min(left, x), right = std::max(right, x);
    const Box body = FrameBox(key, 0);
    // Subtracting 8 moves a pixel column to the origin at the frame's middle, and one pixel of
    // slack is allowed on each side. A key drawn from column 5 to 10 needs a left edge of at most
    // -2 and a right edge of at least 1.
    EXPECT_LE(body.left, left - 8 + 1);
    EXPECT_GE(body.right, right - 8 - 1);
}

// Every frame the items use is drawn, rests on the bottom row and colours each of its inks; the held
// items' sheet leaves the frames nobody shows blank.
TEST(DemoItemsTest, UsedFramesAreDrawnWithColouredInksOnTheBottomRow) {
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        const bool held = std::string(sheet.name) == "you_got_items.anm";
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
            std::set<uint8_t> inks;
            uint32_t bottom = 0;
            // The comma puts both updates under the one condition; i / kSize is the pixel's row,
            // so bottom ends as the lowest row with ink.
            for (uint32_t i = 0; i < pixels.size(); ++i)
                if (pixels[i]) inks.insert(pixels[i]), bottom = std::max(bottom, i / kSize);
            // Must come before the blank check below, which would otherwise stop the test at the
            // first unused held frame.
            if (held && !Drawn(f)) {
                EXPECT_TRUE(inks.empty()) << "frame " << f;
                continue;
            }
            ASSERT_FALSE(inks.empty()) << "frame " << f << " is blank";
            EXPECT_EQ(bottom, kSize - 1) << "frame " << f;
            for (uint8_t ink : inks)
                EXPECT_NE(ColoursOf(sheet, f)[sheet.row * 16 + ink], 0)
                    << "frame " << f << " ink " << int(ink);
        }
    }
}

TEST(DemoItemsTest, AnimatedSheetsChangeFromFrameToFrame) {
    for (const char* name : {"key.anm", "heart_holder.anm", "magicjam.an4", "warpsquid.an4"}) {
        SCOPED_TRACE(name);
        const SheetInfo& sheet = *FindSheet(name);
        std::set<std::vector<uint8_t>> frames;
        for (uint32_t f = 0; f < sheet.frames; ++f) frames.insert(FramePixels(sheet, f));
        EXPECT_EQ(frames.size(), sheet.frames);
    }
    // The held sheet is kept out of the loop above because its blank frames are all alike; only
    // the drawn ones have to differ.
    std::set<std::vector<uint8_t>> held;
    for (uint32_t f : kDrawnHeldFrames) held.insert(FramePixels(*FindSheet("you_got_items.anm"), f));
    EXPECT_EQ(held.size(), std::size(kDrawnHeldFrames));
}

// The items colour only entries nobody else has: row 7 from ink 8 and row 14.
TEST(DemoItemsTest, ColoursGoOnlyWhereNobodyElseDraws) {
    // Starts from the palette without the items' colours, so that applying AddColors to a copy
    // shows exactly which entries it changes.
    const std::vector<uint16_t> before = demo_heroine::MasterColors(&AddColors);
    std::vector<uint16_t> after = before;
    AddColors(after);
    uint32_t ours = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        if (after[i] == before[i]) continue;
        // Index 120, for example, is row 7 ink 8, the first entry allowed in that row.
        const uint32_t row = i / 16, ink = i % 16;
        EXPECT_TRUE((row == kHolderRow && ink >= 8) || row == kJamRow) << "row " << row << " ink " << ink;
        EXPECT_EQ(before[i], 0) << "row " << row << " ink " << ink << " is someone else's";
        ++ours;
    }
    // Without this the test would also pass if AddColors changed nothing.
    EXPECT_GT(ours, 10u);
}

TEST(DemoItemsTest, ThePaletteScenesHoldTheirRows) {
    const auto files = demo_bytes::FilesByName({Palettes});
    ASSERT_EQ(files.size(), 2u);
    const std::vector<uint8_t>& uncommon = files.at(kUncommonPalette);
    const std::vector<uint8_t>& bottom = files.at(kBottomPalette);
    ASSERT_EQ(uncommon.size(), 1024u);
    ASSERT_EQ(bottom.size(), 1024u);
    // Only the row each palette is used for is compared, ink 0 included.
    for (uint32_t ink = 0; ink < 16; ++ink) {
        EXPECT_EQ(SceneColour(uncommon, kSquidRow, ink), UncommonColors()[kSquidRow * 16 + ink]);
        EXPECT_EQ(SceneColour(bottom, kHeldRow, ink), BottomColors()[kHeldRow * 16 + ink]);
    }
    EXPECT_GT(AssetNameTable::Find(kUncommonPalette), 0);
    EXPECT_GT(AssetNameTable::Find(kBottomPalette), 0);
}

} // namespace demo_items_test
