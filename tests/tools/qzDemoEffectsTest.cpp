/*
 * Checks the effect sheets both as written files and as drawn pixels, together with the palettes
 * that colour them. The sheet tests go through Sheets(), so a newly added effect is held to the
 * same size, origin and ink rules without a new case. Palette files are looked up among the output
 * of both the effects' and the heroine's makers, since the master palette is shared. The torch and
 * the shards have tests of their own for how their frames relate to each other.
 */
#include "tools/qzDemoEffects.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "game/gfx/SpriteSheetNode.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoSpells.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_effects_test {

using demo_bytes::FilesByName;
using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_effects;

// Every sheet reads as a whole with its frame count, and sits on its origin.
TEST(DemoEffectsTest, EverySheetIsValidWithItsFrameCountAndOrigin) {
    const auto files = FilesByName({Files, demo_heroine::Files});
    // Only these four have their counts fixed here; in the loop below, each sheet's file is
    // compared with the count its own SheetInfo gives.
    const std::map<std::string, uint32_t> counts = {{"flame_impact.anm", 7},
                                                    {"popcorn_explosion.anm", 12},
                                                    {"torch_flame.anm", 4},
                                                    {"jug_shard.anm", 40}};
    for (const auto& [name, frames] : counts) {
        const SheetInfo* sheet = FindSheet(name);
        ASSERT_NE(sheet, nullptr) << name;
        EXPECT_EQ(sheet->frames, frames) << name;
    }
    EXPECT_EQ(FindSheet("no_such.anm"), nullptr);
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        const std::vector<uint8_t>& bytes = files.at(sheet.name);
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), sheet.name));
        // Must hold before the loop, which uses sheet.frames to index the file's frame table.
        ASSERT_EQ(U16(bytes, 6), sheet.frames);
        EXPECT_GE(sheet.width, 8u);
        EXPECT_LE(sheet.width, 32u);
        EXPECT_GE(sheet.height, 8u);
        EXPECT_LE(sheet.height, 32u);
        const int16_t w = int16_t(sheet.width), h = int16_t(sheet.height);
        // A 24 px high sheet has its top at -12 and bottom at 12 when centred, or -24 and 0 when
        // it stands on its bottom edge.
        const int16_t top = sheet.origin == Origin::kCentre ? int16_t(-h / 2) : int16_t(-h);
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const uint32_t record = U32(bytes, 16 + 12 * f);
            // The drawing's bounds follow the four 12-byte runs of box edges, hence byte 48 of the
            // record.
            EXPECT_EQ(int16_t(U16(bytes, record + 48)), -w / 2) << "left, frame " << f;
            EXPECT_EQ(int16_t(U16(bytes, record + 52)), top) << "top, frame " << f;
            EXPECT_EQ(int16_t(U16(bytes, record + 54)), top + h) << "bottom, frame " << f;
        }
    }
    EXPECT_EQ(FindSheet("torch_flame.anm")->origin, Origin::kBottomMiddle);
    EXPECT_EQ(FindSheet("rock.anm")->origin, Origin::kBottomMiddle);
    EXPECT_TRUE(FramePixels(*FindSheet("rock.anm"), 1).empty()) << "past the last frame";
}

// No frame is blank, every ink a frame uses has a colour in its row of its scene, and the effects leave
// the heroine's row 0 and the launcher's row 8 alone.
TEST(DemoEffectsTest, EveryInkHasAColourInItsRowAndOtherRowsStay) {
    const auto files = FilesByName({Files, demo_heroine::Files});
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        const std::vector<uint8_t>& scene = files.at(sheet.palette);
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            ASSERT_EQ(pixels.size(), size_t(sheet.width) * sheet.height);
            std::set<uint8_t> inks(pixels.begin(), pixels.end());
            // Ink 0 is the clear one; without removing it a blank frame would still seem to hold
            // an ink.
            inks.erase(0);
            EXPECT_FALSE(inks.empty()) << "frame " << f << " is blank";
            for (uint8_t ink : inks) {
                // A row has 16 colours, so a larger ink would run into the next row: row 3 with
                // ink 16 is entry 64, the first of row 4.
                EXPECT_LT(ink, 16) << "frame " << f;
                EXPECT_NE(SceneColour(scene, sheet.paletteRow, ink), 0)
                    << "frame " << f << " ink " << int(ink) << " row " << sheet.paletteRow;
            }
        }
    }
    const std::vector<uint16_t> before = demo_heroine::MasterColors(&AddColors);
    // AddColors works on a copy, so any difference from before is this maker's doing.
    std::vector<uint16_t> after = before;
    AddColors(after);
    for (uint32_t row = 0; row < 16; ++row) {
        // Checked both ways: a listed row must change and any other must not, so giving an effect
        // a new row means adding it here.
        const bool ours = row == 3 || row == 5 || row == 6 || row == 11 || row == 12 || row == 15;
        bool changed = false;
        // Compares values, so writing a colour equal to the one already there does not count as a
        // change.
        for (uint32_t i = 0; i < 16; ++i) changed = changed || after[row * 16 + i] != before[row * 16 + i];
        EXPECT_EQ(changed, ours) << "row " << row;
    }
    // The others colour rows of their own after the effects: the file holds them all.
    const std::vector<uint16_t> all = demo_heroine::MasterColors();
    const std::vector<uint8_t>& master = files.at(kMasterPalette);
    // Row 0 with an index up to 255 walks through the whole palette, as a row is just an offset of
    // 16 entries.
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(SceneColour(master, 0, i), all[i]) << i;
}

