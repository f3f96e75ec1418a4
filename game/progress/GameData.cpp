/*
 * Keeps the progress of three save slots packed in one byte block and serves it through accessors
 * that work on the current slot. A caller picks the slot with SetCurrentSlot; the accessors then
 * add the slot times a stride to a fixed offset, copy bytes in or out, and mask where several
 * values share a word. Setters for gems, potions, vials and item bits also test achievements.
 * Changes stay in memory, with the stored checksum out of date, until StoreChecksum runs. Save
 * does that and hands over to SaveGame, which copies the block and queues the write.
 */
#include "game/progress/GameData.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/platform/AnalyticsQueue.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/SaveGame.h"

namespace {

constexpr uint32_t kOldMoneybags = 4;
constexpr uint32_t kGotTheTouch = 5;
constexpr uint32_t kYakketyYak = 14;
constexpr uint32_t kEnoughForEveryone = 24;
// Items 6, 9, 12 and 17 to 23.
constexpr uint32_t kTouchItems = 0xfe1240;
// The gem word packs four things: gems in bits 0 to 9, heart holders in bits 10 to 12, then these
// two flags. Any write to the word must keep the bits it does not own.
constexpr uint16_t kAlwaysRunBit = 1u << 13;
constexpr uint16_t kStartedBit = 1u << 14;

// Because one number serves as both spacing and width, the slots of a list lie side by side with
// no gap. Width times 8 is also the number of valid bit indexes, 32 for list 0 and 8 for list 1.
struct ListLayout {
    size_t offset;
    size_t stride; // also the width in bytes
};
// Flag lists 0..6.
constexpr ListLayout kLists[7] = {
    {GameData::kList0Offset, 4}, {GameData::kList1Offset, 1}, {GameData::kList2Offset, 8},
    {GameData::kList3Offset, 4}, {GameData::kList4Offset, 8}, {GameData::kList5Offset, 4},
    {GameData::kList6Offset, 8},
};

// Copies instead of casting a pointer, because the block is a plain byte array that follows a
// one-byte member and so has no alignment to rely on.
template <typename T> T Read(const uint8_t* block, size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}
template <typename T> void Write(uint8_t* block, size_t offset, T value) {
    std::memcpy(block + offset, &value, sizeof value);
}

// Widens a list of 1, 4 or 8 bytes to 64 bits so one code path serves every width. The copy fills
// the first bytes of a zeroed word, which are the low bits on a little-endian machine.
uint64_t ReadList(const uint8_t* block, const ListLayout& list, uint8_t slot) {
    uint64_t bits = 0;
    std::memcpy(&bits, block + list.offset + list.stride * slot, list.stride);
    return bits;
}
void WriteList(uint8_t* block, const ListLayout& list, uint8_t slot, uint64_t bits) {
    std::memcpy(block + list.offset + list.stride * slot, &bits, list.stride);
}

} // namespace

GameData& GameData::Get() {
    static GameData data;
    return data;
}

// The checksum word is left at zero, so StoreChecksum must follow before the block is compared or
// stored. The current slot is not changed.
void GameData::MakeFresh() {
    std::memset(m_block, 0, sizeof m_block);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        GameLocation fresh = {};
        fresh.stateNumber = 255;
        fresh.reserved4 = 1;
        fresh.levelIndex = 255;
        fresh.x = kUnsetCoordinate;
        fresh.y = kUnsetCoordinate;
        std::memcpy(m_block + kLocationOffset + 16 * slot, &fresh, sizeof fresh);
    }
}

uint8_t GameData::Init() {
    const SaveData* data = SaveGame::Data();
    return data ? Init(data->gameData, sizeof data->gameData) : Init(nullptr, 0);
}

// The fresh block is written first, so a missing or short save still leaves usable locations. The
// saved checksum is not compared here; SaveGame::PollLoad does that when a load finishes.
uint8_t GameData::Init(const uint8_t* saved, size_t savedSize) {
    qzPrintf("\n\n\n\n\n\n\n\n\n\n\n\nGameData::Init()\n");
    m_currentSlot = 0;
    MakeFresh();
    if (saved) {
        if (savedSize >= kBlockSize)
            std::memcpy(m_block, saved, kBlockSize);
        else
            qzPrintf("GameData::Init: saved block of %zu bytes is too short, keeping a fresh one\n",
                     savedSize);
    }
    return kTitleScreenState;
}

