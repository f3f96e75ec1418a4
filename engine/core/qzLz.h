// The engine's LZ format: "QZLZ" blocks and "ZLZQ" streams of independent blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kLzBlockHeaderSize = 16;
constexpr size_t kLzStreamHeaderSize = 16;

// Decompressed size of a "QZLZ" block, or false when the bytes are no block header.
bool LzBlockSize(const uint8_t* block, size_t blockSize, uint32_t* decompressedSize);

// Decodes one "QZLZ" block into out, which holds outSize bytes. Every token, match distance and
// literal run is checked against the input and the output; a broken block returns false (what was
// written so far stays). True only when the block ends with its end token having written exactly
// its decompressed size.
bool DecompressBlock(const uint8_t* block, size_t blockSize, uint8_t* out, size_t outSize);

// One independent block of a stream and where its output goes.
struct qzLzChunk {
    const uint8_t* block;
    size_t blockSize;  // bytes from the block start to the end of the source
    uint32_t outOffset;
    uint32_t outSize;
};

// Lists the chunks of a "ZLZQ" stream, or of a single "QZLZ" block as a stream of one chunk.
// False when the source has neither magic, or its chunk table or chunk headers do not fit the
// source, or the chunk sizes do not add up to the total.
bool ParseLzSource(const uint8_t* source, size_t sourceSize, std::vector<qzLzChunk>* chunks,
                   uint32_t* totalSize);
