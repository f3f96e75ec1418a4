/*
 * Collects the rewrites of a blob together with the byte ranges that must keep their value, and
 * carries them out in one go. Callers read stored values through the Read methods and list
 * rewrites and ranges through the Add and Protect methods, which check bounds at once and touch
 * only m_writes and m_protected. Apply then looks for overlaps and writes to the blob. The first
 * error sets m_failed, after which reading, listing and applying all return false.
 */
#include "engine/resource/qzRelocationPlan.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/qzLog.h"

// A null blob counts as 0 bytes, so a read fails its bounds check before m_blob is used. The
// capacity follows the real size and isn't changed by SetLimit: a 100-byte blob may have 456
// rewrites and ranges together.
qzRelocationPlan::qzRelocationPlan(void* blob, size_t size, const char* what, const char* file)
    : m_blob(static_cast<uint8_t*>(blob)), m_size(blob ? size : 0), m_limit(m_size), m_what(what),
      m_file(file) {
    // A sound blob holds far fewer entries and plain-data ranges than bytes; shared or overlapping
    // tables in a crafted blob could list the same bytes over and over, so the work is capped.
    m_capacity = 2 * m_size + 256;
}

// Can only lower the limit. Entries listed earlier aren't checked again, so call it before the
// first one is added.
void qzRelocationPlan::SetLimit(size_t limit) {
    m_limit = std::min(limit, m_limit);
}

bool qzRelocationPlan::Fits(size_t offset, size_t length) const {
    // Subtracting after the first test can't wrap, while offset + length could. A length of 0 fits
    // even at the end, such as offset 100 with a limit of 100.
    return offset <= m_limit && length <= m_limit - offset;
}

// Returns false in every case so that callers can return its result directly. Only the first
// message is logged, and vsnprintf cuts it at 511 characters.
bool qzRelocationPlan::Fail(const char* format, ...) {
    if (m_failed) return false;
    m_failed = true;
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (m_file)
        qzPrintf("%s(ERROR) : %s: %s\n", m_what, m_file, message);
    else
        qzPrintf("%s(ERROR) : %s\n", m_what, message);
    return false;
}

bool qzRelocationPlan::ReadU8(size_t offset, uint8_t* value) {
    if (m_failed) return false;
    if (!Fits(offset, 1)) return Fail("byte %zu lies outside the %zu-byte blob", offset, m_limit);
    *value = m_blob[offset];
    return true;
}

