// The demo's "preloadsf.bin": the global group prepares the small gem's sheet with the forest's ".pal"
// palette at every level load, behind the level's opening fade.
#pragma once

#include <cstdint>
#include <vector>

namespace demo_preload {

inline constexpr const char* kFileName = "preloadsf.bin";
// The pair's sheet and its palette file, by their names in the asset name table.
inline constexpr const char* kSheet = "gem_sm.anm";
inline constexpr const char* kPalette = "forest_bgopt.pal";

// The palette file's bytes (256 colours).
std::vector<uint8_t> Palette();
// The table's bytes; empty when a name is missing from the asset name table.
std::vector<uint8_t> Table();

} // namespace demo_preload
