// Writer of relocatable blobs: little-endian bytes with labels and 8-byte offset entries that are
// resolved when the blob is finished.
//
//     qzBlobWriter w;
//     qzBlobWriter::Label names = w.NewLabel();
//     w.AppendU32(2);                       // count
//     w.AppendU32(0);                       // padding
//     w.AppendOffset(names);                // {offset of names, 0}, filled in by Finish
//     w.Align(8);
//     w.Bind(names);
//     w.AppendOffsetTable({w.NewLabel(), ...});
//     std::vector<uint8_t> bytes = w.Finish();
//
// Offsets are measured from a base label, the blob start unless given; offset 0 is the null entry, so
// a target must lie after its base. Mistakes (an unbound label, a target at or before its base, a
// patch past the end) are collected, not thrown: Finish then returns an
// empty vector and Error says what went wrong.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class qzBlobWriter {
public:
    // A position in the blob, bound now or later.
    struct Label {
        uint32_t id = 0;
    };

    qzBlobWriter();

    // ---- labels
    Label Start() const { return Label{0}; } // byte 0
    Label NewLabel();                        // unbound
    Label Here();                            // bound to the current end
    Label LabelAt(size_t offset);
    void Bind(Label label); // to the current end
    void BindAt(Label label, size_t offset);
    bool IsBound(Label label) const;
    size_t PositionOf(Label label) const; // 0 for an unbound label (and an error)

    // ---- appending; each returns the offset where the appended data starts
    size_t Size() const { return m_bytes.size(); }
    size_t Align(size_t alignment); // zero padding up to a multiple of alignment
    size_t AppendBytes(const void* data, size_t size);
    size_t AppendBytes(std::span<const uint8_t> bytes) { return AppendBytes(bytes.data(), bytes.size()); }
    size_t AppendZeros(size_t count);
    size_t AppendU8(uint8_t value);
    size_t AppendU16(uint16_t value);
    size_t AppendU32(uint32_t value);
    size_t AppendI32(int32_t value) { return AppendU32(uint32_t(value)); }
    size_t AppendU64(uint64_t value);
    size_t AppendF32(float value) { return AppendU32(std::bit_cast<uint32_t>(value)); }
    // The characters and a terminating NUL.
    size_t AppendText(std::string_view text);
    // A record struct as it lies in memory: file-format records are byte-exact little-endian structs.
    template <typename T> size_t AppendRecord(const T& record) {
        static_assert(std::is_trivially_copyable_v<T>);
        static_assert(std::endian::native == std::endian::little);
        return AppendBytes(&record, sizeof record);
    }

    // ---- offset entries
    // An 8-byte entry {u32 target - base, u32 0}, resolved by Finish.
    size_t AppendOffset(Label target, Label base = Label{0});
    // An 8-byte null entry.
    size_t AppendNull() { return AppendZeros(8); }
    // One entry per target.
    size_t AppendOffsetTable(std::span<const Label> targets, Label base = Label{0});
    size_t AppendOffsetTable(std::initializer_list<Label> targets, Label base = Label{0}) {
        return AppendOffsetTable(std::span<const Label>(targets.begin(), targets.size()), base);
    }
    // The common header pair {u32 count, u32 0, 8-byte entry of the table}.
    size_t AppendCountAndOffset(uint32_t count, Label table, Label base = Label{0});
    // A 4-byte offset (formats that store 32-bit offsets).
    size_t AppendOffset32(Label target, Label base = Label{0});
    // The same, written over bytes already appended (reserved slots inside a record).
    void PatchOffset(size_t at, Label target, Label base = Label{0});
    void PatchOffset32(size_t at, Label target, Label base = Label{0});

    // ---- patching bytes already appended
    void PatchU8(size_t at, uint8_t value);
    void PatchU32(size_t at, uint32_t value);
    void PatchU64(size_t at, uint64_t value);
    void PatchF32(size_t at, float value) { PatchU32(at, std::bit_cast<uint32_t>(value)); }
    void PatchBytes(size_t at, const void* data, size_t size);

    // ---- result
    // Resolves every offset and returns the blob; empty when anything went wrong (see Error).
    std::vector<uint8_t> Finish();
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    struct FixUp {
        size_t at;
        uint32_t width; // 4 or 8
        Label target;
        Label base;
    };

    bool Check(bool condition, const char* message);
    bool Fits(size_t at, size_t size) const { return at <= m_bytes.size() && size <= m_bytes.size() - at; }
    void PutLittle(size_t at, uint64_t value, uint32_t width);

    std::vector<uint8_t> m_bytes;
    std::vector<int64_t> m_labels; // position per label id, -1 while unbound
    std::vector<FixUp> m_fixUps;
    std::string m_error;
};
