// Feeds arbitrary bytes to the LZ reader: as a block or stream source, and as the body of a block
// with a made-up header (so that token decoding is reached without finding the magic first).
// Also checks that the writer round-trips the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/resource/qzLz.h"
#include "tools/qzLzWriter.h"

namespace {

constexpr uint32_t kMaxOutput = 16u << 20;

void DecodeSource(const uint8_t* data, size_t size) {
    std::vector<qzLzChunk> chunks;
    uint32_t total = 0;
    if (!ParseLzSource(data, size, &chunks, &total) || total > kMaxOutput) return;
    std::vector<uint8_t> out(total);
    for (const qzLzChunk& c : chunks) {
        if (c.outOffset > total || c.outSize > total - c.outOffset) std::abort();
        DecompressBlock(c.block, c.blockSize, out.data() + c.outOffset, c.outSize);
    }
}

// Byte-at-a-time decoder with the same checks, for comparison with the fast one.
bool ReferenceDecode(const std::vector<uint8_t>& block, std::vector<uint8_t>* out) {
    size_t ip = kLzBlockHeaderSize, op = 0;
    const size_t first = block[15] != 0 ? block[15] : 256;
    if (first > block.size() - ip || first > out->size()) return false;
    for (size_t i = 0; i < first; ++i) (*out)[op++] = block[ip++];
    for (;;) {
        if (block.size() - ip < 4) return false;
        const size_t dist = block[ip] | block[ip + 1] << 8, code = block[ip + 2], lits = block[ip + 3];
        ip += 4;
        if (code != 0) {
            if (dist == 0 || dist > op || code + 4 > out->size() - op) return false;
            for (size_t i = 0; i < code + 4; ++i, ++op) (*out)[op] = (*out)[op - dist];
        } else if (dist == 0 && lits == 0) {
            return op == out->size();
        }
        if (lits > block.size() - ip || lits > out->size() - op) return false;
        for (size_t i = 0; i < lits; ++i) (*out)[op++] = block[ip++];
    }
}

// data[0..1]: declared size - 1, data[2]: first literal run; the rest follows the header.
void DecodeBody(const uint8_t* data, size_t size) {
    if (size < 3) return;
    const uint32_t declared = 1u + (data[0] | data[1] << 8);
    std::vector<uint8_t> block = {'Q', 'Z', 'L', 'Z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, data[2]};
    for (int i = 0; i < 4; ++i) block[8 + i] = static_cast<uint8_t>(declared >> (8 * i));
    block.insert(block.end(), data + 3, data + size);
    std::vector<uint8_t> out(declared), expected(declared);
    const bool ok = DecompressBlock(block.data(), block.size(), out.data(), out.size());
    if (ok != ReferenceDecode(block, &expected)) std::abort();
    if (ok && out != expected) std::abort();
}

void RoundTrip(const uint8_t* data, size_t size) {
    if (size == 0 || size > 8192) return;
    const std::vector<uint8_t> block = LzCompressBlock(data, size);
    std::vector<uint8_t> out(size);
    if (!DecompressBlock(block.data(), block.size(), out.data(), out.size())) std::abort();
    if (std::memcmp(out.data(), data, size) != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeSource(data, size);
    DecodeBody(data, size);
    RoundTrip(data, size);
    return 0;
}
