#include "game/progress/ItemSlots.h"

#include "game/progress/GameData.h"

namespace ItemSlots {

namespace {
// Slots 0 to 10: the three fire spells, the pike ball's levels, the three puffs, potion and vial.
constexpr uint8_t kSlotItems[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2};
} // namespace

uint8_t SlotOf(uint8_t item) {
    switch (item) {
    case 1:
    case 40:
        return 9;
    case 2:
    case 41:
        return 10;
    case 3:
        return kMapSlot;
    default:
        return item >= 4 && item <= 12 ? uint8_t(item - 4) : 0;
    }
}

uint8_t ItemOf(uint8_t slot) {
    return slot < sizeof(kSlotItems) ? kSlotItems[slot] : 0;
}

uint8_t SelectedItem(const GameData& data) {
    const uint8_t item = ItemOf(data.Block()[GameData::kSelectedItemOffset + data.CurrentSlot()]);
    return item != 0 && data.TestList6Bit(item) ? item : 0;
}

} // namespace ItemSlots
