// The table of sheet and palette pairs that level loads prepare, read once from "preloadsf.bin" in the
// working folder (not through the paks). File, little-endian 32-bit words: magic 0x67221104, pair count
// P, group count G; P pairs {asset A, asset B, flags A, flags B} (low bytes of the flag words used);
// then G groups {asset index, n, n pair indices}, a group with n = 0 taking three words.
//
// Asset indices index AssetNameTable. Flags A bit 7: asset B is a ".pal" palette (else a ".scn"
// scene); bit 0: the palette starts at colour 0 (else at 16-colour row flags B).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PreloadPair {
    const char* nameA = nullptr; // the sheet
    const char* nameB = nullptr; // the palette source
    uint32_t assetA = 0;
    uint32_t assetB = 0;
    uint8_t flagsA = 0;
    uint8_t flagsB = 0;

    bool PaletteIsPalFile() const { return (flagsA & 0x80) != 0; }
    bool PaletteFromColor0() const { return (flagsA & 0x01) != 0; }
    // The 16-colour row the palette starts at (0 when it starts at colour 0).
    uint32_t PaletteRow() const { return PaletteFromColor0() ? 0 : flagsB; }
};

struct PreloadGroup {
    const char* name = nullptr;
    uint32_t assetIndex = 0;     // the level whose load preloads the group; 0 for every level
    std::vector<uint32_t> pairs; // indices into PreloadTable::pairs
};

class PreloadTable {
public:
    static constexpr uint32_t kMagic = 0x67221104;
    static constexpr const char* kFileName = "preloadsf.bin";

    // The program's table (built at the start of the main game state).
    static PreloadTable& Get();

    // Empties the table, then reads path. A missing file or a wrong magic leave it empty and say
    // nothing; a file shorter than its counts say leaves it empty with a log line. Pairs naming an
    // asset outside AssetNameTable or a palette row outside 0..15, and pair indices outside the pairs,
    // are left out of the groups with a panic line. True when the file was read.
    bool Load(const char* path = kFileName);
    // name names the file in the log lines of what is refused.
    bool Parse(const uint8_t* bytes, size_t size, const char* name = kFileName);
    void Clear();

    // The first group of the level asset index, none when no group has it.
    const PreloadGroup* FindGroup(uint32_t assetIndex) const;
    uint32_t GroupCount() const { return static_cast<uint32_t>(groups.size()); }
    uint32_t PairCount() const { return static_cast<uint32_t>(pairs.size()); }

    uint32_t magic = kMagic;
    std::vector<PreloadGroup> groups;
    std::vector<PreloadPair> pairs;
};
