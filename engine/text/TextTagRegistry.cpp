/*
 * Maps markup names to factories that make the matching tag objects. The table is constant;
 * Install and Uninstall merely switch the pointer and count that the lookups go through. A caller
 * turns a name into an index with Find and hands that index to Create.
 */
#include "engine/text/TextTagRegistry.h"

#include <cstring>

#include "engine/core/qzAllocator.h"

namespace {

template <class Tag> std::unique_ptr<TextTag> Make() {
    return std::make_unique<Tag>();
}

// An entry's position is the index callers receive. "font" and "F" make the same class under
// different indices, 0 and 3.
const TextTagRegistry::Entry kEntries[TextTagRegistry::kEntryCount] = {
    {Make<ColourTag>, "font"}, {Make<ShakeTag>, "shake"}, {Make<WaveTag>, "wave"},
    {Make<ColourTag>, "F"},    {Make<ShakeTag>, "S"},     {Make<WaveTag>, "W"},
};

const TextTagRegistry::Entry* g_entries = nullptr;
// At -1 the loop in Find does not run and the range tests in Name and Create fail, so the null
// g_entries is not read.
int32_t g_count = -1;

// Markup is recognised once the game's allocators exist.
[[maybe_unused]] const bool g_hooked = (SetGameAllocatorsHook(&TextTagRegistry::Install), true);

} // namespace

void TextTagRegistry::Install() {
    g_entries = kEntries;
    g_count = kEntryCount;
}

void TextTagRegistry::Uninstall() {
    g_entries = nullptr;
    g_count = -1;
}

int32_t TextTagRegistry::Count() {
    return g_count;
}

int32_t TextTagRegistry::Find(const char* name, size_t length) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_count; ++i)
        if (std::strlen(g_entries[i].name) == length && std::memcmp(g_entries[i].name, name, length) == 0)
            return i;
    return -1;
}

const char* TextTagRegistry::Name(int32_t index) {
    return index >= 0 && index < g_count ? g_entries[index].name : nullptr;
}

std::unique_ptr<TextTag> TextTagRegistry::Create(int32_t index) {
    if (index < 0 || index >= g_count) return nullptr;
    std::unique_ptr<TextTag> tag = g_entries[index].factory();
    tag->registryIndex = index;
    return tag;
}
