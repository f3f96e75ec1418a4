/*
 * Resolves a string id to a localised text inside one loaded, relocatable blob. Opening the blob
 * either turns its stored offsets into pointers through a relocation plan or, when byte 0 is
 * already set, checks that its pointers stay inside it; the fields used for lookups are cached
 * after that. A lookup hashes the id and the region name into their bucket tables and combines the
 * two indices into a text index. The table behind GetEngineText and the resource handle that keeps
 * its bytes are swapped under one mutex, because loads, lookups and releases may come from
 * different threads.
 */
#include "engine/resource/EngineTextTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzRelocationPlan.h"
#include "engine/resource/qzResourceGlobals.h"
#include "engine/resource/qzResourceManager.h"

namespace {

constexpr const char* kWhat = "EngineTextTable";

constexpr size_t kStringsPerRegionAt = 4;
constexpr size_t kTextCountAt = 8;
constexpr size_t kTextsAt = 16;
constexpr size_t kStringBucketCountAt = 24;
constexpr size_t kStringBucketsAt = 32;
constexpr size_t kRegionBucketCountAt = 40;
constexpr size_t kRegionBucketsAt = 48;
// A bucket and an entry: {u32 count or value, padding, 8-byte entry}.
constexpr size_t kRecordSize = 16;

// ---- relocation of a table as stored -------------------------------------------------------------

struct PlanWalk {
    // Both sets serve the string-id walk and the region walk alike, so a bucket or entry reached
    // from either table is planned a single time.
    qzRelocationPlan& plan;
    std::unordered_set<size_t> buckets;
    std::unordered_set<size_t> entries;

    // Follows one bucket table down to its names, adding the pointer fields to the plan and
    // protecting the words beside them. Offsets in the bucket table count from the blob start,
    // those in a bucket from the bucket, and a name's from its entry: an entry at byte 200 whose
    // name offset is 16 has its name at byte 216.
    bool Buckets(size_t countAt, size_t fieldAt) {
        uint32_t count = 0;
        size_t table = qzRelocationPlan::kNull;
        std::vector<size_t> targets;
        if (!plan.ReadU32(countAt, &count) || !plan.AddTableField(fieldAt, count, 0, &table) ||
            (count && !plan.AddOffsetTable(table, count, 0, &targets)))
            return false;
        for (size_t bucket : targets) {
            // A null bucket is an empty one; a bucket listed twice is relocated once.
            if (bucket == qzRelocationPlan::kNull || !buckets.insert(bucket).second) continue;
            if (!plan.Fits(bucket, kRecordSize))
                return plan.Fail("bucket at byte %zu runs past the %zu-byte table", bucket, plan.Limit());
            uint32_t entryCount = 0;
            size_t entryTable = qzRelocationPlan::kNull;
            std::vector<size_t> list;
            // The first 8 bytes of a bucket, its count and padding, stay as stored. The loop below
            // uses the entry offsets without a null test, whereas a null in the bucket table above
            // is a legal empty bucket.
            if (!plan.Protect(bucket, 8) || !plan.ReadU32(bucket, &entryCount) ||
                !plan.AddTableField(bucket + 8, entryCount, bucket, &entryTable) ||
                (entryCount && !plan.AddOffsetTable(entryTable, entryCount, bucket, &list, false)))
                return false;
            for (size_t entry : list) {
                if (!entries.insert(entry).second) continue;
                if (!plan.Fits(entry, kRecordSize))
                    return plan.Fail("entry at byte %zu runs past the %zu-byte table", entry, plan.Limit());
                size_t name = qzRelocationPlan::kNull;
                if (!plan.Protect(entry, 8) || !plan.AddOffset(entry + 8, entry, &name, false) ||
                    !plan.ProtectString(name))
                    return false;
            }
        }
        return true;
    }
};

// Plans the whole relocation first and applies it last, so a failed step returns before Apply is
// called. The protected header ranges are bytes 1-15, 24-31 and 40-47, which leaves just the flag
// and the 8-byte entries at 16, 32 and 48 open to change.
bool RelocateStored(void* blob, size_t size, const char* name) {
    qzRelocationPlan plan(blob, size, kWhat, name);
    if (!plan.Fits(0, EngineTextTable::kHeaderSize))
        return plan.Fail("a %zu-byte table has no room for its header", size);
    // Counts and padding are plain data; byte 0 is the flag, set last.
    if (!plan.Protect(1, 15) || !plan.Protect(24, 8) || !plan.Protect(40, 8)) return false;

    uint32_t textCount = 0;
    size_t texts = qzRelocationPlan::kNull;
    std::vector<size_t> targets;
    if (!plan.ReadU32(kTextCountAt, &textCount) || !plan.AddTableField(kTextsAt, textCount, 0, &texts) ||
        (textCount && !plan.AddOffsetTable(texts, textCount, 0, &targets)))
        return false;
    // Several indices may share one text, which is then protected once. A null entry is accepted:
    // its index has no text, and Lookup answers with the placeholder for a missing one.
    std::unordered_set<size_t> seen;
    for (size_t text : targets)
        if (text != qzRelocationPlan::kNull && seen.insert(text).second && !plan.ProtectString(text))
            return false;

    PlanWalk walk{plan, {}, {}};
    if (!walk.Buckets(kStringBucketCountAt, kStringBucketsAt) ||
        !walk.Buckets(kRegionBucketCountAt, kRegionBucketsAt))
        return false;
    // With the flag set, a later Relocate of the same bytes takes the checking path instead of
    // treating the new pointers as offsets.
    return plan.AddByte(0, 1) && plan.Apply();
}

// ---- check of a table marked relocated -------------------------------------------------------------

// Everything a relocated table points at must lie inside it: a file that merely claims to be relocated
// holds small offsets instead, and is refused rather than followed.
class RelocatedCheck {
public:
    RelocatedCheck(const uint8_t* blob, size_t size, const char* name)
        : m_blob(blob), m_size(size), m_name(name) {}

