// Writes "preloadsf.bin", little-endian 32-bit words: magic 0x67221104, pair count P, group count G,
// P pairs {asset A, asset B, flags A, flags B}, then G groups {asset index, n, n pair indices}; a group
// without pairs is written with one extra 0 word (three words in all), as the reader expects.
#pragma once

#include <cstdint>
#include <vector>

class qzPreloadTableWriter {
public:
    static constexpr uint32_t kMagic = 0x67221104;
    // Flags A: asset B is a ".pal" (else a ".scn"); the palette starts at colour 0 (else at row flags B).
    static constexpr uint32_t kFlag_PalFile = 0x80;
    static constexpr uint32_t kFlag_FromColor0 = 0x01;

    // Returns the pair's index.
    uint32_t AddPair(uint32_t assetA, uint32_t assetB, uint32_t flagsA, uint32_t flagsB);
    void AddGroup(uint32_t assetIndex, const std::vector<uint32_t>& pairs);

    std::vector<uint8_t> Write(uint32_t magic = kMagic) const;

private:
    std::vector<uint32_t> m_pairs;  // four words each
    std::vector<uint32_t> m_groups; // as written
    uint32_t m_groupCount = 0;
};
