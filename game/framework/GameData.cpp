/*
 * Keeps the three save slots in one byte block, with a checksum in the first four bytes and the
 * 16-byte location records from byte 176 on. Records are copied in and out because the byte array
 * promises no alignment for them, so a changed copy counts only after SetLocation. StoreChecksum
 * has to follow the last write, or the stored sum goes stale.
 */
#include "game/framework/GameData.h"

#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"

GameData& GameData::Get() {
    static GameData data;
    return data;
}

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

uint8_t GameData::Init(const uint8_t* saved, size_t savedSize) {
    qzPrintf("\n\n\n\n\n\n\n\n\n\n\n\nGameData::Init()\n");
    m_currentSlot = 0;
    MakeFresh();
    if (saved) {
        // A longer save is accepted, but only its first 536 bytes are used.
        if (savedSize >= kBlockSize)
            std::memcpy(m_block, saved, kBlockSize);
        else
            qzPrintf("GameData::Init: saved block of %zu bytes is too short, keeping a fresh one\n",
                     savedSize);
    }
    return kTitleScreenState;
}

bool GameData::SetCurrentSlot(uint8_t slot) {
    if (slot >= kSlotCount) return false;
    m_currentSlot = slot;
    return true;
}

// The index wraps, so slot 4 reads slot 1 at byte 192.
GameLocation GameData::SlotLocation(uint8_t slot) const {
    GameLocation location;
    std::memcpy(&location, m_block + kLocationOffset + 16 * (slot % kSlotCount), sizeof location);
    return location;
}

GameLocation GameData::Location() const {
    return SlotLocation(m_currentSlot);
}

void GameData::SetLocation(const GameLocation& location) {
    std::memcpy(m_block + kLocationOffset + 16 * m_currentSlot, &location, sizeof location);
}

uint32_t GameData::ComputeChecksum() const {
    // Skips the sum's own four bytes, so storing it does not change the result.
    return Lookup2Hash(m_block + 4, kBlockSize - 4, 0);
}

void GameData::StoreChecksum() {
    const uint32_t sum = ComputeChecksum();
    std::memcpy(m_block, &sum, sizeof sum);
}
