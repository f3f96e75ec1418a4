#include "tools/qzDemoPanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "engine/core/qzHash.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimBankCache.h"
#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/gfx/SceneFile.h"
#include "game/gfx/TileSetFile.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/ui/LevelPanels.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/SubscreenPanel.h"
#include "tests/engine/render/AnimBankTestSupport.h"
#include "tests/support/DemoFileBytes.h"
#include "tests/tools/DemoLabelInk.h"
#include "tests/tools/DemoOutlineFont.h"
#include "tools/qzDemoHud.h"

namespace demo_panels_test {

using DemoPanelsTest = anim_test::AnimBankFixture;
using demo_outline::ReadOutlineFont;

std::vector<uint8_t> FileOf(const std::string& wanted) {
    for (auto& [name, bytes] : demo_panels::Files())
        if (name == wanted) return bytes;
    return {};
}

// Every button look and picture the pause menu asks its bank for loads with a frame.
TEST_F(DemoPanelsTest, ThePauseBankHoldsEveryAnimationTheMenuShows) {
    const char* name = Add("global:pause_menu.anb", FileOf("pause_menu.anb"));
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 2);
    ASSERT_TRUE(bank && bank->HasData());
    const char* const wanted[] = {"pause_bg",   "pause_text",    "resume_up", "resume_down", "resume_selected",
                                  "options_up", "options_down",  "options_selected", "main_up", "main_down",
                                  "main_selected", "quit_up", "quit_down", "quit_selected"};
    for (const char* animation : wanted)
        EXPECT_EQ(bank->FindAnimation(HashString(animation, std::strlen(animation))).FrameCount(), 1u) << animation;
    EXPECT_FALSE(bank->FindAnimation(HashString("resume", 6)));
    bank->Release();
}

// The map replaces the inventory on the whole screen: the two backdrops differ in most pixels, and the
// inventory's twelve wells sit on its slots' places.
TEST(DemoPanels, TheMapAndTheInventoryBackdropsTellApart) {
    const std::vector<uint32_t> inventory = demo_panels::InventoryPixels(), map = demo_panels::MapPixels();
    ASSERT_EQ(inventory.size(), size_t(demo_panels::kWidth) * demo_panels::kHeight);
    ASSERT_EQ(map.size(), inventory.size());
    size_t differing = 0;
    for (size_t i = 0; i < map.size(); ++i) differing += map[i] != inventory[i];
    EXPECT_GT(differing, map.size() * 9 / 10);
    const auto at = [&](int32_t x, int32_t y) { return inventory[size_t(y) * demo_panels::kWidth + x]; };
    for (int32_t slot = 0; slot < 12; ++slot) {
        const int32_t x = 48 + 27 * (slot % 6), y = 45 + 27 * (slot / 6);
        EXPECT_EQ(at(x + 12, y + 12), demo_panels::kWell) << "slot " << slot;
        EXPECT_EQ(at(x, y), demo_panels::kWellRim) << "slot " << slot;
        EXPECT_EQ(at(x + 25, y + 12), demo_panels::kSteel) << "between slots after " << slot;
    }
    for (const auto& [file, bytes] : demo_panels::Files()) EXPECT_GT(bytes.size(), 64u) << file;
}

// The shop's pictures are served under the names the panel asks for, each texture of its size; the backdrop
// is the inventory's with the shop's name and the price's caption on their plates, the buy button says
// so, and without the outline font no word is drawn.
TEST(DemoPanels, TheShopsPicturesSayWhatTheShopIsAndWhatItsButtonDoes) {
    const std::vector<uint8_t> outline = ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << demo_outline::kOutlineFont;
    const struct {
        const char* name;
        uint32_t width, height;
    } textures[] = {{demo_panels::kShopBackdrop, demo_panels::kWidth, demo_panels::kHeight},
                    {demo_panels::kBuyButton, demo_panels::kBuyWidth, demo_panels::kBuyHeight},
                    {demo_panels::kQuestionBox, demo_panels::kQuestionWidth, demo_panels::kQuestionHeight},
                    {demo_panels::kAnswerArrow, demo_panels::kArrowSize, demo_panels::kArrowSize},
                    {demo_panels::kBigGem, demo_panels::kGemSize, demo_panels::kGemSize}};
    for (const auto& t : textures) {
        SCOPED_TRACE(t.name);
        const std::vector<uint8_t> bytes = FileOf(t.name);
        ASSERT_GT(bytes.size(), 64u);
        EXPECT_EQ(demo_bytes::U32(bytes, 4), t.width);
        EXPECT_EQ(demo_bytes::U32(bytes, 8), t.height);
    }
    const std::vector<uint32_t> shop = demo_panels::ShopPixels(outline);
    const auto inkIn = [&](uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
        int count = 0;
        for (uint32_t y = top; y < top + h; ++y)
            for (uint32_t x = left; x < left + w; ++x)
                count += demo_label_ink::IsInk(shop[size_t(y) * demo_panels::kWidth + x]);
        return count;
    };
    const int title = inkIn(demo_panels::kShopTitleX, demo_panels::kShopTitleY, demo_panels::kShopTitleWidth,
                            demo_panels::kShopTitleHeight);
    const int price = inkIn(demo_panels::kShopPriceX, demo_panels::kShopPriceY, demo_panels::kShopPriceWidth,
                            demo_panels::kShopPriceHeight);
    EXPECT_GT(title, 30) << "SHOP";
    EXPECT_GT(price, 20) << "Price";
    EXPECT_EQ(demo_label_ink::LabelInk(shop), title + price) << "no ink outside the two plates";
    EXPECT_GT(demo_label_ink::LabelInk(demo_panels::BuyPixels(outline)), 200) << "BUY";
    for (const std::vector<uint32_t>& bare :
         {demo_panels::ShopPixels({}), demo_panels::BuyPixels({}), demo_panels::QuestionBoxPixels(),
          demo_panels::ArrowPixels(), demo_panels::GemPixels()})
        EXPECT_EQ(demo_label_ink::LabelInk(bare), 0);
    // The backdrop keeps the inventory's wells, where the shop's rows show.
    const std::vector<uint32_t> inventory = demo_panels::InventoryPixels();
    for (int32_t slot = 0; slot < 12; ++slot) {
        const size_t at =
            size_t(45 + 27 * (slot / 6) + 12) * demo_panels::kWidth + size_t(48 + 27 * (slot % 6) + 12);
        EXPECT_EQ(shop[at], inventory[at]) << "slot " << slot;
    }
}

