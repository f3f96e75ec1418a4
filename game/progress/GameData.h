// The player's progress for the three save files, side by side in one 536-byte block: money, hearts,
// items, magic, forms, story and world flags, play time, the place the player is, health and magic. The
// whole game reads and writes the current slot through these accessors; the state stack and the doors
// pass the place to go next through the slot's location record.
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
    static constexpr int32_t kUnsetCoordinate = -4096;
    static constexpr uint8_t kTitleScreenState = 3;
    static constexpr uint8_t kNewFileState = 17;

    // Byte offsets of slot 0's fields; each per-slot field repeats at its own stride.
    static constexpr size_t kGemWordOffset = 4;       // u16, stride 2
    static constexpr size_t kCounterOffset = 10;      // u8: potions low nibble, vials high
    static constexpr size_t kMagicWordOffset = 14;    // u16, stride 2
    static constexpr size_t kFormOffset = 20;         // u8
    static constexpr size_t kList6Offset = 24;        // u64, stride 8: item bits
    static constexpr size_t kList5Offset = 48;        // u32, stride 4
    static constexpr size_t kList4Offset = 64;        // u64, stride 8: story flags
    static constexpr size_t kList3Offset = 88;        // u32, stride 4
    static constexpr size_t kList0Offset = 100;       // u32, stride 4
    static constexpr size_t kList1Offset = 112;       // u8
    static constexpr size_t kList2Offset = 120;       // u64, stride 8
    static constexpr size_t kPlayTimeOffset = 144;    // u32, stride 4
    static constexpr size_t kTimerRecordOffset = 156; // u32, stride 4
    static constexpr size_t kSelectedItemOffset = 168;
    static constexpr size_t kKeysOffset = 171;
    static constexpr size_t kLocationOffset = 176; // 16 bytes, stride 16
    static constexpr size_t kHealthOffset = 224;
    static constexpr size_t kMagicOffset = 227;
    static constexpr size_t kMapMarkerOffset = 232; // 2 x s32, stride 8
    static constexpr size_t kCostumeOffset = 276;   // u32, stride 80
    static constexpr size_t kSharedByteOffset = 496;
    static constexpr size_t kModeOffset = 504;   // u8
    static constexpr size_t kList10Offset = 507; // 8 bytes, stride 8

    // Flag list numbers of TestFlag and SetFlag.
    enum FlagList : uint8_t {
        kList_Costume = 8,
        kList_Warp = 10,
        kList_ManyWarps = 11,
        kList_AnyWarp = 12,
        kList_NpcTalked = 13,
    };
    enum Form : uint8_t { kForm_Monkey = 0, kForm_Elephant = 1, kForm_Mermaid = 2 };

    // The program-wide instance.
    static GameData& Get();

    // Logs the start, makes slot 0 current, writes a fresh block and copies the progress of the loaded
    // save data over it (none loaded: the block stays fresh). Returns the title screen's state number.
    uint8_t Init();
    // As Init, from a block given here when one is given at its full size (a shorter one is logged and
    // left out).
    uint8_t Init(const uint8_t* saved, size_t savedSize);
    // Copies the progress back from the loaded save data (nothing without one).
    void ReloadFromSave();
    // Stores the checksum and saves (the save data takes this block).
    void Save();
    // Every slot a new file, the shared byte cleared, slot 0 current, then saved.
    void DeleteData();
    // A fresh block: every slot's location at state 255, level 255, byte 4 1, x and y unset.
    void MakeFresh();
    // Makes the slot current and gives it a new file's values.
    void ClearSlot(uint8_t slot);
    // Copies every per-slot field of one slot into another.
    void CopySlot(uint8_t from, uint8_t to);

    uint8_t CurrentSlot() const { return m_currentSlot; }
    // Slots past the last are refused (the current one stays).
    bool SetCurrentSlot(uint8_t slot);

    // The current slot's location, read and written in place.
    GameLocation Location() const;
    void SetLocation(const GameLocation& location);
    GameLocation SlotLocation(uint8_t slot) const;

    // ---- flags of the current slot ----
    // A bit past its list's width, or a list without bits, tests clear and sets nothing.
    bool TestFlag(uint8_t list, uint8_t index) const;
    void SetFlag(uint8_t list, uint8_t index, bool value);
    bool TestList0Bit(uint8_t index) const { return TestFlag(0, index); }
    bool TestList1Bit(uint8_t index) const { return TestFlag(1, index); }
    bool TestList2Bit(uint8_t index) const { return TestFlag(2, index); }
    bool TestList3Bit(uint8_t index) const { return TestFlag(3, index); }
    bool TestList4Bit(uint8_t index) const { return TestFlag(4, index); }
    bool TestList5Bit(uint8_t index) const { return TestFlag(5, index); }
    bool TestList6Bit(uint8_t index) const { return TestFlag(6, index); }
    void SetList0Bit(uint8_t index, bool value) { SetBit(0, index, value); }
    void SetList1Bit(uint8_t index, bool value) { SetBit(1, index, value); }
    void SetList2Bit(uint8_t index, bool value) { SetBit(2, index, value); }
    void SetList3Bit(uint8_t index, bool value) { SetBit(3, index, value); }
    void SetList4Bit(uint8_t index, bool value) { SetBit(4, index, value); }
    void SetList5Bit(uint8_t index, bool value) { SetBit(5, index, value); }
    bool HasAnyList10Flag() const { return TestFlag(kList_AnyWarp, 0); }

    // ---- values of the current slot; the setters award their achievements ----
    void SetGems(uint32_t count);
    void SetPotions(uint8_t count);
    void SetVials(uint8_t count);
    void SetMagicJams(uint8_t count);
    void SetMagicSeals(uint8_t count);
    void SetTransformationLevel(uint8_t form, uint8_t level);
    void SetItemBit(uint8_t index, bool value);
    void SetNpcTalked(uint8_t index);

    uint16_t Gems() const;
    uint8_t HeartHolders() const;
    uint8_t Potions() const;
    uint8_t Vials() const;
    uint8_t MagicJams() const;
    uint8_t MagicSeals() const;
    uint8_t TransformationLevel(uint8_t form) const;
    uint8_t Health() const { return m_block[kHealthOffset + m_currentSlot]; }
    // Frames played in the current slot.
    uint32_t PlayTime() const;
    // The current slot has been started (bit 14 of its gem word) and played: the file select shows
    // its time rather than a new file.
    bool SlotInUse() const;
    void MarkSlotStarted();
    void AddPlayTimeFrame();
    // The current slot's best time of the timed challenge (frames left).
    uint32_t TimerRecord() const;
    void SetTimerRecord(uint32_t frames);
    uint8_t Magic() const { return m_block[kMagicOffset + m_currentSlot]; }
    // The current slot's costume word (the summer costume is 1).
    uint32_t CostumeWord() const;
    void SetCostumeWord(uint32_t costume);

    // Lookup2Hash of bytes 4..535, stored at byte 0.
    uint32_t ComputeChecksum() const;
    uint32_t StoredChecksum() const;
    void StoreChecksum();

    const uint8_t* Block() const { return m_block; }
    uint8_t* Block() { return m_block; }

    // The answer a script waits for from a panel (the warp list's chosen destination).
    uint8_t result = 0;

private:
    void SetBit(uint8_t list, uint8_t index, bool value);
    void TestItemAchievement();

    uint8_t m_currentSlot = 0;
    uint8_t m_block[kBlockSize] = {};
};
