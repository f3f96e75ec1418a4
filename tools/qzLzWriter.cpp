#include "tools/qzLzWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/resource/qzLz.h"

namespace {

// Matches shorter than this are checked against a match one byte later before they are taken.
constexpr size_t kLazyLimit = 64;

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void PutLzU32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Matches from 16 to 63 bytes back read output the decoder has only just written, which stalls
// its copies; among matches of equal length the writer prefers another distance.
inline bool SlowDistance(size_t distance) {
    return distance >= 16 && distance < 64;
}

// Bytes a and b have in common, up to limit.
inline size_t CommonLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        const uint64_t diff = Load64(a + n) ^ Load64(b + n);
        if (diff != 0) return n + (static_cast<size_t>(__builtin_ctzll(diff)) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// Turns the parse "literals, match, literals, match, ..., literals" into the block layout: the
// first literal run in the header, then tokens that each hold a match and the literals after it.
class BlockEmitter {
public:
    BlockEmitter(std::vector<uint8_t>* out, size_t headerAt) : out_(out), headerAt_(headerAt) {}

    void Sequence(const uint8_t* literals, size_t count, size_t matchLength, size_t matchDistance) {
        Literals(literals, count);
        pendingLength_ = matchLength;
        pendingDistance_ = matchDistance;
    }

    void Finish(const uint8_t* literals, size_t count) {
        Literals(literals, count);
        Token(0, 0, 0);
    }

private:
    void Token(size_t distance, size_t code, size_t literals) {
        out_->push_back(static_cast<uint8_t>(distance));
        out_->push_back(static_cast<uint8_t>(distance >> 8));
        out_->push_back(static_cast<uint8_t>(code));
        out_->push_back(static_cast<uint8_t>(literals));
    }

    void Bytes(const uint8_t*& p, size_t& count, size_t n) {
        out_->insert(out_->end(), p, p + n);
        p += n;
        count -= n;
    }

    // The literals go to the first run, then to the token of the pending match, then to tokens with
    // no match.
    void Literals(const uint8_t* p, size_t count) {
        if (!firstDone_) {
            // The parse never starts with a match, so the first run has at least one byte.
            const size_t run = std::min(count, kLzMaxFirstRun);
            (*out_)[headerAt_ + 15] = static_cast<uint8_t>(run); // 256 is stored as 0
            Bytes(p, count, run);
            firstDone_ = true;
        } else if (pendingLength_ != 0) {
            const size_t take = std::min(count, kLzMaxLiterals);
            Token(pendingDistance_, pendingLength_ - 4, take);
            Bytes(p, count, take);
            pendingLength_ = 0;
        }
        while (count != 0) {
            const size_t take = std::min(count, kLzMaxLiterals);
            Token(0, 0, take);
            Bytes(p, count, take);
        }
    }

    std::vector<uint8_t>* out_;
    size_t headerAt_;
    bool firstDone_ = false;
    size_t pendingLength_ = 0;
    size_t pendingDistance_ = 0;
};

} // namespace

qzLzWriter::qzLzWriter(int maxChainDepth, size_t minMatch)
    : maxChainDepth_(std::max(1, maxChainDepth)), minMatch_(std::clamp(minMatch, kLzMinMatch, kLzMaxMatch)) {}

uint32_t qzLzWriter::Hash(const uint8_t* p) const {
    return (Load32(p) * 2654435761u) >> (32 - hashBits_);
}

void qzLzWriter::Reset(size_t size) {
    // Tables sized to the input, so that small blocks stay cheap.
    int bits = 8;
    while (bits < 16 && (size_t{1} << bits) < size) ++bits;
    hashBits_ = bits;
    head_.assign(size_t{1} << bits, 0);
    size_t window = 256;
    while (window < kLzMaxDistance + 1 && window < size) window <<= 1;
    // Entries are only followed within the window, so stale ones need no clearing.
    if (prev_.size() < window) prev_.resize(window);
}

void qzLzWriter::Insert(const uint8_t* data, size_t pos) {
    const uint32_t h = Hash(data + pos);
    prev_[pos & (prev_.size() - 1)] = head_[h];
    head_[h] = static_cast<uint32_t>(pos + 1);
}

qzLzWriter::Match qzLzWriter::FindMatch(const uint8_t* data, size_t pos, size_t size,
                                        size_t lastDistance) const {
    Match best;
    const size_t limit = std::min(size - pos, kLzMaxMatch);
    if (limit < minMatch_) return best;
    const uint8_t* const here = data + pos;

    if (lastDistance != 0 && lastDistance <= pos) {
        const size_t len = CommonLength(here, here - lastDistance, limit);
        if (len >= minMatch_) {
            best.length = len;
            best.distance = lastDistance;
            if (len == limit && !SlowDistance(lastDistance)) return best;
        }
    }

    const size_t mask = prev_.size() - 1;
    uint32_t link = head_[Hash(here)];
    for (int depth = maxChainDepth_; link != 0 && depth > 0; --depth) {
        const size_t candidate = link - 1;
        const size_t distance = pos - candidate;
        if (distance > kLzMaxDistance || distance > mask) break;
        const uint8_t* const there = data + candidate;
        const bool tieWanted = best.length != 0 && SlowDistance(best.distance) && !SlowDistance(distance);
        // A longer match must agree at the byte just past the best one.
        if (best.length == 0 || tieWanted ||
            (best.length < limit && there[best.length] == here[best.length])) {
            const size_t len = CommonLength(here, there, limit);
            if (len >= minMatch_ && (len > best.length || (len == best.length && tieWanted))) {
                best.length = len;
                best.distance = distance;
                if (len == limit && !SlowDistance(distance)) break;
            }
        }
        link = prev_[candidate & mask];
    }
    return best;
}

bool qzLzWriter::AppendBlock(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    if (data == nullptr || size == 0 || size > 0xFFFFFFFFu) return false;
    const size_t headerAt = out->size();
    out->insert(out->end(), {'Q', 'Z', 'L', 'Z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    PutLzU32(out, headerAt + 8, static_cast<uint32_t>(size));
    Reset(size);

    BlockEmitter emit(out, headerAt);
    size_t pos = 0;
    size_t literalStart = 0;
    size_t lastDistance = 0;
    // Hashes read 4 bytes; positions closer to the end than a minimum match are never matched.
    while (pos + kLzMinMatch <= size) {
        Match m = FindMatch(data, pos, size, lastDistance);
        Insert(data, pos);
        if (m.length == 0) {
            ++pos;
            continue;
        }
        while (m.length < kLazyLimit && pos + 1 + kLzMinMatch <= size) {
            const Match next = FindMatch(data, pos + 1, size, lastDistance);
            if (next.length <= m.length) break;
            ++pos;
            Insert(data, pos);
            m = next;
        }
        emit.Sequence(data + literalStart, pos - literalStart, m.length, m.distance);
        const size_t end = pos + m.length;
        for (size_t i = pos + 1; i < end && i + 4 <= size; ++i) Insert(data, i);
        pos = end;
        literalStart = pos;
        lastDistance = m.distance;
    }
    emit.Finish(data + literalStart, size - literalStart);
    PutLzU32(out, headerAt + 4, static_cast<uint32_t>(out->size() - headerAt));
    return true;
}

std::vector<uint8_t> qzLzWriter::CompressBlock(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (!AppendBlock(data, size, &out)) out.clear();
    return out;
}

std::vector<uint8_t> qzLzWriter::CompressStream(const uint8_t* data, size_t size, size_t chunkSize) {
    std::vector<uint8_t> out;
    if (data == nullptr || size == 0 || chunkSize == 0 || size > 0xFFFFFFFFu) return out;
    const size_t count = (size + chunkSize - 1) / chunkSize;
    if (count > (0xFFFFFFFFu - kLzStreamHeaderSize) / 4) return out;
    out.insert(out.end(), {'Z', 'L', 'Z', 'Q', 0, 0, 0, 0});
    AppendU32(&out, static_cast<uint32_t>(size));
    AppendU32(&out, static_cast<uint32_t>(count));
    out.resize(kLzStreamHeaderSize + 4 * count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = i * chunkSize;
        if (out.size() > 0xFFFFFFFFu) return {};
        PutLzU32(&out, kLzStreamHeaderSize + 4 * i, static_cast<uint32_t>(out.size()));
        if (!AppendBlock(data + at, std::min(chunkSize, size - at), &out)) return {};
    }
    if (out.size() > 0xFFFFFFFFu) return {};
    PutLzU32(&out, 4, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> LzCompressBlock(const uint8_t* data, size_t size) {
    return qzLzWriter().CompressBlock(data, size);
}

std::vector<uint8_t> LzCompressStream(const uint8_t* data, size_t size, size_t chunkSize) {
    return qzLzWriter().CompressStream(data, size, chunkSize);
}
