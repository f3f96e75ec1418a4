/*
 * Turns the stored offsets of a loaded blob into pointers in place, for single entries and tables,
 * for trees of records and for descriptor sets. The relocating functions list what they want to
 * rewrite, and the bytes that must keep their value, in a qzRelocationPlan, and nothing is written
 * until its Apply accepts the whole list. LayoutWalk does the listing for record trees, driven by
 * kRelocationLayouts; RelocateLoadedBlob does it for descriptor sets. Descriptor sets have a
 * second step after Apply: a replaceable hook runs on the descriptors whose class isn't resolved
 * here and finds the tables already holding pointers.
 */
#include "engine/resource/qzRelocation.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/resource/qzRelocationPlan.h"

namespace {

// The search goes by value, so the child table may stand at any index of listFields;
// LayoutWalk::Visit picks it out by the same test for 8.
constexpr bool EveryKindListsItsChildTable() {
    for (const qzRelocationLayout& layout : kRelocationLayouts) {
        bool found = false;
        for (uint32_t i = 0; i < layout.listCount; ++i) found = found || layout.listFields[i] == 8;
        if (!found) return false;
    }
    return true;
}
// The walk relocates child tables as counted lists, so every kind must list the one at +8.
static_assert(EveryKindListsItsChildTable());

// Bytes of a record that its layout reaches: the header and child table entry, up to the last field.
constexpr size_t RecordExtent(const qzRelocationLayout& layout) {
    // Kind, child count and child table entry fill bytes 0 to 15 of every record, hence the start
    // at 16. Kind 5, with pointers at 104, 112 and 120, reaches 128; kind 2, with one at 32,
    // reaches 40.
    size_t extent = 16;
    for (uint32_t i = 0; i < layout.pointerCount; ++i)
        extent = std::max<size_t>(extent, layout.pointerFields[i] + 8);
    for (uint32_t i = 0; i < layout.listCount; ++i)
        extent = std::max<size_t>(extent, layout.listFields[i] + 8);
    return extent;
}

constexpr size_t MaxRecordExtent() {
    size_t extent = 0;
    for (const qzRelocationLayout& layout : kRelocationLayouts)
        extent = std::max(extent, RecordExtent(layout));
    return extent;
}
// Sizes the own array in LayoutWalk::Visit: 128 with the present layouts, set by kind 5. A layout
// with a field further out enlarges it by itself.
constexpr size_t kMaxRecordExtent = MaxRecordExtent();

// A pointer to the very end of the blob is refused, because the distance must be below size; a
// caller that accepts one passes size + 1. On failure offset is left unwritten.
bool PointerToOffset(const void* blob, size_t size, const void* p, size_t* offset) {
    uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(blob);
    if (!blob || !p || at < start || at - start >= size) return false;
    *offset = size_t(at - start);
    return true;
}

// Depth-first walk that lists a record tree's references without writing to the blob. m_ancestors
// is the path from the root to the current record and serves the depth and cycle tests; m_visited
// holds every record met. A failed Visit leaves its path in m_ancestors, so a walk can't be used
// again after a failure.
class LayoutWalk {
public:
    explicit LayoutWalk(qzRelocationPlan& plan) : m_plan(plan) {}