// Replaces the progress of all three slots, so changes not yet copied into the save data are lost.
// The current slot number stays.
void GameData::ReloadFromSave() {
    if (const SaveData* data = SaveGame::Data()) std::memcpy(m_block, data->gameData, kBlockSize);
}

void GameData::Save() {
    StoreChecksum();
    SaveGame::Save(false);
}

void GameData::DeleteData() {
    qzPrintf("GameData::DeleteData()\n");
    // ClearSlot makes the slot it clears the current one, so after this loop slot 2 is current and
    // has to be set back to 0.
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) ClearSlot(slot);
    m_block[kSharedByteOffset] = 0;
    m_currentSlot = 0;
    StoreChecksum();
    SaveGame::Save(false);
}

bool GameData::SetCurrentSlot(uint8_t slot) {
    if (slot >= kSlotCount) return false;
    m_currentSlot = slot;
    return true;
}

GameLocation GameData::SlotLocation(uint8_t slot) const {
    GameLocation location;
    // The remainder keeps the read inside the three records: slot 3 reads slot 0.
    std::memcpy(&location, m_block + kLocationOffset + 16 * (slot % kSlotCount), sizeof location);
    return location;
}

GameLocation GameData::Location() const {
    return SlotLocation(m_currentSlot);
}

void GameData::SetLocation(const GameLocation& location) {
    std::memcpy(m_block + kLocationOffset + 16 * m_currentSlot, &location, sizeof location);
}

uint32_t GameData::PlayTime() const {
    return Read<uint32_t>(m_block, kPlayTimeOffset + 4 * m_currentSlot);
}

// Both conditions are needed: a slot marked as started but with no frame counted yet still reads
// as a new file.
bool GameData::SlotInUse() const {
    return (Read<uint16_t>(m_block, kGemWordOffset + 2 * m_currentSlot) & kStartedBit) && PlayTime() != 0;
}

void GameData::MarkSlotStarted() {
    const size_t at = kGemWordOffset + 2 * m_currentSlot;
    Write<uint16_t>(m_block, at, uint16_t(Read<uint16_t>(m_block, at) | kStartedBit));
}

void GameData::AddPlayTimeFrame() {
    Write<uint32_t>(m_block, kPlayTimeOffset + 4 * m_currentSlot, PlayTime() + 1);
}

// Costume words are 80 bytes apart, unlike the tightly packed fields: slot 0 is at 276, slot 1 at
// 356 and slot 2 at 436.
uint32_t GameData::CostumeWord() const {
    return Read<uint32_t>(m_block, kCostumeOffset + 80 * m_currentSlot);
}

void GameData::SetCostumeWord(uint32_t costume) {
    Write<uint32_t>(m_block, kCostumeOffset + 80 * m_currentSlot, costume);
}

uint32_t GameData::TimerRecord() const {
    return Read<uint32_t>(m_block, kTimerRecordOffset + 4 * m_currentSlot);
}

void GameData::SetTimerRecord(uint32_t frames) {
    Write<uint32_t>(m_block, kTimerRecordOffset + 4 * m_currentSlot, frames);
}

