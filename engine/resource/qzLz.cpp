#include "engine/resource/qzLz.h"

#include <cstring>

#include "engine/core/qzLog.h"

// x86-64 decodes with AVX2 when the CPU has it (checked at run time); the build targets every
// x86-64, so the portable loop stays for the rest.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(QZ_LZ_PORTABLE)
#define QZ_LZ_AVX2 1
#include <immintrin.h>
#endif

namespace {

constexpr uint8_t kBlockMagic[4] = {'Q', 'Z', 'L', 'Z'};
constexpr uint8_t kStreamMagic[4] = {'Z', 'L', 'Z', 'Q'};

// The fast loops run while a token with the longest match and literal run fits with room to spare.
// Input: the token, then its literals read 16 or 32 at a time (at most 256 bytes). Output: a match
// written up to 272 bytes from its start (64 when it is at most 64 bytes long), then literals up to
// 256 bytes. The spare room stays inside the block's own output, so chunks decoding side by side
// never touch each other's bytes.
constexpr size_t kFastInput = kLzTokenSize + 256;
constexpr size_t kFastOutput = kLzMaxMatch + 256 + 16;
static_assert(kFastOutput >= 272 && kFastOutput >= kLzMaxMatch + 256);

// For a match distance below 16: the largest multiple of the distance up to 16. Sixteen bytes of
// the repeating pattern stored that far apart continue it without reading the output back.
constexpr uint8_t kPatternStep[16] = {0, 16, 16, 15, 16, 15, 12, 14, 16, 9, 10, 11, 12, 13, 14, 15};

// kPatternIndex.at[dist][i] = i % dist: where byte i of the pattern comes from.
struct PatternIndex {
    uint8_t at[16][16];
};
constexpr PatternIndex MakePatternIndex() {
    PatternIndex t{};
    for (size_t dist = 1; dist < 16; ++dist)
        for (size_t i = 0; i < 16; ++i) t.at[dist][i] = static_cast<uint8_t>(i % dist);
    return t;
}
constexpr PatternIndex kPatternIndex = MakePatternIndex();

inline uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void Copy16(uint8_t* dst, const uint8_t* src) {
    std::memcpy(dst, src, 16);
}

bool Broken(const char* what, size_t at) {
    qzPrintf("DecompressBlock: %s at input byte %zu\n", what, at);
    return false;
}

bool BrokenSource(const char* what) {
    qzPrintf("ParseLzSource: %s\n", what);
    return false;
}

// Copies a match of len bytes starting dist bytes back, writing up to 64 bytes from its start or
// 15 past its end. No copy reads bytes that the same copy writes. Most matches are at most 64 bytes
// long: copying that much without a test saves a mispredicted branch.
inline void CopyMatchFast(uint8_t* op, size_t dist, size_t len) {
    uint8_t* d = op;
    uint8_t* const end = op + len;
    const uint8_t* s = op - dist;
    if (dist >= 16) {
        Copy16(d, s);
        Copy16(d + 16, s + 16);
        Copy16(d + 32, s + 32);
        Copy16(d + 48, s + 48);
        if (len > 64)
            for (d += 64, s += 64; d < end; d += 16, s += 16) Copy16(d, s);
    } else {
        // The pattern is built in registers from the distance's bytes and stored repeatedly.
        const uint8_t* index = kPatternIndex.at[dist];
        uint64_t low = 0, high = 0;
        for (size_t i = 0; i < 8; ++i) {
            low |= static_cast<uint64_t>(s[index[i]]) << (8 * i);
            high |= static_cast<uint64_t>(s[index[i + 8]]) << (8 * i);
        }
        const size_t step = kPatternStep[dist];
        std::memcpy(d, &low, 8);
        std::memcpy(d + 8, &high, 8);
        std::memcpy(d + step, &low, 8);
        std::memcpy(d + step + 8, &high, 8);
        for (d += 2 * step; d < end; d += step) {
            std::memcpy(d, &low, 8);
            std::memcpy(d + 8, &high, 8);
        }
    }
}

// How a fast loop stopped: near the end of the input or output, at the end token, or at a match
// reaching before the output's start (ip then points past that token).
enum class FastStop { kNearEnd, kEndToken, kBadDistance };

// Tokens while the room for the longest one lasts; the room covers every length a token can give,
// so only the match distance needs a check of its own.
FastStop FastTokens(const uint8_t*& ipRef, uint8_t*& opRef, const uint8_t* iend, uint8_t* out,
                    uint8_t* oend) {
    const uint8_t* ip = ipRef;
    uint8_t* op = opRef;
    FastStop stop = FastStop::kNearEnd;
    while (static_cast<size_t>(iend - ip) >= kFastInput && static_cast<size_t>(oend - op) >= kFastOutput) {
        const uint32_t token = ReadU32(ip);
        const size_t dist = token & 0xFFFF;
        const size_t code = (token >> 16) & 0xFF;
        const size_t lits = ip[3]; // a byte load: shorter wait for the next token
        ip += kLzTokenSize;
        if (code != 0) {
            // dist - 1 wraps for a distance of 0.
            if (dist - 1 >= static_cast<size_t>(op - out)) {
                stop = FastStop::kBadDistance;
                break;
            }
            CopyMatchFast(op, dist, code + 4);
            op += code + 4;
        } else if (lits == 0 && dist == 0) {
            stop = FastStop::kEndToken;
            break;
        }
        Copy16(op, ip);
        for (size_t i = 16; i < lits; i += 16) Copy16(op + i, ip + i);
        ip += lits;
        op += lits;
    }
    ipRef = ip;
    opRef = op;
    return stop;
}

#ifdef QZ_LZ_AVX2

#define QZ_AVX2 __attribute__((target("avx2")))
#define QZ_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// For a match distance below 16, pshufb masks: first[dist] builds 16 bytes of the repeating pattern
// from the distance's bytes, next[dist] turns the pattern's 16 bytes into the 16 that follow them.
struct PatternShuffle {
    alignas(16) uint8_t first[16][16];
    alignas(16) uint8_t next[16][16];
};
constexpr PatternShuffle MakePatternShuffle() {
    PatternShuffle t{};
    for (size_t dist = 1; dist < 16; ++dist)
        for (size_t i = 0; i < 16; ++i) {
            t.first[dist][i] = static_cast<uint8_t>(i % dist);
            t.next[dist][i] = static_cast<uint8_t>((i + 16) % dist);
        }
    return t;
}
constexpr PatternShuffle kPatternShuffle = MakePatternShuffle();

QZ_AVX2_INLINE void Copy32(uint8_t* dst, const uint8_t* src) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
}

