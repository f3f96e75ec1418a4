#include "tools/qzDemoJugs.h"

#include <gtest/gtest.h>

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

namespace demo_jugs_test {

using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_jugs;

// The sheet under the asset index the jug asks for, with its sixteen frames and both boxes as the
// maker says, standing on the origin's row, the body within the hit box.
TEST(DemoJugsTest, SheetHasItsIndexFramesAndBoxes) {
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "jug.anm");
    EXPECT_EQ(AssetNameTable::Find("jug.anm"), 146);
    const std::vector<uint8_t>& bytes = files[0].second;
    ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), "jug.anm"));
    ASSERT_EQ(U16(bytes, 6), kFrames);
    for (uint32_t f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(f);
        const uint32_t record = U32(bytes, 16 + 12 * f);
        for (uint32_t b = 0; b < 2; ++b) {
            const Box box = FrameBox(f, b);
            EXPECT_EQ(int16_t(U16(bytes, record + 2 * b)), box.left) << "box " << b;
            EXPECT_EQ(int16_t(U16(bytes, record + 12 + 2 * b)), box.right) << "box " << b;
            EXPECT_EQ(int16_t(U16(bytes, record + 24 + 2 * b)), box.top) << "box " << b;
            EXPECT_EQ(int16_t(U16(bytes, record + 36 + 2 * b)), box.bottom) << "box " << b;
            EXPECT_LT(box.left, box.right);
            EXPECT_LT(box.top, box.bottom);
            EXPECT_EQ(box.bottom, 0);
        }
        const Box body = FrameBox(f, 0), hit = FrameBox(f, 1);
        EXPECT_TRUE(body.left >= hit.left && body.right <= hit.right && body.top >= hit.top);
        EXPECT_LE(hit.top, -kHitHeight) << "a lash at her waist reaches it";
    }
    EXPECT_TRUE(FramePixels(kFrames).empty()) << "past the last frame";
}

// Every frame stands on the bottom row, centred, inside its hit box; it is drawn only with the jugs'
// inks (the launcher owns the row's first ones), each coloured in the master palette the demo writes.
TEST(DemoJugsTest, FramesStandCentredInTheirOwnColouredInks) {
    std::vector<uint8_t> master;
    for (auto& [name, bytes] : demo_heroine::Files())
        if (name == "master_global_palette_1.scn") master = bytes;
    ASSERT_EQ(master.size(), 1024u);
    for (uint32_t f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(f);
        const std::vector<uint8_t> pixels = FramePixels(f);
        ASSERT_EQ(pixels.size(), size_t(kSide) * kSide);
        std::set<uint8_t> inks;
        int32_t left = kSide, right = -1, top = kSide, bottom = -1;
        for (int32_t y = 0; y < int32_t(kSide); ++y)
            for (int32_t x = 0; x < int32_t(kSide); ++x)
                if (uint8_t ink = pixels[size_t(y) * kSide + size_t(x)]) {
                    inks.insert(ink);
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_FALSE(inks.empty()) << "blank";
        for (uint8_t ink : inks) {
            EXPECT_GE(ink, kFirstInk);
            EXPECT_NE(SceneColour(master, kPaletteRow, ink), 0) << "ink " << int(ink);
        }
        EXPECT_EQ(bottom, int32_t(kSide) - 1);
        EXPECT_LE(std::abs((left + right + 1) - int32_t(kSide)), 1) << "centred on the origin";
        const Box hit = FrameBox(f, 1);
        const int32_t half = int32_t(kSide) / 2;
        EXPECT_GE(left - half, hit.left);
        EXPECT_LE(right - half, hit.right);
        EXPECT_GE(top - int32_t(kSide), hit.top);
    }
    // The launcher's inks keep their colours.
    const std::vector<uint8_t> launcher = demo_launcher::FramePixels(0);
    for (uint8_t ink : std::set<uint8_t>(launcher.begin(), launcher.end()))
        if (ink) {
            EXPECT_LT(ink, kFirstInk);
        }
}

// The jugs colour only the inks of their row that nobody else has coloured.
TEST(DemoJugsTest, ColoursGoOnlyWhereNobodyElseDraws) {
    const std::vector<uint16_t> before = demo_heroine::MasterColors(&AddColors);
    std::vector<uint16_t> after = before;
    AddColors(after);
    uint32_t ours = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        if (after[i] == before[i]) continue;
        EXPECT_EQ(i / 16, kPaletteRow) << i;
        EXPECT_GE(i % 16, kFirstInk) << i;
        EXPECT_EQ(before[i], 0) << "ink " << i % 16 << " is someone else's";
        ++ours;
    }
    EXPECT_EQ(ours, 16u - kFirstInk);
}

// Within a group the glint runs, so its four frames differ; the groups are the four sizes, from the
// small jug to the great one, each taller than the last.
TEST(DemoJugsTest, GroupsAreTheSizesAndTheirFramesMove) {
    auto height = [](uint32_t f) {
        const std::vector<uint8_t> pixels = FramePixels(f);
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                if (pixels[y * kSide + x]) return kSide - y;
        return 0u;
    };
    for (uint32_t g = 0; g < kJugs; ++g) {
        std::set<std::vector<uint8_t>> frames;
        for (uint32_t s = 0; s < kFramesPerJug; ++s) {
            frames.insert(FramePixels(g * kFramesPerJug + s));
            EXPECT_EQ(height(g * kFramesPerJug + s), height(g * kFramesPerJug)) << "a glint, not a new size";
        }
        EXPECT_EQ(frames.size(), kFramesPerJug) << "group " << g;
    }
    EXPECT_LT(height(kFirstFrameSmall), height(kFirstFrameMedium));
    EXPECT_LT(height(kFirstFrameMedium), height(kFirstFrameLarge));
    EXPECT_LT(height(kFirstFrameLarge), height(kFirstFrameGreat));
}

} // namespace demo_jugs_test
