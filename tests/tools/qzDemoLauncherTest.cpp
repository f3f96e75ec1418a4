/*
 * Checks the launcher's sheet and its colours in the master palette. The frames are compared as
 * pixels from FramePixels, the boxes are read from the bytes of MakeSheet, and the palette is
 * taken from the heroine's files, which carry the launcher's row too.
 */
#include "tools/qzDemoLauncher.h"

#include <gtest/gtest.h>

#include <set>

#include "game/gfx/SpriteSheetNode.h"
#include "tools/qzDemoHeroine.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_launcher_test {

using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_launcher;

TEST(DemoLauncherTest, SheetHasSixDistinctFramesWithThePadBox) {
    const std::vector<uint8_t> sheet = MakeSheet();
    ASSERT_TRUE(SpriteSheetNode::Validate(sheet.data(), uint32_t(sheet.size()), "launcher.anm"));
    ASSERT_EQ(U16(sheet, 6), kFrames);
    std::set<std::vector<uint8_t>> seen;
    for (uint32_t i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen.insert(FramePixels(i)).second);
        const uint32_t record = U32(sheet, 16 + 12 * i);
        // Each edge holds six 16-bit values, one per box, and index 2 picks the third box: its
        // right edge is at byte (6 + 2) * 2 = 16 of the record.
        for (int edge = 0; edge < 4; ++edge)
            EXPECT_EQ(int16_t(U16(sheet, record + (edge * 6 + 2) * 2)), kPadBox[edge]) << edge;
    }
}

// The inks the frames use have colours in the master palette's row, which the heroine's row leaves alone.
TEST(DemoLauncherTest, MasterPaletteCarriesThePadRow) {
    std::vector<uint8_t> master;
    for (auto& [name, bytes] : demo_heroine::Files())
        if (name == "master_global_palette_1.scn") master = bytes;
    ASSERT_EQ(master.size(), 1024u);
    std::set<uint8_t> inks;
    for (uint32_t i = 0; i < kFrames; ++i)
        for (uint8_t p : FramePixels(i)) inks.insert(p);
    // The check runs both ways: kClear must stay zero and each other ink must have a colour.
    for (uint8_t ink : inks) {
        const uint16_t colour = U16(master, 512 + 2 * (kPaletteRow * 16 + ink));
        EXPECT_EQ(colour != 0, ink != kClear) << int(ink);
    }
    EXPECT_EQ(U16(master, 512 + 2 * demo_heroine::kDress),
              demo_heroine::CostumeColors(0)[demo_heroine::kDress]);
}

} // namespace demo_launcher_test