QZ_AVX2_INLINE __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

QZ_AVX2_INLINE void Store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Copies a match of len bytes starting dist bytes back, writing 64 bytes from its start when len is
// at most 64, else up to 272: fixed-size copies in place of a loop whose trip count the branch
// predictor keeps missing. Every load reads only bytes that earlier stores have written.
QZ_AVX2_INLINE void CopyMatchAvx2(uint8_t* d, size_t dist, size_t len) {
    const uint8_t* s = d - dist;
    if (dist >= 32) {
        Copy32(d, s);
        Copy32(d + 32, s + 32);
        if (len > 64) {
            for (size_t i = 64; i < 256; i += 32) Copy32(d + i, s + i);
            if (len > 256) Copy16(d + 256, s + 256);
        }
    } else if (dist >= 16) {
        for (size_t i = 0; i < 64; i += 16) Copy16(d + i, s + i);
        if (len > 64) {
            for (size_t i = 64; i < 256; i += 16) Copy16(d + i, s + i);
            if (len > 256) Copy16(d + 256, s + 256);
        }
    } else {
        // Only s[0, dist) is read from the pattern load; the bytes past op are not used.
        const __m128i next = _mm_load_si128(reinterpret_cast<const __m128i*>(kPatternShuffle.next[dist]));
        __m128i v = _mm_shuffle_epi8(
            Load16(s), _mm_load_si128(reinterpret_cast<const __m128i*>(kPatternShuffle.first[dist])));
        Store16(d, v);
        for (size_t i = 16; i < 64; i += 16) {
            v = _mm_shuffle_epi8(v, next);
            Store16(d + i, v);
        }
        if (len > 64)
            for (size_t i = 64; i < 272; i += 16) {
                v = _mm_shuffle_epi8(v, next);
                Store16(d + i, v);
            }
    }
}

