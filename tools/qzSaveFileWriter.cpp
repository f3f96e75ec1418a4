#include "tools/qzSaveFileWriter.h"

#include <algorithm>
#include <cstdio>

std::vector<uint8_t> qzSaveFileWriter::PatternBlock(uint8_t seed) {
    std::vector<uint8_t> block(kBlockSize);
    for (size_t i = 0; i < kBlockSize; ++i) block[i] = uint8_t(seed + i);
    return block;
}

std::vector<uint8_t> qzSaveFileWriter::Build(const std::string& header, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> bytes(kHeaderSize + kBlockSize, 0);
    std::copy_n(header.begin(), std::min(header.size(), kHeaderSize - 1), bytes.begin());
    std::copy_n(block.begin(), std::min(block.size(), kBlockSize), bytes.begin() + kHeaderSize);
    return bytes;
}

bool qzSaveFileWriter::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