    bool Visit(size_t record) {
        // The root is visited with an empty path, so 32 nested records pass and a 33rd is refused.
        if (m_ancestors.size() >= kRelocationMaxDepth)
            return m_plan.Fail("records nest deeper than %u levels at byte %zu", kRelocationMaxDepth, record);
        // Has to come before the m_visited test: an ancestor is in that set too, so the other
        // order would take a cycle for a shared record and accept it.
        if (std::find(m_ancestors.begin(), m_ancestors.end(), record) != m_ancestors.end())
            return m_plan.Fail("record at byte %zu is a child of itself", record);
        if (!m_visited.insert(record).second) return true; // shared record, listed once

        uint32_t kind = 0;
        if (!m_plan.ReadU32(record, &kind)) return false;
        // The kind indexes kRelocationLayouts next, so it must be in range first.
        if (kind >= kRelocationLayoutKinds)
            return m_plan.Fail("record at byte %zu has unknown kind %u", record, kind);
        const qzRelocationLayout& layout = kRelocationLayouts[kind];
        const size_t extent = RecordExtent(layout);
        if (!m_plan.Fits(record, extent))
            return m_plan.Fail("record of kind %u at byte %zu runs past the %zu-byte blob", kind, record,
                               m_plan.Limit());

        // Everything of the record but its own entries keeps its meaning: protect the gaps.
        bool own[kMaxRecordExtent] = {};
        // Marks the 8 bytes of each entry; the loop further down protects every unmarked run. For
        // kind 2, with entries at 8 and 32, the protected runs are bytes 0 to 7 and 16 to 31, so
        // no reference listed elsewhere can overwrite the kind or the child count.
        for (uint32_t i = 0; i < layout.pointerCount; ++i)
            std::fill_n(own + layout.pointerFields[i], 8, true);
        for (uint32_t i = 0; i < layout.listCount; ++i) std::fill_n(own + layout.listFields[i], 8, true);
        for (size_t i = 0; i < extent;) {
            if (own[i]) {
                ++i;
                continue;
            }
            size_t start = i;
            while (i < extent && !own[i]) ++i;
            if (!m_plan.Protect(record + start, i - start)) return false;
        }

        // Targets of pointer fields are only checked to lie inside the blob; the walk descends
        // through the child table alone.
        for (uint32_t i = 0; i < layout.pointerCount; ++i)
            if (!m_plan.AddOffset(record + layout.pointerFields[i], 0)) return false;

        std::vector<size_t> children;
        for (uint32_t i = 0; i < layout.listCount; ++i) {
            const size_t field = record + layout.listFields[i];
            uint32_t count = 0;
            size_t table = qzRelocationPlan::kNull;
            std::vector<size_t> elements;
            // The field comes first because it yields the table offset that the entries are read
            // from. With a count of 0 the offset may stay kNull, and the test of count keeps
            // AddOffsetTable from being called with it.
            if (!m_plan.ReadU32(field - 4, &count) || !m_plan.AddTableField(field, count, 0, &table) ||
                (count && !m_plan.AddOffsetTable(table, count, 0, &elements)))
                return false;
            if (layout.listFields[i] == 8) children = std::move(elements);
        }

        m_ancestors.push_back(record);
        for (size_t i = 0; i < children.size(); ++i) {
            // kNull is a marker and no byte position, so it has to be caught before Visit takes it
            // for a record.
            if (children[i] == qzRelocationPlan::kNull)
                return m_plan.Fail("child %zu of the record at byte %zu is missing", i, record);
            if (!Visit(children[i])) return false;
        }
        m_ancestors.pop_back();
        return true;
    }

private:
    qzRelocationPlan& m_plan;
    std::vector<size_t> m_ancestors;
    std::unordered_set<size_t> m_visited;
};

// Leaves the descriptor as stored. With this in place of a null hook, RelocateLoadedBlob can call
// the hook without testing it.
bool DefaultFixUp(const qzFixUpContext&, void*) {
    return true;
}

std::atomic<qzFixUpDescriptorFn> g_fixUpHook{&DefaultFixUp};

struct TableFields {
    qzDescriptorTable table;
    size_t countAt;
    size_t fieldAt;
};
// Looked up by the value of qzDescriptorTable, so the rows must stay in enum order.
// RelocateLoadedBlob also relies on it with its indices 0 for A to 4 for E.
constexpr TableFields kTables[5] = {
    {qzDescriptorTable::A, 4, 8},   {qzDescriptorTable::B, 16, 24}, {qzDescriptorTable::C, 32, 40},
    {qzDescriptorTable::D, 48, 56}, {qzDescriptorTable::E, 64, 72},
};

// A set whose relocated byte is set must hold pointers into itself; a file that merely claims to be
// relocated holds small offsets instead and is refused rather than followed.
bool RelocatedHeaderIsSound(const uint8_t* set, size_t size) {
    if (size < kDescriptorSetHeaderSize) return false;
    for (const TableFields& fields : kTables) {
        const uint32_t count = LoadU32(set + fields.countAt);
        const uint8_t* table = qzSlotPointer(set + fields.fieldAt);
        size_t offset = 0;
        if (!table) {
            // Relocation writes null only for a table with no entries, so a null pointer beside a
            // non-zero count can't come from it.
            if (count) return false;
            continue;
        }
        // An empty table may start at the very end of the set, as AddTableField allows; size + 1
        // lets that position through.
        if (!PointerToOffset(set, size + 1, table, &offset) || count > (size - offset) / 8) return false;
    }
    return true;
}

bool IsNamedClass(uint32_t classId) {
    return std::find(std::begin(kDescriptorNamedClassIds), std::end(kDescriptorNamedClassIds), classId) !=
           std::end(kDescriptorNamedClassIds);
}

} // namespace

