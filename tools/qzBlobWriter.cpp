/*
 * Builds a byte blob whose internal offsets may point at places not written yet. A label is an
 * index into a table of positions, and an offset entry is a zeroed or existing slot plus a fix-up
 * naming its target and base labels. Labels can be bound before or after they are used, as long as
 * it happens before Finish, which turns the fix-ups into numbers. Errors are gathered along the
 * way, and the first one makes Finish return nothing.
 */
#include "tools/qzBlobWriter.h"

qzBlobWriter::qzBlobWriter() {
    // Takes id 0 for byte 0, the default base of every offset, so it must be the first label made.
    m_labels.push_back(0); // Start()
}

// Keeps only the first message, since later failures often follow from it. Returns the condition
// so that callers can skip the step.
bool qzBlobWriter::Check(bool condition, const char* message) {
    if (!condition && m_error.empty()) m_error = message;
    return condition;
}

qzBlobWriter::Label qzBlobWriter::NewLabel() {
    // Unbound is -1 because 0 is a valid position.
    m_labels.push_back(-1);
    return Label{uint32_t(m_labels.size() - 1)};
}

qzBlobWriter::Label qzBlobWriter::Here() {
    return LabelAt(m_bytes.size());
}

qzBlobWriter::Label qzBlobWriter::LabelAt(size_t offset) {
    Label label = NewLabel();
    BindAt(label, offset);
    return label;
}

void qzBlobWriter::Bind(Label label) {
    BindAt(label, m_bytes.size());
}

void qzBlobWriter::BindAt(Label label, size_t offset) {
    if (!Check(label.id < m_labels.size(), "label of another writer")) return;
    if (!Check(m_labels[label.id] < 0, "label bound twice")) return;
    m_labels[label.id] = int64_t(offset);
}

bool qzBlobWriter::IsBound(Label label) const {
    return label.id < m_labels.size() && m_labels[label.id] >= 0;
}

size_t qzBlobWriter::PositionOf(Label label) const {
    return IsBound(label) ? size_t(m_labels[label.id]) : 0;
}

size_t qzBlobWriter::Align(size_t alignment) {
    // 13 bytes aligned to 8 leave a remainder of 5, so 3 zeros are added. An alignment of 0 or 1
    // does nothing, which also avoids a remainder by zero.
    if (alignment > 1 && m_bytes.size() % alignment)
        m_bytes.resize(m_bytes.size() + alignment - m_bytes.size() % alignment);
    return m_bytes.size();
}

size_t qzBlobWriter::AppendBytes(const void* data, size_t size) {
    const size_t at = m_bytes.size();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // With size 0 the data pointer is not used, so it may be null.
    if (size) m_bytes.insert(m_bytes.end(), p, p + size);
    return at;
}

size_t qzBlobWriter::AppendZeros(size_t count) {
    const size_t at = m_bytes.size();
    m_bytes.resize(at + count);
    return at;
}

// Shifts out the lowest byte first, so the result does not depend on the host's byte order: 0x1234
// in width 2 becomes 34 12. The caller must make sure the bytes exist.
void qzBlobWriter::PutLittle(size_t at, uint64_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) m_bytes[at + i] = uint8_t(value >> (8 * i));
}

size_t qzBlobWriter::AppendU8(uint8_t value) {
    return AppendBytes(&value, 1);
}

size_t qzBlobWriter::AppendU16(uint16_t value) {
    const size_t at = AppendZeros(2);
    PutLittle(at, value, 2);
    return at;
}

size_t qzBlobWriter::AppendU32(uint32_t value) {
    const size_t at = AppendZeros(4);
    PutLittle(at, value, 4);
    return at;
}

size_t qzBlobWriter::AppendU64(uint64_t value) {
    const size_t at = AppendZeros(8);
    PutLittle(at, value, 8);
    return at;
}

size_t qzBlobWriter::AppendText(std::string_view text) {
    const size_t at = AppendBytes(text.data(), text.size());
    AppendU8(0);
    return at;
}

size_t qzBlobWriter::AppendOffset(Label target, Label base) {
    const size_t at = AppendZeros(8);
    PatchOffset(at, target, base);
    return at;
}

size_t qzBlobWriter::AppendOffsetTable(std::span<const Label> targets, Label base) {
    const size_t at = m_bytes.size();
    for (Label target : targets) AppendOffset(target, base);
    return at;
}

// Takes 16 bytes; the zero word puts the table's entry at byte 8 of the pair.
size_t qzBlobWriter::AppendCountAndOffset(uint32_t count, Label table, Label base) {
    const size_t at = AppendU32(count);
    AppendU32(0);
    AppendOffset(table, base);
    return at;
}

size_t qzBlobWriter::AppendOffset32(Label target, Label base) {
    const size_t at = AppendZeros(4);
    PatchOffset32(at, target, base);
    return at;
}

void qzBlobWriter::PatchOffset(size_t at, Label target, Label base) {
    if (!Check(Fits(at, 8), "offset entry patched past the end")) return;
    // Finish writes only the low four bytes, so the upper four must be cleared here in case the
    // slot held other data.
    PutLittle(at, 0, 8);
    m_fixUps.push_back({at, 8, target, base});
}

void qzBlobWriter::PatchOffset32(size_t at, Label target, Label base) {
    if (!Check(Fits(at, 4), "offset patched past the end")) return;
    m_fixUps.push_back({at, 4, target, base});
}

void qzBlobWriter::PatchU8(size_t at, uint8_t value) {
    if (Check(Fits(at, 1), "byte patched past the end")) m_bytes[at] = value;
}

void qzBlobWriter::PatchU32(size_t at, uint32_t value) {
    if (Check(Fits(at, 4), "word patched past the end")) PutLittle(at, value, 4);
}

void qzBlobWriter::PatchU64(size_t at, uint64_t value) {
    if (Check(Fits(at, 8), "word patched past the end")) PutLittle(at, value, 8);
}

void qzBlobWriter::PatchBytes(size_t at, const void* data, size_t size) {
    if (Check(Fits(at, size), "bytes patched past the end") && size) memcpy(m_bytes.data() + at, data, size);
}

std::vector<uint8_t> qzBlobWriter::Finish() {
    // Fix-ups are applied in the order they were made, so of two for the same slot the later one
    // wins.
    for (const FixUp& f : m_fixUps) {
        if (!Check(IsBound(f.target) && IsBound(f.base), "offset to a label that was never bound")) break;
        const size_t target = PositionOf(f.target), base = PositionOf(f.base);
        // Must precede the subtraction, which is unsigned and would wrap to a huge value.
        if (!Check(target >= base, "offset target lies before its base")) break;
        if (!Check(target != base, "offset to its own base would read as a null entry")) break;
        if (!Check(target - base <= UINT32_MAX, "offset does not fit 32 bits")) break;
        // A target at 40 with its base at 16 is stored as 24.
        PutLittle(f.at, target - base, 4);
    }
    if (!Ok()) return {};
    // Returns a copy, so the writer keeps its bytes, labels and fix-ups.
    return m_bytes;
}