// The slots' sheet is the asset the slots ask for, one frame pair per item in the panel's own frame
// table, every ink coloured in the row it is drawn with, and the highlighted look apart from the plain.
TEST(DemoPanels, TheSlotSheetHoldsEveryItemsPairInTheRowsItIsDrawnWith) {
    EXPECT_STREQ(AssetNameTable::Name(187), hud::SubscreenPanelView::kSlotSheet);
    const std::vector<uint8_t> bytes = FileOf(hud::SubscreenPanelView::kSlotSheet);
    ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), "usable_items.anm"));
    EXPECT_EQ(demo_bytes::U16(bytes, 6), demo_panels::kSlotFrames);
    EXPECT_TRUE(demo_panels::SlotPixels(demo_panels::kSlotFrames).empty()) << "past the last frame";

    for (uint32_t k = 0; k < demo_panels::kSlotFrames / 2; ++k) {
        const uint8_t item = demo_panels::kSlotItems[k];
        EXPECT_EQ(SubscreenPanel::SlotFrame(item, false), int32_t(2 * k)) << "item " << int(item);
        EXPECT_EQ(SubscreenPanel::SlotFrame(item, true), int32_t(2 * k + 1)) << "item " << int(item);
    }
    const std::vector<uint16_t> colours = demo_hud::CarouselColors();
    const auto uncoloured = [&](const std::vector<uint8_t>& pixels, uint32_t row) {
        for (uint8_t ink : pixels)
            if (ink != 0 && colours[row * 16 + ink] == 0) return int32_t(ink);
        return -1;
    };
    std::set<std::vector<uint8_t>> pictures;
    for (uint32_t frame = 0; frame < demo_panels::kSlotFrames; ++frame) {
        const std::vector<uint8_t> pixels = demo_panels::SlotPixels(frame);
        ASSERT_EQ(pixels.size(), size_t(demo_panels::kSlotSize) * demo_panels::kSlotSize);
        EXPECT_EQ(uncoloured(pixels, demo_panels::kItemRow), -1) << "frame " << frame;
        EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint8_t ink) { return ink != 0; }), 40)
            << "frame " << frame;
        pictures.insert(pixels);
    }
    EXPECT_EQ(pictures.size(), size_t(demo_panels::kSlotFrames)) << "every frame a picture of its own";
    // The empty slot: frame 0 in its own row, every ink a dim colour unlike the fireball's.
    EXPECT_EQ(uncoloured(demo_panels::SlotPixels(0), demo_panels::kEmptyRow), -1);
    for (uint8_t ink = 1; ink < 16; ++ink) {
        const uint16_t empty = colours[demo_panels::kEmptyRow * 16 + ink];
        EXPECT_LT((empty & 31) + (empty >> 5 & 31) + (empty >> 10 & 31), 3u * 20) << "ink " << int(ink);
        EXPECT_NE(empty, colours[demo_panels::kItemRow * 16 + ink]) << "ink " << int(ink);
    }
}

