// The demo's game over art beside the menu banks: the click areas' sheet and scene and the menus' font,
// under the names the game asks for.
#include "tools/qzDemoMenus.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/ui/DsFont.h"
#include "game/ui/GameOverMenu.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_menus_test {

using demo_bytes::U16;
using demo_bytes::U32;

int16_t S16(const std::vector<uint8_t>& d, size_t at) {
    return int16_t(U16(d, at));
}

// The ink at (x, y) of a 64-pixel-wide 4-bit texture whose tiles start at tiles.
uint8_t InkAt(const std::vector<uint8_t>& sheet, size_t tiles, uint32_t x, uint32_t y) {
    const size_t tile = tiles + 32 * (size_t(y / 8) * 8 + x / 8);
    const uint8_t byte = sheet[tile + (y % 8) * 4 + (x % 8) / 2];
    return x % 2 ? byte >> 4 : byte & 15;
}

// Every bank is drawn again on each call: once for the file.
const std::map<std::string, std::vector<uint8_t>>& Files() {
    static const auto files = demo_bytes::FilesByName({demo_menus::Files});
    return files;
}

TEST(DemoMenusTest, TheGameOverFilesAreServedUnderTheNamesTheGameAsks) {
    const auto& files = Files();
    for (const char* name : {GameOverMenu::kAreaSheet, GameOverMenu::kAreaScene, GameOverMenu::kFontName}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(files.count(name), 1u);
        EXPECT_FALSE(files.at(name).empty());
    }
    EXPECT_GE(AssetNameTable::Find(GameOverMenu::kAreaSheet), 0);
    EXPECT_GE(AssetNameTable::Find(GameOverMenu::kAreaScene), 0);
}

TEST(DemoMenusTest, EachAreaFrameIsAPlateWithItsBoxRoundIt) {
    const std::vector<uint8_t> sheet = demo_menus::AreaSheet();
    ASSERT_TRUE(SpriteSheetNode::Validate(sheet.data(), uint32_t(sheet.size()), GameOverMenu::kAreaSheet));
    ASSERT_EQ(U16(sheet, 6), 2u);
    const size_t tileData = U32(sheet, 8);
    struct Case {
        int16_t frame;
        uint8_t fill;
    } cases[] = {{GameOverMenu::kRetryFrame, demo_menus::kRetryFill}, {GameOverMenu::kQuitFrame, demo_menus::kQuitFill}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const size_t entry = 16 + 12 * size_t(c.frame);
        const size_t record = U32(sheet, entry);
        // Box 0: left, right, top, bottom, edges inside.
        EXPECT_EQ(S16(sheet, record), -demo_menus::kAreaHalfWidth);
        EXPECT_EQ(S16(sheet, record + 12), demo_menus::kAreaHalfWidth - 1);
        EXPECT_EQ(S16(sheet, record + 24), -demo_menus::kAreaHalfHeight);
        EXPECT_EQ(S16(sheet, record + 36), demo_menus::kAreaHalfHeight - 1);
        // Drawn where the box is: two textures from the box's top-left.
        EXPECT_EQ(sheet[record + 56], 2u);
        EXPECT_EQ(S16(sheet, record + 58), -demo_menus::kAreaHalfWidth);
        EXPECT_EQ(S16(sheet, record + 62), -demo_menus::kAreaHalfHeight);
        const size_t tiles = tileData + U32(sheet, entry + 4);
        EXPECT_EQ(InkAt(sheet, tiles, 0, 0), demo_menus::kAreaRim);
        EXPECT_EQ(InkAt(sheet, tiles, 0, 16), demo_menus::kAreaRim);
        EXPECT_EQ(InkAt(sheet, tiles, 1, 16), c.fill);
        EXPECT_EQ(InkAt(sheet, tiles, 63, 16), c.fill) << "no rim where the halves meet";
        EXPECT_EQ(InkAt(sheet, tiles, 40, 31), demo_menus::kAreaRim);
    }
    // The two areas at their places do not meet.
    EXPECT_LT(GameOverMenu::kRetryY + demo_menus::kAreaHalfHeight - 1,
              GameOverMenu::kQuitY - demo_menus::kAreaHalfHeight);
}

TEST(DemoMenusTest, TheAreasSceneGivesRowZeroItsThreeInks) {
    const std::vector<uint8_t> scene = demo_menus::AreaScene();
    ASSERT_EQ(scene.size(), 1024u);
    EXPECT_EQ(demo_bytes::SceneColour(scene, 0, 0), 0u) << "ink 0 stays clear";
    std::set<uint16_t> colours;
    for (const uint8_t ink : {demo_menus::kAreaRim, demo_menus::kRetryFill, demo_menus::kQuitFill}) {
        const uint16_t colour = demo_bytes::SceneColour(scene, 0, ink);
        EXPECT_NE(colour, 0u) << int(ink);
        colours.insert(colour);
    }
    EXPECT_EQ(colours.size(), 3u);
}

TEST(DemoMenusTest, TheMenusFontOpensWithLettersAndDigits) {
    std::vector<uint8_t> bytes = Files().at(GameOverMenu::kFontName);
    DsFont font;
    ASSERT_TRUE(font.Open(bytes.data(), bytes.size(), GameOverMenu::kFontName));
    for (const char c : std::string("RETRYQUITretryquit0123456789"))
        EXPECT_TRUE(font.HasGlyph(uint8_t(c))) << c;
    EXPECT_GT(font.LineHeight(), 0u);
}

} // namespace demo_menus_test
