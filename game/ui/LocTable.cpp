/*
 * Checks the layout of a binary string table, then finds texts in it by hashed id and hashed
 * language. Opening runs the whole check before any offset is kept, which is why the lookups
 * follow the table's offsets without testing them again. A lookup goes from hash to bucket to
 * index, once for the string and once for the language, and the two indices pick one text. An open
 * table points into the caller's bytes, so these must stay in place and unchanged while it is
 * used. The current language is one hash shared by all tables.
 */
#include "game/ui/LocTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/resource/qzResourceHandle.h"

namespace {

// Byte positions in the header. The two bucket sizes are single bytes holding a power of two; the
// entries from kIdBucketsAt on are 32-bit words, the last covering bytes 28 to 31.
constexpr size_t kIdBucketLog2At = 1;
constexpr size_t kLanguageBucketLog2At = 2;
constexpr size_t kIdBucketsAt = 4;
constexpr size_t kLanguageBucketsAt = 8;
constexpr size_t kStringCountAt = 12;
constexpr size_t kIdHashesAt = 16;
constexpr size_t kLanguageCountAt = 20;
constexpr size_t kLanguagesAt = 24;
constexpr size_t kTextsAt = 28;
// A bucket word holds its entry count in the low bits and its first index above them. With 8 count
// bits the mask would be 0xFF, and 0x503 would mean 3 entries from index 5.
constexpr uint32_t kBucketCountMask = (1u << LocTable::kBucketCountBits) - 1;

uint32_t& CurrentLanguageWord() {
    // Set at the first call, so the default is ready however early a table is used.
    static uint32_t word = Lookup2Hash("English", 7);
    return word;
}

// Set while a table already named in the log is checked again.
thread_local bool t_quiet = false;

// Reads the table without changing it. The steps build on each other: the header's size comes
// before its words, and each list is known to fit before its entries are read. The name must not
// be null, since Fail reads its first character; Relocate sees to that.
class TableCheck {
public:
    TableCheck(const uint8_t* blob, size_t size, const char* name) : m_blob(blob), m_size(size), m_name(name) {}

    bool Run() {
        if (m_size < LocTable::kHeaderSize)
            return Fail("it has no room for its %zu-byte header", LocTable::kHeaderSize);
        // Texts and names must end inside the table: one that starts at or before its last zero byte does.
        m_textEnd = m_size;
        while (m_textEnd > 0 && m_blob[m_textEnd - 1] != 0) --m_textEnd;

        const uint32_t strings = LoadU32(m_blob + kStringCountAt);
        const uint32_t languages = LoadU32(m_blob + kLanguageCountAt);
        const uint32_t idHashes = LoadU32(m_blob + kIdHashesAt);
        const uint32_t records = LoadU32(m_blob + kLanguagesAt);
        const uint32_t texts = LoadU32(m_blob + kTextsAt);
        if (!Buckets("string-id", kIdBucketLog2At, kIdBucketsAt, strings) ||
            !Buckets("language", kLanguageBucketLog2At, kLanguageBucketsAt, languages))
            return false;
        if (!Fits(idHashes, uint64_t(strings) * 4))
            return Fail("its %u string-id hashes at byte %u do not fit it", strings, idHashes);
        if (!Fits(records, uint64_t(languages) * LocTable::kLanguageRecordSize))
            return Fail("its %u language records at byte %u do not fit it", languages, records);
        // Multiplied in 64 bits, because 65536 strings by 65536 languages would give 0 in 32. The
        // start is tested against the size before it is subtracted, and the room left is divided
        // by 4 so that the count need not be multiplied.
        const uint64_t textCount = uint64_t(strings) * languages;
        if ((textCount != 0 && texts < LocTable::kHeaderSize) || texts > m_size ||
            textCount > (m_size - texts) / 4)
            return Fail("its %u x %u text offsets at byte %u do not fit it", strings, languages, texts);
        for (uint32_t j = 0; j < languages; ++j) {
            // A record starts with its name's offset; the language hash at byte 4 needs no test,
            // as any value will do.
            const uint32_t name = LoadU32(m_blob + records + size_t(j) * LocTable::kLanguageRecordSize);
            if (!IsText(name))
                return Fail("the name of language %u (byte %u) does not lie inside it", j, name);
        }
        for (uint64_t t = 0; t < textCount; ++t) {
            const uint32_t text = LoadU32(m_blob + texts + t * 4);
            if (!IsText(text))
                return Fail("text %llu (byte %u) does not lie inside it", static_cast<unsigned long long>(t),
                            text);
        }
        return true;
    }

private:
    // Nothing lies in the header: relocation writes its flag byte, which must not change what was checked.
    bool Fits(uint32_t offset, uint64_t bytes) const {
        // The offset is compared with the size first, so the subtraction cannot wrap. An empty
        // list may start anywhere up to the end, even in the header.
        return (bytes == 0 || offset >= LocTable::kHeaderSize) && offset <= m_size &&
               bytes <= m_size - offset;
    }
    // If the last zero is byte 97, m_textEnd is 98: a text at 97 is empty but valid, and one at 98
    // is refused.
    bool IsText(uint32_t offset) const { return offset >= LocTable::kHeaderSize && offset < m_textEnd; }

