// Writes the engine's LZ format: single "QZLZ" blocks and "ZLZQ" streams of independent blocks.
//
// A lazy hash-chain matcher: matches of up to 259 bytes at distances 1..65535, the last match
// distance tried first; among matches of equal length it avoids distances of 16..63, whose copies
// are the decoder's slowest. Each token costs the decoder about as much as a long run of literal
// bytes, so the defaults favour fewer tokens: no match shorter than 9 bytes (a 5..8-byte match saves
// at most 4 bytes over literals), and a deep search that finds longer matches. On level data this
// decodes about 8% faster than 8-byte matches from 512 candidates, for 0.6% larger output and
// twice the writing time.
//
// Fields the decoder does not read: bytes 4..7 of a block hold the block's own byte size (header
// included), bytes 12..14 are 0; bytes 4..7 of a stream hold the stream's byte size.
//
// Empty input writes nothing (an empty vector): a block always starts with at least one literal, so
// no block decodes to 0 bytes, and a stream with no chunks is not accepted by the reader. Input
// larger than a u32 size can declare also writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qzLzWriter {
public:
    // maxChainDepth: hash-chain candidates tried per position (more: smaller output, slower to
    // write). Deep chains find longer matches, and fewer tokens also decode faster.
    // minMatch: shortest match taken (5..259; 5 gives the smallest output).
    explicit qzLzWriter(int maxChainDepth = 2048, size_t minMatch = 9);

    std::vector<uint8_t> CompressBlock(const uint8_t* data, size_t size);
    // Chunks of chunkSize bytes (the last may be shorter), each an independent block. Empty when
    // chunkSize is 0.
    std::vector<uint8_t> CompressStream(const uint8_t* data, size_t size, size_t chunkSize);

    // Appends one block for data (size >= 1, at most 0xFFFFFFFF) to out; false when it cannot.
    bool AppendBlock(const uint8_t* data, size_t size, std::vector<uint8_t>* out);

private:
    struct Match {
        size_t length = 0;
        size_t distance = 0;
    };

    void Reset(size_t size);
    void Insert(const uint8_t* data, size_t pos);
    Match FindMatch(const uint8_t* data, size_t pos, size_t size, size_t lastDistance) const;
    uint32_t Hash(const uint8_t* p) const;

    int maxChainDepth_;
    size_t minMatch_;
    int hashBits_ = 0;
    std::vector<uint32_t> head_; // newest position + 1 per hash, 0 = none
    std::vector<uint32_t> prev_; // previous position + 1 with the same hash, by position & window mask
};

std::vector<uint8_t> LzCompressBlock(const uint8_t* data, size_t size);
std::vector<uint8_t> LzCompressStream(const uint8_t* data, size_t size, size_t chunkSize);