// FastTokens with AVX2 copies.
QZ_AVX2 FastStop FastTokensAvx2(const uint8_t*& ipRef, uint8_t*& opRef, const uint8_t* iend, uint8_t* out,
                                uint8_t* oend) {
    const uint8_t* ip = ipRef;
    uint8_t* op = opRef;
    FastStop stop = FastStop::kNearEnd;
    while (static_cast<size_t>(iend - ip) >= kFastInput && static_cast<size_t>(oend - op) >= kFastOutput) {
        const uint32_t token = ReadU32(ip);
        const size_t dist = token & 0xFFFF;
        const size_t code = (token >> 16) & 0xFF;
        const size_t lits = ip[3];
        ip += kLzTokenSize;
        if (code != 0) {
            if (dist - 1 >= static_cast<size_t>(op - out)) {
                stop = FastStop::kBadDistance;
                break;
            }
            CopyMatchAvx2(op, dist, code + 4);
            op += code + 4;
        } else if (lits == 0 && dist == 0) {
            stop = FastStop::kEndToken;
            break;
        }
        Copy32(op, ip);
        if (lits > 32)
            for (size_t i = 32; i < lits; i += 32) Copy32(op + i, ip + i);
        ip += lits;
        op += lits;
    }
    ipRef = ip;
    opRef = op;
    return stop;
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

#undef QZ_AVX2
#undef QZ_AVX2_INLINE

#endif

bool Finished(const uint8_t* op, const uint8_t* out, uint32_t declared) {
    if (static_cast<size_t>(op - out) != declared) {
        qzPrintf("DecompressBlock: ended after %zu of %u bytes\n", static_cast<size_t>(op - out), declared);
        return false;
    }
    return true;
}

} // namespace

bool LzBlockSize(const uint8_t* block, size_t blockSize, uint32_t* decompressedSize) {
    *decompressedSize = 0;
    if (block == nullptr || blockSize < kLzBlockHeaderSize) {
        qzPrintf("LzBlockSize: %zu bytes are too short for a block header\n", blockSize);
        return false;
    }
    if (std::memcmp(block, kBlockMagic, 4) != 0) {
        qzPrintf("LzBlockSize: no QZLZ magic\n");
        return false;
    }
    const uint32_t size = ReadU32(block + 8);
    if (size == 0) {
        qzPrintf("LzBlockSize: declared size 0\n");
        return false;
    }
    // Literals decode 1:1 and a 4-byte token adds at most the longest match: a larger size cannot
    // come from these bytes, and must not size anyone's output buffer.
    const uint64_t body = blockSize - kLzBlockHeaderSize;
    if (size > body + body / kLzTokenSize * kLzMaxMatch) {
        qzPrintf("LzBlockSize: declared size %u is more than %zu bytes can decode to\n", size, blockSize);
        return false;
    }
    *decompressedSize = size;
    return true;
}

