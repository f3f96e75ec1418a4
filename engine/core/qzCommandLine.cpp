/*
 * Sorts the argument words into name and value entries held in a ring, which the lookups scan from
 * the earliest kept entry, so the first of several equal names wins. The entries point into the
 * caller's strings, and the table is shared without a lock.
 */
#include "engine/core/qzCommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

qzCommandLine::Entry g_entries[qzCommandLine::kMaxEntries];
uint32_t g_start = 0;
uint32_t g_count = 0;

// Index 0 is the earliest entry kept: with g_start 3, index 30 is slot (3 + 30) % 32 = 1.
qzCommandLine::Entry& Slot(uint32_t index) {
    return g_entries[(g_start + index) % qzCommandLine::kMaxEntries];
}

// Appends an entry; a full table drops its earliest one. Returns the new entry.
qzCommandLine::Entry* Append(const char* name, const char* value) {
    qzCommandLine::Entry* entry;
    if (g_count < qzCommandLine::kMaxEntries) {
        entry = &Slot(g_count);
        ++g_count;
    } else {
        // In a full ring the earliest slot is also the one after the newest, so overwriting it and
        // moving the start on makes the new entry the last.
        entry = &g_entries[g_start];
        g_start = (g_start + 1) % qzCommandLine::kMaxEntries;
    }
    entry->name = name;
    entry->value = value;
    return entry;
}

const qzCommandLine::Entry* Find(const char* name) {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < g_count; ++i)
        if (StrEqualNoCase(Slot(i).name, name)) return &Slot(i);
    return nullptr;
}

} // namespace

// A null equals nothing, not even another null.
bool StrEqual(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

bool StrEqualNoCase(const char* a, const char* b) {
    return a && b && ::strcasecmp(a, b) == 0;
}

void qzCommandLine::Clear() {
    g_start = 0;
    g_count = 0;
}

// The words "-map a b" give map=a and then map=b; GetValue finds a.
void qzCommandLine::Parse(int count, const char* const* arguments) {
    Clear();
    Entry* current = nullptr;
    for (int i = 0; i < count; ++i) {
        const char* argument = arguments[i];
        if (!argument) continue;
        // A lone "-" is a plain word, while "-5" starts an option named 5 and so is not taken as a
        // value.
        if (argument[0] == '-' && argument[1] != '\0') {
            current = Append(argument + 1, nullptr);
        } else if (current && !current->value) {
            current->value = argument;
        } else {
            // A second word after an option repeats the option with that word.
            current = Append(current ? current->name : "", argument);
        }
    }
}

bool qzCommandLine::HasFlag(const char* name) {
    return Find(name) != nullptr;
}

const char* qzCommandLine::GetValue(const char* name) {
    const Entry* entry = Find(name);
    return entry ? entry->value : nullptr;
}

bool qzCommandLine::TryGetInt(const char* name, int32_t* value) {
    const char* text = GetValue(name);
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(text, &end, 10);
    // errno catches what overflows long, *end catches trailing text such as "12x", and the range
    // test matters where long is wider than 32 bits.
    if (errno != 0 || *end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
    *value = static_cast<int32_t>(number);
    return true;
}

int32_t qzCommandLine::GetInt(const char* name, int32_t fallback) {
    // A failed read leaves the parameter untouched, so it still holds the fallback.
    TryGetInt(name, &fallback);
    return fallback;
}

uint32_t qzCommandLine::Count() {
    return g_count;
}

qzCommandLine::Entry qzCommandLine::At(uint32_t index) {
    return index < g_count ? Slot(index) : Entry{nullptr, nullptr};
}