bool qzWriteNarrowRef(void* field, const void* target) {
    int32_t relative = 0;
    if (target) {
        const intptr_t distance = reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(field);
        // Zero is the stored form of no target, so a field can't refer to itself. A field at byte
        // 100 and a target at byte 40 give -60, which stays right if both move together.
        if (distance == 0 || distance > INT32_MAX || distance < -INT32_MAX) return false;
        relative = int32_t(distance);
    }
    memcpy(field, &relative, sizeof relative);
    return true;
}

// With base 16, an entry holding 8 becomes a pointer to byte 24 of the blob.
bool qzRelocateOffsetTable(void* blob, size_t blobSize, size_t table, uint32_t count, size_t base) {
    qzRelocationPlan plan(blob, blobSize, "qzRelocateOffsetTable");
    return plan.AddOffsetTable(table, count, base) && plan.Apply();
}

// The field must still hold an offset: after a first run it holds a pointer, which a second run
// would read as an offset.
bool qzRelocateOffsetField(void* blob, size_t blobSize, size_t field, size_t base) {
    qzRelocationPlan plan(blob, blobSize, "qzRelocateOffsetField");
    return plan.AddOffset(field, base) && plan.Apply();
}

bool ApplyRelocationLayout(void* blob, size_t blobSize, void* record, bool bounded) {
    qzRelocationPlan plan(blob, blobSize, "ApplyRelocationLayout");
    size_t root = 0;
    if (!PointerToOffset(blob, blobSize, record, &root))
        return plan.Fail("the root record lies outside the %zu-byte blob", blobSize);
    if (bounded) {
        uint32_t stored = 0;
        if (!plan.ReadU32(4, &stored)) return false;
        if (stored > blobSize) return plan.Fail("the blob claims %u bytes but has %zu", stored, blobSize);
        // Every later check uses the lowered limit. With 4096 stored in a 5000-byte buffer, an
        // offset of 4500 is refused even though the buffer reaches that far.
        plan.SetLimit(stored);
    }
    LayoutWalk walk(plan);
    return walk.Visit(root) && plan.Apply();
}

// A set that is already relocated returns early from RelocateLoadedBlob and doesn't see a new
// hook, so the hook has to be installed before the sets that need it are relocated.
void qzSetFixUpDescriptorHook(qzFixUpDescriptorFn hook) {
    g_fixUpHook.store(hook ? hook : &DefaultFixUp);
}

qzFixUpDescriptorFn qzGetFixUpDescriptorHook() {
    return g_fixUpHook.load();
}