// Resets field by field through the setters, which act on the current slot, so the slot is made
// current first and stays so afterwards. A slot past the last changes nothing. The checksum is not
// updated; callers do that once they are done.
void GameData::ClearSlot(uint8_t slot) {
    if (!SetCurrentSlot(slot)) return;
    const uint8_t s = m_currentSlot;
    uint16_t gemWord = Read<uint16_t>(m_block, kGemWordOffset + 2 * s);
    // Clears the three heart holder bits and stores 3 in them, while gems and the two flag bits
    // pass through unchanged.
    Write<uint16_t>(m_block, kGemWordOffset + 2 * s, uint16_t((gemWord & ~(7u << 10)) | (3u << 10)));
    SetGems(0);
    Write<uint32_t>(m_block, kPlayTimeOffset + 4 * s, 0);
    // Read again because SetGems has just rewritten the same word; the earlier copy would bring
    // the old gem count back.
    gemWord = Read<uint16_t>(m_block, kGemWordOffset + 2 * s);
    Write<uint16_t>(m_block, kGemWordOffset + 2 * s, uint16_t(gemWord | kAlwaysRunBit));
    SetPotions(0);
    SetVials(0);
    const uint16_t magicWord = Read<uint16_t>(m_block, kMagicWordOffset + 2 * s);
    // Clears bits 0 to 8, which include the jams and seals. The form levels start at bit 9 and are
    // reset separately below.
    Write<uint16_t>(m_block, kMagicWordOffset + 2 * s, uint16_t(magicWord & ~0x1FFu));
    m_block[kKeysOffset + s] = 0;
    gemWord = Read<uint16_t>(m_block, kGemWordOffset + 2 * s);
    Write<uint16_t>(m_block, kGemWordOffset + 2 * s, uint16_t(gemWord & ~kStartedBit));

    // Setting a level also sets an item bit, even for level 0, so these calls must come before the
    // loop that clears the item bits. Level 0 sends no analytics event.
    SetTransformationLevel(kForm_Monkey, 0);
    SetTransformationLevel(kForm_Elephant, 0);
    SetTransformationLevel(kForm_Mermaid, 0);

    m_block[kMagicOffset + s] = 100;
    m_block[kHealthOffset + s] = 12;
    m_block[kFormOffset + s] &= uint8_t(~3u);
    Write<int32_t>(m_block, kMapMarkerOffset + 8 * s, 0);
    Write<int32_t>(m_block, kMapMarkerOffset + 8 * s + 4, 0);

    // The loops stop below the width of their lists: list 0 has 32 bits and 18 are cleared here. A
    // flag added past one of these counts survives a clear unless the count is raised too.
    for (uint8_t i = 0; i < 18; ++i) SetBit(0, i, false);
    for (uint8_t i = 0; i < 6; ++i) SetBit(1, i, false);
    Write<uint32_t>(m_block, kTimerRecordOffset + 4 * s, 0);
    for (uint8_t i = 0; i < 43; ++i) SetBit(2, i, false);
    for (uint8_t i = 0; i < 50; ++i) SetBit(4, i, false);
    for (uint8_t i = 0; i < 22; ++i) SetBit(3, i, false);
    for (uint8_t i = 0; i < 30; ++i) SetBit(5, i, false);
    for (uint8_t i = 0; i < 42; ++i) SetItemBit(i, false);

    std::memset(m_block + kList10Offset + 8 * s, 0, 8);
    m_block[kModeOffset + s] = 0;
    m_block[kSelectedItemOffset + s] = 0;
    // A new file owns item 14 from the start, so this must follow the loop that clears the item
    // bits.
    SetItemBit(14, true);

    // Starts from the stored record, so the valid byte and the two reserved fields keep their
    // values while the place itself is reset.
    GameLocation location = Location();
    location.stateNumber = kNewFileState;
    location.levelIndex = 255;
    location.room = 0;
    location.playfield = 0;
    location.x = kUnsetCoordinate;
    location.y = kUnsetCoordinate;
    SetLocation(location);
    std::memset(m_block + kList10Offset + 8 * s, 0, 8);
    m_block[kModeOffset + s] = 0;
    Write<uint32_t>(m_block, kCostumeOffset + 80 * s, 0);
}

// Copies raw bytes, so no achievement is tested and the current slot does not move. Equal slots
// are refused because memcpy must not be given overlapping ranges. The shared byte belongs to no
// slot and is left out, and the checksum has to be stored afterwards. A new per-slot field needs a
// line here.
void GameData::CopySlot(uint8_t from, uint8_t to) {
    if (from >= kSlotCount || to >= kSlotCount || from == to) return;
    auto copy = [&](size_t offset, size_t stride) {
        std::memcpy(m_block + offset + stride * to, m_block + offset + stride * from, stride);
    };
    copy(kGemWordOffset, 2);
    copy(kCounterOffset, 1);
    copy(kMagicWordOffset, 2);
    copy(kFormOffset, 1);
    for (const ListLayout& list : kLists) copy(list.offset, list.stride);
    copy(kPlayTimeOffset, 4);
    copy(kTimerRecordOffset, 4);
    copy(kSelectedItemOffset, 1);
    copy(kKeysOffset, 1);
    copy(kLocationOffset, 16);
    copy(kHealthOffset, 1);
    copy(kMagicOffset, 1);
    copy(kMapMarkerOffset, 8);
    copy(kList10Offset, 8);
    copy(kModeOffset, 1);
    // The costume words lie 80 bytes apart but are 4 wide.
    std::memcpy(m_block + kCostumeOffset + 80 * to, m_block + kCostumeOffset + 80 * from, 4);
}

