// The inventory grid's slot table both ways, and the selected slot's item as the world hands it over.
#include "game/progress/ItemSlots.h"

#include <gtest/gtest.h>

#include "game/progress/GameData.h"

namespace {

TEST(ItemSlotsTest, EveryUsableItemSitsInItsSlotAndTheSlotGivesItBack) {
    struct Case {
        uint8_t item, slot, back;
    };
    // Packs share the single drink's slot; the map and key items give nothing to use.
    const Case cases[] = {{4, 0, 4},  {5, 1, 5},   {6, 2, 6},   {7, 3, 7},   {8, 4, 8},
                          {9, 5, 9},  {10, 6, 10}, {11, 7, 11}, {12, 8, 12}, {1, 9, 1},
                          {40, 9, 1}, {2, 10, 2},  {41, 10, 2}, {3, 11, 0},  {17, 0, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(ItemSlots::SlotOf(c.item), c.slot) << int(c.item);
        EXPECT_EQ(ItemSlots::ItemOf(ItemSlots::SlotOf(c.item)), c.back) << int(c.item);
    }
    EXPECT_EQ(ItemSlots::ItemOf(12), 0);
    EXPECT_EQ(ItemSlots::ItemOf(255), 0);
}

TEST(ItemSlotsTest, TheSelectedSlotGivesItsItemOnlyWhenOwned) {
    GameData data;
    data.MakeFresh();
    data.SetCurrentSlot(1);
    uint8_t& selected = data.Block()[GameData::kSelectedItemOffset + 1];
    selected = 4; // the pike ball's second level
    EXPECT_EQ(ItemSlots::SelectedItem(data), 0);
    data.SetItemBit(8, true);
    EXPECT_EQ(ItemSlots::SelectedItem(data), 8);
    // Another slot's byte is not read.
    data.Block()[GameData::kSelectedItemOffset] = 0;
    EXPECT_EQ(ItemSlots::SelectedItem(data), 8);
    data.SetItemBit(11, true);
    for (uint8_t pastTheGrid : {11, 12, 200}) {
        selected = pastTheGrid;
        EXPECT_EQ(ItemSlots::SelectedItem(data), 0) << int(pastTheGrid);
    }
}

} // namespace
