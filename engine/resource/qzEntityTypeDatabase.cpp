/*
 * Turns a loaded blob of entity descriptors into records that can be fetched by index, name or
 * class id. Open relocates a stored blob or checks one already marked relocated; both paths end in
 * Serve, which decides record by record what is handed out, and Index then builds the name lookup.
 * Records and names point into the blob, so its resource handle must stay held while the database
 * is in use. LoadEntityTypeDatabase publishes one global database beside its handle and
 * ReleaseEntityTypeDatabase drops both; neither takes a lock, so they belong on one thread.
 */
#include "engine/resource/qzEntityTypeDatabase.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzRelocationPlan.h"
#include "engine/resource/qzResourceGlobals.h"
#include "engine/resource/qzResourceManager.h"

namespace {

constexpr const char* kDatabaseWhat = "qzEntityTypeDatabase";

constexpr size_t kDescriptorCountAt = 4;
constexpr size_t kDescriptorsAt = 8;
constexpr size_t kStringCountAt = 16;
constexpr size_t kStringsAt = 24;
// A string: its 4-byte prefix, then the text.
constexpr size_t kStringTextOffset = 4;

// Tells which classes have their name index turned into a reference by Relocate itself; records of
// other classes go to the fix-up hook.
bool IsResolvedHere(uint32_t classId) {
    return std::find(std::begin(kDescriptorNamedClassIds), std::end(kDescriptorNamedClassIds), classId) !=
           std::end(kDescriptorNamedClassIds);
}

// The published database and its handle; the engine thread loads and releases them.
constinit qzEntityTypeDatabase* g_database = nullptr;

// The handle lives in the engine's globals, so that it is released in their order and only
// through a manager that still exists.
qzResourceHandleSlot& DatabaseSlot() {
    return qzResourceGlobals::Get().entityTypes;
}

} // namespace

// The class id is the first word of the record, so this takes a record pointer, which lies
// kRecordOffset past the entry the descriptor table points at.
uint32_t DescriptorClassId(const void* record) {
    return LoadU32(static_cast<const uint8_t*>(record));
}

void qzEntityTypeDatabase::Close() {
    m_blob = nullptr;
    m_size = 0;
    m_records.clear();
    m_names.clear();
    m_byName.clear();
}

// Any nonzero first byte counts as already relocated. Index runs last because it reads the lists
// that Serve fills on either path, and a failure closes the database again so that no half-filled
// state remains.
bool qzEntityTypeDatabase::Open(void* blob, size_t size, const char* name) {
    Close();
    m_name = name ? name : kName;
    uint8_t* bytes = static_cast<uint8_t*>(blob);
    if (!bytes || size < kHeaderSize) {
        qzPrintf("%s(ERROR) : %s: a %zu-byte database has no room for its header\n", kDatabaseWhat, m_name,
                 bytes ? size : 0);
        return false;
    }
    // A zeroed file reads as a valid empty database, but no object could ever be made from it.
    if (LoadU32(bytes + kDescriptorCountAt) == 0) {
        qzPrintf("%s(ERROR) : %s: the %zu-byte database holds no descriptors\n", kDatabaseWhat, m_name, size);
        return false;
    }
    const bool opened = bytes[0] ? Check(bytes, size) : Relocate(bytes, size);
    if (!opened) {
        Close();
        return false;
    }
    Index();
    return true;
}

