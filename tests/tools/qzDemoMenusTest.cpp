// The demo's game over art beside the menu banks: the click areas' sheet and scene and the menus' font,
// under the names the game asks for.
#include "tools/qzDemoMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/qzInputMap.h"
#include "game/core/AssetNameTable.h"
#include "game/gfx/SceneFile.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/ui/DsFont.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/GameOverMenu.h"
#include "tests/support/DemoFileBytes.h"
#include "tests/tools/DemoLabelInk.h"
#include "tests/tools/DemoOutlineFont.h"
#include "tools/qzDemoTexts.h"

namespace demo_menus_test {

using demo_bytes::U16;
using demo_bytes::U32;
using demo_label_ink::LabelInk;
using demo_label_ink::LabelInkInRows;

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

// The pictures a newcomer reads: the title's name and prompt, the game over's caption and both its
// choices, the file select's bottom row, the options' rows' names and buttons, the controls' action names,
// column heads and buttons, in every look; each carries its label, and none without the outline font.
TEST(DemoMenusTest, EveryPictureANewcomerReadsCarriesItsLabel) {
    const std::vector<uint8_t> outline = demo_outline::ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << demo_outline::kOutlineFont;
    const auto looks = [](std::initializer_list<const char*> stems) {
        std::set<std::string> names;
        for (const char* stem : stems)
            for (const char* suffix : {"_up", "_down", "_selected"}) names.insert(std::string(stem) + suffix);
        return names;
    };
    std::map<std::string, std::set<std::string>> labelled = {
        {"title_menu.anb", {"title", "press_up", "press_down"}},
        {"gameover.anb", looks({"retry", "quit"})},
        {"fileselect_menu.anb", looks({"erase", "copy", "options", "quit", "back"})},
        {"options_menu.anb", looks({"apply", "config", "back"})},
        {"config_menu.anb", looks({"apply", "default"})},
    };
    labelled["gameover.anb"].insert("gameover_text");
    labelled["options_menu.anb"].insert("options_text");
    for (const char* picture : {"config_menu", "keyboard", "controller"})
        labelled["config_menu.anb"].insert(picture);
    std::map<std::string, std::set<std::string>> seen;
    for (const demo_menus::MenuBank& bank : demo_menus::Banks()) {
        const auto wanted = labelled.find(bank.file);
        if (wanted == labelled.end()) continue;
        for (const demo_menus::MenuPicture& picture : bank.pictures) {
            if (!wanted->second.count(picture.name)) continue;
            SCOPED_TRACE(std::string(bank.file) + " " + picture.name);
            seen[bank.file].insert(picture.name);
            ASSERT_NE(picture.label, nullptr);
            EXPECT_GT(LabelInk(demo_menus::PicturePixels(picture, outline)), 40);
            EXPECT_EQ(LabelInk(demo_menus::PicturePixels(picture, {})), 0);
            EXPECT_EQ(LabelInk(demo_menus::PlatePixels(picture)), 0) << "the plate is not drawn in the ink";
        }
    }
    EXPECT_EQ(seen, labelled);
}

// No label's strokes touch its plate's rim: each picture's words leave a clear pixel inside
// the rim on every side (the plate's pixels there are as the plate alone draws them).
TEST(DemoMenusTest, EveryLabelStaysClearOfItsPlatesRim) {
    const std::vector<uint8_t> outline = demo_outline::ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << demo_outline::kOutlineFont;
    int labels = 0;
    for (const demo_menus::MenuBank& bank : demo_menus::Banks())
        for (const demo_menus::MenuPicture& picture : bank.pictures) {
            if (!picture.label) continue;
            ++labels;
            const std::vector<uint32_t> plate = demo_menus::PlatePixels(picture);
            const std::vector<uint32_t> drawn = demo_menus::PicturePixels(picture, outline);
            const uint32_t band = std::max(1u, std::min(picture.width, picture.height) / 12) + 1;
            int touched = 0;
            for (uint32_t y = 0; y < picture.height; ++y)
                for (uint32_t x = 0; x < picture.width; ++x) {
                    const bool edge =
                        x < band || y < band || x >= picture.width - band || y >= picture.height - band;
                    const size_t i = size_t(y) * picture.width + x;
                    touched += edge && drawn[i] != plate[i];
                }
            EXPECT_EQ(touched, 0) << bank.file << " " << picture.name;
        }
    EXPECT_GT(labels, 20);
}

// A focused button shows it: each "_selected" look (and the values' "rect_button_selected") is filled
// apart from its resting look, lighter on every channel.
TEST(DemoMenusTest, EachFocusedLookIsLitApartFromItsRestingLook) {
    int pairs = 0;
    for (const demo_menus::MenuBank& bank : demo_menus::Banks()) {
        std::map<std::string, uint32_t> fills;
        for (const demo_menus::MenuPicture& picture : bank.pictures) fills[picture.name] = picture.fill;
        for (const auto& [name, fill] : fills) {
            const size_t at = name.rfind("_selected");
            if (at == std::string::npos || at + 9 != name.size()) continue;
            const std::string stem = name.substr(0, at);
            const std::string up = stem.empty() ? "default" : stem + "_up";
            const auto resting = fills.count(up) ? fills.find(up) : fills.find(stem);
            ASSERT_NE(resting, fills.end()) << bank.file << " " << name;
            SCOPED_TRACE(std::string(bank.file) + " " + name);
            ++pairs;
            for (const uint32_t shift : {0u, 8u, 16u})
                EXPECT_GT(fill >> shift & 0xFF, resting->second >> shift & 0xFF) << shift;
        }
    }
    EXPECT_GE(pairs, 20);
}

const demo_menus::MenuPicture& PictureOf(const char* file, const char* name) {
    for (const demo_menus::MenuBank& bank : demo_menus::Banks())
        for (const demo_menus::MenuPicture& picture : bank.pictures)
            if (std::string(bank.file) == file && picture.name == name) return picture;
    static const demo_menus::MenuPicture none{};
    ADD_FAILURE() << file << " " << name;
    return none;
}

// A caption's picture row of a UI height, the picture centred at centreY (64 pixels a unit, y up).
int RowOf(const demo_menus::MenuPicture& picture, float centreY, float y) {
    return int(picture.height / 2.0f - (y - centreY) * 64.0f);
}

// The names stand beside the rows they name: ink on each row's line, none halfway between two rows.
TEST(DemoMenusTest, TheSettingsCaptionsNameEachRowOnItsLine) {
    const std::vector<uint8_t> outline = demo_outline::ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << demo_outline::kOutlineFont;
    struct Case {
        const char* file;
        const char* picture;
        float centreY;           // where the screen places the caption
        std::vector<float> rows; // the rows' heights
    };
    std::vector<float> controlsRows;
    for (uint32_t row = 0; row < ConfigMenu::kActions; ++row)
        controlsRows.push_back(5.2f - 0.96f * float(row));
    const Case cases[] = {{"options_menu.anb", "options_text", 1.0f, {4.0f, 2.0f, 0.0f, -2.0f}},
                          {"config_menu.anb", "config_menu", -0.9f, controlsRows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const demo_menus::MenuPicture& picture = PictureOf(c.file, c.picture);
        ASSERT_NE(picture.label, nullptr);
        const std::vector<uint32_t> pixels = demo_menus::PicturePixels(picture, outline);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const int row = RowOf(picture, c.centreY, c.rows[i]);
            EXPECT_GT(LabelInkInRows(pixels, picture.width, row - 8, row + 8), 20) << "row " << i;
            if (i + 1 == c.rows.size()) continue;
            const int between = RowOf(picture, c.centreY, (c.rows[i] + c.rows[i + 1]) / 2);
            EXPECT_EQ(LabelInkInRows(pixels, picture.width, between - 1, between + 1), 0)
                << "below row " << i;
        }
    }
    // One action's name a row, in the screen's row order.
    std::string names;
    for (const uint8_t action : ConfigMenu::kRowActions)
        names += std::string(ConfigMenu::ActionName(action)) + "\n";
    EXPECT_EQ(demo_menus::ControlsRowNames(), names);
    EXPECT_STREQ(PictureOf("options_menu.anb", "options_text").label, "Resolution\nScaling\nMusic\nEffects");
}

// Every label the controls write in their boxes at the screen's size fits inside the box's rim: the
// default keys' and buttons' names, "BACKSPACE", the prompts and the unbound row's warning.
TEST(DemoMenusTest, TheControlsBoxesHoldTheirLongestLabels) {
    const std::vector<uint8_t> outline = demo_outline::ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << demo_outline::kOutlineFont;
    std::vector<std::string> labels = {ConfigMenu::KeyName(8), ConfigMenu::KeyPrompt().text,
                                       ConfigMenu::PadPrompt().text, ConfigMenu::KeyLabel(0).text};
    for (const qzControlsBinding& binding : kDefaultControls) {
        labels.push_back(ConfigMenu::KeyLabel(binding.key).text);
        labels.push_back(ConfigMenu::PadLabel(binding.padButton).text);
    }
    EXPECT_EQ(labels[0], "BACKSPACE");
    for (const char* look : {"box_up", "box_down", "box_selected"}) {
        const demo_menus::MenuPicture& box = PictureOf("config_menu.anb", look);
        const int inside = int(box.width) - 2 * int(std::max(1u, box.height / 12));
        for (const std::string& label : labels) {
            const int32_t width = demo_texts::TextWidth(outline, label.c_str(), ConfigMenu::kLabelSize);
            ASSERT_GT(width, 0) << label;
            EXPECT_LE(width, inside) << look << " " << label;
        }
    }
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