// 0x7FFF is full white in 15-bit colour, 31 in each of three five-bit channels. Entry 0 is the
// exception and must stay 0.
TEST(DemoEffectsTest, TheWhiteSceneIsWhiteButForIndexZero) {
    const auto files = FilesByName({Files, demo_heroine::Files});
    const std::vector<uint8_t>& white = files.at(kWhitePalette);
    ASSERT_EQ(white.size(), 1024u);
    EXPECT_EQ(SceneColour(white, 0, 0), 0);
    for (uint32_t i = 1; i < 256; ++i) EXPECT_EQ(SceneColour(white, 0, i), 0x7FFF) << i;
    EXPECT_EQ(files.at(kEnemyPalette).size(), 1024u);
}

// The torch's flame: plenty of flame in the 16 x 24 px above its foot, and frames two apart (eight
// ticks) differ enough to see it burn.
TEST(DemoEffectsTest, TorchFramesFlickerAboveItsFoot) {
    const SheetInfo& torch = *FindSheet("torch_flame.anm");
    std::vector<std::vector<uint8_t>> frames;
    // All frames are drawn first because the comparison below reaches two frames ahead.
    for (uint32_t f = 0; f < torch.frames; ++f) frames.push_back(FramePixels(torch, f));
    // Limits both counts to the bottom 24 rows: a sheet 32 px high would start at row 8. The
    // subtraction is unsigned, so the sheet must be at least 24 px high.
    const uint32_t firstRow = torch.height - 24;
    for (uint32_t f = 0; f < torch.frames; ++f) {
        uint32_t inked = 0, differing = 0;
        for (uint32_t y = firstRow; y < torch.height; ++y)
            for (uint32_t x = 0; x < torch.width; ++x) {
                const size_t i = y * torch.width + x;
                inked += frames[f][i] >= kTorchInkFirst && frames[f][i] <= kTorchInkLast;
                // The remainder wraps the last frames round to the first, as the animation loops:
                // with four frames, 2 is compared with 0 and 3 with 1.
                differing += frames[f][i] != frames[(f + 2) % torch.frames][i];
            }
        EXPECT_GE(inked, 20u) << "frame " << f;
        EXPECT_GE(differing, 10u) << "frames " << f << " and " << (f + 2) % torch.frames;
    }
}

// The shards' five groups of eight take the launcher's five inks, one a group.
TEST(DemoEffectsTest, ShardGroupsTakeTheLaunchersInks) {
    const SheetInfo& shards = *FindSheet("jug_shard.anm");
    EXPECT_EQ(shards.paletteRow, demo_launcher::kPaletteRow);
    for (uint32_t f = 0; f < shards.frames; ++f) {
        std::set<uint8_t> inks;
        for (uint8_t ink : FramePixels(shards, f))
            if (ink) inks.insert(ink);
        // Stops the test on an empty set, which the next line could not dereference.
        ASSERT_EQ(inks.size(), 1u) << "frame " << f;
        // Frames 0 to 7 take ink 1, 8 to 15 ink 2, and so on up to frame 39 with ink 5.
        EXPECT_EQ(*inks.begin(), f / 8 + 1) << "frame " << f;
    }
}

} // namespace demo_effects_test
