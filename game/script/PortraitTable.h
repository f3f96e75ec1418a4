// The portrait textures of conversation pages, by the lookup2 hash of the portrait's name. The names
// behind the keys come with the text data; a name that matches no key but is an entry's stem
// ("tavinka_normal") picks that entry too.
#pragma once

#include <cstdint>
#include <string>

class PortraitTable {
public:
    static constexpr uint32_t kEntryCount = 19;

    struct Entry {
        uint32_t key;
        const char* stem;
        bool summerVariant; // the heroine's portraits have one in the "_hires.tex" set
    };

    // The texture of a portrait name: the "_ipad.tex" set on the tablet layout, else the "_hires.tex"
    // set (the summer variant when summer is set and the entry has one). Empty for no portrait.
    static std::string Texture(const char* name, bool tablet, bool summer);
    // The entry of a name, or -1.
    static int32_t Find(const char* name);
    static const Entry& EntryAt(uint32_t index);
    // Tests: name answers as entry index besides its own hash; none clears the injected key.
    static void InjectKey(const char* name, int32_t index);
};