// Works in two stages. The plan covers the tables and the names resolved here, and a failure there
// refuses the whole database; after Apply, the hook fixes the remaining records, and a failure
// there drops just that record. The protected header ranges, bytes 1-7 and 16-23, leave the flag
// and the 8-byte entries at 8 and 24 open to change.
bool qzEntityTypeDatabase::Relocate(uint8_t* blob, size_t size) {
    qzRelocationPlan plan(blob, size, kDatabaseWhat, m_name);
    // Counts and padding are plain data; byte 0 is the flag.
    if (!plan.Protect(1, 7) || !plan.Protect(16, 8)) return false;

    uint32_t descriptorCount = 0, stringCount = 0;
    size_t descriptorTable = qzRelocationPlan::kNull, stringTable = qzRelocationPlan::kNull;
    std::vector<size_t> descriptors, strings;
    if (!plan.ReadU32(kDescriptorCountAt, &descriptorCount) ||
        !plan.AddTableField(kDescriptorsAt, descriptorCount, 0, &descriptorTable) ||
        (descriptorCount && !plan.AddOffsetTable(descriptorTable, descriptorCount, 0, &descriptors, false)) ||
        !plan.ReadU32(kStringCountAt, &stringCount) ||
        !plan.AddTableField(kStringsAt, stringCount, 0, &stringTable) ||
        (stringCount && !plan.AddOffsetTable(stringTable, stringCount, 0, &strings, false)))
        return false;

    // A string listed twice is protected once, its prefix and its text both. The set is used again
    // below for the overlap test and the text lengths.
    std::unordered_set<size_t> seenStrings;
    for (size_t entry : strings)
        if (seenStrings.insert(entry).second &&
            (!plan.Protect(entry, kStringTextOffset) || !plan.ProtectString(entry + kStringTextOffset)))
            return false;

    // Each distinct descriptor once: a record listed twice is resolved once.
    std::unordered_set<size_t> listed;
    std::vector<size_t> fixUps;
    for (size_t entry : descriptors) {
        if (!listed.insert(entry).second) continue;
        // The size test must precede the reads of the class id and name index, which lie inside
        // these minimum bytes.
        if (!plan.Fits(entry, kDescriptorMinSize))
            return plan.Fail("descriptor at byte %zu runs past the %zu-byte database", entry, size);
        const size_t record = entry + kRecordOffset;
        const size_t nameField = record + kRecordNameOffset;
        uint32_t classId = 0, index = 0;
        if (!plan.ReadU32(record, &classId) || !plan.ReadU32(nameField, &index) || !plan.Protect(record, 8))
            return false;
        // In the stored form the name field holds an index into the string table, with UINT32_MAX
        // for no name. With 2 strings, indices 0 and 1 are valid and 2 is refused before it can be
        // used on the strings list.
        if (IsResolvedHere(classId)) {
            if (index != UINT32_MAX && index >= stringCount)
                return plan.Fail("descriptor at byte %zu names string %u of %u", entry, index, stringCount);
            const size_t name =
                index == UINT32_MAX ? qzRelocationPlan::kNull : strings[index] + kStringTextOffset;
            // The reference fills just the low 4 bytes of the name field, so the upper 4 are
            // protected as they are.
            if (!plan.AddNarrowRef(nameField, name) || !plan.Protect(nameField + 4, 4)) return false;
        } else {
            // The plan leaves all 8 bytes alone, so the hook later finds the raw string index it
            // has to resolve.
            if (!plan.Protect(nameField, 8)) return false;
            fixUps.push_back(record);
        }
    }

    // The fix-up writes into records: none may share bytes with a string, whose end it could erase.
    struct Span {
        size_t start, end;
        bool string;
    };
    std::vector<Span> spans;
    // A string's span runs from its prefix through its terminator. Measuring it with strlen relies
    // on ProtectString having accepted the text above.
    for (size_t entry : seenStrings) {
        const char* text = reinterpret_cast<const char*>(blob + entry + kStringTextOffset);
        spans.push_back({entry, entry + kStringTextOffset + strlen(text) + 1, true});
    }
    for (size_t entry : listed) spans.push_back({entry, entry + kDescriptorMinSize, false});
    // Sorted by start, each span needs comparing only with the furthest end of the other kind. A
    // descriptor over bytes 100-139 refuses a string that starts at 130 but allows one at 140;
    // spans of the same kind may overlap.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    size_t ends[2] = {0, 0}; // furthest end so far of descriptors, of strings
    for (const Span& span : spans) {
        if (span.start < ends[!span.string])
            return plan.Fail("a descriptor and a string share the bytes at %zu", span.start);
        ends[span.string] = std::max(ends[span.string], span.end);
    }

    if (!plan.AddByte(0, 1) || !plan.Apply()) return false;

    // The fix-ups run after Apply, when the string table they are given holds pointers instead of
    // offsets.
    qzFixUpContext context;
    context.blob = blob;
    context.blobSize = size;
    context.strings = {stringTable == qzRelocationPlan::kNull ? nullptr : blob + stringTable, stringCount};
    const qzFixUpDescriptorFn fixUp = qzGetFixUpDescriptorHook();
    // A record the fix-up refuses may still hold a raw string index where a reference belongs: it
    // leaves the table, so that neither this reader nor a later one can reach it.
    std::unordered_set<size_t> refused;
    for (size_t record : fixUps) {
        if (fixUp(context, blob + record)) continue;
        // Stored as the entry offset, not the record offset, to match the values in descriptors
        // below.
        refused.insert(record - kRecordOffset);
        qzPrintf(
            "%s(ERROR) : %s: the descriptor at byte %zu (class 0x%08x) failed its fix-up and is not served\n",
            kDatabaseWhat, m_name, record - kRecordOffset, DescriptorClassId(blob + record));
    }
    // Clears every slot that lists a refused descriptor, as duplicates may exist. The slots stay
    // in the table as null, so the indices of the other descriptors do not shift, and Check
    // accepts such nulls later.
    for (size_t i = 0; i < descriptors.size() && !refused.empty(); ++i)
        if (refused.count(descriptors[i])) memset(blob + descriptorTable + i * 8, 0, 8);

    // Maps the offset where each text starts to its length. Serve accepts a name only if it leads
    // to one of these exact starts, not to the middle of a text.
    std::unordered_map<size_t, size_t> texts;
    for (size_t entry : seenStrings) {
        const size_t text = entry + kStringTextOffset;
        texts.emplace(text, strlen(reinterpret_cast<const char*>(blob + text)));
    }
    Serve(blob, size, descriptorCount ? blob + descriptorTable : nullptr, descriptorCount, texts);
    return true;
}