bool qzRelocationPlan::ReadU32(size_t offset, uint32_t* value) {
    if (m_failed) return false;
    if (!Fits(offset, 4)) return Fail("word at byte %zu lies outside the %zu-byte blob", offset, m_limit);
    // Joined lowest byte first, so the result depends on neither alignment nor the machine's byte
    // order: bytes 1, 2, 0, 0 give 513.
    uint8_t b[4];
    memcpy(b, m_blob + offset, 4);
    *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool qzRelocationPlan::ReadU64(size_t offset, uint64_t* value) {
    uint32_t low = 0, high = 0;
    if (!ReadU32(offset, &low) || !ReadU32(offset + 4, &high)) return false;
    *value = uint64_t(high) << 32 | low;
    return true;
}

bool qzRelocationPlan::CheckCapacity() {
    if (m_writes.size() + m_protected.size() < m_capacity) return true;
    return Fail("more references than a %zu-byte blob can hold", m_size);
}

// Compares the offset with the room left behind base instead of adding, so a huge offset can't
// wrap round into the blob. With a limit of 100 and base 40, an offset of 59 gives byte 99 and 60
// is refused.
bool qzRelocationPlan::CheckTarget(size_t slot, size_t base, uint64_t offset, size_t* target) {
    // The whole 8-byte entry is the offset: a non-zero high word is no offset into any blob.
    if (base >= m_limit || offset >= m_limit - base)
        return Fail("offset %llu from byte %zu (entry at byte %zu) lies outside the %zu-byte blob",
                    static_cast<unsigned long long>(offset), base, slot, m_limit);
    *target = base + size_t(offset);
    return true;
}

bool qzRelocationPlan::AddOffset(size_t slot, size_t base, size_t* target, bool allowNull) {
    uint64_t offset = 0;
    if (!ReadU64(slot, &offset) || !CheckCapacity()) return false;
    size_t result = kNull;
    // Zero means null whatever the base is, so an entry can't name the base itself as its target.
    if (offset == 0) {
        if (!allowNull) return Fail("entry at byte %zu is empty", slot);
    } else if (!CheckTarget(slot, base, offset, &result)) {
        return false;
    }
    // A null entry is listed too: its 8 bytes then take part in the overlap checks like those of
    // any other.
    m_writes.push_back({slot, Kind::Pointer, result});
    if (target) *target = result;
    return true;
}

bool qzRelocationPlan::AddOffsetTable(size_t table, uint64_t count, size_t base, std::vector<size_t>* targets,
                                      bool allowNull) {
    if (m_failed) return false;
    // Dividing the room avoids the overflow that count * 8 could have. With a limit of 100, a
    // table at byte 60 may have 5 entries.
    if (!Fits(table, 0) || count > (m_limit - table) / 8)
        return Fail("table of %llu entries at byte %zu runs past the %zu-byte blob",
                    static_cast<unsigned long long>(count), table, m_limit);
    if (targets) targets->clear();
    for (uint64_t i = 0; i < count; ++i) {
        size_t target = kNull;
        if (!AddOffset(table + size_t(i) * 8, base, &target, allowNull)) return false;
        if (targets) targets->push_back(target);
    }
    return true;
}

// Lists only the field that points to the table and hands back the table's offset; the entries are
// a separate step through AddOffsetTable. With a limit of 100, a table at byte 100 passes with a
// count of 0 and fails with 1.
bool qzRelocationPlan::AddTableField(size_t field, uint64_t count, size_t base, size_t* table) {
    uint64_t offset = 0;
    if (!ReadU64(field, &offset) || !CheckCapacity()) return false;
    size_t result = kNull;
    if (offset == 0) {
        if (count != 0)
            return Fail("table of %llu entries at byte %zu has no offset",
                        static_cast<unsigned long long>(count), field);
    } else {
        // An empty table may sit at the very end of the blob.
        if (base > m_limit || offset > m_limit - base)
            return Fail("table offset %llu at byte %zu lies outside the %zu-byte blob",
                        static_cast<unsigned long long>(offset), field, m_limit);
        result = base + size_t(offset);
        if (count > (m_limit - result) / 8)
            return Fail("table of %llu entries at byte %zu runs past the %zu-byte blob",
                        static_cast<unsigned long long>(count), result, m_limit);
    }
    m_writes.push_back({field, Kind::Pointer, result});
    *table = result;
    return true;
}

bool qzRelocationPlan::AddByte(size_t offset, uint8_t value) {
    if (m_failed) return false;
    if (!Fits(offset, 1)) return Fail("byte %zu lies outside the %zu-byte blob", offset, m_limit);
    if (!CheckCapacity()) return false;
    m_writes.push_back({offset, Kind::Byte, value});
    return true;
}

bool qzRelocationPlan::AddNarrowRef(size_t field, size_t target) {
    if (m_failed) return false;
    if (!Fits(field, 4)) return Fail("field at byte %zu lies outside the %zu-byte blob", field, m_limit);
    if (target != kNull) {
        if (target >= m_limit) return Fail("reference at byte %zu lies outside the blob", field);
        // Both values are unsigned, so the smaller is taken from the larger; a plain difference
        // would wrap for a target that lies before its field.
        size_t distance = target > field ? target - field : field - target;
        if (distance > size_t(INT32_MAX)) return Fail("reference at byte %zu reaches too far", field);
    }
    if (!CheckCapacity()) return false;
    m_writes.push_back({field, Kind::NarrowRef, target});
    return true;
}

bool qzRelocationPlan::Protect(size_t offset, size_t length) {
    if (m_failed) return false;
    if (!Fits(offset, length))
        return Fail("%zu bytes at byte %zu lie outside the %zu-byte blob", length, offset, m_limit);
    if (!CheckCapacity()) return false;
    // Empty ranges are checked but not kept, so every range Apply sees has at least one byte.
    if (length) m_protected.push_back({offset, length});
    return true;
}

bool qzRelocationPlan::ProtectString(size_t offset) {
    if (m_failed) return false;
    if (!Fits(offset, 1)) return Fail("text at byte %zu lies outside the %zu-byte blob", offset, m_limit);
    // The search ends at m_limit, so a NUL beyond a lowered limit doesn't count. The NUL itself is
    // protected too: a three-letter text at byte 40 covers bytes 40 to 43.
    const void* end = memchr(m_blob + offset, 0, m_limit - offset);
    if (!end) return Fail("text at byte %zu does not end inside the %zu-byte blob", offset, m_limit);
    return Protect(offset, size_t(static_cast<const uint8_t*>(end) - (m_blob + offset)) + 1);
}

// These widths drive the overlap checks, so they must match what Apply writes for each kind.
size_t qzRelocationPlan::Write::Length() const {
    switch (kind) {
    case Kind::Pointer:
        return 8;
    case Kind::NarrowRef:
        return 4;
    case Kind::Byte:
        return 1;
    }
    return 8;
}

// All checks come before the first write, and the write loop has no way to fail, so the blob ends
// up either fully rewritten or untouched.
bool qzRelocationPlan::Apply() {
    if (m_failed) return false;

    // Rewrites sorted by position; the same rewrite listed twice (a shared record) counts once, any
    // other overlap means two meanings for the same bytes.
    std::sort(m_writes.begin(), m_writes.end(), [](const Write& a, const Write& b) {
        if (a.offset != b.offset) return a.offset < b.offset;
        return a.Length() < b.Length();
    });
    std::vector<Write> writes;
    writes.reserve(m_writes.size());
    for (const Write& w : m_writes) {
        if (!writes.empty()) {
            const Write& last = writes.back();
            // Comparing with the last kept rewrite is enough: if a different one stood between two
            // equal ones at the same offset, it would fail the overlap test below.
            if (w.offset == last.offset && w.kind == last.kind && w.value == last.value) continue;
            // Pointers at bytes 40 and 44 collide, since 44 is below 40 + 8; pointers at 40 and 48
            // only touch and pass.
            if (w.offset < last.offset + last.Length())
                return Fail("two references overlap at byte %zu", w.offset);
        }
        writes.push_back(w);
    }

    // Protected bytes merged into disjoint ranges, then every rewrite looked up among them.
    std::sort(m_protected.begin(), m_protected.end(),
              [](const Range& a, const Range& b) { return a.offset < b.offset; });
    std::vector<Range> ranges;
    for (const Range& r : m_protected) {
        if (!ranges.empty() && r.offset <= ranges.back().offset + ranges.back().length) {
            Range& last = ranges.back();
            // The maximum is needed because r may lie wholly inside the last range, which must not
            // shrink then.
            last.length = std::max(last.offset + last.length, r.offset + r.length) - last.offset;
        } else {
            ranges.push_back(r);
        }
    }
    for (const Write& w : writes) {
        // The last range starting before the rewrite's end is the only one that can overlap it.
        auto it = std::lower_bound(ranges.begin(), ranges.end(), w.offset + w.Length(),
                                   [](const Range& r, size_t end) { return r.offset < end; });
        // With bytes 16 to 31 protected, a pointer at 32 passes because the range ends at 32, and
        // one at 28 is refused.
        if (it != ranges.begin() && std::prev(it)->offset + std::prev(it)->length > w.offset)
            return Fail("a reference at byte %zu overlaps data at byte %zu", w.offset, std::prev(it)->offset);
    }

    for (const Write& w : writes) {
        uint8_t* at = m_blob + w.offset;
        switch (w.kind) {
        case Kind::Pointer: {
            // The result holds the blob's present address, so the blob must stay where it is from
            // here on.
            uintptr_t pointer = w.value == kNull ? 0 : reinterpret_cast<uintptr_t>(m_blob) + size_t(w.value);
            memcpy(at, &pointer, sizeof pointer);
            break;
        }
        case Kind::NarrowRef: {
            // Signed 64-bit values give a negative distance for a target before its field.
            // AddNarrowRef has bounded the distance, so the cast to 32 bits loses nothing.
            int32_t relative = w.value == kNull ? 0 : int32_t(int64_t(w.value) - int64_t(w.offset));
            memcpy(at, &relative, sizeof relative);
            break;
        }
        case Kind::Byte:
            *at = uint8_t(w.value);
            break;
        }
    }
    // With both lists empty, calling Apply again writes nothing.
    m_writes.clear();
    m_protected.clear();
    return true;
}
