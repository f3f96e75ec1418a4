#include "engine/resource/qzPakArchive.h"

#include <cstring>

#include "engine/core/qzLog.h"

namespace {

bool Broken(const char* label, const char* what, uint32_t index, std::vector<qzPakEntryView>* entries) {
    qzPrintf("qzPakArchive::Parse(ERROR) : %s: %s (entry %u)\n", label ? label : "pak", what, index);
    entries->clear();
    return false;
}

} // namespace

bool qzPakArchive::Parse(uint8_t* bytes, uint32_t size, uint32_t maxNameLength, const char* label,
                         std::vector<qzPakEntryView>* entries) {
    entries->clear();
    if (!bytes || size < sizeof(qzPakHeader)) return Broken(label, "shorter than its header", 0, entries);
    qzPakHeader header;
    std::memcpy(&header, bytes, sizeof header);
    // Every entry takes at least 32 bytes: refuse a count the bytes cannot hold before reserving room.
    const uint64_t room = (size - sizeof(qzPakHeader)) / PakEntrySize(0);
    if (header.entryCount > room) return Broken(label, "entry count larger than the file", 0, entries);
    entries->reserve(header.entryCount);

    const uint64_t dataArea = uint64_t{kPakDataAreaBase} + header.dataOffset;
    uint64_t pos = sizeof(qzPakHeader);
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        if (pos + sizeof(qzPakEntryHeader) > size) return Broken(label, "entry past the end", i, entries);
        qzPakEntryHeader entry;
        std::memcpy(&entry, bytes + pos, sizeof entry);
        const uint64_t nameAt = pos + sizeof(qzPakEntryHeader);
        const uint64_t searchable = size - nameAt;
        const uint64_t limit =
            searchable < uint64_t{maxNameLength} + 1 ? searchable : uint64_t{maxNameLength} + 1;
        const char* name = reinterpret_cast<const char*>(bytes + nameAt);
        const void* nul = std::memchr(name, 0, limit);
        if (!nul) return Broken(label, "entry name not terminated or too long", i, entries);
        const uint32_t nameLength = static_cast<uint32_t>(static_cast<const char*>(nul) - name);
        if (nameLength == 0) return Broken(label, "empty entry name", i, entries);
        const uint64_t next = nameAt + PakNameFieldSize(nameLength);
        if (next > size) return Broken(label, "entry name field past the end", i, entries);
        const uint64_t dataAt = dataArea + entry.offset;
        if (dataAt + entry.size > size) return Broken(label, "entry data outside the file", i, entries);
        entries->push_back({name, nameLength, bytes + dataAt, entry.size});
        pos = next;
    }
    return true;
}
