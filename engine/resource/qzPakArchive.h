// The pak archive format: files packed behind a table of named entries, read whole into memory.
//
//   0   u32 data offset    the data area begins at byte 64 + data offset
//   4   u32 entry count
//   8   entries, back to back: 24 bytes (below) and the full name ("pak:file"), NUL-terminated and
//       zero padded to (name length + 8) rounded down to a multiple of 8
//
// A file's bytes lie at 64 + data offset + entry offset. The table may run past byte 64; the data
// offset then says how far the data area is pushed back behind it.
#pragma once

#include <cstdint>
#include <vector>

struct qzPakHeader {
    uint32_t dataOffset;
    uint32_t entryCount;
};
static_assert(sizeof(qzPakHeader) == 8);

// Fixed part of an entry, followed by its name.
struct qzPakEntryHeader {
    uint32_t handleSlot;  // 0 in the file; the engine keeps registered handles beside the bytes
    uint8_t reserved[12]; // not read
    uint32_t offset;      // within the data area
    uint32_t size;
};
static_assert(sizeof(qzPakEntryHeader) == 24);

constexpr uint32_t kPakDataAreaBase = 64;
constexpr uint32_t kPakGlobalPrefixLength = 7; // "global:"

// Bytes the name field of an entry takes for a name of this many characters.
constexpr uint32_t PakNameFieldSize(uint32_t nameLength) {
    return (nameLength + 8) & ~7u;
}
constexpr uint32_t PakEntrySize(uint32_t nameLength) {
    return static_cast<uint32_t>(sizeof(qzPakEntryHeader)) + PakNameFieldSize(nameLength);
}

// One entry of a checked pak; name and data point into the pak's bytes.
struct qzPakEntryView {
    const char* name;
    uint32_t nameLength;
    uint8_t* data;
    uint32_t size;
};

class qzPakArchive {
public:
    // Checks the header (bytes: the pak's first min(8, fileSize) bytes) against the size of the whole
    // pak, so a file that cannot be a pak is refused before its body is read: too short for a header,
    // more entries than the bytes hold, a data area past the end, or no entries yet bytes past the
    // header (a zeroed file). False with a log line naming the pak (label).
    static bool CheckHeader(const uint8_t* bytes, uint64_t fileSize, const char* label);
    // Checks every count, offset and size against the pak's bytes and lists the entries in order.
    // A name longer than maxNameLength characters counts as broken. False with a log line (label
    // names the pak) when anything lies outside the bytes; entries is then empty.
    static bool Parse(uint8_t* bytes, uint32_t size, uint32_t maxNameLength, const char* label,
                      std::vector<qzPakEntryView>* entries);
};
