#include "tools/qzDemoPickups.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoSpells.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_pickups_test {

using demo_bytes::FilesByName;
using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_pickups;

// Each sheet under the asset index the pickups ask for, with its frames, the row each frame is drawn
// with, and both boxes stored as the sheet says, resting on the origin's row.
TEST(DemoPickupsTest, EverySheetHasItsIndexFramesRowsAndBoxes) {
    const auto files =
        FilesByName({Files, demo_effects::Files, demo_heroine::Files, demo_spells::Files, demo_forms::Files});
    const struct {
        const char* name;
        int32_t asset;
        std::vector<uint32_t> rows; // one per frame
    } kCases[] = {
        {"gem_lg.anm", 140, {5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6}},
        {"gem_med.anm", 141, {5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6}},
        {"gem_sm.anm", 142, {5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6}},
        {"health_pickup.anm", 144, std::vector<uint32_t>(12, 5)},
        {"magic.anm", 149, {7, 7}},
        {"timeincrease_lg.an4", 130, std::vector<uint32_t>(4, 15)},
        {"timeincrease_sm.an4", 131, std::vector<uint32_t>(4, 15)},
        {"digits_time_increase.an4", 12, {15, 15}},
    };
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetNameTable::Find(c.name), c.asset);
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->frames, c.rows.size());
        const std::vector<uint8_t>& bytes = files.at(c.name);
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        ASSERT_EQ(U16(bytes, 6), sheet->frames);
        for (uint32_t f = 0; f < sheet->frames; ++f) {
            EXPECT_EQ(FrameRow(*sheet, f), c.rows[f]) << "frame " << f;
            const uint32_t record = U32(bytes, 16 + 12 * f);
            for (uint32_t b = 0; b < 2; ++b) {
                const Box box = FrameBox(*sheet, f, b);
                EXPECT_EQ(int16_t(U16(bytes, record + 2 * b)), box.left) << "frame " << f << " box " << b;
                EXPECT_EQ(int16_t(U16(bytes, record + 12 + 2 * b)), box.right) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 24 + 2 * b)), box.top) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 36 + 2 * b)), box.bottom) << "frame " << f;
                EXPECT_LT(box.left, box.right);
                EXPECT_LT(box.top, box.bottom);
                if (!sheet->centred) {
                    EXPECT_EQ(box.bottom, 0) << "resting on its origin, frame " << f;
                }
            }
            // The body lies within the collect box.
            const Box body = FrameBox(*sheet, f, 0), collect = FrameBox(*sheet, f, 1);
            EXPECT_TRUE(body.left >= collect.left && body.right <= collect.right && body.top >= collect.top)
                << "frame " << f;
        }
        EXPECT_TRUE(FramePixels(*sheet, sheet->frames).empty()) << "past the last frame";
    }
    EXPECT_EQ(FindSheet("no_such.anm"), nullptr);
}

// No frame is blank, the drawing stands on the bottom row of a resting sheet, every ink has a colour in
// its row of the master palette, and a gem's drawing is as wide as its size.
TEST(DemoPickupsTest, FramesAreDrawnWithColouredInksAtTheirSizes) {
    const auto files =
        FilesByName({Files, demo_effects::Files, demo_heroine::Files, demo_spells::Files, demo_forms::Files});
    const std::vector<uint8_t>& master = files.at(demo_effects::kMasterPalette);
    const std::map<std::string, uint32_t> gemWidths = {
        {"gem_lg.anm", 16}, {"gem_med.anm", 12}, {"gem_sm.anm", 8}};
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            ASSERT_EQ(pixels.size(), size_t(sheet.width) * sheet.height);
            std::set<uint8_t> inks;
            uint32_t left = sheet.width, right = 0, bottom = 0;
            for (uint32_t y = 0; y < sheet.height; ++y)
                for (uint32_t x = 0; x < sheet.width; ++x)
                    if (uint8_t ink = pixels[y * sheet.width + x]) {
                        inks.insert(ink);
                        left = std::min(left, x), right = std::max(right, x), bottom = std::max(bottom, y);
                    }
            ASSERT_FALSE(inks.empty()) << "frame " << f << " is blank";
            for (uint8_t ink : inks)
                EXPECT_NE(SceneColour(master, FrameRow(sheet, f), ink), 0)
                    << "frame " << f << " ink " << int(ink) << " row " << FrameRow(sheet, f);
            if (!sheet.centred) {
                EXPECT_EQ(bottom, sheet.height - 1) << "frame " << f;
            }
            const auto gem = gemWidths.find(sheet.name);
            if (gem != gemWidths.end()) {
                EXPECT_EQ(right - left + 1, gem->second) << "frame " << f;
            }
        }
    }
}

