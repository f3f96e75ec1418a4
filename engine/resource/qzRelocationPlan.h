// Checked, all-or-nothing relocation of one loaded blob.
//
// A blob stores references as 8-byte entries {u32 offset, u32 0} from a base inside the blob. On this
// 64-bit engine each entry is rewritten in place as the 64-bit pointer base + offset, in the same 8-byte
// slot (a table of N entries becomes N pointers, entry i at byte 8i). Formats list their entries to a
// plan; every offset, count and table is checked against the blob's real size as it is listed, and
// Apply then checks that no two rewrites collide and that no rewrite lands on bytes the plan read as
// plain data (kinds, counts, flags, texts). Only when everything holds are the rewrites written: a
// broken blob logs one line and stays exactly as loaded, so it can never be half-used as relocated.
//
// A plan is used by one thread on a blob that no other thread touches while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qzRelocationPlan {
public:
    // The target of a null entry (stored offset 0).
    static constexpr size_t kNull = SIZE_MAX;

    // what prefixes the log line of a failure ("ApplyRelocationLayout", "qzStateTable::Load", ...);
    // file, when given, names the blob's file ("pak:entry") in it.
    qzRelocationPlan(void* blob, size_t size, const char* what, const char* file = nullptr);

    uint8_t* Blob() const { return m_blob; }
    size_t Size() const { return m_size; }
    bool Failed() const { return m_failed; }

    // Everything the plan reads or rewrites, and every target, must lie below the limit. It starts as
    // the blob's size and can only be lowered.
    void SetLimit(size_t limit);
    size_t Limit() const { return m_limit; }

    // True when length bytes at offset lie below the limit (overflow-safe). Records nothing.
    bool Fits(size_t offset, size_t length) const;

    // Reads of the blob as loaded; bytes outside the limit fail the plan.
    bool ReadU8(size_t offset, uint8_t* value);
    bool ReadU32(size_t offset, uint32_t* value);
    bool ReadU64(size_t offset, uint64_t* value);

    // The 8-byte entry at slot holds an offset from base; the slot will hold base + offset as a
    // pointer. Offset 0 is a null entry (target kNull) unless allowNull is false, which fails the
    // plan. target (optional) receives the target's offset in the blob.
    bool AddOffset(size_t slot, size_t base, size_t* target = nullptr, bool allowNull = true);

    // count entries at table, each an offset from base, become count pointers in place. targets
    // (optional) receives each entry's target offset, kNull for a null entry.
    bool AddOffsetTable(size_t table, uint64_t count, size_t base, std::vector<size_t>* targets = nullptr,
                        bool allowNull = true);

    // The entry at field locates a table of count 8-byte entries (offset from base): the field
    // becomes a pointer and the table must fit. A null field is accepted only for count 0. table
    // receives the table's offset (kNull when null). The table's own entries are not listed here.
    bool AddTableField(size_t field, uint64_t count, size_t base, size_t* table);

    // Writes value over the byte at offset (a per-record relocated flag).
    bool AddByte(size_t offset, uint8_t value);

    // A 4-byte field too narrow for a pointer gets a self-relative reference to target instead (read
    // back with qzReadNarrowRef, qzRelocation.h); kNull stores none (0).
    bool AddNarrowRef(size_t field, size_t target);

    // Bytes read as plain data (kinds, counts, flags, texts) that no rewrite may change.
    bool Protect(size_t offset, size_t length);
    // A NUL-terminated text at offset: it must end inside the limit; its bytes and NUL are protected.
    bool ProtectString(size_t offset);

    // Logs "<what>(ERROR) : <file>: <message>" (without a file, "<what>(ERROR) : <message>") and fails the
    // plan. Only the first failure is logged; every later call on a failed plan returns false at once. Always
    // returns false.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Checks all rewrites against each other and against the protected bytes, then writes them.
    // False, with the blob untouched, when the plan failed or a check does not hold.
    bool Apply();

private:
    enum class Kind : uint8_t { Pointer, Byte, NarrowRef };
    struct Write {
        size_t offset;
        Kind kind;
        uint64_t value; // target offset (kNull for none) or byte value
        size_t Length() const;
    };
    struct Range {
        size_t offset;
        size_t length;
    };

    bool CheckCapacity();
    bool CheckTarget(size_t slot, size_t base, uint64_t offset, size_t* target);

    uint8_t* m_blob;
    size_t m_size;
    size_t m_limit;
    const char* m_what;
    const char* m_file;
    bool m_failed = false;
    size_t m_capacity;
    std::vector<Write> m_writes;
    std::vector<Range> m_protected;
};
