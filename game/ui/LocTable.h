// A ".loctext" string table: N texts in each of L languages, looked up by string id and language.
//
// The file is one blob, little-endian, offsets 32-bit from the blob start:
//
//     0   u8  relocated flag: 0 in the file, 1 once a user has checked the table
//     1   u8  log2 of the string-id bucket count B
//     2   u8  log2 of the language bucket count C
//     3   u8  reserved
//     4   u32 offset of the string-id buckets (B u32 words)
//     8   u32 offset of the language buckets (C u32 words)
//     12  u32 N, the number of strings
//     16  u32 offset of the string-id hashes (N u32: Lookup2Hash of each id, initial value 0)
//     20  u32 L, the number of languages
//     24  u32 offset of the language records (L x {u32 offset of the zero-terminated name, u32 its hash})
//     28  u32 offset of the text offsets (N x L u32, language-major: string i of language j at j x N + i)
//
// A bucket word is start << 10 | count; hash h selects bucket h & (B - 1) (or C - 1), whose entries
// are the count elements of the hash list (or the language records) from index start. Texts are
// zero-terminated UTF-8; an empty text means not translated.
//
// The offsets stay offsets in memory and are resolved on each read, so the 64-bit program keeps the
// file's layout; relocation checks the table and sets the flag, once. Every list, name and text must
// lie inside the table and past its header. Lookups never fail: a missing id, language or translation
// gives one of the fixed placeholder texts.
#pragma once

#include <cstddef>
#include <cstdint>

struct qzResourceHandle;

class LocTable {
public:
    // The placeholder texts: one static copy each, so a caller may also tell them by address.
    static const char kStringIdNotFound[];     // "<String id not found>"
    static const char kLocalizationNotFound[]; // "<Localization not found>"
    static const char kNoTranslation[];        // ".No translation."
    static const char kIllegalStringIndex[];   // "<Illegal string index>"

    static constexpr size_t kHeaderSize = 32;
    static constexpr uint32_t kLanguageRecordSize = 8;
    static constexpr uint32_t kBucketCountBits = 10;
    // The string GetString45 returns (by index).
    static constexpr uint32_t kString45 = 45;

    // The game's language, as the Lookup2Hash of its name ("English" unless changed).
    static uint32_t CurrentLanguage();
    static void SetCurrentLanguage(uint32_t languageHash);

    // Checks a table of size bytes; unless its flag is set, sets it and logs each language as
    // "%d: Name %s". A table whose offsets or counts do not fit it is refused with a log line and left
    // as it was, naming the table when a name is given. The check runs every time: a file may arrive
    // with its flag already set.
    static bool Relocate(void* blob, size_t size, const char* name = nullptr);

    LocTable() = default;
    // Relocates (see Relocate) and views the table; false, leaving the view closed, for a broken one.
    // The bytes must outlive the view's use.
    bool Open(void* blob, size_t size, const char* name = nullptr);
    // The same over a loaded resource; a handle that is not loaded yet gives false. A file that is
    // missing, empty or refused is named in one log line, once: screens open their table every frame.
    bool Open(qzResourceHandle* handle);
    void Close() { *this = LocTable(); }
    bool IsOpen() const { return m_blob != nullptr; }

    // The text of id in the language (a name, or its Lookup2Hash), or a placeholder text. Never null;
    // a closed view answers "<String id not found>". Texts point into the table.
    const char* Lookup(const char* id, const char* language) const;
    const char* LookupByLanguageHash(const char* id, uint32_t languageHash) const;
    // String number 45 (by index) in the current language, or a placeholder text.
    const char* GetString45() const;

    uint32_t StringCount() const { return m_stringCount; }
    uint32_t LanguageCount() const { return m_languageCount; }
    // The index of id or of a language, or -1.
    int32_t FindString(const char* id) const;
    int32_t FindLanguage(uint32_t languageHash) const;
    // The name of language j, or null out of range.
    const char* LanguageName(uint32_t language) const;
    // The stored text of string i in language j (empty when not translated), or null out of range.
    const char* Text(uint32_t string, uint32_t language) const;

private:
    uint32_t Word(size_t offset) const;
    const char* TextOrPlaceholder(uint32_t string, uint32_t language) const;

    const uint8_t* m_blob = nullptr;
    uint32_t m_stringCount = 0;
    uint32_t m_languageCount = 0;
    uint32_t m_idBucketMask = 0;
    uint32_t m_languageBucketMask = 0;
    uint32_t m_idBuckets = 0;
    uint32_t m_languageBuckets = 0;
    uint32_t m_idHashes = 0;
    uint32_t m_languages = 0;
    uint32_t m_texts = 0;
};
