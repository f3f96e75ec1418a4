/*
 * Collects the parts of a layer in memory through the setters and Add calls, then Write puts them
 * out in the fixed order of the format. The header's counts are taken from the collected lists at
 * that moment, so parts may be added in any order between kinds, while the order within a kind is
 * kept. Write changes nothing and can be called again after further additions.
 */
#include "tools/qzLayerWriter.h"

namespace {
// Low byte first: 0x1234 is written as 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
} // namespace

qzLayerWriter::qzLayerWriter(uint16_t width, uint16_t height, uint16_t flags)
    : m_width(width), m_height(height), m_flags(flags), m_cells(size_t(width) * height, 0) {}

// Packs the draw index into the low bits and the attribute above it. With flag 0x20 alone, index
// 0x123 and attribute 5 give 0x1400 | 0x123 = 0x1523; values too large for their field lose their
// upper bits.
uint16_t qzLayerWriter::Word(uint16_t drawIndex, uint8_t attribute) const {
    if (m_flags & kFlag_SeparateAttributes) return drawIndex;
    // Without either flag bit 10 belongs to both fields, as the reader sees it.
    const uint16_t mask = (m_flags & kFlag_DrawIndex10Bits) ? 0x3FF : 0x7FF;
    const uint16_t high = (m_flags & kFlag_Attribute5Bits) ? static_cast<uint16_t>((attribute & 0x1F) << 11)
                                                           : static_cast<uint16_t>((attribute & 0x3F) << 10);
    return static_cast<uint16_t>((drawIndex & mask) | high);
}

void qzLayerWriter::SetCell(uint16_t x, uint16_t y, uint16_t block) {
    // Cells run row by row: in a map 10 wide, x 3 and y 2 is cell 23. A position outside the map
    // is ignored.
    if (x < m_width && y < m_height) m_cells[size_t(y) * m_width + x] = block;
}

uint16_t qzLayerWriter::AddBlock(const Block& words, const Attributes& attributes) {
    m_blocks.push_back(words);
    m_attributes.push_back(attributes);
    // Numbers start at 0, the value fresh cells hold, so the first block added fills the map until
    // SetCell says otherwise.
    return static_cast<uint16_t>(m_blocks.size() - 1);
}

std::vector<uint8_t> qzLayerWriter::Write() const {
    std::vector<uint8_t> out;
    Put16(out, m_flags);
    Put16(out, m_width);
    Put16(out, m_height);
    Put16(out, m_overrideBlocks ? m_blockCountOverride : static_cast<uint16_t>(m_blocks.size()));
    Put16(out, static_cast<uint16_t>(m_objects.size()));
    Put16(out, static_cast<uint16_t>(m_rects8.size()));
    Put16(out, static_cast<uint16_t>(m_rects16.size()));
    Put16(out, m_typeAsset);
    Put16(out, 0);
    Put16(out, m_tileSetAsset);
    for (uint16_t cell : m_cells) Put16(out, cell);
    // Two planes of two bytes per cell: a 10 x 10 map gets 400 zero bytes.
    out.resize(out.size() + 4 * m_cells.size(), 0); // planes 1 and 2
    for (const auto& record : m_objects) out.insert(out.end(), record.begin(), record.end());
    for (const Rect8& r : m_rects8)
        for (uint16_t v : {r.left, r.top, r.right, r.bottom}) Put16(out, v);
    for (const Rect16& r : m_rects16)
        for (uint16_t v : {r.left, r.top, r.right, r.bottom, r.kind, r.target, r.value, r.flags})
            Put16(out, v);
    for (const Block& block : m_blocks)
        for (uint16_t word : block) Put16(out, word);
    // The attributes follow the last block as a run of their own, in block order. Without the flag
    // those given to AddBlock are not written.
    if (m_flags & kFlag_SeparateAttributes)
        for (const Attributes& attributes : m_attributes)
            out.insert(out.end(), attributes.begin(), attributes.end());
    return out;
}

void qzLayerWriter::AddActionRecord(uint16_t type, uint8_t keyFrame, uint8_t p1, uint8_t p2, uint8_t p3,
                                    uint16_t p4, uint8_t flags, int16_t x, int16_t y) {
    // Bytes 7 to 13 stay zero. The record joins the same list as those of AddObjectRecord, in call
    // order.
    std::array<uint8_t, 20> record{};
    record[0] = keyFrame;
    record[1] = p1;
    record[2] = p2;
    record[3] = p3;
    record[4] = uint8_t(p4);
    record[5] = uint8_t(p4 >> 8);
    record[6] = flags;
    record[14] = uint8_t(type);
    record[15] = uint8_t(type >> 8);
    // Going through uint16_t keeps the two's complement bits of a negative position: -2 is stored
    // as FE FF.
    record[16] = uint8_t(uint16_t(x));
    record[17] = uint8_t(uint16_t(x) >> 8);
    record[18] = uint8_t(uint16_t(y));
    record[19] = uint8_t(uint16_t(y) >> 8);
    m_objects.push_back(record);
}
