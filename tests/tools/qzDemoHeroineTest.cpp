#include "tools/qzDemoHeroine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "game/gfx/SpriteSheetNode.h"
#include "game/player/PlayerHumanClips.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_heroine_test {

using demo_bytes::FilesByName;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_heroine;

// Box b's edges (left, right, top, bottom) of frame set i.
std::array<int16_t, 4> Box(const std::vector<uint8_t>& sheet, uint32_t i, int b) {
    const uint32_t record = U32(sheet, 16 + 12 * i);
    std::array<int16_t, 4> box;
    for (int edge = 0; edge < 4; ++edge) box[edge] = int16_t(U16(sheet, record + (edge * 6 + b) * 2));
    return box;
}

// Every frame any clip of a costume shows is in that costume's sheet, and the sheet reads as a whole.
TEST(DemoHeroineTest, EveryClipFrameHasAFrameSetInItsCostumesSheet) {
    const auto files = FilesByName({Files});
    const char* names[2] = {"tavinka.anm", "summer_tavinka.anm"};
    for (uint8_t costume = 0; costume < 2; ++costume) {
        const std::vector<uint8_t>& sheet = files.at(names[costume]);
        ASSERT_TRUE(SpriteSheetNode::Validate(sheet.data(), uint32_t(sheet.size()), names[costume]));
        const uint32_t count = U16(sheet, 6);
        EXPECT_EQ(count, FrameCount(costume));
        uint32_t highest = 0;
        for (uint32_t i = 0; i < kHumanClipCount; ++i) {
            const AnimSequenceDesc& clip = PlayerHumanClips::Get(HumanClip(i), costume);
            EXPECT_STREQ(clip.fileName, names[costume]);
            for (uint32_t s = 0; s < clip.stepCount; ++s)
                if (clip.steps[s].code >= 0) highest = std::max(highest, uint32_t(clip.steps[s].value));
        }
        EXPECT_EQ(count, highest + 1) << names[costume];

        // Frames of one drawing share its tiles: the tile data holds each drawing once (two 4-bit
        // textures, 32 x 48 pixels).
        std::map<Drawing, uint32_t> tilesOf;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t tiles = U32(sheet, 16 + 12 * i + 4);
            auto [it, fresh] = tilesOf.emplace(DrawingOfFrame(costume, i), tiles);
            EXPECT_EQ(it->second, tiles) << "frame " << i;
        }
        EXPECT_GE(tilesOf.size(), 6u);
        EXPECT_EQ(sheet.size() - U32(sheet, 8), tilesOf.size() * kWidth * kHeight / 2);
    }
}

// Frames take the drawing of the clip that shows them; the whip drawing alone carries a whip box.
TEST(DemoHeroineTest, ClipFramesShowTheirClipsDrawing) {
    struct Case {
        uint8_t costume;
        uint32_t frame;
        Drawing drawing;
    } const cases[] = {
        {0, 604, kStand},  {0, 605, kStep}, {0, 606, kStand}, {1, 650, kStep},  {0, 203, kCrouch},
        {1, 230, kCrouch}, {0, 341, kWhip}, {1, 528, kWhip},  {0, 333, kJump},  {0, 303, kFall},
        {0, 493, kHurt},   {0, 150, kDown}, {1, 200, kDown},  {0, 470, kStand}, {1, 0, kStand},
    };
    const auto files = FilesByName({Files});
    for (const Case& c : cases) {
        EXPECT_EQ(DrawingOfFrame(c.costume, c.frame), c.drawing) << int(c.costume) << " " << c.frame;
        const std::vector<uint8_t>& sheet = files.at(c.costume ? "summer_tavinka.anm" : "tavinka.anm");
        const auto whip = Box(sheet, c.frame, 2);
        EXPECT_EQ(whip[1] > whip[0], c.drawing == kWhip) << c.frame;
        const auto body = Box(sheet, c.frame, 0);
        EXPECT_EQ(body[3], 0) << "the body box ends at the feet";
        EXPECT_LT(body[2], -10);
    }
    EXPECT_EQ(DrawingOfFrame(0, 100000), kStand);
}

// The drawings differ from one another, stand on the bottom row, and are drawn in row 0's inks only;
// the two costumes differ in their dress.
TEST(DemoHeroineTest, DrawingsAndCostumeColours) {
    std::set<std::vector<uint8_t>> seen;
    for (uint8_t d = 0; d < kDrawingCount; ++d) {
        const std::vector<uint8_t> pixels = DrawingPixels(Drawing(d));
        ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
        EXPECT_TRUE(seen.insert(pixels).second) << "drawing " << int(d) << " repeats another";
        bool onFloor = false;
        for (uint32_t x = 0; x < kWidth; ++x) onFloor |= pixels[(kHeight - 1) * kWidth + x] != kClear;
        // The jump drawing is the one with her feet off the ground.
        EXPECT_EQ(onFloor, d != kJump) << int(d);
        for (uint8_t p : pixels) EXPECT_LE(p, kBelt);
    }
    const auto files = FilesByName({Files});
    const std::vector<uint8_t>& normal = files.at("master_global_palette_1.scn");
    const std::vector<uint8_t>& summer = files.at("_goddess_palette.scn");
    ASSERT_EQ(normal.size(), 1024u);
    ASSERT_EQ(summer.size(), 1024u);
    // The sprite palette is the second 512 bytes.
    auto color = [](const std::vector<uint8_t>& scn, int index) { return U16(scn, 512 + 2 * index); };
    EXPECT_NE(color(normal, kDress), color(summer, kDress));
    EXPECT_EQ(color(normal, kHair), color(summer, kHair));
    for (int i = kOutline; i <= kBelt; ++i) EXPECT_NE(color(normal, i), 0) << i;
}

} // namespace demo_heroine_test
