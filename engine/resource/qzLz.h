// The engine's LZ format: "QZLZ" blocks and "ZLZQ" streams of independent blocks.
//
// Block: "QZLZ", u32 (not read), u32 decompressed size, 3 bytes (not read), u8 first literal run
// (0 means 256), the first run's bytes, then tokens. A token is u16 distance, u8 length code
// (0 = no match, else code + 4 bytes), u8 literal count, followed by its literals. An all-zero token
// ends the block. A block always starts with at least one literal, so it never decodes to 0 bytes.
//
// Stream: "ZLZQ", u32 (not read), u32 total size, u32 chunk count, then one u32 offset per chunk
// (from the stream start) of an independent block. Chunk i decodes at the sum of the sizes of the
// chunks before it. All fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kLzBlockHeaderSize = 16;
constexpr size_t kLzStreamHeaderSize = 16;
constexpr size_t kLzTokenSize = 4;
constexpr size_t kLzMinMatch = 5;
constexpr size_t kLzMaxMatch = 259;
constexpr size_t kLzMaxDistance = 65535;
constexpr size_t kLzMaxLiterals = 255; // per token
constexpr size_t kLzMaxFirstRun = 256; // stored as 0

// Decompressed size of a "QZLZ" block, or false (with a log line) when the bytes are no block
// header: too short, wrong magic, or a declared size that no block of blockSize bytes can decode to
// (0, or more than its literals and longest matches give).
bool LzBlockSize(const uint8_t* block, size_t blockSize, uint32_t* decompressedSize);

// Decodes one "QZLZ" block into out, which holds outSize bytes. Every token, match distance and
// literal run is checked against the input and the output; a broken block returns false with a log
// line, leaving out[0, decompressed size) partly written. Writes only inside that range, so chunks
// of one stream can decode side by side. True only when the block ends with its end token having
// written exactly its decompressed size; bytes after the end token are not looked at. The block
// and the output must not overlap.
bool DecompressBlock(const uint8_t* block, size_t blockSize, uint8_t* out, size_t outSize);

// One independent block of a stream and where its output goes.
struct qzLzChunk {
    const uint8_t* block;
    size_t blockSize; // bytes from the block start to the end of the source
    uint32_t outOffset;
    uint32_t outSize;
};

// Lists the chunks of a "ZLZQ" stream, or of a single "QZLZ" block as a stream of one chunk.
// False (with a log line, chunks empty, total 0) when the source has neither magic, its header or
// chunk table does not fit the source, a chunk offset points into the header or past the end, a
// chunk header is broken, the chunk sizes do not add up to the total, or the stream has no chunks
// at all: a stream with nothing to decode counts as broken, so a request for it fails rather than
// waiting for chunks that never come.
bool ParseLzSource(const uint8_t* source, size_t sourceSize, std::vector<qzLzChunk>* chunks,
                   uint32_t* totalSize);