    // Every bucket's entries must lie in the list of count elements it indexes.
    bool Buckets(const char* what, size_t log2At, size_t tableAt, uint32_t count) {
        const uint32_t log2 = m_blob[log2At];
        const uint32_t table = LoadU32(m_blob + tableAt);
        // The exponent is tested first because a 32-bit shift by 32 or more, as in the loop below,
        // is undefined.
        if (log2 >= 32 || !Fits(table, uint64_t(4) << log2))
            return Fail("its 2^%u %s buckets at byte %u do not fit it", log2, what, table);
        for (uint32_t b = 0; b < (1u << log2); ++b) {
            const uint32_t word = LoadU32(m_blob + table + size_t(b) * 4);
            const uint32_t start = word >> LocTable::kBucketCountBits, entries = word & kBucketCountMask;
            // Start 5 with 3 entries uses indices 5 to 7, so the list needs at least 8. An empty
            // bucket may hold any start, since nothing is read through it.
            if (entries != 0 && uint64_t(start) + entries > count)
                return Fail("%s bucket %u (entries %u to %u) runs past its %u entries", what, b, start,
                            start + entries - 1, count);
        }
        return true;
    }

    // Returns false so that a check can log and give up in one statement. The attribute counts the
    // hidden object pointer as argument 1, hence 2 and 3. A reason too long for the buffer is cut
    // off.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char why[160];
        va_list args;
        va_start(args, format);
        vsnprintf(why, sizeof why, format, args);
        va_end(args);
        if (!t_quiet)
            qzPrintf("LocTable(ERROR) : the %zu-byte string table%s%s is refused: %s\n", m_size, *m_name ? " " : "",
                     m_name, why);
        return false;
    }

    const uint8_t* m_blob;
    size_t m_size;
    const char* m_name;
    size_t m_textEnd = 0; // just past the last zero byte; 0 when there is none
};

} // namespace

// The lookups return one of these instead of null, so their result can be shown as it is. Text and
// LanguageName do return null.
const char LocTable::kStringIdNotFound[] = "<String id not found>";
const char LocTable::kLocalizationNotFound[] = "<Localization not found>";
const char LocTable::kNoTranslation[] = ".No translation.";
const char LocTable::kIllegalStringIndex[] = "<Illegal string index>";

uint32_t LocTable::CurrentLanguage() {
    return CurrentLanguageWord();
}

void LocTable::SetCurrentLanguage(uint32_t languageHash) {
    CurrentLanguageWord() = languageHash;
}

bool LocTable::Relocate(void* blob, size_t size, const char* name) {
    if (!name) name = "";
    if (!blob) {
        qzPrintf("LocTable(ERROR) : no string table%s%s\n", *name ? " " : "", name);
        return false;
    }
    uint8_t* bytes = static_cast<uint8_t*>(blob);
    if (!TableCheck(bytes, size, name).Run()) return false;
    // The check above runs at every call; the flag byte only limits the listing of languages to
    // the first. Offsets stay offsets, so the flag is the one byte written, and the blob must be
    // writable.
    if (bytes[0] != 0) return true;
    bytes[0] = 1;
    const uint32_t languages = LoadU32(bytes + kLanguageCountAt);
    const uint32_t records = LoadU32(bytes + kLanguagesAt);
    for (uint32_t j = 0; j < languages; ++j)
        qzPrintf("%d: Name %s\n", int(j),
                 reinterpret_cast<const char*>(bytes +
                                               LoadU32(bytes + records + size_t(j) * kLanguageRecordSize)));
    return true;
}

bool LocTable::Open(void* blob, size_t size, const char* name) {
    // Closing first means a refused table leaves this object closed, not still reading the
    // previous one.
    Close();
    if (!Relocate(blob, size, name)) return false;
    m_blob = static_cast<const uint8_t*>(blob);
    // The bucket count is a power of two, so the mask replaces a division: an exponent of 3 gives
    // 8 buckets and mask 7. The check has kept the exponent below 32.
    m_idBucketMask = (1u << m_blob[kIdBucketLog2At]) - 1;
    m_languageBucketMask = (1u << m_blob[kLanguageBucketLog2At]) - 1;
    m_idBuckets = Word(kIdBucketsAt);
    m_languageBuckets = Word(kLanguageBucketsAt);
    m_stringCount = Word(kStringCountAt);
    m_idHashes = Word(kIdHashesAt);
    m_languageCount = Word(kLanguageCountAt);
    m_languages = Word(kLanguagesAt);
    m_texts = Word(kTextsAt);
    return true;
}

