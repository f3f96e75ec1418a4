#include "tools/qzDemoBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/blocks/BashBlock.h"
#include "game/blocks/ColourBlock.h"
#include "game/blocks/GolemStatue.h"
#include "tests/support/DemoFileBytes.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoScriptObjects.h"
#include "tools/qzDemoSpells.h"

namespace demo_blocks_test {

using demo_bytes::FilesByName;
using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_blocks;

std::map<std::string, std::vector<uint8_t>> AllFiles() {
    return FilesByName(
        {Files, demo_effects::Files, demo_heroine::Files, demo_script_objects::Files, demo_items::Palettes});
}

// Each sheet under the asset index the blocks ask for, with its frames, rows and both boxes as stored,
// the boxes inside the texture and ending on the row above the origin.
TEST(DemoBlocksTest, EverySheetHasItsIndexFramesRowsAndBoxes) {
    const auto files = AllFiles();
    std::vector<uint32_t> whipRows(kWhipFrames, kWhipRow);
    for (uint32_t f = kWhipVariants; f < 2 * kWhipVariants; ++f) whipRows[f] = kWhipDarkRow;
    const struct {
        const char* name;
        int32_t asset;
        std::vector<uint32_t> rows; // one per frame
    } kCases[] = {
        {"bashblock.anm", 87, {3}},    {"bashboulder.anm", 89, {9}},     {"bubbleblock.anm", 91, {10}},
        {"burnblock.anm", 92, {7, 7}}, {"whipblock.anm", 138, whipRows}, {"bashgolem.anm", 54, {10, 10, 10}},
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
        const int32_t half = int32_t(sheet->width / 2);
        for (uint32_t f = 0; f < sheet->frames; ++f) {
            EXPECT_EQ(FrameRow(*sheet, f), c.rows[f]) << "frame " << f;
            const uint32_t record = U32(bytes, 16 + 12 * f);
            for (uint32_t b = 0; b < 2; ++b) {
                const Box box = FrameBox(*sheet, f, b);
                EXPECT_EQ(int16_t(U16(bytes, record + 2 * b)), box.left) << "frame " << f << " box " << b;
                EXPECT_EQ(int16_t(U16(bytes, record + 12 + 2 * b)), box.right) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 24 + 2 * b)), box.top) << "frame " << f;
                EXPECT_EQ(int16_t(U16(bytes, record + 36 + 2 * b)), box.bottom) << "frame " << f;
                EXPECT_GE(box.left, -half);
                EXPECT_LT(box.right, half);
                EXPECT_GE(box.top, -int32_t(sheet->height));
                EXPECT_EQ(box.bottom, -1) << "standing on the origin's row, frame " << f;
            }
        }
        EXPECT_TRUE(FramePixels(*sheet, sheet->frames).empty()) << "past the last frame";
    }
    EXPECT_EQ(FindSheet("no_such.anm"), nullptr);
    EXPECT_EQ(AssetNameTable::Find(kUncommonPalette), int32_t(ColourBlock::kPaletteAsset));
}

// No frame is blank, each stands on the bottom row, and every ink has a colour in its row of the
// palette the game draws the sheet with.
TEST(DemoBlocksTest, FramesAreDrawnWithColouredInks) {
    const auto files = AllFiles();
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        const std::vector<uint8_t>& palette = files.at(sheet.palette);
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            ASSERT_EQ(pixels.size(), size_t(sheet.width) * sheet.height);
            std::set<uint8_t> inks(pixels.begin(), pixels.end());
            inks.erase(0);
            EXPECT_GE(inks.size(), 3u) << "frame " << f << " is blank or flat";
            for (uint8_t ink : inks)
                EXPECT_NE(SceneColour(palette, FrameRow(sheet, f), ink), 0)
                    << "frame " << f << " ink " << int(ink) << " row " << FrameRow(sheet, f);
            bool bottom = false;
            for (uint32_t x = 0; x < sheet.width; ++x)
                bottom = bottom || pixels[(sheet.height - 1) * sheet.width + x];
            EXPECT_TRUE(bottom) << "frame " << f;
        }
    }
}

// Every clip the blocks and the statue play names a sheet here, on the row that sheet is coloured in
// for the frame it holds, and the frame exists.
TEST(DemoBlocksTest, TheGamesClipsFindTheirFramesAndRows) {
    std::vector<const AnimSequenceDesc*> clips = {&BashBlock::SequenceOf(82), &BashBlock::SequenceOf(83),
                                                  &GolemStatue::StatueSequence()};
    for (uint16_t type : {85, 86, 87, 135, 136, 137, 138})
        for (uint8_t variant = 0; variant < kWhipVariants; ++variant)
            clips.push_back(&ColourBlock::SequenceOf(type, variant));
    std::set<std::string> named;
    for (const AnimSequenceDesc* clip : clips) {
        SCOPED_TRACE(clip->fileName);
        const SheetInfo* sheet = FindSheet(clip->fileName);
        ASSERT_NE(sheet, nullptr);
        named.insert(clip->fileName);
        for (uint32_t i = 0; i < clip->stepCount; ++i) {
            if (clip->steps[i].code < 0) continue;
            const uint32_t frame = uint32_t(clip->steps[i].value);
            ASSERT_LT(frame, sheet->frames) << "step " << i;
            EXPECT_EQ(clip->paletteRow, FrameRow(*sheet, frame)) << "frame " << frame;
        }
    }
    EXPECT_EQ(named.size(), Sheets().size()) << "every sheet is played";
}

