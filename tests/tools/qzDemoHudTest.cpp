/*
 * Checks the demo HUD's drawings and palettes against what the game looks up and draws. Frames
 * come straight from maker functions such as TopHudFrame, while Files supplies the encoded sheets,
 * so pixels can be examined without decoding a sheet. kSheets ties the two together, and Inks
 * reduces a frame to the colour indices it uses, which the palette test looks up in the row the
 * frame is drawn with. The tests share only constant tables, so their order does not matter.
 */
#include "tools/qzDemoHud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/ui/ItemCarousel.h"
#include "game/ui/Letterbox.h"
#include "game/ui/TopHud.h"
#include "game/world/CountdownTimer.h"
#include "tests/support/DemoFileBytes.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoScriptObjects.h"

namespace demo_hud_test {

using demo_bytes::SceneColour;
using demo_bytes::U16;
using namespace demo_hud;

using FrameMaker = Frame (*)(uint32_t);

// Pairs a sheet's file name and asset index with the maker of its frames, so that one loop can
// hold the encoded file against its source.
struct SheetCase {
    const char* name;
    uint32_t asset; // the asset the game asks for
    FrameMaker make;
    uint32_t frames;
};
// A sheet added here gets the name, format and size checks of the first test, but its inks need a
// loop of their own in the palette test.
const SheetCase kSheets[] = {
    {"top_hud.anm", hud::TopHud::kSheetAsset, &TopHudFrame, kTopHudFrames},
    {"item_icon.anm", 185, &IconFrame, kIconFrames},
    {"inventory.anm", ItemCarouselEntry::kSheetAsset, &InventoryFrame, kInventoryFrames},
    {"hud_timer.an4", CountdownTimer::kSheetAsset, &TimerFrame, kTimerFrames},
    {"alwaysrunalert.an4", hud::TopHud::kNoticeAsset, &NoticeFrame, kNoticeFrames},
};

// Ink 0 is taken out because it leaves a pixel undrawn, so an empty set means a blank frame.
std::set<uint8_t> Inks(const Frame& frame) {
    std::set<uint8_t> inks(frame.pixels.begin(), frame.pixels.end());
    inks.erase(0);
    return inks;
}

uint32_t Count(const Frame& frame, uint8_t ink) {
    return uint32_t(std::count(frame.pixels.begin(), frame.pixels.end(), ink));
}

TEST(DemoHudTest, EverySheetIsNamedAsTheGameAsksAndValid) {
    const auto files = demo_bytes::FilesByName({Files});
    for (const SheetCase& c : kSheets) {
        SCOPED_TRACE(c.name);
        // Stops on a null name, since building a std::string from null in the next check is
        // undefined.
        ASSERT_NE(AssetNameTable::Name(c.asset), nullptr);
        EXPECT_EQ(std::string(AssetNameTable::Name(c.asset)), c.name);
        const std::vector<uint8_t>& bytes = files.at(c.name);
        // Validation has to pass before the header is read by raw offset; the 16-bit frame count
        // sits at byte 6.
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        EXPECT_EQ(U16(bytes, 6), c.frames);
        EXPECT_TRUE(c.make(c.frames).pixels.empty()) << "past the last frame";
        for (uint32_t f = 0; f < c.frames; ++f)
            EXPECT_EQ(c.make(f).pixels.size(), size_t(c.make(f).width) * c.make(f).height) << "frame " << f;
    }
    EXPECT_EQ(std::string(AssetNameTable::Name(hud::Letterbox::kSheetAsset)), "letterbox.anm");
    EXPECT_EQ(std::string(AssetNameTable::Name(ItemCarouselEntry::kPaletteAsset)), "hud_pal.scn");
    const std::vector<uint8_t>& bars = files.at("letterbox.anm");
    ASSERT_TRUE(SpriteSheetNode::Validate(bars.data(), uint32_t(bars.size()), "letterbox.anm"));
    EXPECT_EQ(U16(bars, 6), 1u);
    EXPECT_EQ(files.at("hud_pal.scn").size(), 1024u);
}

// The HUD colours only master inks nobody else colours, and so does the second palette's row; every
// ink a sheet draws has a colour in the row (and palette) the game draws that frame with.
TEST(DemoHudTest, InksAreColouredWhereTheGameDrawsThemAndNowhereElsesColoursChange) {
    // Here before is the palette built without the HUD's own colours and after is the full one, so
    // entries that differ are the HUD's.
    const struct {
        std::vector<uint16_t> before, after;
        const char* palette;
    } kPalettes[] = {
        {demo_heroine::MasterColors(&AddColors), demo_heroine::MasterColors(), "master"},
        {demo_script_objects::SecondPaletteColors(&AddSecondColors),
         demo_script_objects::SecondPaletteColors(), "second"},
    };
    for (const auto& p : kPalettes)
        for (uint32_t i = 0; i < 256; ++i)
            if (p.after[i] != p.before[i]) {
                // Zero means uncoloured. Index 37, for example, is reported as row 2 ink 5.
                EXPECT_EQ(p.before[i], 0) << p.palette << " row " << i / 16 << " ink " << i % 16;
            }
    const std::vector<uint16_t>& master = kPalettes[0].after;
    const std::vector<uint16_t>& second = kPalettes[1].after;
    const std::vector<uint16_t> carousel = CarouselColors();
    // Gives the first ink without a colour in that row, or -1 when each has one. The cast makes
    // both returns the same type, which the deduced return type needs.
    const auto coloured = [](const std::vector<uint16_t>& colours, uint32_t row, const Frame& frame) {
        for (uint8_t ink : Inks(frame))
            if (colours[row * 16 + ink] == 0) return int32_t(ink);
        return -1;
    };
    for (uint32_t f = 0; f < kTopHudFrames; ++f) {
        EXPECT_EQ(coloured(master, kHudRow, TopHudFrame(f)), -1) << "top_hud frame " << f;
        // The carousel's digits use the same sheet in its own palette.
        EXPECT_EQ(coloured(carousel, kCarouselRow, TopHudFrame(f)), -1) << "top_hud frame " << f;
    }
    // The size must match first, as the loop indexes IconRows by frame.
    ASSERT_EQ(IconRows().size(), kIconFrames);
    for (uint32_t f = 0; f < kIconFrames; ++f) {
        EXPECT_FALSE(Inks(IconFrame(f)).empty()) << "icon " << f;
        EXPECT_EQ(coloured(master, IconRows()[f].row, IconFrame(f)), -1) << "icon " << f;
    }
    for (uint32_t f = 0; f < kInventoryFrames; ++f)
        EXPECT_EQ(coloured(carousel, kCarouselRow, InventoryFrame(f)), -1) << "inventory " << f;
    for (uint32_t f = 0; f < kTimerFrames; ++f)
        EXPECT_EQ(coloured(second, 0, TimerFrame(f)), -1) << "timer " << f;
    for (uint32_t f = 0; f < kNoticeFrames; ++f)
        EXPECT_EQ(coloured(second, 0, NoticeFrame(f)), -1) << "notice " << f;
    const auto files = demo_bytes::FilesByName({Files});
    for (uint8_t ink = 1; ink < 16; ++ink)
        EXPECT_EQ(SceneColour(files.at("hud_pal.scn"), kCarouselRow, ink), carousel[ink]) << "ink " << ink;
}

// The game's icon table draws items with these rows; the sheet must agree.
TEST(DemoHudTest, IconRowsMatchTheHudsItemTable) {
    const struct {
        uint32_t frame, row;
    } kCases[] = {{0, 13}, {2, 13}, {3, 13}, {5, 13}, {6, 15}, {7, 15}, {8, 10}, {9, 5}, {10, 5}};
    for (const auto& c : kCases) EXPECT_EQ(IconRows()[c.frame].row, c.row) << "frame " << c.frame;
}

// Hearts fill by quarters, the meter drains one step per frame's share, the digits differ and the
// frames in between stay blank.
TEST(DemoHudTest, HeartsMeterAndDigitsShowTheirValues) {
    EXPECT_EQ(Count(TopHudFrame(kEmptyHeartFrame), kHeart), 0u);
    // The last pass compares the final partly filled heart with the empty one, so the counts must
    // fall strictly all the way to zero.
    for (uint32_t f = kFullHeartFrame; f < kEmptyHeartFrame; ++f) {
        EXPECT_GT(Count(TopHudFrame(f), kHeart), Count(TopHudFrame(f + 1), kHeart)) << "frame " << f;
        EXPECT_GT(Count(TopHudFrame(f), kOutline), 0u);
    }
    // The widths follow (69 - frame) / 2 rounded down: frame 44 gives 25 / 2 = 12, and frame 68
    // already gives 0.
    const struct { uint32_t frame, width; } kMeter[] = {{19, 25}, {20, 24}, {44, 12}, {68, 0}, {69, 0}};
    for (const auto& c : kMeter) {
        const Frame meter = TopHudFrame(c.frame);
        uint32_t width = 0;
        for (uint32_t x = 0; x < meter.width; ++x)
            width += meter.pixels[2 * meter.width + x] == kMagic ? 1 : 0;
        EXPECT_EQ(width, c.width) << "frame " << c.frame;
    }
    std::set<std::vector<uint8_t>> digits;
    for (uint32_t d = 0; d < 10; ++d) digits.insert(TopHudFrame(kFirstDigitFrame + d).pixels);
    EXPECT_EQ(digits.size(), 10u);
    for (uint32_t f : {11u, 12u}) EXPECT_TRUE(Inks(TopHudFrame(f)).empty()) << "frame " << f;
    // Despite its name, this frame must hold ink, unlike frames 11 and 12.
    EXPECT_FALSE(Inks(TopHudFrame(kBlankFrame)).empty());
    EXPECT_TRUE(Inks(NoticeFrame(0)).empty()) << "the notice rests unseen";
    std::set<std::vector<uint8_t>> tokens;
    for (uint32_t f = 0; f < kInventoryFrames; ++f) tokens.insert(InventoryFrame(f).pixels);
    EXPECT_EQ(tokens.size(), kInventoryFrames);
}

// The bars take the darkest colour of the master palette's first row, whatever its order.
TEST(DemoHudTest, BarsTakeTheDarkestInkOfTheFirstRow) {
    // 0x7FFF is white, with 31 in each five-bit channel, so the entry lowered in each case is the
    // only dark one.
    std::vector<uint16_t> row(256, 0x7FFF);
    // The channel sums are 0, 3 and 6 against 93 for white, so the later cases show that the
    // darkest ink need not be pure black.
    const struct {
        uint8_t darkest;
        uint16_t colour;
    } kCases[] = {{1, 0x0000}, {7, 0x0421}, {15, 0x0842}};
    for (const auto& c : kCases) {
        std::vector<uint16_t> colours = row;
        colours[c.darkest] = c.colour;
        EXPECT_EQ(BarInk(colours), c.darkest);
    }
    const std::vector<uint16_t> master = demo_heroine::MasterColors();
    const uint8_t ink = BarInk(master);
    for (uint8_t other = 1; other < 16; ++other) {
        const auto sum = [&](uint8_t i) {
            return (master[i] & 31) + (master[i] >> 5 & 31) + (master[i] >> 10 & 31);
        };
        // Less-or-equal lets ties pass, as well as the pass where other is ink itself.
        EXPECT_LE(sum(ink), sum(other)) << "ink " << int(other);
    }
}

} // namespace demo_hud_test
