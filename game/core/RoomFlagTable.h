// The level's one-frame message board: posts under a (bank, id) key become visible to every reader in
// the next frame and are gone the frame after. The first poster of a frame wins.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

struct RoomFlag {
    static constexpr uint32_t kPayloadSize = 32;

    RoomFlag() = default;
    // A general post: the two 64-bit words at payload bytes 16 and 24.
    RoomFlag(uint64_t wordA, uint64_t wordB);

    void Clear();
    // The 32 payload bytes into out.
    void CopyPayload(uint8_t* out) const;

    uint8_t Value() const { return payload[0]; }
    uint32_t Bank1Word(uint32_t n) const; // n 0 or 1: bytes 8, 12
    // The two bank-1 words read back as a 20.12 point.
    FixedVec2 Bank1Point() const;
    uint64_t GeneralWord(uint32_t n) const; // n 0 or 1: bytes 16, 24

    uint8_t state = 0; // 0 posted this frame, 1 visible
    uint8_t payload[kPayloadSize] = {};
};

class RoomFlagTable {
public:
    static constexpr uint32_t kBanks = 4;
    static constexpr uint32_t kIds = 256;
    static constexpr uint32_t kEntries = kBanks * kIds;

    RoomFlagTable() = default;
    ~RoomFlagTable();
    RoomFlagTable(const RoomFlagTable&) = delete;
    RoomFlagTable& operator=(const RoomFlagTable&) = delete;

    // Each is refused (false, logged) for bank > 3 or id > 255, and ignored (false) when the key holds a
    // record already.
    bool Post(uint32_t bank, uint32_t id, uint64_t wordA, uint64_t wordB);
    bool PostValue(uint32_t bank, uint32_t id, uint8_t value);
    bool PostBank1(uint32_t id, uint32_t wordA, uint32_t wordB);
    bool PostBank1(uint32_t id, const FixedVec2& point);
    // An empty event: a cleared record, visible for one frame like any post.
    bool Raise(uint32_t bank, uint32_t id) { return Post(bank, id, 0, 0); }

    // The visible record of a key, none otherwise.
    RoomFlag* GetVisible(uint32_t bank, uint32_t id);
    // The record of an entry whatever its state.
    RoomFlag* Entry(uint32_t index) { return index < kEntries ? m_entries[index] : nullptr; }

    // Once per frame: posted records become visible, visible ones are deleted.
    void Sweep();
    // The stamp of the last sweep, 0 before the first. No two sweeps of any tables share a stamp, so a
    // record keeps the stamp of the sweep that made it visible for as long as it is visible: a reader
    // that remembers it can tell a record it has acted on from a new one, even while a frozen world
    // skips the sweeps or after the level and its table changed.
    uint32_t SweepStamp() const { return m_sweepStamp; }

private:
    RoomFlag* NewEntry(uint32_t bank, uint32_t id);

    RoomFlag* m_entries[kEntries] = {};
    uint32_t m_sweepStamp = 0;
    static uint32_t s_lastSweepStamp;
};
