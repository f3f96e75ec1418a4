// Replaces tokens written as a key between two vertical bars ("|PLAYER|") by values from a small
// dictionary kept sorted by key. Unknown keys stay in the text with their bars; an unclosed bar and what
// follows it are kept as they are. Keys match exactly (case matters); the empty key ("||") is a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TextString = std::string;

class TextSubstitution {
public:
    static constexpr uint32_t kDefaultCapacity = 64;

    explicit TextSubstitution(uint32_t capacity = kDefaultCapacity) : m_capacity(capacity) {}
    virtual ~TextSubstitution() = default;

    // out = text with every known token replaced. With an empty dictionary, the text byte for byte.
    virtual void Substitute(TextString& out, std::string_view text) const;

    // The value of key, or null.
    const char* Find(std::string_view key) const;
    // Adds key with value, or gives a key already there the new value. False when the dictionary is
    // full.
    bool Set(std::string_view key, std::string_view value);
    // False when key was not there.
    bool Remove(std::string_view key);
    void Clear() { m_entries.clear(); }

    uint32_t Count() const { return uint32_t(m_entries.size()); }
    uint32_t Capacity() const { return m_capacity; }

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    // The first entry whose key is not below key (byte order).
    std::vector<Entry>::const_iterator LowerBound(std::string_view key) const;

    std::vector<Entry> m_entries; // sorted by key
    uint32_t m_capacity;
};
