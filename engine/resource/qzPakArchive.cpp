/*
 * Checks a pak image held in memory and turns its entry table into a list of views. Parse runs
 * CheckHeader first, then walks the variable-length entries in order, since each one's position is
 * known only once the name before it has been measured. A bad header or entry logs a line, returns
 * false and leaves the list empty.
 */
#include "engine/resource/qzPakArchive.h"

#include <cstring>

#include "engine/core/qzLog.h"

namespace {

// Drops the entries gathered so far, so a failed parse never hands back a partial list.
bool BrokenEntry(const char* label, const char* what, uint32_t index, std::vector<qzPakEntryView>* entries) {
    qzPrintf("qzPakArchive::Parse(ERROR) : %s: %s (entry %u)\n", label ? label : "pak", what, index);
    entries->clear();
    return false;
}

bool NotAPak(const char* label, const char* what, uint64_t fileSize) {
    qzPrintf("qzPakArchive::CheckHeader(ERROR) : %s is not a pak: %s (%llu bytes)\n", label ? label : "pak",
             what, static_cast<unsigned long long>(fileSize));
    return false;
}

} // namespace

// Reads only the header from bytes; fileSize is just compared against, so the rest of the file
// need not be loaded yet.
bool qzPakArchive::CheckHeader(const uint8_t* bytes, uint64_t fileSize, const char* label) {
    if (!bytes || fileSize < sizeof(qzPakHeader)) return NotAPak(label, "shorter than its header", fileSize);
    qzPakHeader header;
    std::memcpy(&header, bytes, sizeof header);
    // Every entry takes at least 32 bytes.
    if (header.entryCount > (fileSize - sizeof(qzPakHeader)) / PakEntrySize(0))
        return NotAPak(label, "entry count larger than the file", fileSize);
    // Summed in 64 bits so that a large offset cannot wrap round and pass the check below.
    const uint64_t dataArea = uint64_t{kPakDataAreaBase} + header.dataOffset;
    if (dataArea > fileSize) return NotAPak(label, "data area past the end", fileSize);
    // With no entries nothing lies in the data area: an empty pak ends where its data area begins.
    if (header.entryCount == 0 && fileSize > dataArea)
        return NotAPak(label, "no entries, yet bytes past its header", fileSize);
    return true;
}

bool qzPakArchive::Parse(uint8_t* bytes, uint32_t size, uint32_t maxNameLength, const char* label,
                         std::vector<qzPakEntryView>* entries) {
    entries->clear();
    // Also refuses a count the bytes cannot hold before room is reserved for it.
    if (!CheckHeader(bytes, size, label)) return false;
    qzPakHeader header;
    std::memcpy(&header, bytes, sizeof header);
    entries->reserve(header.entryCount);

    const uint64_t dataArea = uint64_t{kPakDataAreaBase} + header.dataOffset;
    uint64_t pos = sizeof(qzPakHeader);
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        if (pos + sizeof(qzPakEntryHeader) > size) return BrokenEntry(label, "entry past the end", i, entries);
        qzPakEntryHeader entry;
        std::memcpy(&entry, bytes + pos, sizeof entry);
        const uint64_t nameAt = pos + sizeof(qzPakEntryHeader);
        // Cannot underflow after the check above, but may be 0; memchr then finds nothing and the
        // entry is refused.
        const uint64_t searchable = size - nameAt;
        // The extra byte is for the terminator: with maxNameLength 63, 64 bytes are searched, so a
        // 63-character name passes and a 64-character one fails.
        const uint64_t limit =
            searchable < uint64_t{maxNameLength} + 1 ? searchable : uint64_t{maxNameLength} + 1;
        const char* name = reinterpret_cast<const char*>(bytes + nameAt);
        const void* nul = std::memchr(name, 0, limit);
        if (!nul) return BrokenEntry(label, "entry name not terminated or too long", i, entries);
        const uint32_t nameLength = static_cast<uint32_t>(static_cast<const char*>(nul) - name);
        if (nameLength == 0) return BrokenEntry(label, "empty entry name", i, entries);
        const uint64_t next = nameAt + PakNameFieldSize(nameLength);
        if (next > size) return BrokenEntry(label, "entry name field past the end", i, entries);
        const uint64_t dataAt = dataArea + entry.offset;
        if (dataAt + entry.size > size) return BrokenEntry(label, "entry data outside the file", i, entries);
        // Built from pointers into bytes, so the buffer must outlive the entries.
        entries->push_back({name, nameLength, bytes + dataAt, entry.size});
        pos = next;
    }
    return true;
}