bool DecompressBlock(const uint8_t* block, size_t blockSize, uint8_t* out, size_t outSize) {
    uint32_t declared = 0;
    if (!LzBlockSize(block, blockSize, &declared)) return false;
    if (out == nullptr || declared > outSize) {
        qzPrintf("DecompressBlock: output of %zu bytes cannot hold %u\n", outSize, declared);
        return false;
    }

    const uint8_t* ip = block + kLzBlockHeaderSize;
    const uint8_t* const iend = block + blockSize;
    uint8_t* op = out;
    uint8_t* const oend = out + declared;

    const size_t first = block[15] != 0 ? block[15] : kLzMaxFirstRun;
    if (first > static_cast<size_t>(iend - ip)) return Broken("first literal run past the end", 16);
    if (first > static_cast<size_t>(oend - op)) return Broken("first literal run overflows the output", 16);
    std::memcpy(op, ip, first);
    ip += first;
    op += first;

#ifdef QZ_LZ_AVX2
    const FastStop stop =
        HasAvx2() ? FastTokensAvx2(ip, op, iend, out, oend) : FastTokens(ip, op, iend, out, oend);
#else
    const FastStop stop = FastTokens(ip, op, iend, out, oend);
#endif
    if (stop == FastStop::kEndToken) return Finished(op, out, declared);
    if (stop == FastStop::kBadDistance)
        return Broken("match distance outside the output", ip - block - kLzTokenSize);

    // Careful loop for the last tokens: every length is checked and copied exactly.
    for (;;) {
        if (static_cast<size_t>(iend - ip) < kLzTokenSize) return Broken("truncated token", ip - block);
        const uint32_t token = ReadU32(ip);
        const size_t dist = token & 0xFFFF;
        const size_t code = (token >> 16) & 0xFF;
        const size_t lits = token >> 24;
        ip += kLzTokenSize;
        if (code != 0) {
            const size_t len = code + 4;
            if (dist - 1 >= static_cast<size_t>(op - out))
                return Broken("match distance outside the output", ip - block - kLzTokenSize);
            if (len > static_cast<size_t>(oend - op))
                return Broken("match overflows the output", ip - block - kLzTokenSize);
            const uint8_t* s = op - dist;
            for (size_t i = 0; i < len; ++i) op[i] = s[i];
            op += len;
        } else if (lits == 0 && dist == 0) {
            return Finished(op, out, declared);
        }
        if (lits > static_cast<size_t>(iend - ip)) return Broken("literals past the end", ip - block);
        if (lits > static_cast<size_t>(oend - op)) return Broken("literals overflow the output", ip - block);
        std::memcpy(op, ip, lits);
        ip += lits;
        op += lits;
    }
}

bool ParseLzSource(const uint8_t* source, size_t sourceSize, std::vector<qzLzChunk>* chunks,
                   uint32_t* totalSize) {
    chunks->clear();
    *totalSize = 0;
    if (source == nullptr || sourceSize < 4) return BrokenSource("source too short for a magic");

    if (std::memcmp(source, kBlockMagic, 4) == 0) {
        uint32_t size = 0;
        if (!LzBlockSize(source, sourceSize, &size)) return false;
        chunks->push_back({source, sourceSize, 0, size});
        *totalSize = size;
        return true;
    }
    if (std::memcmp(source, kStreamMagic, 4) != 0) return BrokenSource("neither QZLZ nor ZLZQ magic");
    if (sourceSize < kLzStreamHeaderSize) return BrokenSource("truncated stream header");

    const uint32_t total = ReadU32(source + 8);
    const uint32_t count = ReadU32(source + 12);
    if (count == 0) return BrokenSource("stream has no chunks");
    const uint64_t tableEnd = kLzStreamHeaderSize + uint64_t{4} * count;
    if (tableEnd > sourceSize) return BrokenSource("chunk table past the end");

    chunks->reserve(count);
    uint64_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = ReadU32(source + kLzStreamHeaderSize + 4 * size_t{i});
        uint32_t size = 0;
        if (at < tableEnd || at > sourceSize) {
            chunks->clear();
            qzPrintf("ParseLzSource: chunk %u offset %u is not in the chunk data of the stream's %zu bytes\n",
                     i, at, sourceSize);
            return false;
        }
        if (!LzBlockSize(source + at, sourceSize - at, &size)) {
            chunks->clear();
            qzPrintf("ParseLzSource: chunk %u has a broken header\n", i);
            return false;
        }
        if (offset + size > total) {
            chunks->clear();
            return BrokenSource("chunk sizes exceed the total");
        }
        chunks->push_back({source + at, sourceSize - at, static_cast<uint32_t>(offset), size});
        offset += size;
    }
    if (offset != total) {
        chunks->clear();
        return BrokenSource("chunk sizes fall short of the total");
    }
    *totalSize = total;
    return true;
}