// Adds one element to both lists for each table slot, null or not, so a descriptor keeps its table
// index and m_records and m_names stay parallel. A record whose name reference is 0 is served
// without a name; one with a reference that matches no text is logged and replaced by null.
void qzEntityTypeDatabase::Serve(uint8_t* blob, size_t size, const uint8_t* table, uint32_t count,
                                 const std::unordered_map<size_t, size_t>& texts) {
    m_blob = blob;
    m_size = size;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = qzTableEntry(table, i);
        uint8_t* record = entry ? entry + kRecordOffset : nullptr;
        std::string_view name;
        if (record && DescriptorHasName(DescriptorClassId(record))) {
            // Only a reference to the text of one of the database's strings is a name; anything else
            // would send its reader to whatever bytes the field happens to lead to.
            int32_t relative = 0;
            memcpy(&relative, record + kRecordNameOffset, sizeof relative);
            if (relative) {
                // The reference is a signed distance from the name field itself: a field at byte
                // 100 holding 204 leads to the text at byte 304. The 64-bit sum lets a distance
                // that points before the blob show up as a negative target.
                const int64_t target = int64_t(record + kRecordNameOffset - blob) + relative;
                auto text = target >= 0 ? texts.find(size_t(target)) : texts.end();
                if (text != texts.end()) {
                    name = std::string_view(reinterpret_cast<const char*>(blob + text->first), text->second);
                } else {
                    qzPrintf("%s(ERROR) : %s: descriptor %u (class 0x%08x) names none of the database's "
                             "strings and is not served\n",
                             kDatabaseWhat, m_name, i, DescriptorClassId(record));
                    record = nullptr;
                }
            }
        }
        m_records.push_back(record);
        m_names.push_back(record ? name : std::string_view());
    }
}

// Validates pointers where Relocate would convert offsets. It writes nothing to the blob and does
// not run the fix-up hook again, so records are served with the references they already hold.
bool qzEntityTypeDatabase::Check(uint8_t* blob, size_t size) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(blob);
    // Subtracting instead of adding keeps a huge size or address from wrapping past the test; a
    // null pointer fails.
    auto inside = [&](const uint8_t* p, size_t bytes) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        return p && at >= start && at - start <= size && bytes <= size - (at - start);
    };
    auto table = [&](size_t countAt, size_t fieldAt, uint32_t* count, const uint8_t** at) {
        *count = LoadU32(blob + countAt);
        *at = qzSlotPointer(blob + fieldAt);
        if (!*at) return *count == 0;
        // Dividing the remaining bytes by 8 avoids an overflow in the table's size: with 44 bytes
        // left, a count of 6 is refused.
        return inside(*at, 0) && *count <= (size - size_t(*at - blob)) / 8;
    };
    auto fail = [&](const char* what) {
        qzPrintf("%s(ERROR) : %s: the %zu-byte database is marked relocated but its %s does not lie inside "
                 "it\n",
                 kDatabaseWhat, m_name, size, what);
        return false;
    };

    uint32_t descriptorCount = 0, stringCount = 0;
    const uint8_t *descriptors = nullptr, *strings = nullptr;
    if (!table(kDescriptorCountAt, kDescriptorsAt, &descriptorCount, &descriptors))
        return fail("descriptor table");
    if (!table(kStringCountAt, kStringsAt, &stringCount, &strings)) return fail("string table");

    // Texts by their offset, with their length, for the names below.
    std::unordered_map<size_t, size_t> texts;
    for (uint32_t i = 0; i < stringCount; ++i) {
        const uint8_t* entry = qzTableEntry(strings, i);
        // Asks for the prefix and at least one byte of text, so the search for the terminator has
        // something to scan. A null string entry is refused here, unlike a null descriptor.
        if (!inside(entry, kStringTextOffset + 1)) return fail("string table");
        const uint8_t* text = entry + kStringTextOffset;
        const void* end = memchr(text, 0, size - size_t(text - blob));
        if (!end) return fail("string table");
        texts.emplace(size_t(text - blob), size_t(static_cast<const uint8_t*>(end) - text));
    }
    // An empty entry is a descriptor that failed its fix-up when the database was relocated.
    for (uint32_t i = 0; i < descriptorCount; ++i) {
        const uint8_t* entry = qzTableEntry(descriptors, i);
        if (entry && !inside(entry, kDescriptorMinSize)) return fail("descriptor table");
    }

    Serve(blob, size, descriptors, descriptorCount, texts);
    return true;
}

