#include "engine/particles/qzEffectBank.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/particles/qzPropertyRecord.h"

namespace {

constexpr size_t kEffectHeaderSize = 36;
constexpr size_t kKind4HeaderSize = 32;
constexpr uint32_t kKind4MaxRecords = 31;

struct TableSpec {
    size_t headerOffset;
    size_t countOffset;
    size_t recordSize; // the fixed size of each record; effects check their description on top
    const char* what;
};

constexpr TableSpec kTables[4] = {
    {offsetof(qzEffectBankHeader, templateTable), offsetof(qzEffectBankHeader, templateCount),
     sizeof(qzEmitterTemplate), "template"},
    {offsetof(qzEffectBankHeader, trackTable), offsetof(qzEffectBankHeader, templateCount),
     sizeof(qzTemplateTracks), "track"},
    {offsetof(qzEffectBankHeader, groupTable), offsetof(qzEffectBankHeader, groupCount),
     sizeof(qzEffectGroupRecord), "group"},
    {offsetof(qzEffectBankHeader, effectTable), offsetof(qzEffectBankHeader, effectCount),
     kEffectHeaderSize + 4, "effect"},
};

// How a bank is read: its name for the log, and what its table fields and entries count from (0 for
// offsets from the blob start, as a file holds them; the blob's address once it is fixed up here).
struct BankView {
    const char* name;
    uint64_t base;
};

bool Refuse(const BankView& view, const char* what, int index) {
    if (view.base != 0)
        qzPrintf("FixUpEffectBank : bank %s is marked as fixed up but its %s %d does not lie inside it, bank "
                 "refused\n",
                 view.name, what, index);
    else
        qzPrintf("FixUpEffectBank : bank %s: %s %d lies outside the bank, bank refused\n", view.name, what,
                 index);
    return false;
}

// The tables lie after the header and apart from each other, so that no fix-up write changes an
// entry or a header field that is read later; every record lies inside the blob. Every count is
// bounded by the blob's size here, before anything is allocated for it.
bool CheckTables(const uint8_t* blob, size_t size, const BankView& view) {
    uint64_t begins[4] = {}, ends[4] = {};
    for (int t = 0; t < 4; ++t) {
        const TableSpec& spec = kTables[t];
        const int32_t count = LoadUnaligned<int32_t>(blob + spec.countOffset);
        if (count <= 0) continue;
        // A pointer below the blob wraps to a huge offset and is refused with the rest.
        const uint64_t table = LoadUnaligned<uint64_t>(blob + spec.headerOffset) - view.base;
        if (table < sizeof(qzEffectBankHeader) || table > size || (table & 7) != 0 ||
            uint64_t(count) > (size - table) / 8)
            return Refuse(view, spec.what, -1);
        begins[t] = table;
        ends[t] = table + 8 * uint64_t(count);
        for (int u = 0; u < t; ++u)
            if (begins[u] < ends[t] && begins[t] < ends[u]) return Refuse(view, spec.what, -1);
        for (int32_t i = 0; i < count; ++i) {
            const uint64_t offset = LoadUnaligned<uint64_t>(blob + table + 8 * uint64_t(i)) - view.base;
            if (offset > size || (offset & 3) != 0 || size - offset < spec.recordSize)
                return Refuse(view, spec.what, i);
        }
    }
    return true;
}

// The fix-up's writes with the blob's own address, applied to any copy of the blob.
void ApplyFixUp(uint8_t* target, const uint8_t* blob) {
    const uint64_t base = reinterpret_cast<uintptr_t>(blob);
    for (const TableSpec& spec : kTables) {
        const int32_t count = LoadUnaligned<int32_t>(target + spec.countOffset);
        const uint64_t table = LoadUnaligned<uint64_t>(target + spec.headerOffset);
        // An empty table keeps no pointer: nothing may be read through it.
        const uint64_t pointer = count > 0 ? base + table : 0;
        std::memcpy(target + spec.headerOffset, &pointer, 8);
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* entry = target + table + 8 * uint64_t(i);
            const uint64_t fixed = base + LoadUnaligned<uint64_t>(entry);
            std::memcpy(entry, &fixed, 8);
        }
    }
    target[0] = 1;
}

template <typename T> const T* Entry(uint64_t table, int32_t count, int index) {
    if (index < 0 || index >= count || table == 0) return nullptr;
    const auto* entries = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(table));
    return reinterpret_cast<const T*>(static_cast<uintptr_t>(entries[index]));
}

} // namespace

size_t EmitterDescriptionFits(const uint8_t* description, size_t room) {
    if (room < 4) return 0;
    const int32_t kind = LoadUnaligned<int32_t>(description);
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 5:
        return room >= kEmitterDescriptionSize[kind] ? kEmitterDescriptionSize[kind] : 0;
    case 4: {
        if (room < kKind4HeaderSize) return 0;
        const uint8_t* end = description + room;
        const uint8_t* cursor = description + kKind4HeaderSize;
        for (uint32_t i = 0;; ++i) {
            if (!PropertyTreeFits(cursor, description, end)) return 0;
            const uint32_t type = LoadU32(cursor);
            cursor += PropertyRecordSize(reinterpret_cast<const qzPropertyRecord*>(cursor), type);
            if (type == kProp_End) break;
            if (i >= kKind4MaxRecords) return 0;
        }
        return size_t(cursor - description);
    }
    case 3: {
        const uint8_t* end = description + room;
        const uint8_t* cursor = description + 32;
        if (room < 32) return 0;
        for (uint32_t i = 0;; ++i) {
            if (!PropertyTreeFits(cursor, description, end)) return 0;
            const auto* record = reinterpret_cast<const qzPropertyRecord*>(cursor);
            const uint32_t type = LoadU32(cursor);
            cursor += PropertyRecordSize(record, type);
            if (i >= kKind3RecordCount) {
                if (type == kProp_End) break;
                if (i - kKind3RecordCount >= kMaxListProperties) return 0;
            }
        }
        return size_t(cursor - description);
    }
    default:
        return 0;
    }
}

