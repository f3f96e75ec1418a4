// Relocation of loaded blobs: stored offsets turned into pointers in place, once.
//
// A blob stores a reference as an 8-byte entry {u32 offset, u32 0} from a base (the blob start unless
// the format says otherwise). On this 64-bit engine the entry becomes a 64-bit pointer in the same
// 8-byte slot, so a table of N entries becomes a table of N pointers with entry i at byte 8i; read them
// with qzSlotPointer / qzTableEntry. A 4-byte field that a format resolves to a pointer gets a
// self-relative reference instead (qzReadNarrowRef), so the file layout stays byte-exact.
//
// Every function checks the whole blob against its real size before it writes anything (see
// qzRelocationPlan.h): a broken blob logs one line, returns false and stays exactly as loaded. Callers
// keep a relocated flag (in the blob or on its resource handle) so that the rewrite runs once however
// many users share the blob, and treat a false result as a missing resource. Relocation runs on one
// thread; users of a shared blob relocate it from the same thread (the engine thread at load time).
// A format with a layout of its own (text tables, state tables, animation banks) lists its entries
// to a qzRelocationPlan and applies it, and gets the same checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/resource/qzResourceHandle.h"

static_assert(sizeof(void*) == 8, "relocated slots hold 64-bit pointers");

// ---- reading relocated data ----------------------------------------------------------------------

// The pointer held by a relocated 8-byte slot (null for a null entry). Slots need not be aligned.
template <typename T = uint8_t> T* qzSlotPointer(const void* slot) {
    T* pointer;
    memcpy(&pointer, slot, sizeof pointer);
    return pointer;
}

// Entry index of a relocated pointer table.
template <typename T = uint8_t> T* qzTableEntry(const void* table, size_t index) {
    return qzSlotPointer<T>(static_cast<const uint8_t*>(table) + index * 8);
}

// The target of a self-relative 4-byte reference written by the relocation, or null for none.
inline const void* qzReadNarrowRef(const void* field) {
    int32_t relative;
    memcpy(&relative, field, sizeof relative);
    return relative ? static_cast<const uint8_t*>(field) + relative : nullptr;
}

// Stores target as a self-relative 4-byte reference in field (null stores none). False, with the
// field unchanged, when target is the field itself or lies more than 2 GiB away.
bool qzWriteNarrowRef(void* field, const void* target);

// ---- the relocation rule --------------------------------------------------------------------------

// count 8-byte entries at byte table of the blob, each an offset from byte base, become pointers
// (null stays null). Checked first, written only when every entry lies inside the blob.
bool qzRelocateOffsetTable(void* blob, size_t blobSize, size_t table, uint32_t count, size_t base);

// The single 8-byte entry at byte field, an offset from byte base, becomes a pointer.
bool qzRelocateOffsetField(void* blob, size_t blobSize, size_t field, size_t base);

// Relocates a loaded resource's bytes once however many users share it: while the handle's relocated
// flag is clear, relocate (data, size) -> bool runs and, when it succeeds, the flag is set. True when
// the bytes are relocated, now or before; false for a handle without data or a refused blob (which
// stays unrelocated, so every user sees the same failure).
template <typename Relocate> bool qzRelocateResourceOnce(qzResourceHandle* handle, Relocate&& relocate) {
    if (!handle || !handle->IsLoaded() || !handle->data) return false;
    if (sys::AtomicLoad(handle->flags) & kResourceRelocated) return true;
    if (!relocate(handle->data, size_t(handle->size))) return false;
    AtomicOrFlags(&handle->flags, kResourceRelocated);
    return true;
}

// ---- record trees (model files) ---------------------------------------------------------------------

// Pointer and counted-list fields of one record kind, as byte offsets within the record. A counted
// list's element count is the 32-bit word just before its field.
struct qzRelocationLayout {
    uint8_t pointerCount;
    uint8_t listCount;
    uint16_t pointerFields[16];
    uint16_t listFields[8];
};

constexpr uint32_t kRelocationLayoutKinds = 12;
// Deeper record trees are refused; real trees are a handful of levels deep.
constexpr uint32_t kRelocationMaxDepth = 32;

// The layouts of the twelve record kinds. A constant table: it exists before any code runs.
constexpr std::array<qzRelocationLayout, kRelocationLayoutKinds> BuildRelocationLayouts() {
    std::array<qzRelocationLayout, kRelocationLayoutKinds> layouts{};
    auto set = [&](uint32_t kind, std::initializer_list<uint16_t> pointers) {
        qzRelocationLayout& layout = layouts[kind];
        for (uint16_t field : pointers) layout.pointerFields[layout.pointerCount++] = field;
        layout.listFields[layout.listCount++] = 8; // every kind's child table
    };
    set(0, {});
    set(1, {40, 48});
    set(2, {32});
    set(3, {32});
    set(4, {});
    set(5, {104, 112, 120});
    set(6, {});
    set(7, {});
    set(8, {40, 48});
    set(9, {24});
    set(10, {24});
    set(11, {40, 24, 32});
    return layouts;
}

