// The player's progress for the three save files, side by side in one 536-byte block. This much holds
// the block with its fresh values, the current slot and the slot's location record, through which the
// state stack and the doors pass the place to go next.
#pragma once

#include <cstddef>
#include <cstdint>

// The 16-byte place of a save slot.
struct GameLocation {
    uint8_t valid;
    uint8_t room;
    uint8_t playfield;
    uint8_t stateNumber;
    uint8_t reserved4;  // 1 in a fresh block
    uint8_t levelIndex; // 255: chosen by the area id
    uint16_t reserved6;
    int32_t x; // 20.12; kUnsetCoordinate when unset
    int32_t y;
};
static_assert(sizeof(GameLocation) == 16);

class GameData {
public:
    static constexpr size_t kBlockSize = 536;
    static constexpr uint32_t kSlotCount = 3;
    static constexpr size_t kLocationOffset = 176;
    static constexpr int32_t kUnsetCoordinate = -4096;
    static constexpr uint8_t kTitleScreenState = 3;

    // The program-wide instance.
    static GameData& Get();

    // Logs the start, makes slot 0 current, writes a fresh block and copies the saved block over it
    // when one is given at its full size (a shorter one is logged and left out). Returns the title
    // screen's state number.
    uint8_t Init(const uint8_t* saved = nullptr, size_t savedSize = 0);
    // A fresh block: every slot's location at state 255, level 255, byte 4 1, x and y unset.
    void MakeFresh();

    uint8_t CurrentSlot() const { return m_currentSlot; }
    // Slots past the last are refused (the current one stays).
    bool SetCurrentSlot(uint8_t slot);

    // The current slot's location, read and written in place.
    GameLocation Location() const;
    void SetLocation(const GameLocation& location);
    GameLocation SlotLocation(uint8_t slot) const;

    // Lookup2Hash of bytes 4..535, stored at byte 0.
    uint32_t ComputeChecksum() const;
    void StoreChecksum();

    const uint8_t* Block() const { return m_block; }
    uint8_t* Block() { return m_block; }

private:
    uint8_t m_currentSlot = 0;
    uint8_t m_block[kBlockSize] = {};
};
