// The demo's game over art beside the menu banks: the click areas' sheet and scene and the menus' font,
// under the names the game asks for.
#include "tools/qzDemoMenus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/gfx/SceneFile.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/ui/DsFont.h"
#include "game/ui/GameOverMenu.h"
#include "tests/support/DemoFileBytes.h"
#include "tests/tools/DemoOutlineFont.h"
#include "tools/qzDemoTexts.h"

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
    ASSERT_GE(scene.size(), 1024u);
    EXPECT_EQ(demo_bytes::SceneColour(scene, 0, 0), 0u) << "ink 0 stays clear";
    std::set<uint16_t> colours;
    for (const uint8_t ink : {demo_menus::kAreaRim, demo_menus::kRetryFill, demo_menus::kQuitFill}) {
        const uint16_t colour = demo_bytes::SceneColour(scene, 0, ink);
        EXPECT_NE(colour, 0u) << int(ink);
        colours.insert(colour);
    }
    EXPECT_EQ(colours.size(), 3u);
}

// The shop's panel shows the scene as its mode scene: it opens whole, with no layer to draw.
TEST(DemoMenusTest, TheAreasSceneIsAWholeSceneWithNoLayers) {
    const std::vector<uint8_t> scene = demo_menus::AreaScene();
    SceneFile file;
    ASSERT_TRUE(file.Open(scene.data(), uint32_t(scene.size()), GameOverMenu::kAreaScene));
    for (uint32_t slot = 0; slot < SceneFile::kLayerSlots; ++slot) EXPECT_EQ(file.LayerAsset(slot), 0u) << slot;
}

// Pixels of a picture drawn in the labels' ink (within 12 on each channel).
int LabelInk(const std::vector<uint32_t>& pixels) {
    int count = 0;
    for (const uint32_t p : pixels) {
        bool near = true;
        for (const uint32_t shift : {0u, 8u, 16u})
            near = near && std::abs(int(p >> shift & 0xFF) - int(demo_texts::kLabelInk >> shift & 0xFF)) <= 12;
        count += near;
    }
    return count;
}

// The pictures a newcomer reads: the title's name and prompt, the game over's caption and both its
// choices in every look; each carries its label, and none without the outline font.
TEST(DemoMenusTest, TheTitleAndGameOverPicturesCarryTheirLabels) {
    const std::vector<uint8_t> outline = demo_outline::ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << demo_outline::kOutlineFont;
    const std::set<std::string> labelled = {"title",        "press_up",    "press_down",     "gameover_text",
                                            "retry_up",     "retry_down",  "retry_selected", "quit_up",
                                            "quit_down",    "quit_selected"};
    std::set<std::string> seen;
    for (const demo_menus::MenuBank& bank : demo_menus::Banks()) {
        const std::string file = bank.file;
        if (file != "title_menu.anb" && file != "gameover.anb") continue;
        for (const demo_menus::MenuPicture& picture : bank.pictures) {
            if (!labelled.count(picture.name)) continue;
            SCOPED_TRACE(picture.name);
            seen.insert(picture.name);
            ASSERT_NE(picture.label, nullptr);
            EXPECT_GT(LabelInk(demo_menus::PicturePixels(picture, outline)), 40);
            EXPECT_EQ(LabelInk(demo_menus::PicturePixels(picture, {})), 0);
            EXPECT_EQ(LabelInk(demo_menus::PlatePixels(picture)), 0) << "the plate is not drawn in the ink";
        }
    }
    EXPECT_EQ(seen, labelled);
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