    // Compares by subtraction so that no sum can wrap: in a 100-byte blob, 16 bytes at offset 90
    // fail because 16 > 100 - 90. With bytes 0, the position just past the end still passes.
    bool Inside(const uint8_t* p, size_t bytes) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(m_blob);
        return p && at >= start && at - start <= m_size && bytes <= m_size - (at - start);
    }
    // Looks for the terminator no further than the end of the blob. Inside has to come first, as
    // the remaining length means nothing for a pointer that lies elsewhere.
    bool Text(const uint8_t* p) const {
        return Inside(p, 1) && memchr(p, 0, m_size - size_t(p - m_blob)) != nullptr;
    }
    // The table an entry points at, count entries long; null only for an empty table.
    bool Table(const uint8_t* field, uint32_t count, const uint8_t** table) const {
        *table = qzSlotPointer(field);
        if (!*table) return count == 0;
        // Dividing the space left avoids an overflow in count * 8: a table at byte 56 of a
        // 100-byte blob may have at most 44 / 8 = 5 entries.
        return Inside(*table, 0) && count <= (m_size - size_t(*table - m_blob)) / 8;
    }

    // Does for pointers what PlanWalk::Buckets does for offsets, without writing to the blob. The
    // two sets persist between the calls in Run, so shared buckets and entries are checked once.
    bool Buckets(size_t countAt, size_t fieldAt) {
        const uint32_t count = LoadU32(m_blob + countAt);
        const uint8_t* table = nullptr;
        if (!Table(m_blob + fieldAt, count, &table)) return Fail("bucket table at byte %zu", fieldAt);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* bucket = qzTableEntry(table, i);
            if (!bucket || !m_buckets.insert(bucket).second) continue;
            if (!Inside(bucket, kRecordSize)) return Fail("bucket %u of the table at byte %zu", i, fieldAt);
            const uint32_t entryCount = LoadU32(bucket);
            const uint8_t* entries = nullptr;
            if (!Table(bucket + 8, entryCount, &entries)) return Fail("entry table of bucket %u", i);
            for (uint32_t e = 0; e < entryCount; ++e) {
                const uint8_t* entry = qzTableEntry(entries, e);
                // A null entry is refused by Inside, because Find reads its entries without a null
                // test.
                if (!m_entries.insert(entry).second) continue;
                if (!Inside(entry, kRecordSize) || !Text(qzSlotPointer(entry + 8)))
                    return Fail("entry %u of bucket %u", e, i);
            }
        }
        return true;
    }

    bool Run() {
        if (m_size < EngineTextTable::kHeaderSize) return Fail("header");
        const uint32_t textCount = LoadU32(m_blob + kTextCountAt);
        const uint8_t* texts = nullptr;
        if (!Table(m_blob + kTextsAt, textCount, &texts)) return Fail("text table");
        for (uint32_t i = 0; i < textCount; ++i) {
            const uint8_t* text = qzTableEntry(texts, i);
            if (text && !Text(text)) return Fail("text %u", i);
        }
        return Buckets(kStringBucketCountAt, kStringBucketsAt) &&
               Buckets(kRegionBucketCountAt, kRegionBucketsAt);
    }

