/*
 * Creates texture sets and palette variants ahead of drawing and keeps them alive through one
 * entry per sheet, in one map for group 0 and another for the other keys. A group load resolves
 * each pair to a sheet node and a palette, finds or makes the sheet's entry and uploads the
 * palette into the entry's sets. Entries hold counted references through raw pointers, so they
 * have to be released by hand before a map is emptied. A level load looks into the global map to
 * skip finished work, so group 0 has to be loaded earlier for that to save anything.
 */
#include "game/gfx/LevelPreload.h"

#include <algorithm>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/core/PanicLog.h"
#include "game/core/PreloadTable.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/PaletteNode.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"

namespace {

// Uploads palette's variant into set when it lacks it and has room (the ninth palette is not uploaded).
uint32_t UploadMissing(TextureSet* set, const uint16_t* palette) {
    if (!set || set->HasVariant(palette) || set->variantCount >= TextureSet::kMaxVariants) return 0;
    return set->UploadVariant(palette) ? 1 : 0;
}

uint32_t UploadIntoEntry(PreloadEntry& entry, const uint16_t* palette) {
    uint32_t uploaded = 0;
    for (TextureSet* set : entry.sets) uploaded += UploadMissing(set, palette); // empty slots are skipped
    return uploaded;
}

PreloadEntry MakeEntry(const char* sheetName, SpriteSheetNode* sheet, bool fillSets) {
    PreloadEntry entry;
    // A std::string must not be built from a null pointer, so a missing name becomes an empty one.
    entry.assetName = sheetName ? sheetName : "";
    // The entry takes a reference of its own; the caller still has to release the one it holds.
    sheet->AddRef();
    entry.sheet = sheet;
    const uint32_t count = sheet->FrameSetCount();
    // One slot per frame set even when nothing is filled, so slot i stands for frame set i: a
    // sheet of 3 frame sets without fillSets gets three null slots.
    entry.sets.assign(count, nullptr);
    if (fillSets)
        for (uint32_t i = 0; i < count; ++i) entry.sets[i] = TextureSet::Lookup(sheet, i);
    return entry;
}

// A null slot makes the answer false, so a global entry that was made without filling its slots
// does not let a level skip its own work. An entry with no slots at all gives true.
bool EveryFilledSetHas(const PreloadEntry& entry, const uint16_t* palette) {
    for (const TextureSet* set : entry.sets)
        if (!set || !set->HasVariant(palette)) return false;
    return true;
}

// The node comes back with one reference that the caller must release; null when the resource or
// its node cannot be had.
SpriteSheetNode* AcquireSheet(qzResourceManager& manager, const char* name) {
    qzResourceHandle* handle = manager.Acquire(name);
    if (!handle) return nullptr;
    SpriteSheetNode* sheet = SpriteSheetNode::Lookup(handle);
    manager.Release(handle); // the node keeps its own reference
    return sheet;
}

// The palette of a pair. A ".pal" palette's node comes back in palNode with one reference for the
// caller; a scene palette is never freed and needs none.
const uint16_t* PairPalette(qzResourceManager& manager, const PreloadPair& pair, const char* nameB,
                            PaletteNode** palNode) {
    *palNode = nullptr;
    qzResourceHandle* handle = manager.Acquire(nameB);
    if (!handle) return nullptr;
    const uint16_t* palette = nullptr;
    if (pair.PaletteIsPalFile()) {
        PaletteNode* node = PaletteNode::Lookup(handle);
        if (node) {
            palette = pair.PaletteFromColor0() ? node->Colors() : node->Row(pair.flagsB);
            *palNode = node;
        }
    } else {
        ScenePaletteNode* node = ScenePaletteNode::Lookup(handle);
        if (node) {
            palette = pair.PaletteFromColor0() ? node->SpritePalette() : node->SpriteRow(pair.flagsB);
            // The count stays at 1 or more and the node stays cached, so palette remains valid
            // after the drop.
            node->Drop();
        }
    }
    // palette points at the colours copied into the node, not at the resource data, so the handle
    // can go here.
    manager.Release(handle);
    return palette;
}

// Takes over the caller's reference, which is either stored in the entry or dropped. A scene
// palette arrives as null and needs no keeping.
void KeepPalette(PreloadEntry& entry, PaletteNode* node) {
    if (!node) return;
    // One reference per palette and entry, however often the level is loaded.
    if (std::find(entry.palettes.begin(), entry.palettes.end(), node) != entry.palettes.end())
        ReleasePaletteNode(node);
    else
        entry.palettes.push_back(node);
}

// Leaves the entry in its map with nothing in it. The map's key is the sheet pointer, which may be
// freed here, so the map has to be cleared afterwards.
void ReleaseEntry(PreloadEntry& entry) {
    ReleaseTextureSetArray(entry.sets);
    for (PaletteNode* node : entry.palettes) ReleasePaletteNode(node);
    entry.palettes.clear();
    ReleaseSpriteSheetNode(entry.sheet);
    entry.sheet = nullptr;
}

} // namespace