namespace {

// Every effect's description in the fixed-up form of the bank (fixed, whose pointers count from blob).
bool CheckDescriptions(const uint8_t* fixed, const uint8_t* blob, size_t size, const BankView& view) {
    const uint64_t base = reinterpret_cast<uintptr_t>(blob);
    const int32_t effects = LoadUnaligned<int32_t>(fixed + offsetof(qzEffectBankHeader, effectCount));
    const uint64_t table = LoadUnaligned<uint64_t>(fixed + offsetof(qzEffectBankHeader, effectTable)) - base;
    for (int32_t i = 0; i < effects; ++i) {
        const uint64_t offset = LoadUnaligned<uint64_t>(fixed + table + 8 * uint64_t(i)) - base;
        const size_t at = size_t(offset) + kEffectHeaderSize;
        if (EmitterDescriptionFits(fixed + at, size - at) == 0) return Refuse(view, "effect", i);
    }
    return true;
}

// A count below zero is an empty table: it is stored as 0, so that whoever sums or sizes by the counts
// (the manager numbers every bank's templates and groups after the ones before) reads the same. One
// line for the bank. True when a count was negative.
bool ClearNegativeCounts(uint8_t* blob, const char* name) {
    std::string counts;
    for (size_t t = 0; t < std::size(kTables); ++t) {
        const TableSpec& spec = kTables[t];
        // The track table shares the template count.
        if (t > 0 && spec.countOffset == kTables[t - 1].countOffset) continue;
        const int32_t count = LoadUnaligned<int32_t>(blob + spec.countOffset);
        if (count >= 0) continue;
        counts += (counts.empty() ? "" : ", ") + std::string(spec.what) + " count " + std::to_string(count);
        const int32_t zero = 0;
        std::memcpy(blob + spec.countOffset, &zero, sizeof zero);
    }
    if (counts.empty()) return false;
    qzPrintf("FixUpEffectBank : bank %s: %s below zero, read as empty\n", name, counts.c_str());
    return true;
}

} // namespace

bool FixUpEffectBank(uint8_t* blob, size_t size, const char* name) {
    if (!name) name = "(unnamed)";
    if (!blob || size < sizeof(qzEffectBankHeader)) {
        qzPrintf("FixUpEffectBank : bank %s of %zu bytes is shorter than its header, bank refused\n", name,
                 size);
        return false;
    }
    if ((reinterpret_cast<uintptr_t>(blob) & 7) != 0) {
        qzPrintf("FixUpEffectBank : bank %s is not 8-byte aligned, bank refused\n", name);
        return false;
    }
    const uint64_t address = reinterpret_cast<uintptr_t>(blob);
    // A file never holds a fixed-up bank: the flag is only believed when every pointer lies inside this
    // very blob, that is when it was fixed up here before.
    if (blob[0] != 0) {
        if (!CheckTables(blob, size, {name, address}) ||
            !CheckDescriptions(blob, blob, size, {name, address}))
            return false;
        ClearNegativeCounts(blob, name);
        return true;
    }
    if (!CheckTables(blob, size, {name, 0})) return false;
    // The descriptions are checked as they will read after the fix-up (a description may share bytes
    // with a table), so the fix-up runs on a copy first and the blob is written only when it passes.
    std::vector<uint8_t> copy(blob, blob + size);
    ApplyFixUp(copy.data(), blob);
    if (!CheckDescriptions(copy.data(), blob, size, {name, 0})) return false;
    const bool negative = ClearNegativeCounts(copy.data(), name);
    std::memcpy(blob, copy.data(), size);
    // Taken, but said: a zeroed file reads as such a bank, and every effect asked of it is missing.
    if (!negative && LoadUnaligned<int32_t>(blob + offsetof(qzEffectBankHeader, effectCount)) == 0)
        qzPrintf("FixUpEffectBank : bank %s holds no effects\n", name);
    return true;
}

const qzEmitterTemplate* BankTemplate(const qzEffectBankHeader* bank, int index) {
    return Entry<qzEmitterTemplate>(bank->templateTable, bank->templateCount, index);
}
const qzTemplateTracks* BankTracks(const qzEffectBankHeader* bank, int index) {
    return Entry<qzTemplateTracks>(bank->trackTable, bank->templateCount, index);
}
const qzEffectGroupRecord* BankGroup(const qzEffectBankHeader* bank, int index) {
    return Entry<qzEffectGroupRecord>(bank->groupTable, bank->groupCount, index);
}
const qzEffectRecord* BankEffect(const qzEffectBankHeader* bank, int index) {
    return Entry<qzEffectRecord>(bank->effectTable, bank->effectCount, index);
}