private:
    // The implicit this is argument 1, so the format string is argument 2 and its values start at
    // 3. Longer descriptions are cut to fit the 128-byte buffer.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char what[128];
        va_list args;
        va_start(args, format);
        vsnprintf(what, sizeof what, format, args);
        va_end(args);
        qzPrintf("%s(ERROR) : %s: the %zu-byte table is marked relocated but its %s does not lie inside it\n",
                 kWhat, m_name, m_size, what);
        return false;
    }

    const uint8_t* m_blob;
    size_t m_size;
    const char* m_name;
    std::unordered_set<const uint8_t*> m_buckets;
    std::unordered_set<const uint8_t*> m_entries;
};

// ---- the held table ----------------------------------------------------------------------------------

// The launcher releases the table while the engine thread may still read engine texts.
constinit std::mutex g_lock;
constinit EngineTextTable g_table;

// The handle lives in the engine's globals, so that it is released in their order and only
// through a manager that still exists.
qzResourceHandleSlot& Slot() {
    return qzResourceGlobals::Get().engineText;
}

// The caller must hold g_lock. The table is closed before the handle goes because its pointers
// lead into the handle's bytes.
void ReleaseHeldLocked() {
    g_table.Close();
    Slot().Release();
}

} // namespace

// Picks the path by the flag: any nonzero byte 0 means the entries are already pointers to be
// checked, zero means offsets to be relocated. The size test comes first since the counts and the
// flag are read straight from the blob.
bool EngineTextTable::Relocate(void* blob, size_t size, const char* name) {
    if (!name) name = kName;
    if (!blob || size < kHeaderSize) {
        qzPrintf("%s(ERROR) : %s: a %zu-byte table has no room for its header\n", kWhat, name,
                 blob ? size : 0);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(blob);
    // The counts are plain words in either form. A zeroed file reads as a valid empty table, but one
    // without texts, string ids or regions can answer no lookup at all.
    const char* empty = !LoadU32(bytes + kTextCountAt)           ? "texts"
                        : !LoadU32(bytes + kStringBucketCountAt) ? "string ids"
                        : !LoadU32(bytes + kRegionBucketCountAt) ? "regions"
                                                                 : nullptr;
    if (empty) {
        qzPrintf("%s(ERROR) : %s: the %zu-byte table holds no %s\n", kWhat, name, size, empty);
        return false;
    }
    if (bytes[0]) return RelocatedCheck(bytes, size, name).Run();
    return RelocateStored(blob, size, name);
}

// Closing first means that a failed open leaves nothing of the previous table. The fields are
// cached after Relocate succeeds, because until then the entries may still be offsets that cannot
// be followed. Strings per region is taken as stored, which is why Lookup tests each computed
// index against the text count.
bool EngineTextTable::Open(void* blob, size_t size, const char* name) {
    Close();
    if (!Relocate(blob, size, name)) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(blob);
    m_blob = bytes;
    m_stringsPerRegion = LoadU32(bytes + kStringsPerRegionAt);
    m_textCount = LoadU32(bytes + kTextCountAt);
    m_texts = qzSlotPointer(bytes + kTextsAt);
    m_strings = {qzSlotPointer(bytes + kStringBucketsAt), LoadU32(bytes + kStringBucketCountAt)};
    m_regions = {qzSlotPointer(bytes + kRegionBucketsAt), LoadU32(bytes + kRegionBucketCountAt)};
    return true;
}

// Hashes to one bucket and compares names there, so a table must be built with the same hash and
// modulus: hash 1003 over 10 buckets goes to bucket 3. The first equal name wins and case counts;
// a null name, an empty bucket or no match gives -1. strcmp can run to the terminator because Open
// accepts only names that end inside the blob.
int32_t EngineTextTable::Find(const Buckets& buckets, const char* name) {
    if (!name || buckets.count == 0) return -1;
    const size_t length = strlen(name);
    const uint8_t* bucket = qzTableEntry(buckets.table, HashString(name, length) % buckets.count);
    if (!bucket) return -1;
    const uint32_t count = LoadU32(bucket);
    const uint8_t* entries = qzSlotPointer(bucket + 8);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = qzTableEntry(entries, i);
        if (strcmp(qzSlotPointer<const char>(entry + 8), name) == 0) return int32_t(LoadU32(entry));
    }
    return -1;
}

