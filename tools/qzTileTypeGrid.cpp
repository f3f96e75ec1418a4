/*
 * Keeps a grid of tile types, 16 x 16 cells to a block, that Set and Draw fill and WriteLayer
 * turns into a layer's bytes. WriteTypeset supplies a typeset on its own, without reading the
 * grid.
 */
#include "tools/qzTileTypeGrid.h"

#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

qzTileTypeGrid::qzTileTypeGrid(uint16_t blocksWide, uint16_t blocksHigh)
    : cellsWide(blocksWide * 16), cellsHigh(blocksHigh * 16), types(size_t(cellsWide) * size_t(cellsHigh)) {}

void qzTileTypeGrid::Set(int32_t column, int32_t row, uint8_t type) {
    // Cells outside the grid are ignored, so Draw may overlap an edge and is clipped there.
    if (column >= 0 && row >= 0 && column < cellsWide && row < cellsHigh)
        types[size_t(row) * size_t(cellsWide) + size_t(column)] = type;
}

uint8_t qzTileTypeGrid::At(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= cellsWide || row >= cellsHigh) return 0;
    return types[size_t(row) * size_t(cellsWide) + size_t(column)];
}

void qzTileTypeGrid::Draw(int32_t column, int32_t row, const std::vector<std::string>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            // Letters count up from 16, so 'c' gives 18. Other characters, spaces included, write
            // 0 and so erase what was there.
            const uint8_t type = ch == '-'                  ? 15
                                 : ch == '#'                ? 1
                                 : (ch >= 'a' && ch <= 'f') ? uint8_t(16 + ch - 'a')
                                                            : 0;
            Set(column + int32_t(c), row + int32_t(r), type);
        }
    }
}

std::vector<uint8_t> qzTileTypeGrid::WriteLayer() const {
    const auto blocksWide = uint16_t(cellsWide / 16), blocksHigh = uint16_t(cellsHigh / 16);
    qzLayerWriter writer(blocksWide, blocksHigh);
    for (uint16_t by = 0; by < blocksHigh; ++by) {
        for (uint16_t bx = 0; bx < blocksWide; ++bx) {
            qzLayerWriter::Block block{};
            // Block and inner position combine into the grid cell: block 1, column 2 reads column
            // 1 x 16 + 2 = 18.
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c)
                    block[size_t(r * 16 + c)] = writer.Word(0, At(bx * 16 + c, by * 16 + r));
            writer.SetCell(bx, by, writer.AddBlock(block));
        }
    }
    return writer.Write();
}

std::vector<uint8_t> qzTileTypeGrid::WriteTypeset() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    return writer.Write();
}