// Lists 0 to 6 are real bit lists. The higher numbers are questions answered from other fields,
// and numbers without a case here, such as 7 or kList_NpcTalked, test false.
bool GameData::TestFlag(uint8_t list, uint8_t index) const {
    const uint8_t s = m_currentSlot;
    if (list < 7) {
        const ListLayout& layout = kLists[list];
        if (index >= layout.stride * 8) return false;
        return (ReadList(m_block, layout, s) >> index) & 1;
    }
    // Warps take a whole byte each, and any value but zero counts as set. With two warps set, both
    // kList_AnyWarp and kList_ManyWarps are true; with one, only the first is.
    const uint8_t* warps = m_block + kList10Offset + 8 * s;
    switch (list) {
    case kList_Costume:
        return Read<uint32_t>(m_block, kCostumeOffset + 80 * s) != 0;
    case kList_Warp:
        return index < 8 && warps[index] != 0;
    case kList_ManyWarps:
    case kList_AnyWarp: {
        const auto set = std::count_if(warps, warps + 8, [](uint8_t b) { return b != 0; });
        return list == kList_AnyWarp ? set > 0 : set > 1;
    }
    default:
        return false;
    }
}

void GameData::SetBit(uint8_t list, uint8_t index, bool value) {
    if (list >= 7) return;
    const ListLayout& layout = kLists[list];
    if (index >= layout.stride * 8) return;
    uint64_t bits = ReadList(m_block, layout, m_currentSlot);
    // The one is widened before the shift because lists 2, 4 and 6 have indexes up to 63, past
    // what a 32-bit shift can reach.
    const uint64_t bit = uint64_t(1) << index;
    bits = value ? bits | bit : bits & ~bit;
    WriteList(m_block, layout, m_currentSlot, bits);
}

// Sends each list to its own setter so that side effects are kept: list 6 must go through
// SetItemBit, or the item achievement would not be tested. Warps and talked-to characters can be
// set but not cleared here; a false value for them is ignored, as are the lists that can only be
// tested.
void GameData::SetFlag(uint8_t list, uint8_t index, bool value) {
    qzPrintf("list: %u, Field: %u\n", unsigned(list), unsigned(index));
    if (list == 6) {
        SetItemBit(index, value);
    } else if (list < 7) {
        SetBit(list, index, value);
    } else if (list == kList_Warp) {
        if (value && index < 8) m_block[kList10Offset + 8 * m_currentSlot + index] = 1;
    } else if (list == kList_NpcTalked) {
        if (value) SetNpcTalked(index);
    }
}

// Clamps before packing, since ten bits could hold up to 1023. A count of 1200 is stored as 999,
// which also completes the achievement; heart holders and flags in the upper bits are kept.
void GameData::SetGems(uint32_t count) {
    const size_t at = kGemWordOffset + 2 * m_currentSlot;
    const uint32_t gems = std::min<uint32_t>(count, 999);
    Write<uint16_t>(m_block, at, uint16_t((Read<uint16_t>(m_block, at) & ~0x3FFu) | gems));
    if (gems == 999) CompleteAchievement(kOldMoneybags);
}

// Keeps the low four bits without clamping, so 15 is the largest count that survives and 16 would
// store 0. The achievement needs both counters at 9 or more, so SetVials makes the same test and
// the order of the two calls does not matter.
void GameData::SetPotions(uint8_t count) {
    uint8_t& counter = m_block[kCounterOffset + m_currentSlot];
    counter = uint8_t((counter & 0xF0) | (count & 0x0F));
    if (Potions() >= 9 && Vials() >= 9) CompleteAchievement(kEnoughForEveryone);
}

void GameData::SetVials(uint8_t count) {
    uint8_t& counter = m_block[kCounterOffset + m_currentSlot];
    counter = uint8_t((counter & 0x0F) | ((count & 0x0F) << 4));
    if (Potions() >= 9 && Vials() >= 9) CompleteAchievement(kEnoughForEveryone);
}

void GameData::SetMagicJams(uint8_t count) {
    const size_t at = kMagicWordOffset + 2 * m_currentSlot;
    Write<uint16_t>(m_block, at, uint16_t((Read<uint16_t>(m_block, at) & ~0x1Fu) | (count & 31u)));
}

