/*
 * Computes each frame from its size and index alone, so the same arguments give the same bytes.
 * WriteMovieFrames draws frames from index 0 upwards and writes them without any header between
 * them.
 */
#include "tools/qzMovieFrameWriter.h"

std::vector<uint8_t> DrawMovieFrame(uint32_t width, uint32_t height, uint32_t index) {
    // Rounding up gives odd sizes a chroma sample for the last column and row: 5 x 3 has 3 x 2
    // chroma, 15 + 2 * 6 = 27 bytes.
    const uint32_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    std::vector<uint8_t> frame(size_t(width) * height + 2 * size_t(chromaWidth) * chromaHeight);
    uint8_t* y = frame.data();
    uint8_t* u = y + size_t(width) * height;
    uint8_t* v = u + size_t(chromaWidth) * chromaHeight;
    const uint32_t barWidth = width / 8 + 1;
    const uint32_t barLeft = (index * 4) % (width + barWidth);
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            // The bar covers the barWidth columns before barLeft. At width 64 and index 5,
            // barWidth is 9 and barLeft 20, so columns 11 to 19 are lit.
            const bool inBar = column + barWidth >= barLeft && column < barLeft;
            const uint32_t wash = 16 + (column * 160 / width + row * 40 / height + index) % 200;
            y[size_t(row) * width + column] = uint8_t(inBar ? 235 : wash);
        }
    }
    for (uint32_t row = 0; row < chromaHeight; ++row) {
        for (uint32_t column = 0; column < chromaWidth; ++column) {
            u[size_t(row) * chromaWidth + column] =
                uint8_t(64 + (column * 128 / chromaWidth + index * 3) % 128);
            v[size_t(row) * chromaWidth + column] =
                uint8_t(64 + (row * 128 / chromaHeight + index * 5) % 128);
        }
    }
    return frame;
}

bool WriteMovieFrames(std::FILE* out, uint32_t width, uint32_t height, uint32_t count) {
    for (uint32_t index = 0; index < count; ++index) {
        const std::vector<uint8_t> frame = DrawMovieFrame(width, height, index);
        if (std::fwrite(frame.data(), 1, frame.size(), out) != frame.size()) return false;
    }
    return true;
}
