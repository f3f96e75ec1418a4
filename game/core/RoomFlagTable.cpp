/*
 * Stores short-lived records in a table of owned pointers, one slot per bank and id. The Post
 * methods all go through NewEntry, which creates a zeroed record in state 0, and then fill their
 * own part of the payload. Sweep moves a record to state 1, where GetVisible finds it, and the
 * following Sweep deletes it.
 */
#include "game/core/RoomFlagTable.h"

#include <cstring>
#include <new>

#include "engine/core/qzLog.h"

RoomFlag::RoomFlag(uint64_t wordA, uint64_t wordB) {
    std::memcpy(payload + 16, &wordA, 8);
    std::memcpy(payload + 24, &wordB, 8);
}

void RoomFlag::Clear() {
    state = 0;
    std::memset(payload, 0, sizeof(payload));
}

void RoomFlag::CopyPayload(uint8_t* out) const {
    std::memcpy(out, payload, sizeof(payload));
}

uint32_t RoomFlag::Bank1Word(uint32_t n) const {
    uint32_t w = 0;
    // Only the low bit of n counts, so the read stays inside bytes 8 to 15 whatever is passed.
    std::memcpy(&w, payload + 8 + 4 * (n & 1), 4);
    return w;
}

FixedVec2 RoomFlag::Bank1Point() const {
    return FixedVec2{Fixed(Bank1Word(0)), Fixed(Bank1Word(1))};
}

uint64_t RoomFlag::GeneralWord(uint32_t n) const {
    uint64_t w = 0;
    std::memcpy(&w, payload + 16 + 8 * (n & 1), 8);
    return w;
}

RoomFlagTable::~RoomFlagTable() {
    for (RoomFlag*& entry : m_entries) {
        delete entry;
        entry = nullptr;
    }
}

RoomFlag* RoomFlagTable::NewEntry(uint32_t bank, uint32_t id) {
    if (bank >= kBanks || id >= kIds) {
        qzPrintf("RoomFlagTable: refused post to bank %u id %u\n", bank, id);
        return nullptr;
    }
    // The id is below 256, so the key is unique: bank 2, id 5 is slot 517. The reference lets the
    // assignment below fill the slot itself.
    RoomFlag*& entry = m_entries[bank << 8 | id];
    // A visible record also holds its slot, so a post made while it is visible is dropped, and the
    // key is free again only after the sweep that deletes it.
    if (entry) return nullptr;
    entry = new (std::nothrow) RoomFlag();
    return entry;
}

bool RoomFlagTable::Post(uint32_t bank, uint32_t id, uint64_t wordA, uint64_t wordB) {
    RoomFlag* flag = NewEntry(bank, id);
    if (!flag) return false;
    std::memcpy(flag->payload + 16, &wordA, 8);
    std::memcpy(flag->payload + 24, &wordB, 8);
    return true;
}

bool RoomFlagTable::PostValue(uint32_t bank, uint32_t id, uint8_t value) {
    RoomFlag* flag = NewEntry(bank, id);
    if (!flag) return false;
    flag->payload[0] = value;
    return true;
}

bool RoomFlagTable::PostBank1(uint32_t id, uint32_t wordA, uint32_t wordB) {
    RoomFlag* flag = NewEntry(1, id);
    if (!flag) return false;
    std::memcpy(flag->payload + 8, &wordA, 4);
    std::memcpy(flag->payload + 12, &wordB, 4);
    return true;
}

bool RoomFlagTable::PostBank1(uint32_t id, const FixedVec2& point) {
    return PostBank1(id, uint32_t(point.x), uint32_t(point.y));
}

// The table keeps ownership; the pointer must not be held past the next Sweep, which deletes the
// record.
RoomFlag* RoomFlagTable::GetVisible(uint32_t bank, uint32_t id) {
    if (bank >= kBanks || id >= kIds) return nullptr;
    RoomFlag* flag = m_entries[bank << 8 | id];
    return flag && flag->state == 1 ? flag : nullptr;
}

uint32_t RoomFlagTable::s_lastSweepStamp = 0;

void RoomFlagTable::Sweep() {
    // 0 stays "never swept" when the stamps wrap.
    if (++s_lastSweepStamp == 0) ++s_lastSweepStamp;
    // The counter is shared by all tables and each keeps a copy of its own last value, so a reader
    // moving to another table does not meet a stamp it remembers.
    m_sweepStamp = s_lastSweepStamp;
    for (RoomFlag*& entry : m_entries) {
        if (!entry) continue;
        if (entry->state == 0) {
            entry->state = 1;
        } else {
            delete entry;
            entry = nullptr;
        }
    }
}