void GameData::SetMagicSeals(uint8_t count) {
    const size_t at = kMagicWordOffset + 2 * m_currentSlot;
    // Seals are the two bits 7 and 8, so the range is 0 to 3. Jams below and form levels above are
    // preserved.
    Write<uint16_t>(m_block, at, uint16_t((Read<uint16_t>(m_block, at) & ~(3u << 7)) | ((count & 3u) << 7)));
}

// Each form has two bits of the magic word, starting at bit 9. For the Elephant at level 2 the
// shift is 11, so 0x1000 is merged in. Forms past the Mermaid are refused, which also keeps the
// name lookup inside its table.
void GameData::SetTransformationLevel(uint8_t form, uint8_t level) {
    static constexpr const char* kNames[3] = {"Monkey", "Elephant", "Mermaid"};
    if (form > kForm_Mermaid) return;
    const uint32_t shift = 9 + 2 * form;
    const size_t at = kMagicWordOffset + 2 * m_currentSlot;
    const uint32_t stored = level & 3u;
    Write<uint16_t>(m_block, at,
                    uint16_t((Read<uint16_t>(m_block, at) & ~(3u << shift)) | (stored << shift)));
    SetItemBit(uint8_t(33 + form + level), true);
    if (level != 0) AnalyticsSendEvent("Player", "Transformations", kNames[form], level);
}

void GameData::SetItemBit(uint8_t index, bool value) {
    SetBit(6, index, value);
    TestItemAchievement();
}

void GameData::TestItemAchievement() {
    if (IsAchievementUnlocked(kGotTheTouch)) return;
    // The low half of the list is enough, as the highest item in the mask is 23.
    const uint32_t low = uint32_t(ReadList(m_block, kLists[6], m_currentSlot));
    if ((low & kTouchItems) == kTouchItems) CompleteAchievement(kGotTheTouch);
}

// The talked-to bits live in the achievement's own record, not in the slot, so all save files add
// to one set and ClearSlot leaves it alone. Indexes 0 to 14 give 0x7FFF; adding 15 makes 0xFFFF
// and completes it. Once unlocked, nothing more is recorded.
void GameData::SetNpcTalked(uint8_t index) {
    if (index >= 16 || IsAchievementUnlocked(kYakketyYak)) return;
    qzPrintf("Setting NPCTalked %d\n", int(index));
    AchievementRecord* record = GetAchievementRecord(kYakketyYak);
    if (!record) return;
    record->progress[0] |= 1u << index;
    if (record->progress[0] == 0xFFFF) CompleteAchievement(kYakketyYak);
}

uint16_t GameData::Gems() const {
    return Read<uint16_t>(m_block, kGemWordOffset + 2 * m_currentSlot) & 0x3FF;
}
uint8_t GameData::HeartHolders() const {
    return (Read<uint16_t>(m_block, kGemWordOffset + 2 * m_currentSlot) >> 10) & 7;
}
uint8_t GameData::Potions() const {
    return m_block[kCounterOffset + m_currentSlot] & 0x0F;
}
uint8_t GameData::Vials() const {
    return m_block[kCounterOffset + m_currentSlot] >> 4;
}
uint8_t GameData::MagicJams() const {
    return Read<uint16_t>(m_block, kMagicWordOffset + 2 * m_currentSlot) & 31;
}
uint8_t GameData::MagicSeals() const {
    return (Read<uint16_t>(m_block, kMagicWordOffset + 2 * m_currentSlot) >> 7) & 3;
}
uint8_t GameData::TransformationLevel(uint8_t form) const {
    if (form > kForm_Mermaid) return 0;
    return (Read<uint16_t>(m_block, kMagicWordOffset + 2 * m_currentSlot) >> (9 + 2 * form)) & 3;
}

// Starts after the four bytes that hold the result, as the sum cannot cover itself. BlockChecksum
// in SaveGame.cpp hashes the stored copy with the same function and seed, so the two must change
// together.
uint32_t GameData::ComputeChecksum() const {
    return Lookup2Hash(m_block + 4, kBlockSize - 4, 0);
}

uint32_t GameData::StoredChecksum() const {
    return Read<uint32_t>(m_block, 0);
}

void GameData::StoreChecksum() {
    Write<uint32_t>(m_block, 0, ComputeChecksum());
}
