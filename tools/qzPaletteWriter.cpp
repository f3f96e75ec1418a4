/*
 * Turns lists of 16-bit colours into palette bytes. Each palette goes through one helper that
 * emits exactly 256 entries, low byte first, so the output size never depends on the input length.
 */
#include "tools/qzPaletteWriter.h"

namespace {

void Append(std::vector<uint8_t>& out, const std::vector<uint16_t>& colors) {
    for (uint32_t i = 0; i < qzPaletteWriter::kColorCount; ++i) {
        const uint16_t c = i < colors.size() ? colors[i] : 0;
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
}

} // namespace

std::vector<uint8_t> qzPaletteWriter::WritePal(const std::vector<uint16_t>& colors) {
    std::vector<uint8_t> out;
    Append(out, colors);
    return out;
}

std::vector<uint8_t> qzPaletteWriter::WriteScenePalettes(const std::vector<uint16_t>& layer,
                                                         const std::vector<uint16_t>& sprite) {
    std::vector<uint8_t> out;
    Append(out, layer);
    Append(out, sprite);
    return out;
}

std::vector<uint16_t> qzPaletteWriter::TestPalette() {
    std::vector<uint16_t> colors(kColorCount);
    // Red is the column, green the row and blue a mix of both: i = 18 (row 1, column 2) gives 2, 1
    // and 126 & 31 = 30, which is 0x7822.
    for (uint32_t i = 0; i < kColorCount; ++i)
        colors[i] = static_cast<uint16_t>((i & 15) | (i >> 4) << 5 | ((i * 7) & 31) << 10);
    return colors;
}
