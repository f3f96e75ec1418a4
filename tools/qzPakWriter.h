// Writes pak archives.
//
// Layout: the 8-byte header, the entries in the order they were added (24 bytes each, then the name
// zero padded to (length + 8) rounded down to 8), then the data area. The data area starts at the
// first multiple of 64 at or after the end of the entry table, and never before byte 64; the header's
// data offset is that start minus 64 (0 while header and table fit in the first 64 bytes). Files lie
// in the data area in the order added, each at a multiple of 16 from its start, zero filled between.
// Entry handle slots and reserved bytes are 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class qzPakWriter {
public:
    static constexpr uint32_t kFileAlignment = 16;
    static constexpr uint32_t kDataAreaAlignment = 64;
    // The engine keeps names in 128-byte buffers.
    static constexpr size_t kMaxNameLength = 127;

    // fullName is "pak:file" (or any name the engine acquires).
    void Add(const std::string& fullName, const uint8_t* bytes, size_t size);
    void Add(const std::string& fullName, const std::vector<uint8_t>& bytes) {
        Add(fullName, bytes.data(), bytes.size());
    }
    void Add(const std::string& fullName, const std::string& text) {
        Add(fullName, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    size_t Count() const { return m_files.size(); }

    // The pak's bytes; empty when a name is empty or too long, or the pak would not fit 32-bit offsets.
    std::vector<uint8_t> Write() const;
    // Write() into a file; false when there is nothing to write or the file cannot be written.
    bool WriteFile(const char* path) const;

private:
    struct File {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<File> m_files;
};
