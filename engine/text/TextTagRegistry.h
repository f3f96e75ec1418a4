// The markup tags the text layout knows: "font", "shake", "wave" and their short names "F", "S", "W".
// Installed once at start-up; until then the count is -1 and no markup is recognised, every '<' is text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/text/TextTag.h"

class TextTagRegistry {
public:
    using Factory = std::unique_ptr<TextTag> (*)();
    struct Entry {
        Factory factory;
        const char* name;
    };
    static constexpr int32_t kEntryCount = 6;

    static void Install();
    // Back to no markup (tests; the program never uninstalls).
    static void Uninstall();
    // kEntryCount once installed, -1 before.
    static int32_t Count();

    // The entry whose whole name is the first length bytes of name, or -1 (also while not installed).
    static int32_t Find(const char* name, size_t length);
    // Null for an index out of range or while not installed.
    static const char* Name(int32_t index);
    // A new tag of that entry with its defaults, none for an index out of range or while not installed.
    static std::unique_ptr<TextTag> Create(int32_t index);
};
