/*
 * Collects named files in memory and lays them out as one pak: header, entry table, zero padding,
 * then the data area. Write first checks names and sizes the table, next places the files, and
 * only then fills the buffer, so a failure yields no partial output.
 */
#include "tools/qzPakWriter.h"

#include <cstdio>
#include <cstring>

#include "engine/resource/qzPakArchive.h"
#include "sys/os/os.h"

namespace {

// Works for any alignment above zero, not just powers of two: 10 with alignment 4 gives 12.
uint64_t RoundUp(uint64_t value, uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void PutPakU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Copies the bytes, so the caller may release its buffer afterwards. Duplicate names are kept as
// separate entries.
void qzPakWriter::Add(const std::string& fullName, const uint8_t* bytes, size_t size) {
    m_files.push_back({fullName, std::vector<uint8_t>(bytes, bytes + size)});
}

std::vector<uint8_t> qzPakWriter::Write() const {
    uint64_t tableEnd = sizeof(qzPakHeader);
    for (const File& file : m_files) {
        if (file.name.empty() || file.name.size() > kMaxNameLength ||
            file.name.find('\0') != std::string::npos) {
            std::fprintf(stderr, "qzPakWriter: bad entry name \"%s\"\n", file.name.c_str());
            return {};
        }
        tableEnd += PakEntrySize(static_cast<uint32_t>(file.name.size()));
    }
    // Never below kPakDataAreaBase, because the header stores the difference from that base as an
    // unsigned value.
    const uint64_t dataArea =
        RoundUp(tableEnd < kPakDataAreaBase ? kPakDataAreaBase : tableEnd, kDataAreaAlignment);
    std::vector<uint64_t> offsets;
    uint64_t dataSize = 0;
    for (const File& file : m_files) {
        dataSize = RoundUp(dataSize, kFileAlignment);
        offsets.push_back(dataSize);
        dataSize += file.bytes.size();
    }
    const uint64_t total = dataArea + dataSize;
    // Once the total fits 32 bits, so do the offsets and sizes narrowed below.
    if (total > 0xFFFFFFFFu) {
        std::fprintf(stderr, "qzPakWriter: %llu bytes do not fit a pak\n",
                     static_cast<unsigned long long>(total));
        return {};
    }

    std::vector<uint8_t> out(total, 0);
    PutPakU32(&out[0], static_cast<uint32_t>(dataArea - kPakDataAreaBase));
    PutPakU32(&out[4], static_cast<uint32_t>(m_files.size()));
    size_t pos = sizeof(qzPakHeader);
    for (size_t i = 0; i < m_files.size(); ++i) {
        const File& file = m_files[i];
        PutPakU32(&out[pos + offsetof(qzPakEntryHeader, offset)], static_cast<uint32_t>(offsets[i]));
        PutPakU32(&out[pos + offsetof(qzPakEntryHeader, size)], static_cast<uint32_t>(file.bytes.size()));
        std::memcpy(&out[pos + sizeof(qzPakEntryHeader)], file.name.data(), file.name.size());
        pos += PakEntrySize(static_cast<uint32_t>(file.name.size()));
        // An empty last file has an offset equal to the end of the buffer, where indexing would be
        // out of range.
        if (!file.bytes.empty())
            std::memcpy(&out[dataArea + offsets[i]], file.bytes.data(), file.bytes.size());
    }
    return out;
}

bool qzPakWriter::WriteFile(const char* path) const {
    const std::vector<uint8_t> bytes = Write();
    // A pak without files still has its header, so empty bytes mean that Write failed.
    if (bytes.empty()) return false;
    return sys::WriteWholeFile(path, bytes.data(), bytes.size());
}
