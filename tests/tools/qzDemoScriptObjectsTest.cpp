/*
 * Checks the sprite sheets of the script objects against the constants and the clip the game code
 * uses to show them. The files of seven demo makers are merged into one name-to-bytes map, because
 * a sheet names its palette and another maker may supply that file. Sheet bytes and palette
 * colours are read from the map, while the drawings come from FramePixels, which the tests expect
 * to be empty past the last frame. The tests share no state, and each looks up or builds what it
 * needs.
 */
#include "tools/qzDemoScriptObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/script/BossClearItemToss.h"
#include "game/script/ScriptBubble.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoSpells.h"

namespace demo_script_objects_test {

using namespace demo_script_objects;

// Reads low byte first and checks no bounds, so at + 1 must lie inside the data.
uint16_t U16(const std::vector<uint8_t>& d, size_t at) {
    return uint16_t(d[at] | d[at + 1] << 8);
}

// The global pak's sheets and palettes from every demo maker, each name once.
std::map<std::string, std::vector<uint8_t>> FilesByName() {
    std::map<std::string, std::vector<uint8_t>> out;
    // A name made twice keeps the first maker's bytes and fails the calling test without stopping
    // it.
    for (auto* maker : {&Files, &demo_effects::Files, &demo_heroine::Files, &demo_spells::Files,
                        &demo_forms::Files, &demo_pickups::Files, &demo_dialogue::Files})
        for (auto& [name, bytes] : maker()) EXPECT_TRUE(out.emplace(name, bytes).second) << "twice: " << name;
    return out;
}

// Skips the first 256 two-byte colours, then counts 16 per row: row 2, ink 3 is entry 35, at byte
// 582.
uint16_t SpriteColour(const std::vector<uint8_t>& scene, uint32_t row, uint32_t ink) {
    return U16(scene, 512 + 2 * (row * 16 + ink));
}

// The inks' columns from the leftmost to the rightmost.
uint32_t DrawnWidth(const SheetInfo& sheet, uint32_t frame) {
    const std::vector<uint8_t> pixels = FramePixels(sheet, frame);
    // These starting values make a blank frame give 0, as right stays below left. Gaps count
    // towards the width: inks in columns 5 and 9 alone give 5.
    uint32_t left = sheet.side, right = 0;
    for (uint32_t i = 0; i < pixels.size(); ++i)
        if (pixels[i]) left = std::min(left, i % sheet.side), right = std::max(right, i % sheet.side);
    return right >= left ? right - left + 1 : 0;
}

TEST(DemoScriptObjectsTest, EachSheetUnderItsAssetIndexWithTheFramesTheGameShows) {
    const auto files = FilesByName();
    const struct {
        const char* name;
        int32_t asset;
        uint32_t frames;
    } kCases[] = {{"boss_clear_item.anm", BossClearItemToss::kAnimationAsset, 6},
                  {"mergirl.anm", ScriptBubble::kAnimationAsset, 1}};
    // A sheet added to the maker fails here until it gets a case above.
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetNameTable::Find(c.name), c.asset);
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->frames, c.frames);
        const std::vector<uint8_t>& bytes = files.at(c.name);
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        EXPECT_EQ(U16(bytes, 6), c.frames);
        EXPECT_TRUE(FramePixels(*sheet, sheet->frames).empty()) << "past the last frame";
    }
    EXPECT_EQ(FindSheet("no_such.anm"), nullptr);
    EXPECT_EQ(AssetNameTable::Find(kItemPalette), int32_t(BossClearItemToss::kPaletteAsset));

    // Every frame the toss's clip steps to is in the sheet, on the row the sheet is coloured in.
    const AnimSequenceDesc& clip = BossClearItemToss::Clip();
    const SheetInfo* item = FindSheet(clip.fileName);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(clip.paletteRow, item->row);
    // Only steps with a code of zero or more are taken to hold a frame number in their value.
    for (uint32_t i = 0; i < clip.stepCount; ++i)
        if (clip.steps[i].code >= 0) {
            EXPECT_LT(uint32_t(clip.steps[i].value), item->frames) << "step " << i;
        }
}

// No frame is blank and every ink has a colour in the row of the palette the game draws the sheet with.
TEST(DemoScriptObjectsTest, FramesAreDrawnWithColouredInks) {
    const auto files = FilesByName();
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        const std::vector<uint8_t>& palette = files.at(sheet.palette);
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, f);
            ASSERT_EQ(pixels.size(), size_t(sheet.side) * sheet.side);
            const std::set<uint8_t> inks(pixels.begin(), pixels.end());
            // The set includes 0, the undrawn pixel, so a frame with any background needs at least
            // two different inks.
            ASSERT_GT(inks.size(), 2u) << "frame " << f << " is blank or flat";
            for (uint8_t ink : inks) {
                if (ink == 0) continue;
                EXPECT_NE(SpriteColour(palette, sheet.row, ink), 0) << "frame " << f << " ink " << int(ink);
            }
        }
    }
}

// The relic turns: face on at first, edge on half way, then widening again.
TEST(DemoScriptObjectsTest, TheRelicNarrowsToItsEdgeAndWidensAgain) {
    const SheetInfo& item = *FindSheet("boss_clear_item.anm");
    const uint32_t face = DrawnWidth(item, 0), edge = DrawnWidth(item, 3);
    EXPECT_GE(face, 12u);
    EXPECT_LE(edge, 5u);
    // Each frame is compared with the one before, and equal widths fail. Frame 4 is measured
    // against frame 3, which leaves frame 3 as the single narrowest.
    for (uint32_t f = 1; f <= 3; ++f) EXPECT_LT(DrawnWidth(item, f), DrawnWidth(item, f - 1)) << f;
    for (uint32_t f = 4; f < kItemFrames; ++f) EXPECT_GT(DrawnWidth(item, f), DrawnWidth(item, f - 1)) << f;
}

} // namespace demo_script_objects_test
