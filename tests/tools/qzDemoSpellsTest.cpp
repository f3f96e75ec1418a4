#include "tools/qzDemoSpells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "game/gfx/SpriteSheetNode.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_spells_test {

using demo_bytes::FilesByName;
using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_spells;

struct Box {
    int16_t left, right, top, bottom;
};
// Collision box b of a frame as the sheet stores it.
Box FrameBox(const std::vector<uint8_t>& sheet, uint32_t frame, uint32_t b) {
    const uint32_t record = U32(sheet, 16 + 12 * frame);
    return {int16_t(U16(sheet, record + 2 * b)), int16_t(U16(sheet, record + 12 + 2 * b)),
            int16_t(U16(sheet, record + 24 + 2 * b)), int16_t(U16(sheet, record + 36 + 2 * b))};
}

using demo_bytes::Pixel;
std::vector<Pixel> InkedPixels(const SheetInfo& sheet, uint32_t frame) {
    return demo_bytes::InkedPixels(sheet, FramePixels(sheet, frame));
}

// Each sheet with its frame count and the row each frame is drawn with, valid, and bounded by its drawing.
TEST(DemoSpellsTest, EverySheetIsValidWithItsFramesAndRows) {
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files});
    const struct {
        const char* name;
        std::vector<uint32_t> rows; // one per frame
    } kCases[] = {
        {"fireball.an4", {5, 5, 5, 5}},
        {"pball.anm", {10, 5, 5}},
        {"crushpuff.anm", std::vector<uint32_t>(22, 5)},
    };
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->frames, c.rows.size());
        const std::vector<uint8_t>& bytes = files.at(c.name);
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        ASSERT_EQ(U16(bytes, 6), sheet->frames);
        for (uint32_t f = 0; f < sheet->frames; ++f) {
            EXPECT_EQ(FrameRow(*sheet, f), c.rows[f]) << "frame " << f;
            const uint32_t record = U32(bytes, 16 + 12 * f);
            EXPECT_EQ(int16_t(U16(bytes, record + 48)), sheet->left) << "frame " << f;
            EXPECT_EQ(int16_t(U16(bytes, record + 50)), sheet->left + int32_t(sheet->width)) << "frame " << f;
            EXPECT_EQ(int16_t(U16(bytes, record + 52)), sheet->top) << "frame " << f;
            EXPECT_EQ(int16_t(U16(bytes, record + 54)), sheet->top + int32_t(sheet->height)) << "frame " << f;
        }
        EXPECT_TRUE(FramePixels(*sheet, sheet->frames).empty()) << "past the last frame";
    }
    EXPECT_EQ(FindSheet("no_such.anm"), nullptr);
}

// The flame spray draws with the burn effect's sheet: it is made once, by the effects, in row 12 with
// frames enough to change over a particle's life.
TEST(DemoSpellsTest, TheFlameSprayReusesTheBurnSheet) {
    EXPECT_EQ(FindSheet("flames.anm"), nullptr);
    const demo_effects::SheetInfo* flames = demo_effects::FindSheet("flames.anm");
    ASSERT_NE(flames, nullptr);
    EXPECT_EQ(flames->paletteRow, 12u);
    EXPECT_EQ(flames->palette, std::string(demo_effects::kMasterPalette));
    EXPECT_GE(flames->frames, 2u);
    FilesByName({Files, demo_effects::Files, demo_heroine::Files}); // no name made twice
}

// No frame is blank, every ink a frame uses has a colour in its row of the master palette, and the
// spells colour only row 10, which nobody else uses.
TEST(DemoSpellsTest, EveryInkHasAColourAndOnlyTheSpellsRowChanges) {
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files});
    const std::vector<uint8_t>& master = files.at(demo_effects::kMasterPalette);
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            const std::vector<Pixel> inked = InkedPixels(sheet, f);
            EXPECT_FALSE(inked.empty()) << "frame " << f << " is blank";
            std::set<uint8_t> inks;
            for (const Pixel& p : inked) inks.insert(p.ink);
            for (uint8_t ink : inks) {
                EXPECT_LT(ink, 16) << "frame " << f;
                EXPECT_NE(SceneColour(master, FrameRow(sheet, f), ink), 0)
                    << "frame " << f << " ink " << int(ink) << " row " << FrameRow(sheet, f);
            }
        }
    }
    const std::vector<uint16_t> before = demo_heroine::MasterColors(&AddColors);
    std::vector<uint16_t> after = before;
    AddColors(after);
    for (uint32_t row = 0; row < 16; ++row) {
        bool changed = false, empty = true;
        for (uint32_t i = 0; i < 16; ++i) {
            changed = changed || after[row * 16 + i] != before[row * 16 + i];
            empty = empty && (i == 0 || before[row * 16 + i] == 0);
        }
        EXPECT_EQ(changed, row == kPikeBallRow) << "row " << row;
        if (row == kPikeBallRow) {
            EXPECT_TRUE(empty) << "row " << row << " is someone else's";
        }
    }
    // The others colour their rows after the spells: the file holds them all.
    const std::vector<uint16_t> all = demo_heroine::MasterColors();
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(SceneColour(master, 0, i), all[i]) << i;
}

