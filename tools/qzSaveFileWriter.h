// Writes save files: a 128-byte header holding the description text (cut to 127 characters, the rest
// zero) followed by the 3072-byte save block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class qzSaveFileWriter {
public:
    static constexpr size_t kHeaderSize = 128;
    static constexpr size_t kBlockSize = 3072;

    // A block whose every byte is the low byte of (seed + its offset), so that two saves differ.
    static std::vector<uint8_t> PatternBlock(uint8_t seed);
    // The file's bytes; a block shorter than 3072 bytes is padded with zeros, a longer one cut.
    static std::vector<uint8_t> Build(const std::string& header, const std::vector<uint8_t>& block);
    // Writes bytes to a file; false when it cannot.
    static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
};
