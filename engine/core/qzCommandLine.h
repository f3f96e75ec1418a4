// The command-line options: "-name" followed by at most one plain word as its value, names compared
// without regard to case. A ring of 32 entries; later entries overwrite the earliest. Names and values
// point into the argument strings, which live as long as the process.
#pragma once

#include <cstdint>

bool StrEqual(const char* a, const char* b);
bool StrEqualNoCase(const char* a, const char* b);

class qzCommandLine {
public:
    static constexpr uint32_t kMaxEntries = 32;

    struct Entry {
        const char* name;  // the text after "-"; empty for words before the first option
        const char* value; // the word that followed, or null
    };

    // Clears the table, then reads the arguments (without the program name).
    static void Parse(int count, const char* const* arguments);
    static void Clear();

    static bool HasFlag(const char* name);
    static bool HasWord(const char* name) { return HasFlag(name); }
    // The value of the first entry of that name, or null.
    static const char* GetValue(const char* name);
    // The first entry's value as a decimal number; fallback when the option is missing, has no value
    // or its value is not a whole number.
    static int32_t GetInt(const char* name, int32_t fallback = 0);
    // The same as a test: false (value untouched) when there is no whole number to read.
    static bool TryGetInt(const char* name, int32_t* value);

    static uint32_t Count();
    // Entry i in table order (the earliest kept first); i below Count().
    static Entry At(uint32_t index);
};