// Built on the first call, so no caller can reach the map before it exists.
PreloadMap& LevelPreloadMap() {
    static PreloadMap map;
    return map;
}

PreloadMap& GlobalPreloadMap() {
    static PreloadMap map;
    return map;
}

void InitSpriteGraphics() {
    LevelPreloadMap();
    GlobalPreloadMap();
    GfxReleaseList::Get();
}

void ClearSpriteGraphics() {
    for (PreloadMap* map : {&LevelPreloadMap(), &GlobalPreloadMap()}) {
        // Destroying an entry drops no reference, since it holds raw pointers; clearing the map
        // first would lose them all.
        for (auto& [sheet, entry] : *map) ReleaseEntry(entry);
        map->clear();
    }
    GfxReleaseList::Get().Clear();
}

uint32_t PreloadSpriteSheet(PreloadMap& map, const char* sheetName, SpriteSheetNode* sheet,
                            const uint16_t* palette, bool fadeRunning) {
    if (!sheet || !palette) return 0;
    auto found = map.find(sheet);
    if (found == map.end()) {
        // Outside a fade the slots stay empty and the textures are left to the first draw.
        found = map.emplace(sheet, MakeEntry(sheetName, sheet, fadeRunning)).first;
    }
    if (!fadeRunning) return 0;
    // Slots are filled only in MakeEntry. An entry made outside a fade therefore keeps its null
    // slots, and a later call during a fade uploads nothing for it and returns 0.
    return UploadIntoEntry(found->second, palette);
}

uint32_t LoadPreloadGroup(uint32_t key) {
    // For key 0 this is the same map as global below, which is why the shortcut in the loop is
    // limited to other keys.
    PreloadMap& fill = key != 0 ? LevelPreloadMap() : GlobalPreloadMap();
    const PreloadMap& global = GlobalPreloadMap();
    const PreloadTable& table = PreloadTable::Get();
    const PreloadGroup* group = table.FindGroup(key);
    if (!group) return 0;
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager) {
        qzPrintf("LoadPreloadGroup: no resource manager\n");
        return 0;
    }

    uint32_t uploaded = 0;
    for (const uint32_t pairIndex : group->pairs) {
        // A bad index is reported and passed over, so the group's other pairs still load.
        if (pairIndex >= table.pairs.size()) {
            Panicf("preload group %u names pair %u of %zu", key, pairIndex, table.pairs.size());
            continue;
        }
        const PreloadPair& pair = table.pairs[pairIndex];
        const char* nameA = pair.nameA ? pair.nameA : AssetNameTable::Name(pair.assetA);
        const char* nameB = pair.nameB ? pair.nameB : AssetNameTable::Name(pair.assetB);
        // A name stored in the pair wins over the table's, but the asset indices are tested for
        // "no file" even then.
        if (!nameA || !nameB || AssetNameTable::IsNoFile(pair.assetA) ||
            AssetNameTable::IsNoFile(pair.assetB)) {
            Panicf("preload pair %u names no file (%u, %u)", pairIndex, pair.assetA, pair.assetB);
            continue;
        }

        SpriteSheetNode* sheet = AcquireSheet(*manager, nameA);
        if (!sheet) continue;
        PaletteNode* palNode = nullptr;
        const uint16_t* palette = PairPalette(*manager, pair, nameB, &palNode);
        if (!palette) {
            ReleaseSpriteSheetNode(sheet);
            continue;
        }

        // A level's sheet that the global group already prepared with this palette needs nothing.
        if (key != 0 && fill.find(sheet) == fill.end()) {
            const auto inGlobal = global.find(sheet);
            if (inGlobal != global.end() && EveryFilledSetHas(inGlobal->second, palette)) {
                // No entry takes over this pair's references, so both go back here; for a scene
                // palette palNode is null and nothing is released.
                ReleasePaletteNode(palNode);
                ReleaseSpriteSheetNode(sheet);
                continue;
            }
        }

        auto found = fill.find(sheet);
        if (found == fill.end()) found = fill.emplace(sheet, MakeEntry(nameA, sheet, true)).first;
        KeepPalette(found->second, palNode);
        // Counts variants, not pairs: a sheet with 3 filled sets and two new palettes adds 3 + 3 =
        // 6, and loading the same group again adds 0.
        uploaded += UploadIntoEntry(found->second, palette);
        ReleaseSpriteSheetNode(sheet); // the entry holds its own reference
    }
    return uploaded;
}