bool LocTable::Open(qzResourceHandle* handle) {
    Close();
    if (!handle || !handle->IsLoaded()) return false;
    const char* name = handle->name ? handle->name : "";
    // The tables named in a line so far: a broken one is checked at every open, and said once.
    static std::mutex lock;
    static std::set<std::string> said;
    // Held to the end of the call, so opens by handle run one at a time and share the set of
    // names. The other Open does not take this lock and can be called under it.
    std::unique_lock<std::mutex> guard(lock);
    const bool first = said.count(name) == 0;
    if (!handle->data || handle->size == 0) {
        if (first) qzPrintf("LocTable(ERROR) : the string table %s is missing or empty\n", name);
        said.insert(name);
        return false;
    }
    // Only this thread is silenced, and only for this call. The check itself still runs in full.
    t_quiet = !first;
    const bool opened = Open(handle->data, handle->size, name);
    t_quiet = false;
    if (!opened) said.insert(name);
    return opened;
}

uint32_t LocTable::Word(size_t offset) const {
    return LoadU32(m_blob + offset);
}

// The hash's low bits choose the bucket and the full hash is compared inside it. Ids are not
// compared as text, so of two with the same hash the first is found. The result is also the
// string's place in each language's run of texts.
int32_t LocTable::FindString(const char* id) const {
    if (!IsOpen() || !id) return -1;
    const uint32_t hash = Lookup2Hash(id, strlen(id));
    const uint32_t bucket = Word(m_idBuckets + size_t(hash & m_idBucketMask) * 4);
    const uint32_t start = bucket >> kBucketCountBits, count = bucket & kBucketCountMask;
    for (uint32_t k = 0; k < count; ++k)
        if (LoadU32(m_blob + m_idHashes + size_t(start + k) * 4) == hash) return int32_t(start + k);
    return -1;
}

// Works like FindString, but compares the hash at byte 4 of each language record.
int32_t LocTable::FindLanguage(uint32_t languageHash) const {
    if (!IsOpen()) return -1;
    const uint32_t bucket = Word(m_languageBuckets + size_t(languageHash & m_languageBucketMask) * 4);
    const uint32_t start = bucket >> kBucketCountBits, count = bucket & kBucketCountMask;
    for (uint32_t k = 0; k < count; ++k)
        if (LoadU32(m_blob + m_languages + size_t(start + k) * kLanguageRecordSize + 4) == languageHash)
            return int32_t(start + k);
    return -1;
}

const char* LocTable::LanguageName(uint32_t language) const {
    if (!IsOpen() || language >= m_languageCount) return nullptr;
    return reinterpret_cast<const char*>(
        m_blob + LoadU32(m_blob + m_languages + size_t(language) * kLanguageRecordSize));
}

const char* LocTable::Text(uint32_t string, uint32_t language) const {
    if (!IsOpen() || string >= m_stringCount || language >= m_languageCount) return nullptr;
    // The texts lie language by language: with 10 strings, string 3 of language 2 is entry 23.
    const size_t index = size_t(language) * m_stringCount + string;
    return reinterpret_cast<const char*>(m_blob + LoadU32(m_blob + m_texts + index * 4));
}

const char* LocTable::TextOrPlaceholder(uint32_t string, uint32_t language) const {
    const char* text = Text(string, language);
    // An empty text counts as untranslated, just like an index out of range.
    return text && text[0] != 0 ? text : kNoTranslation;
}

const char* LocTable::Lookup(const char* id, const char* language) const {
    if (!language) language = "";
    return LookupByLanguageHash(id, Lookup2Hash(language, strlen(language)));
}

const char* LocTable::LookupByLanguageHash(const char* id, uint32_t languageHash) const {
    // The string is sought first, so when both it and the language are unknown, the string's
    // placeholder is returned.
    const int32_t string = FindString(id);
    if (string < 0) return kStringIdNotFound;
    const int32_t language = FindLanguage(languageHash);
    if (language < 0) return kLocalizationNotFound;
    return TextOrPlaceholder(uint32_t(string), uint32_t(language));
}

const char* LocTable::GetString45() const {
    // Takes the string by its index, without hashing an id, so a table too short for it must be
    // caught here. FindLanguage answers -1 on a closed table, which ends in a placeholder too.
    if (m_stringCount <= kString45) return kIllegalStringIndex;
    const int32_t language = FindLanguage(CurrentLanguage());
    if (language < 0) return kLocalizationNotFound;
    return TextOrPlaceholder(kString45, uint32_t(language));
}