inline constexpr std::array<qzRelocationLayout, kRelocationLayoutKinds> kRelocationLayouts =
    BuildRelocationLayouts();

// Relocates the record tree rooted at record (a pointer into the blob, e.g. blob + 16 for a model
// file). A record holds its kind (u32), child count (u32) and, at +8, the entry of its child table
// (child count entries, each a record); the kind's pointer fields and counted lists are entries from
// the blob start, null (0) staying null. Bounded: offsets must also lie below the size the blob stores
// in its second word, which may not exceed blobSize. Refused: unknown kinds, entries outside the
// blob, records that run past it, a child that is one of its own ancestors, a missing child, trees
// deeper than kRelocationMaxDepth, and references overlapping a record's own fields. A record reached
// twice is relocated once. Every record's bytes up to its last listed field stay as they were apart
// from its own entries, so readers can trust kinds, counts and pointers afterwards.
bool ApplyRelocationLayout(void* blob, size_t blobSize, void* record, bool bounded);

// ---- descriptor sets (placement files) ----------------------------------------------------------

// A descriptor set starts with its relocated byte, then five {u32 count, pad, 8-byte table entry}
// pairs: tables A to E at bytes 4/8, 16/24, 32/40, 48/56, 64/72. A and D hold descriptor records, B
// and C record tables, E the string table (each string a 4-byte prefix, then the NUL-terminated text).
enum class qzDescriptorTable : uint32_t { A, B, C, D, E };
constexpr size_t kDescriptorSetHeaderSize = 80;
// Descriptor records start with their class id; the three classes resolved here keep a string index
// at byte 12 (-1 for none), which becomes a narrow reference to the string's text.
constexpr size_t kDescriptorClassIdOffset = 0;
constexpr size_t kDescriptorNameOffset = 12;
// Bytes every descriptor record has: its class id and the name fields of every class.
constexpr size_t kDescriptorMinSize = 16;
constexpr uint32_t kDescriptorNamedClassIds[3] = {0x01CB4A41u, 0x245CE62Fu, 0x7CB1B244u};

// A relocated table of a loaded file as qzFixUpDescriptor sees it: count pointer slots.
struct qzFixUpTable {
    const uint8_t* slots = nullptr;
    uint32_t count = 0;
    // Entry index, or null when out of range or there is no table.
    uint8_t* Entry(uint32_t index) const { return index < count ? qzTableEntry(slots, index) : nullptr; }
};

// What qzFixUpDescriptor resolves a record's references with: four relocated tables of the file
// (any may be empty) and the file's bounds. The file's records are not trusted: the fix-up checks
// every field it reads or writes with Contains.
struct qzFixUpContext {
    const uint8_t* blob = nullptr;
    size_t blobSize = 0;
    qzFixUpTable descriptors;   // table A of a descriptor set
    qzFixUpTable firstRecords;  // table B
    qzFixUpTable secondRecords; // table C
    qzFixUpTable strings;       // table E

    bool Contains(const void* p, size_t bytes) const {
        uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(blob);
        return blob && at >= start && at - start <= blobSize && bytes <= blobSize - (at - start);
    }
    // The text of string index (the entry plus its 4-byte prefix), null for none or out of range.
    const char* String(uint32_t index) const {
        const uint8_t* entry = strings.Entry(index);
        return entry ? reinterpret_cast<const char*>(entry + 4) : nullptr;
    }
};

// Resolves the references of one descriptor record in place; false for a class it does not know.
// The object factory installs the engine's fix-up; until then the hook does nothing.
using qzFixUpDescriptorFn = bool (*)(const qzFixUpContext& context, void* descriptor);
void qzSetFixUpDescriptorHook(qzFixUpDescriptorFn hook); // null restores the default
qzFixUpDescriptorFn qzGetFixUpDescriptorHook();

// Relocates a descriptor set of size bytes once; a set whose relocated byte is set is left alone
// (true). In one checked step: the five table entries and every table entry become pointers (base:
// the blob); each B record (first byte 0, at least 72 bytes) gets its entries at 48 and 64 rebased
// on the record and its byte set, each C record (at least 32 bytes) its entries at 8 and 24; the
// descriptors of the three named classes get their name. Then the fix-up hook runs once for every
// other distinct descriptor of D, then of A, and the set's relocated byte is set. Refused, with the
// set untouched: tables or entries outside the set, empty entries, a name index beyond table E,
// strings without an end, a B or C record already marked, overlapping references.
bool RelocateLoadedBlob(void* set, size_t size);

// Table of a relocated descriptor set: its entry count and entry index (null when out of range).
uint32_t DescriptorSetCount(const void* set, qzDescriptorTable table);
uint8_t* DescriptorSetEntry(const void* set, qzDescriptorTable table, uint32_t index);
// The name of a relocated descriptor of the three named classes, or null for none.
inline const char* DescriptorName(const void* descriptor) {
    return static_cast<const char*>(
        qzReadNarrowRef(static_cast<const uint8_t*>(descriptor) + kDescriptorNameOffset));
}
