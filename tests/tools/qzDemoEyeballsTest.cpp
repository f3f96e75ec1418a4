/*
 * Checks the eye sprite sheets in three passes: the stored bytes against the sheet table, the inks
 * against two palettes, and the place of the drawn iris against the direction a frame number
 * stands for. The first pass holds the table against a hand-written list; the other two walk
 * whatever Sheets() returns. Each test gathers its own files or pixels, so they share no state and
 * can run in any order.
 */
#include "tools/qzDemoEyeballs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoScriptObjects.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_eyeballs_test {

using demo_bytes::FilesByName;
using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_eyeballs;

constexpr const char* kMaster = "master_global_palette_1.scn";
constexpr const char* kHintPalette = "master_global_palette_2.scn";

// Each sheet under the asset index the eyes ask for, with its frames and both boxes as stored.
TEST(DemoEyeballsTest, EverySheetHasItsIndexFramesAndBoxes) {
    const auto files = FilesByName({Files});
    const struct {
        const char* name;
        int32_t asset;
        uint32_t frames;
    } kCases[] = {{"eyeball.anm", 157, 4}, {"eyeball_platform.anm", 158, 4}, {"eyeball_switch.anm", 164, 2}};
    // The sizes must match before the loop, so a sheet added to the table without a row here fails
    // at once.
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    EXPECT_EQ(AssetNameTable::Find(kHintPalette), 338);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetNameTable::Find(c.name), c.asset);
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->frames, c.frames);
        const std::vector<uint8_t>& bytes = files.at(c.name);
        // Validation comes before the raw reads, because the record offsets below are taken from
        // the file itself; ASSERT leaves the test when it fails.
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        ASSERT_EQ(U16(bytes, 6), c.frames);
        for (uint32_t f = 0; f < c.frames; ++f) {
            // Frame entries start at byte 16 and take 12 bytes, the first four holding the
            // record's offset: frame 2's is read at 40. In the record, lefts, rights, tops and
            // bottoms are separate runs 12 bytes apart, so box 1 has its right edge at record +
            // 14.
            const uint32_t record = U32(bytes, 16 + 12 * f);
            for (uint32_t b = 0; b < 2; ++b) {
                const Box box = FrameBox(*sheet, b);
                EXPECT_EQ(int16_t(U16(bytes, record + 2 * b)), box.left) << "frame " << f << " box " << b;
                EXPECT_EQ(int16_t(U16(bytes, record + 12 + 2 * b)), box.right) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 24 + 2 * b)), box.top) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 36 + 2 * b)), box.bottom) << "frame " << f;
                EXPECT_LT(box.left, box.right);
                EXPECT_LT(box.top, box.bottom);
            }
        }
        EXPECT_TRUE(FramePixels(*sheet, sheet->frames).empty()) << "past the last frame";
    }
    EXPECT_EQ(FindSheet("no_such.anm"), nullptr);
}

// No frame is blank, and every ink has a colour in row 6 of the master palette; the hint eye's palette
// colours the same inks, its iris another colour than the master's.
TEST(DemoEyeballsTest, FramesDrawWithColouredInksAndTheHintEyeLooksApart) {
    const auto files = FilesByName({Files, demo_heroine::Files, demo_script_objects::Files});
    const std::vector<uint8_t>& master = files.at(kMaster);
    const std::vector<uint8_t>& hint = files.at(kHintPalette);
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            ASSERT_EQ(pixels.size(), size_t(sheet.width) * sheet.height);
            const std::set<uint8_t> inks(pixels.begin(), pixels.end());
            // Ink 0 counts too if it occurs, so such a frame needs at least three inks besides it.
            ASSERT_GT(inks.size(), 3u) << "frame " << f;
            for (uint8_t ink : inks) {
                if (ink == 0) continue;
                EXPECT_NE(SceneColour(master, kRow, ink), 0) << "frame " << f << " ink " << int(ink);
                EXPECT_NE(SceneColour(hint, kRow, ink), 0) << "frame " << f << " ink " << int(ink);
            }
        }
    }
    EXPECT_NE(SceneColour(hint, kRow, kGreen), SceneColour(master, kRow, kGreen));
}

// The frames look the way their number says: the pupil's middle moves up, right, down and left (the
// switch left and right), and the ridden eye rests on its origin's row.
TEST(DemoEyeballsTest, ThePupilLooksTheWayTheFrameSays) {
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        std::vector<std::pair<double, double>> centres;
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            double sx = 0, sy = 0, n = 0;
            for (uint32_t y = 0; y < sheet.height; ++y)
                for (uint32_t x = 0; x < sheet.width; ++x) {
                    const uint8_t ink = pixels[y * sheet.width + x];
                    // One range test covers the whole iris, so its inks must stay consecutive from
                    // kGreenDark to kVioletLight.
                    const bool iris = (ink >= kGreenDark && ink <= kVioletLight);
                    if (iris) sx += x, sy += y, ++n;
                }
            // Guards the division below: without an iris pixel n is 0 and there is no centre.
            ASSERT_GT(n, 0) << "frame " << f << " has no iris";
            centres.emplace_back(sx / n, sy / n);
        }
        // The sheet with two frames has only two centres, so it must leave the loop before the
        // four look directions index the list.
        if (sheet.frames == 2) {
            EXPECT_LT(centres[kSwitchLeft].first + 2, centres[kSwitchRight].first);
            continue;
        }
        // y grows downwards, so looking up means the smaller y, here by more than one pixel.
        EXPECT_LT(centres[kLookUp].second + 1, centres[kLookDown].second);
        EXPECT_LT(centres[kLookLeft].first + 2, centres[kLookRight].first);
        EXPECT_NEAR(centres[kLookUp].first, centres[kLookDown].first, 1.0);
        EXPECT_NEAR(centres[kLookLeft].second, centres[kLookRight].second, 1.0);
    }
    const SheetInfo& platform = *FindSheet("eyeball_platform.anm");
    // The bottom edge lies just outside the drawing: a height of 32 would need a top of -32.
    EXPECT_EQ(platform.top + int32_t(platform.height), 0);
    EXPECT_EQ(FrameBox(platform, 1).bottom, 0);
}

} // namespace demo_eyeballs_test