// Within each gem colour the glint moves: the five frames all differ; the blocks differ in their inks
// (or rows), so each colour shows as its own.
TEST(DemoPickupsTest, GemFramesGlintAndColoursDiffer) {
    for (const char* name : {"gem_lg.anm", "gem_med.anm", "gem_sm.anm"}) {
        SCOPED_TRACE(name);
        const SheetInfo& sheet = *FindSheet(name);
        std::set<std::pair<uint32_t, std::set<uint8_t>>> looks;
        for (uint32_t colour = 0; colour < kGemColours; ++colour) {
            std::set<std::vector<uint8_t>> frames;
            std::set<uint8_t> inks;
            for (uint32_t step = 0; step < kGemFramesPerColour; ++step) {
                const std::vector<uint8_t> pixels = FramePixels(sheet, colour * kGemFramesPerColour + step);
                frames.insert(pixels);
                inks.insert(pixels.begin(), pixels.end());
            }
            EXPECT_EQ(frames.size(), kGemFramesPerColour) << "colour " << colour;
            looks.insert({kGemRows[colour], inks});
        }
        EXPECT_EQ(looks.size(), kGemColours);
    }
}

// The large heart turns (its width narrows and widens again, its back darker); the small one beats.
TEST(DemoPickupsTest, LargeHeartTurnsAndSmallHeartBeats) {
    const SheetInfo& sheet = *FindSheet("health_pickup.anm");
    auto width = [&](uint32_t f) {
        const std::vector<uint8_t> pixels = FramePixels(sheet, f);
        uint32_t left = sheet.width, right = 0;
        for (uint32_t y = 0; y < sheet.height; ++y)
            for (uint32_t x = 0; x < sheet.width; ++x)
                if (pixels[y * sheet.width + x]) left = std::min(left, x), right = std::max(right, x);
        return right - left + 1;
    };
    EXPECT_EQ(width(0), 14u);
    EXPECT_LT(width(2), width(1));
    EXPECT_LT(width(1), width(0));
    EXPECT_EQ(width(4), width(0)) << "its back, seen whole";
    EXPECT_NE(FramePixels(sheet, 4), FramePixels(sheet, 0));
    EXPECT_EQ(width(8), width(10));
    EXPECT_GT(width(9), width(8));
    EXPECT_LT(width(11), width(8));
    EXPECT_LE(width(9), 10u);
}

// The refill shows frame 0 for its small size and frame 1 for its large one: the large flask is the
// bigger drawing, and its collect box the bigger box.
TEST(DemoPickupsTest, TheLargeFlaskIsTheBiggerOne) {
    const SheetInfo& sheet = *FindSheet("magic.anm");
    auto inked = [&](uint32_t f) {
        uint32_t n = 0;
        for (uint8_t ink : FramePixels(sheet, f)) n += ink != 0;
        return n;
    };
    EXPECT_GT(inked(kLargeFlask), inked(kSmallFlask) * 3 / 2);
    EXPECT_LT(FrameBox(sheet, kLargeFlask, 1).top, FrameBox(sheet, kSmallFlask, 1).top);
    EXPECT_LT(FrameBox(sheet, kLargeFlask, 1).left, FrameBox(sheet, kSmallFlask, 1).left);
}

// The pickups colour only inks nobody else draws with: row 6 past the rock's three inks, row 7 whole,
// row 15 past the flame splash's four; the master palette holds them.
TEST(DemoPickupsTest, ColoursGoOnlyWhereNobodyElseDraws) {
    const std::vector<uint16_t> before = demo_heroine::MasterColors(&AddColors);
    std::vector<uint16_t> after = before;
    AddColors(after);
    uint32_t ours = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t row = i / 16, ink = i % 16;
        const bool mine =
            (row == 6 && ink >= 4) || (row == kMagicRow && ink >= 1) || (row == kTimeRow && ink >= 5);
        if (after[i] != before[i]) {
            EXPECT_TRUE(mine) << "row " << row << " ink " << ink;
            EXPECT_EQ(before[i], 0) << "row " << row << " ink " << ink << " is someone else's";
            ++ours;
        }
    }
    EXPECT_GT(ours, 20u);
    // The others colour theirs after the pickups: the file holds them all.
    const std::vector<uint16_t> all = demo_heroine::MasterColors();
    const auto files =
        FilesByName({Files, demo_effects::Files, demo_heroine::Files, demo_spells::Files, demo_forms::Files});
    const std::vector<uint8_t>& master = files.at(demo_effects::kMasterPalette);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(SceneColour(master, 0, i), all[i]) << i;
}

// The digits read "+20" and "+10": they differ only where the 2 and the 1 stand.
TEST(DemoPickupsTest, DigitsShowTwentyAndTen) {
    const SheetInfo& sheet = *FindSheet("digits_time_increase.an4");
    const std::vector<uint8_t> large = FramePixels(sheet, kDigitsLarge),
                               small = FramePixels(sheet, kDigitsSmall);
    uint32_t firstDiff = sheet.width, lastDiff = 0;
    for (uint32_t y = 0; y < sheet.height; ++y)
        for (uint32_t x = 0; x < sheet.width; ++x)
            if (large[y * sheet.width + x] != small[y * sheet.width + x])
                firstDiff = std::min(firstDiff, x), lastDiff = std::max(lastDiff, x);
    // The middle glyph of three, one pixel apart in the middle of 16: columns 6 to 8, and its edge.
    EXPECT_GE(firstDiff, 5u);
    EXPECT_LE(lastDiff, 9u);
    EXPECT_LE(firstDiff, lastDiff);
}

} // namespace demo_pickups_test
