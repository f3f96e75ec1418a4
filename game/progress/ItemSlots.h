// The inventory grid's twelve slots: which slot an item sits in, and the item a slot gives the
// heroine when it is the save's selected slot.
#pragma once

#include <cstdint>

class GameData;

namespace ItemSlots {

constexpr uint8_t kSlotCount = 12;
constexpr uint8_t kMapSlot = 11;

// The slot of a usable item id (1-41); ids without a slot of their own fall to slot 0.
uint8_t SlotOf(uint8_t item);
// The usable item of slots 0 to 10, else 0 (the map slot and past the grid use nothing).
uint8_t ItemOf(uint8_t slot);
// The item of the current save slot's selected slot when its item bit is set, else 0.
uint8_t SelectedItem(const GameData& data);

} // namespace ItemSlots
