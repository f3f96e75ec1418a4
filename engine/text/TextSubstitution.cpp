/*
 * Looks up replacement values in a vector kept in key order and expands bar-delimited keys in a
 * text. Find, Set and Remove all start from LowerBound, a binary search, so the order of the
 * entries has to survive each change. Substitute reads the text once from left to right, and
 * inserted values are not scanned for further keys.
 */
#include "engine/text/TextSubstitution.h"

#include <algorithm>

std::vector<TextSubstitution::Entry>::const_iterator
TextSubstitution::LowerBound(std::string_view key) const {
    // std::string_view compares bytes as unsigned characters, like strcmp.
    return std::lower_bound(
        m_entries.begin(), m_entries.end(), key,
        [](const Entry& entry, std::string_view k) { return std::string_view(entry.key) < k; });
}

const char* TextSubstitution::Find(std::string_view key) const {
    const auto it = LowerBound(key);
    // The pointer leads into the entry's own string, so it holds until the dictionary next
    // changes.
    return it != m_entries.end() && it->key == key ? it->value.c_str() : nullptr;
}

bool TextSubstitution::Set(std::string_view key, std::string_view value) {
    // One search serves both cases: the place of an existing key, or the place where a new one
    // keeps the order.
    const auto at = LowerBound(key);
    if (at != m_entries.end() && at->key == key) {
        m_entries[size_t(at - m_entries.begin())].value = value;
        return true;
    }
    // Checked after the search for the key, so a full dictionary still takes new values for keys
    // it has.
    if (m_entries.size() >= m_capacity) return false;
    m_entries.insert(at, Entry{std::string(key), std::string(value)});
    return true;
}

bool TextSubstitution::Remove(std::string_view key) {
    const auto at = LowerBound(key);
    if (at == m_entries.end() || at->key != key) return false;
    m_entries.erase(at);
    return true;
}

void TextSubstitution::Substitute(TextString& out, std::string_view text) const {
    if (m_entries.empty() || text.empty()) {
        out.assign(text);
        return;
    }
    // The result is built apart from out, so text may view out's own characters.
    std::string result, pending;
    size_t at = 0;
    while (at < text.size()) {
        const char ch = text[at++];
        if (ch != '|') {
            pending += ch;
            continue;
        }
        const size_t close = text.find('|', at);
        if (close == std::string_view::npos) {
            // No closing bar: the bar and the rest of the text stay as written.
            result += pending;
            result += '|';
            result += text.substr(at);
            pending.clear();
            break;
        }
        const std::string_view key = text.substr(at, close - at);
        // The closing bar is used up even when the key is unknown. With only B known, "|A|B|"
        // reads A as the key, then B as plain text, then an unclosed bar, and comes out unchanged.
        at = close + 1;
        if (const char* value = Find(key)) {
            result += pending;
            result += value;
            pending.clear();
        } else {
            pending += '|';
            pending += key;
            pending += '|';
        }
    }
    result += pending;
    out = std::move(result);
}
