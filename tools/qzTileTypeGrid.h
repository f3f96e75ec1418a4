// A collision layer drawn as a grid of tile types, one per 16 x 16 px cell, for levels that tests,
// fuzz targets and benchmarks write cell by cell (path tiles, solid floors). Cells past the grid are 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qzTileTypeGrid {
    // Blocks of 16 x 16 cells; every cell type 0.
    qzTileTypeGrid(uint16_t blocksWide, uint16_t blocksHigh);
    // Rows of characters from cell (column, row): '.' 0, '-' 15, 'a' to 'f' 16 to 21, '#' 1.
    void Draw(int32_t column, int32_t row, const std::vector<std::string>& rows);
    void Set(int32_t column, int32_t row, uint8_t type);
    uint8_t At(int32_t column, int32_t row) const;

    // The layer file and a type set whose type 1 is solid (path types need no record).
    std::vector<uint8_t> WriteLayer() const;
    static std::vector<uint8_t> WriteTypeset();

    int32_t cellsWide, cellsHigh;
    std::vector<uint8_t> types;
};