// Unnamed and unserved records have an empty name and are left out, so every record in the map is
// non-null. emplace keeps the first record when two share a name.
void qzEntityTypeDatabase::Index() {
    for (size_t i = 0; i < m_records.size(); ++i)
        if (!m_names[i].empty()) m_byName.emplace(m_names[i], m_records[i]);
}

// Null means either an index out of range or a descriptor that is not served, so callers must test
// the result even below the table's count.
uint8_t* qzEntityTypeDatabase::Descriptor(uint32_t index) const {
    return index < m_records.size() ? m_records[index] : nullptr;
}

// Counts the bytes from the record to the end of the blob, which is an upper bound for reading and
// not the record's own size: a record at byte 960 of a 1000-byte blob gives 40.
size_t qzEntityTypeDatabase::DescriptorBytes(uint32_t index) const {
    return index < m_records.size() && m_records[index] ? m_size - size_t(m_records[index] - m_blob) : 0;
}

std::string_view qzEntityTypeDatabase::DescriptorName(uint32_t index) const {
    return index < m_names.size() ? m_names[index] : std::string_view();
}

uint8_t* qzEntityTypeDatabase::FindDescriptor(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

// Scans in table order and returns the first match, so later descriptors of the same class are
// reached only by index or name.
uint8_t* qzEntityTypeDatabase::FindDescriptorOfClass(uint32_t classId) const {
    for (uint8_t* record : m_records)
        if (record && DescriptorClassId(record) == classId) return record;
    return nullptr;
}

const qzEntityTypeDatabase* qzEntityTypeDatabase::Get() {
    // A manager that went away took the database's bytes with it and emptied the slot.
    return DatabaseSlot().Handle() ? g_database : nullptr;
}

qzResourceHandle* qzEntityTypeDatabase::Handle() {
    return DatabaseSlot().Handle();
}

// While a handle is held nothing is loaded again: the call just reports whether a database was
// published. A broken database keeps its handle in the slot, so another attempt needs
// ReleaseEntityTypeDatabase first.
bool LoadEntityTypeDatabase() {
    if (DatabaseSlot().Handle()) return g_database != nullptr;
    // Without a handle, a database left from an earlier load points at bytes that are gone, so it
    // is deleted before a new one is loaded.
    delete g_database;
    g_database = nullptr;
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!resources) {
        qzPrintf("LoadEntityTypeDatabase(ERROR) : no resource manager\n");
        return false;
    }
    qzResourceHandle* handle = resources->Acquire(qzEntityTypeDatabase::kName);
    DatabaseSlot().Hold(resources, handle);
    if (!handle || !handle->IsLoaded() || !handle->data) {
        qzPrintf("LoadEntityTypeDatabase(ERROR) : %s is missing\n", qzEntityTypeDatabase::kName);
        return false;
    }
    auto* database = new qzEntityTypeDatabase();
    if (!database->Open(handle->data, handle->size, handle->name)) {
        delete database;
        return false;
    }
    // Set only after Open succeeds, when the handle's bytes are known to be in relocated form, and
    // before the database is published.
    AtomicOrFlags(&handle->flags, kResourceRelocated);
    g_database = database;
    return true;
}

// The database goes before its handle, since its records and names point into the bytes the handle
// keeps.
void ReleaseEntityTypeDatabase() {
    delete g_database;
    g_database = nullptr;
    DatabaseSlot().Release();
}