// The fireball burns: no colour it uses is bluer than it is red, most of its pixels are plainly red
// or yellow, and its frames flicker.
TEST(DemoSpellsTest, FireballIsWarmAndFlickers) {
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files});
    const std::vector<uint8_t>& master = files.at(demo_effects::kMasterPalette);
    const SheetInfo& fireball = *FindSheet("fireball.an4");
    for (uint32_t f = 0; f < fireball.frames; ++f) {
        const std::vector<Pixel> inked = InkedPixels(fireball, f);
        size_t warm = 0;
        for (const Pixel& p : inked) {
            const uint16_t colour = SceneColour(master, FrameRow(fireball, f), p.ink);
            const int red = colour & 31, blue = colour >> 10 & 31;
            ASSERT_GE(red, blue) << "frame " << f << " ink " << int(p.ink);
            warm += red > blue + 8;
        }
        EXPECT_GT(warm * 4, inked.size() * 3) << "frame " << f;
        EXPECT_NE(FramePixels(fireball, f), FramePixels(fireball, (f + 1) % fireball.frames))
            << "frame " << f;
    }
}

// Each level's ball is larger than the last, and its hit box (box 2) covers the ball's middle.
TEST(DemoSpellsTest, PikeBallGrowsWithItsLevel) {
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files});
    const SheetInfo& ball = *FindSheet("pball.anm");
    const std::vector<uint8_t>& bytes = files.at(ball.name);
    size_t previous = 0;
    for (uint32_t f = 0; f < ball.frames; ++f) {
        const size_t inked = InkedPixels(ball, f).size();
        EXPECT_GT(inked, previous) << "frame " << f;
        previous = inked;
        const Box hit = FrameBox(bytes, f, 2);
        EXPECT_LT(hit.left, -2) << "frame " << f;
        EXPECT_GT(hit.right, 2) << "frame " << f;
        EXPECT_LT(hit.top, -2) << "frame " << f;
        EXPECT_GT(hit.bottom, 2) << "frame " << f;
    }
}

// The cloud floats above its origin with its body in boxes 0 and 1; in the strike frames box 2 is the
// strike area, and the lightning of each flash runs down into it and stays inside it; it flashes three
// times at three places, dark between bolts; the idle frames have no strike box and no lightning.
TEST(DemoSpellsTest, CloudHangsAboveItsOriginAndItsLightningFillsTheStrikeBox) {
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files});
    const SheetInfo& cloud = *FindSheet("crushpuff.anm");
    const std::vector<uint8_t>& bytes = files.at(cloud.name);
    ASSERT_EQ(cloud.frames, kPuffFrames);
    EXPECT_LE(cloud.top + int32_t(cloud.height), 0) << "drawn above its origin";
    std::vector<int32_t> boltTops; // where each flash leaves the cloud
    for (uint32_t f = 0; f < cloud.frames; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const Box body = FrameBox(bytes, f, 0), hit = FrameBox(bytes, f, 1), strike = FrameBox(bytes, f, 2);
        EXPECT_EQ(body.left, hit.left);
        EXPECT_EQ(body.top, hit.top);
        EXPECT_LT(body.left, body.right);
        EXPECT_LT(body.bottom, kStrikeBox[2]) << "the body is above the strike area";
        const std::vector<uint8_t> pixels = FramePixels(cloud, f);
        const auto at = [&](int32_t x, int32_t y) {
            return pixels[size_t(y - cloud.top) * cloud.width + size_t(x - cloud.left)];
        };
        EXPECT_NE(at((body.left + body.right) / 2, (body.top + body.bottom) / 2), 0) << "body box's middle";
        std::vector<Pixel> bolt;
        for (const Pixel& p : InkedPixels(cloud, f))
            if (p.y > body.bottom + 2) bolt.push_back(p);
        if (f < kPuffIdleFrames) {
            EXPECT_EQ(strike.right - strike.left, 0);
            EXPECT_TRUE(bolt.empty());
            continue;
        }
        EXPECT_EQ(strike.left, kStrikeBox[0]);
        EXPECT_EQ(strike.right, kStrikeBox[1]);
        EXPECT_EQ(strike.top, kStrikeBox[2]);
        EXPECT_EQ(strike.bottom, kStrikeBox[3]);
        const uint32_t step = (f - kPuffIdleFrames) % kPuffFlashFrames;
        if (step >= 4) {
            EXPECT_TRUE(bolt.empty());
            continue;
        }
        ASSERT_FALSE(bolt.empty());
        int32_t lowest = body.bottom;
        for (const Pixel& p : bolt) {
            EXPECT_GE(p.x, strike.left);
            EXPECT_LT(p.x, strike.right);
            lowest = std::max(lowest, p.y);
        }
        EXPECT_GE(lowest, strike.bottom - 4) << "reaches the strike area's bottom";
        if (step != 0) continue;
        const int32_t top = std::min_element(bolt.begin(), bolt.end(), [](const Pixel& a, const Pixel& b) {
                                return a.y < b.y;
                            })->y;
        int32_t topX = 0, count = 0;
        for (const Pixel& p : bolt)
            if (p.y == top) topX += p.x, ++count;
        boltTops.push_back(topX / count);
    }
    ASSERT_EQ(boltTops.size(), 3u);
    std::sort(boltTops.begin(), boltTops.end());
    EXPECT_GE(boltTops[1] - boltTops[0], 6);
    EXPECT_GE(boltTops[2] - boltTops[1], 6);
}

} // namespace demo_spells_test
