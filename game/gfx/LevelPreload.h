// Level preloading: at every level load the sheet and palette pairs that "preloadsf.bin" lists for
// the level (and for every level, group 0) get their texture sets and palette variants created, so
// that nothing is uploaded in the middle of play. Entries are never removed: what they hold stays
// loaded for the program's life.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PaletteNode;
struct SpriteSheetNode;
struct TextureSet;

struct PreloadEntry {
    std::string assetName;              // the sheet
    SpriteSheetNode* sheet = nullptr;   // one reference
    std::vector<TextureSet*> sets;      // one per frame set; one reference each, none for an empty slot
    std::vector<PaletteNode*> palettes; // private palettes kept alive for the entry (one reference each)
};

// Keyed by the sheet node: one entry per sheet.
using PreloadMap = std::map<const SpriteSheetNode*, PreloadEntry>;

PreloadMap& LevelPreloadMap();
PreloadMap& GlobalPreloadMap();

// Makes both maps and the pinned-set list (at game start). Calling it again keeps what exists.
void InitSpriteGraphics();

// Program end and tests only: drops every reference the maps and the pinned-set list hold and empties
// them.
void ClearSpriteGraphics();

// The preload part of a sprite's load with the preload flag: makes the sheet's entry in map when it
// has none (empty slots), and only while a fade runs fills the slots of a new entry and uploads the
// palette's variant into every set of the entry that lacks it (at most eight variants a set). Returns
// the number of variants uploaded.
uint32_t PreloadSpriteSheet(PreloadMap& map, const char* sheetName, SpriteSheetNode* sheet,
                            const uint16_t* palette, bool fadeRunning);

// Creates the textures of the preload group of level asset index key (0: the global group). A key
// that matches no group, or an empty preload table, preloads nothing. Returns the number of palette
// variants uploaded.
uint32_t LoadPreloadGroup(uint32_t key);
