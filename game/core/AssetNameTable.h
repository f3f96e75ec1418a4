// The names of the handheld game's data files. Layer files, the preload table, door tables and the
// level loader store u16 indices into this table instead of names.
#pragma once

#include <cstdint>

class AssetNameTable {
public:
    static constexpr uint32_t kCount = 744;
    static constexpr uint32_t kNameSize = 32; // each entry zero padded
    static constexpr const char* kNoFile = "no file";

    // The name at index ("no file" for 0, which stands for no asset); none, with a panic line, for an
    // index outside the table.
    static const char* Name(uint32_t index);
    // True for index 0 and for indices outside the table.
    static bool IsNoFile(uint32_t index);
    // The index of name, -1 when it is not in the table.
    static int32_t Find(const char* name);
    // The raw 32-byte entries, kCount of them.
    static const char (*Entries())[kNameSize];
};