int32_t EngineTextTable::FindString(const char* id) const {
    return IsOpen() ? Find(m_strings, id) : -1;
}

int32_t EngineTextTable::FindRegion(const char* region) const {
    return IsOpen() ? Find(m_regions, region) : -1;
}

const char* EngineTextTable::Text(uint32_t index) const {
    if (!IsOpen() || index >= m_textCount) return nullptr;
    return qzTableEntry<const char>(m_texts, index);
}

// With 100 strings per region, string 5 of region 2 is text 205. An unknown id is reported before
// an unknown region, so it is the answer when both are missing and while the table is closed. The
// 64-bit sum cannot wrap, as the largest 32-bit inputs give 2^64 - 2^32.
const char* EngineTextTable::Lookup(const char* id) const {
    const int32_t region = FindRegion();
    const int32_t string = FindString(id);
    if (string == -1) return kStringNotFound;
    if (region == -1) return kRegionNotFound;
    // Indices are the stored words; any sum too large for the table reads as a missing text.
    const uint64_t index = uint64_t(uint32_t(string)) + uint64_t(uint32_t(region)) * m_stringsPerRegion;
    if (index >= m_textCount) return kTextNotFound;
    const char* text = Text(uint32_t(index));
    return text ? text : kTextNotFound;
}

// Locked because a load or release on another thread may be changing the slot.
qzResourceHandle* EngineTextTable::Handle() {
    std::lock_guard<std::mutex> lock(g_lock);
    return Slot().Handle();
}

// Swaps the held table in a fixed order: close the old table, let the slot take the new handle,
// then open the new bytes. A failure after Hold leaves the table closed, so GetEngineText answers
// with the not-available text. Reloading bytes that were relocated earlier finds their flag set
// and merely checks them.
bool LoadEngineText() {
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!resources) {
        qzPrintf("LoadEngineText(ERROR) : no resource manager\n");
        return false;
    }
    // Acquired before the previous handle goes, so that reloading the same table keeps it alive.
    qzResourceHandle* handle = resources->Acquire(EngineTextTable::kName);
    std::lock_guard<std::mutex> lock(g_lock);
    g_table.Close();
    Slot().Hold(resources, handle);
    if (!handle || !handle->IsLoaded() || !handle->data) {
        qzPrintf("LoadEngineText(ERROR) : %s is missing\n", EngineTextTable::kName);
        return false;
    }
    return g_table.Open(handle->data, handle->size, handle->name);
}

void ReleaseEngineText() {
    std::lock_guard<std::mutex> lock(g_lock);
    ReleaseHeldLocked();
}

// A null id passes through to Find and comes back as the string-not-found text.
const char* GetEngineText(const char* id) {
    std::lock_guard<std::mutex> lock(g_lock);
    // A manager that went away took the table's bytes with it and emptied the slot.
    if (!g_table.IsOpen() || !Slot().Handle()) return EngineTextTable::kNotAvailable;
    return g_table.Lookup(id);
}