// The map's two markers: the sheets the panel view asks for (the asset-name table's 176 and 241), one
// frame each, every ink coloured in the row they are drawn with, centred on the marker's place: the
// position marker a filled red head, the selection a gold ring open in the middle.
TEST(DemoPanels, TheMarkerSheetsHoldOneCentredFrameEachInTheSlotsPalette) {
    const std::vector<uint16_t> colours = demo_hud::CarouselColors();
    const struct {
        const char* sheet;
        uint32_t asset;
        std::vector<uint8_t> pixels;
        uint8_t centreInk, bodyInk;
    } cases[] = {
        {hud::SubscreenPanelView::kMarkerSheet, 176, demo_panels::MarkerPixels(), demo_hud::kHeart, demo_hud::kHeart},
        {hud::SubscreenPanelView::kSelectionSheet, 241, demo_panels::SelectionPixels(), 0, 1},
    };
    constexpr uint32_t n = demo_panels::kMarkerSize;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_STREQ(AssetNameTable::Name(c.asset), c.sheet);
        const std::vector<uint8_t> bytes = FileOf(c.sheet);
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.sheet));
        EXPECT_EQ(demo_bytes::U16(bytes, 6), 1u) << "one frame";
        ASSERT_EQ(c.pixels.size(), size_t(n) * n);
        const auto at = [&](uint32_t x, uint32_t y) { return c.pixels[size_t(y) * n + x]; };
        EXPECT_EQ(at(n / 2, n / 2), c.centreInk);
        EXPECT_EQ(at(n / 2 + 4, n / 2), c.bodyInk) << "right of the centre";
        EXPECT_EQ(at(n / 2 - 5, n / 2), c.bodyInk) << "left of the centre";
        EXPECT_EQ(at(0, 0), 0) << "the corners clear";
        EXPECT_EQ(at(n - 1, n - 1), 0) << "the corners clear";
        for (uint8_t ink : c.pixels) {
            if (ink) {
                EXPECT_NE(colours[demo_hud::kCarouselRow * 16 + ink], 0) << "ink " << int(ink);
            }
        }
    }
    EXPECT_NE(demo_panels::MarkerPixels(), demo_panels::SelectionPixels());
}

// The mode scenes the panel and the pause menu name: each opens with its one layer, whose block rims the
// handheld screen over its own tile set, in two colours of the scene's layer palette.
TEST(DemoPanels, EachModeSceneRimsTheScreenFromItsLayerAndTileSet) {
    const std::vector<demo_panels::ModeScene>& modes = demo_panels::ModeScenes();
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_STREQ(modes[0].scene, ui::PauseMenu::kSceneName);
    EXPECT_STREQ(modes[1].scene, "mapscreen.scn");
    for (const demo_panels::ModeScene& mode : modes) {
        SCOPED_TRACE(mode.scene);
        ASSERT_GE(AssetNameTable::Find(mode.scene), 0);
        const std::vector<uint8_t> sceneBytes = FileOf(mode.scene), layerBytes = FileOf(mode.layer),
                                   tileBytes = FileOf(mode.tileSet);
        SceneFile scene;
        ASSERT_TRUE(scene.Open(sceneBytes.data(), uint32_t(sceneBytes.size()), mode.scene));
        EXPECT_STREQ(AssetNameTable::Name(scene.LayerAsset(0)), mode.layer);
        for (uint32_t slot = 1; slot < SceneFile::kLayerSlots; ++slot) EXPECT_EQ(scene.LayerAsset(slot), 0u);
        EXPECT_EQ(demo_bytes::U16(sceneBytes, 2), mode.rim) << "layer colour 1";
        EXPECT_EQ(demo_bytes::U16(sceneBytes, 4), mode.rimLight) << "layer colour 2";
        EXPECT_NE(mode.rim, 0);
        EXPECT_NE(mode.rim, mode.rimLight);

        LayerFile layer;
        ASSERT_TRUE(layer.Open(layerBytes.data(), uint32_t(layerBytes.size()), mode.layer));
        EXPECT_STREQ(AssetNameTable::Name(layer.TileSetAsset()), mode.tileSet);
        ASSERT_EQ(layer.BlockCount(), 1u);
        const uint32_t block = layer.BlockAt(0, 0);
        const auto drawn = [&](uint32_t row, uint32_t column) {
            return (layer.TileWord(block, row, column) & layer.DrawIndexMask()) != 0;
        };
        for (uint32_t column = 0; column < 16; ++column) {
            EXPECT_TRUE(drawn(0, column)) << column;
            EXPECT_TRUE(drawn(demo_panels::kScreenRows - 1, column)) << column;
            EXPECT_FALSE(drawn(demo_panels::kScreenRows, column)) << "below the screen " << column;
        }
        for (uint32_t row = 1; row + 1 < demo_panels::kScreenRows; ++row) {
            EXPECT_TRUE(drawn(row, 0)) << row;
            EXPECT_TRUE(drawn(row, 15)) << row;
            for (uint32_t column = 1; column < 15; ++column) EXPECT_FALSE(drawn(row, column)) << row << " " << column;
        }

        TileSetFile tiles;
        ASSERT_TRUE(tiles.Open(tileBytes.data(), uint32_t(tileBytes.size()), mode.tileSet));
        EXPECT_EQ(tiles.MetatileCount(), 2u);
        EXPECT_EQ(tiles.TileCount(), 2u);
    }
}

} // namespace demo_panels_test