// The eight whip colours of a style share one drawing in eight body inks; the three styles and the
// plain block differ; the golem's rune glows in three steps over one body.
TEST(DemoBlocksTest, WhipColoursAndTheGolemsGlowDiffer) {
    const SheetInfo& whip = *FindSheet("whipblock.anm");
    std::set<std::vector<uint8_t>> looks;
    for (uint32_t style = 0; style < 3; ++style) {
        std::set<uint8_t> bodies;
        for (uint32_t v = 0; v < kWhipVariants; ++v) {
            const std::vector<uint8_t> pixels = FramePixels(whip, style * kWhipVariants + v);
            looks.insert(pixels);
            bodies.insert(pixels[8 * whip.width + 13]); // right of the middle, inside the bevel
        }
        EXPECT_EQ(bodies.size(), kWhipVariants) << "style " << style;
    }
    looks.insert(FramePixels(whip, kWhipPlain));
    EXPECT_EQ(looks.size(), kWhipFrames);

    const SheetInfo& golem = *FindSheet("bashgolem.anm");
    std::set<std::vector<uint8_t>> glows;
    for (uint32_t f = 0; f < kGolemFrames; ++f) glows.insert(FramePixels(golem, f));
    EXPECT_EQ(glows.size(), kGolemFrames);
    const std::vector<uint8_t> dim = FramePixels(golem, 0), bright = FramePixels(golem, 2);
    uint32_t changed = 0;
    for (size_t i = 0; i < dim.size(); ++i) {
        EXPECT_EQ(dim[i] == 0, bright[i] == 0) << "the same outline, pixel " << i;
        changed += dim[i] != bright[i];
    }
    EXPECT_GT(changed, 10u);
    EXPECT_LT(changed, 40u);
}

// The blocks colour only inks nobody else draws with: the boulder's row and row 10 past the pike ball's
// inks of the master palette, one row of the enemy palette and one of the item palette; their own
// palette has the two whip rows only.
TEST(DemoBlocksTest, ColoursGoOnlyWhereNobodyElseDraws) {
    const std::vector<uint16_t> master = demo_heroine::MasterColors(&AddColors);
    std::vector<uint16_t> enemy = demo_effects::EnemyColors();
    demo_forms::AddEnemyColors(enemy);
    const std::vector<uint16_t> item = demo_script_objects::SecondPaletteColors(&AddItemColors);
    const struct {
        const char* what;
        std::vector<uint16_t> before;
        void (*add)(std::vector<uint16_t>&);
        uint32_t row;
        uint32_t inks; // how many of the row's inks it colours (the golem only its three)
    } kCases[] = {
        {"master", master, &AddColors, kBoulderRow, 7},
        {"master", master, &AddColors, kGolemRow, uint32_t(std::size(kGolemOwnInks))},
        {"enemy", enemy, &AddEnemyColors, kBubbleRow, 5},
        {"item", item, &AddItemColors, kBurnRow, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + " row " + std::to_string(c.row));
        std::vector<uint16_t> after = c.before;
        c.add(after);
        uint32_t inRow = 0;
        for (uint32_t i = 0; i < 256; ++i) {
            if (after[i] == c.before[i]) continue;
            const uint32_t row = i / 16, ink = i % 16;
            EXPECT_TRUE(row == c.row || (c.add == &AddColors && (row == kBoulderRow || row == kGolemRow)))
                << "row " << row << " ink " << ink;
            EXPECT_EQ(c.before[i], 0) << "row " << row << " ink " << ink << " is someone else's";
            inRow += row == c.row;
            if (c.add == &AddColors && row == kGolemRow) {
                EXPECT_NE(std::find(std::begin(kGolemOwnInks), std::end(kGolemOwnInks), ink),
                          std::end(kGolemOwnInks))
                    << "ink " << ink;
            }
        }
        EXPECT_GE(inRow, c.inks);
    }
    const std::vector<uint16_t> own = UncommonColors();
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t row = i / 16, ink = i % 16;
        EXPECT_EQ(own[i] != 0, (row == kWhipRow || row == kWhipDarkRow) && ink != 0) << i;
    }
    // The dark row is darker, colour by colour.
    for (uint32_t ink = 1; ink < 16; ++ink)
        EXPECT_LT(own[kWhipDarkRow * 16 + ink] & 0x1F, (own[kWhipRow * 16 + ink] & 0x1F) + 1) << ink;
}

} // namespace demo_blocks_test
