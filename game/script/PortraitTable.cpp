/*
 * Turns a portrait name into a texture file name through a fixed table. Find hashes the name and
 * returns an index, and Texture adds the suffix for the layout and season. An injected key, kept
 * in two file-wide variables, is tried before the table.
 */
#include "game/script/PortraitTable.h"

#include <cstring>

#include "engine/core/qzHash.h"

namespace {

// Find returns positions in this table, so reordering it changes them. Fewer rows than kEntryCount
// would still compile but leave null stems for strcmp.
constexpr PortraitTable::Entry kEntries[PortraitTable::kEntryCount] = {
    {0x00A1533A, "quillo_normal", false},   {0x12BE306E, "inkmarch_angry", false},
    {0x2E9F37D7, "finbar_normal", false},   {0x379C64F6, "tavinka_humorless", true},
    {0x3AAB180C, "oskel_normal", false},    {0x4123CE28, "marro_happy", false},
    {0x59C2DABC, "tesk_normal", false},     {0x5CE14A82, "inkmarch_happy", false},
    {0x64C6E839, "grimlets_normal", false}, {0x68A8B29D, "hookmaster_normal", false},
    {0x8D1F7067, "mayor_normal", false},    {0x90F659D2, "tavinka_normal", true},
    {0x95D48326, "dozmarch_normal", false}, {0xA9EBD40A, "gorvo_smiling", false},
    {0xAF2B3710, "gorvo_normal", false},    {0xAF42A73B, "marro_normal", false},
    {0xB5A5CF58, "tavinka_stern", true},    {0xD1F96836, "vessa_normal", false},
    {0xE18F53DC, "tobbel_normal", false},
};

uint32_t g_injectedKey = 0;
int32_t g_injectedIndex = -1;

} // namespace

int32_t PortraitTable::Find(const char* name) {
    if (!name || !*name) return -1;
    const uint32_t hash = Lookup2Hash(name, strlen(name), 0);
    if (g_injectedIndex >= 0 && hash == g_injectedKey) return g_injectedIndex;
    for (uint32_t i = 0; i < kEntryCount; ++i)
        if (kEntries[i].key == hash) return int32_t(i);
    // Reached only when no key matches, so a key match wins over a stem.
    for (uint32_t i = 0; i < kEntryCount; ++i)
        if (strcmp(kEntries[i].stem, name) == 0) return int32_t(i);
    return -1;
}

std::string PortraitTable::Texture(const char* name, bool tablet, bool summer) {
    const int32_t index = Find(name);
    if (index < 0) return {};
    const Entry& entry = kEntries[index];
    // The tablet set goes first and ignores summer: "tavinka_normal" gives
    // "tavinka_normal_ipad.tex" there, and "tavinka_normal_summer_hires.tex" elsewhere in summer.
    if (tablet) return std::string(entry.stem) + "_ipad.tex";
    if (summer && entry.summerVariant) return std::string(entry.stem) + "_summer_hires.tex";
    return std::string(entry.stem) + "_hires.tex";
}

const PortraitTable::Entry& PortraitTable::EntryAt(uint32_t index) {
    // An index past the end falls back to the first entry.
    return kEntries[index < kEntryCount ? index : 0];
}

void PortraitTable::InjectKey(const char* name, int32_t index) {
    g_injectedKey = name ? Lookup2Hash(name, strlen(name), 0) : 0;
    // The index alone switches the injection on: -1, from a missing name or an index such as 19,
    // turns it off whatever the key holds.
    g_injectedIndex = name && index >= 0 && index < int32_t(kEntryCount) ? index : -1;
}