// Lists the whole set in the plan, applies it, then runs the hook and marks the set. Tables are
// listed first because their targets say where the records lie, and strings before descriptors
// because names are indices into table E. Every return before Apply succeeds leaves the set as it
// was loaded.
bool RelocateLoadedBlob(void* set, size_t size) {
    qzRelocationPlan plan(set, size, "RelocateLoadedBlob");
    uint8_t relocated = 0;
    if (!plan.ReadU8(0, &relocated)) return false;
    uint8_t* const bytes = static_cast<uint8_t*>(set);
    if (relocated) {
        if (RelocatedHeaderIsSound(bytes, size)) return true;
        return plan.Fail("the %zu-byte set is marked relocated but holds no pointers into itself", size);
    }
    if (!plan.Fits(0, kDescriptorSetHeaderSize))
        return plan.Fail("a %zu-byte set has no room for its header", size);

    // The header's flag byte, counts and padding are plain data; its five table entries are not.
    for (size_t at : {0, 16, 32, 48, 64})
        if (!plan.Protect(at, 8)) return false;

    struct Table {
        uint32_t count = 0;
        size_t offset = qzRelocationPlan::kNull;
        std::vector<size_t> targets;
    } tables[5];
    // B, C, E, D, then A.
    for (uint32_t index : {1u, 2u, 4u, 3u, 0u}) {
        Table& t = tables[index];
        const TableFields& fields = kTables[index];
        // The final false forbids null entries, which is why the loops below use targets as byte
        // positions without testing for kNull.
        if (!plan.ReadU32(fields.countAt, &t.count) ||
            !plan.AddTableField(fields.fieldAt, t.count, 0, &t.offset) ||
            (t.count && !plan.AddOffsetTable(t.offset, t.count, 0, &t.targets, false)))
            return false;
    }
    Table& tableB = tables[1];
    Table& tableC = tables[2];
    Table& tableD = tables[3];
    Table& tableA = tables[0];
    Table& tableE = tables[4];

    // Records of B and C: offsets rebased on the record, the record's own byte marks it. A record
    // listed twice in its table is rebased once; one listed in both tables has two meanings.
    std::unordered_set<size_t> recordsB, recordsC;
    // Both offsets count from the record itself: in a record at byte 200, an entry holding 72
    // becomes a pointer to byte 272. The minimum sizes passed in, 72 for B and 32 for C, end just
    // behind the second entry at 64 or 24.
    auto rebase = [&](size_t record, size_t minSize, size_t first, size_t second, const char* name) {
        uint8_t mark = 0;
        if (!plan.Fits(record, minSize))
            return plan.Fail("record of table %s at byte %zu runs past the %zu-byte set", name, record, size);
        if (!plan.ReadU8(record, &mark)) return false;
        if (mark)
            return plan.Fail("record of table %s at byte %zu is marked before relocation", name, record);
        return plan.AddOffset(record + first, record) && plan.AddOffset(record + second, record) &&
               plan.AddByte(record, 1);
    };
    for (size_t record : tableB.targets)
        if (recordsB.insert(record).second && !rebase(record, 72, 48, 64, "B")) return false;
    for (size_t record : tableC.targets) {
        if (recordsB.count(record))
            return plan.Fail("record at byte %zu is listed in tables B and C", record);
        if (recordsC.insert(record).second && !rebase(record, 32, 8, 24, "C")) return false;
    }

    // Strings: a 4-byte prefix, then a text that must end inside the set.
    for (size_t entry : tableE.targets)
        if (!plan.Protect(entry, 4) || !plan.ProtectString(entry + 4)) return false;

    // Descriptors of D, then A, each distinct record once.
    std::unordered_set<size_t> seen;
    // Descriptors left to the hook, in listing order. They wait until Apply is done, since the
    // hook is given tables of pointers.
    std::vector<size_t> fixUps;
    for (const Table* t : {&tableD, &tableA}) {
        for (size_t descriptor : t->targets) {
            if (!seen.insert(descriptor).second) continue;
            uint32_t classId = 0;
            if (!plan.Fits(descriptor, kDescriptorMinSize))
                return plan.Fail("descriptor at byte %zu runs past the %zu-byte set", descriptor, size);
            if (!plan.ReadU32(descriptor + kDescriptorClassIdOffset, &classId)) return false;
            if (!IsNamedClass(classId)) {
                // Keeps every rewrite of the plan out of the 16 bytes that are left for the hook.
                if (!plan.Protect(descriptor, kDescriptorMinSize)) return false;
                fixUps.push_back(descriptor);
                continue;
            }
            uint32_t index = 0;
            if (!plan.Protect(descriptor, kDescriptorNameOffset) ||
                !plan.ReadU32(descriptor + kDescriptorNameOffset, &index))
                return false;
            size_t name = qzRelocationPlan::kNull;
            // UINT32_MAX is the stored -1. It leaves name at kNull, which AddNarrowRef accepts and
            // Apply writes as 0.
            if (index != UINT32_MAX) {
                if (index >= tableE.count)
                    return plan.Fail("descriptor at byte %zu names string %u of %u", descriptor, index,
                                     tableE.count);
                name = tableE.targets[index] + 4;
            }
            // The distance counts from the name field, not from the descriptor: with the
            // descriptor at byte 120 the field is at 132, and a text at byte 304 is stored as 172.
            if (!plan.AddNarrowRef(descriptor + kDescriptorNameOffset, name)) return false;
        }
    }

    // The fix-up writes into the first bytes of its descriptors: none may share bytes with the header
    // or a string, whose counts or end it could erase.
    if (!fixUps.empty()) {
        std::vector<std::pair<size_t, size_t>> texts; // [entry, end of its text's NUL)
        for (size_t entry : tableE.targets) {
            // Finds a NUL every time, because ProtectString has accepted each of these texts and
            // nothing has been written since.
            const void* end = memchr(bytes + entry + 4, 0, size - entry - 4);
            texts.emplace_back(entry, size_t(static_cast<const uint8_t*>(end) - bytes) + 1);
        }
        std::sort(texts.begin(), texts.end());
        // Strings may overlap, so the nearest one before a descriptor needn't be the one that ends
        // last. With texts [100, 180) and [120, 130) the reach is 180 for both, and a descriptor
        // at 140 is refused although the nearer text ends at 130.
        std::vector<size_t> reach(texts.size()); // furthest end among texts[0..i]
        for (size_t i = 0; i < texts.size(); ++i) reach[i] = std::max(texts[i].second, i ? reach[i - 1] : 0);
        for (size_t descriptor : fixUps) {
            if (descriptor < kDescriptorSetHeaderSize)
                return plan.Fail("descriptor at byte %zu overlaps the header", descriptor);
            // Finds the first text starting at or behind the end of the descriptor's 16 bytes;
            // only those before it can overlap. The 0 in the pair makes a text that starts exactly
            // at that end count as behind it.
            const auto after = std::lower_bound(texts.begin(), texts.end(),
                                                std::make_pair(descriptor + kDescriptorMinSize, size_t(0)));
            if (after != texts.begin() && reach[size_t(after - texts.begin()) - 1] > descriptor)
                return plan.Fail("descriptor at byte %zu shares bytes with a string", descriptor);
        }
    }

    if (!plan.Apply()) return false;

    qzFixUpContext context;
    context.blob = bytes;
    context.blobSize = size;
    auto view = [&](const Table& t) {
        return qzFixUpTable{t.offset == qzRelocationPlan::kNull ? nullptr : bytes + t.offset, t.count};
    };
    context.descriptors = view(tableA);
    context.firstRecords = view(tableB);
    context.secondRecords = view(tableC);
    context.strings = view(tableE);
    // Loaded once, so a single hook handles all of this set even if another is installed
    // meanwhile.
    const qzFixUpDescriptorFn fixUp = qzGetFixUpDescriptorHook();
    // A class the fix-up does not know keeps its record as stored, as it would be without a fix-up.
    for (size_t descriptor : fixUps) fixUp(context, bytes + descriptor);

    // Comes after the hook calls because a set byte makes later calls return early, without
    // running the hook.
    bytes[0] = 1;
    return true;
}

// Takes no size, so the caller must know that the 80-byte header is present.
uint32_t DescriptorSetCount(const void* set, qzDescriptorTable table) {
    return LoadU32(static_cast<const uint8_t*>(set) + kTables[uint32_t(table)].countAt);
}

// Follows the table entry as a pointer, so the set must be relocated already. The index test comes
// first and also covers an empty table, whose pointer may be null.
uint8_t* DescriptorSetEntry(const void* set, qzDescriptorTable table, uint32_t index) {
    const uint8_t* bytes = static_cast<const uint8_t*>(set);
    if (index >= DescriptorSetCount(set, table)) return nullptr;
    return qzTableEntry(qzSlotPointer(bytes + kTables[uint32_t(table)].fieldAt), index);
}
