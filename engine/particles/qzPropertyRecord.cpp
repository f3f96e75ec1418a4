/*
 * Stores, copies, validates and samples effect properties as packed little trees: a parent record
 * holds offsets to value records, and a value record holds a constant, a random range or keyed
 * curves. A reference is a signed byte offset counted from its own field, so a block can be moved
 * whole, but copying a record elsewhere means rewriting its offsets. PropertyKeyLayout,
 * PropertyReferenceCount and PropertyReferenceOffset describe the layouts, and the size, copy,
 * default and validation code all rely on them agreeing. Sampling turns a time into a fraction of
 * the record's period, reads the curves there and blends paired values by the caller's factor.
 */
#include "engine/particles/qzPropertyRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/qzByteRead.h"

namespace {

const uint8_t* Bytes(const qzPropertyRecord* record) {
    return reinterpret_cast<const uint8_t*>(record);
}

// Copies through memcpy, so the destination needs no alignment.
void StoreU32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, 4);
}
void StoreF32(uint8_t* at, float value) {
    std::memcpy(at, &value, 4);
}

// Own sizes of the types without keys.
constexpr uint32_t kFixedSize[kPropertyTypeCount] = {4,  16, 16, 24, 8,  12, 0, 0, 0, 0,  16, 28, 16, 0,
                                                     0,  0,  0,  8,  12, 0,  0, 0, 0, 12, 20, 12, 16, 8,
                                                     12, 8,  12, 32, 8,  8,  8, 8, 8, 8,  16, 16, 8};

// u of a keyed record at t.
float CurveTime(const qzPropertyRecord* record, float t) {
    return CurveFraction(PropertyFloat(record, 4), t);
}

// The key size alone picks the sampler, so the linear and Bezier key sizes must stay different.
float SampleCurve(const qzPropertyRecord* record, uint32_t curve, float u) {
    uint32_t counts = 0, keySize = 0;
    PropertyKeyLayout(record->type, &counts, &keySize);
    uint32_t n = 0;
    const uint8_t* keys = PropertyCurveKeys(record, curve, &n);
    return keySize == kLinearKeySize ? SampleLinearKeys(keys, n, u) : SampleBezierKeys(keys, n, u);
}

// Truncates rather than rounds: 0.5 scales to 127.5 and gives 127. The negated test also sends NaN
// to 0, which would otherwise reach the integer cast.
uint8_t ChannelByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

// Channels {1, 0.5, 0, 1} pack to 0xFFFF7F00.
uint32_t PackChannels(const float channels[4]) {
    // red, green, blue, alpha into 0xAARRGGBB
    return uint32_t(ChannelByte(channels[3])) << 24 | uint32_t(ChannelByte(channels[0])) << 16 |
           uint32_t(ChannelByte(channels[1])) << 8 | ChannelByte(channels[2]);
}

uint32_t MixColourBytes(uint32_t lo, uint32_t hi, float factor) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int a = int(lo >> (8 * i) & 0xFF);
        const int b = int(hi >> (8 * i) & 0xFF);
        const int v = a + static_cast<int>(float(b - a) * factor);
        // A factor outside 0..1 can push v past a byte; without the clamp it would spill into the
        // neighbouring channels.
        out |= uint32_t(std::clamp(v, 0, 255)) << (8 * i);
    }
    return out;
}

} // namespace

// These types hold no references of their own, which makes them the leaves of a tree.
bool IsValueSource(uint32_t type) {
    return type == 0 || (type >= 4 && type <= 22);
}

// counts receives the number of curves, which is also the number of 32-bit key counts stored from
// byte 8. Paired types have twice as many curves as their single forms. For a type without keys it
// returns false and leaves both outputs untouched, so callers set them to zero first.
bool PropertyKeyLayout(uint32_t type, uint32_t* counts, uint32_t* keySize) {
    switch (type) {
    case 6:
        *counts = 1;
        *keySize = kLinearKeySize;
        return true;
    case 7:
        *counts = 2;
        *keySize = kLinearKeySize;
        return true;
    case 8:
        *counts = 1;
        *keySize = kBezierKeySize;
        return true;
    case 9:
        *counts = 2;
        *keySize = kBezierKeySize;
        return true;
    case 13:
        *counts = 3;
        *keySize = kLinearKeySize;
        return true;
    case 14:
        *counts = 6;
        *keySize = kLinearKeySize;
        return true;
    case 15:
        *counts = 3;
        *keySize = kBezierKeySize;
        return true;
    case 16:
        *counts = 6;
        *keySize = kBezierKeySize;
        return true;
    case 19:
        *counts = 4;
        *keySize = kLinearKeySize;
        return true;
    case 20:
        *counts = 8;
        *keySize = kLinearKeySize;
        return true;
    case 21:
        *counts = 4;
        *keySize = kBezierKeySize;
        return true;
    case 22:
        *counts = 8;
        *keySize = kBezierKeySize;
        return true;
    default:
        return false;
    }
}

// Key arrays follow the count words back to back, so finding a curve means adding up the keys of
// those before it. With three curves of 2, 3 and 1 keys, the last starts at byte 8 + 12 plus five
// key sizes. The type must be a keyed one and curve below its curve count.
const uint8_t* PropertyCurveKeys(const qzPropertyRecord* record, uint32_t curve, uint32_t* count) {
    uint32_t counts = 0, keySize = 0;
    PropertyKeyLayout(record->type, &counts, &keySize);
    const uint8_t* base = Bytes(record);
    size_t offset = 8 + 4 * counts;
    for (uint32_t i = 0; i < curve; ++i) offset += size_t(LoadU32(base + 8 + 4 * i)) * keySize;
    *count = LoadU32(base + 8 + 4 * curve);
    return base + offset;
}

// Wraps t into the period: period 2 and t 5 give 0.5. A t equal to the period wraps to 0, not 1,
// and a negative t gives a negative fraction because fmod keeps the sign. A zero, negative or NaN
// period gives 0.
float CurveFraction(float period, float t) {
    if (!(period > 0.0f)) return 0.0f;
    // Life fractions lie within the first period: no remainder to take.
    if (t >= 0.0f && t < period) return t / period;
    return std::fmod(t, period) / period;
}

uint32_t PropertyReferenceCount(uint32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 23:
        return 2;
    case 3:
        return 4;
    case 24:
    case 39:
        return 3;
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        return 1;
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 40:
        return 1;
    default:
        return 0;
    }
}

// The field positions must lie inside the type's fixed size. Types that keep a plain word at byte
// 8 or before their reference start it later; type 26, for one, has its word at 8 and its
// reference at 12.
uint32_t PropertyReferenceOffset(uint32_t type, uint32_t index) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 24:
        return 8 + 4 * index;
    case 25:
    case 28:
    case 30:
        return 8;
    case 26:
        return 12;
    default:
        return 4 + 4 * index;
    }
}

// Size of the record alone, without its children. A null record counts as having no keys, so type
// 14 gives 8 + 4 * 6 = 32 bytes. An unknown type gives 0.
size_t PropertyRecordSize(const qzPropertyRecord* record, uint32_t type) {
    if (type >= kPropertyTypeCount) return 0;
    uint32_t counts = 0, keySize = 0;
    if (!PropertyKeyLayout(type, &counts, &keySize)) return kFixedSize[type];
    size_t size = 8 + 4 * counts;
    if (record) {
        for (uint32_t i = 0; i < counts; ++i) size += size_t(LoadU32(Bytes(record) + 8 + 4 * i)) * keySize;
    }
    return size;
}

// Bytes the tree takes once packed by CopyPropertyTree. A child is counted once per reference to
// it, just as the copy writes it, so the two must change together. A null record asks for the size
// of the type's default tree.
size_t PropertyTreeSize(const qzPropertyRecord* record, uint32_t type) {
    if (type >= kPropertyTypeCount) return 0;
    if (!record) {
        // The default tree is really written here to measure it, so the largest one must fit in
        // this buffer.
        uint8_t scratch[128];
        return size_t(WriteDefaultProperty(type, scratch) - scratch);
    }
    size_t size = PropertyRecordSize(record, type);
    for (uint32_t i = 0; i < PropertyReferenceCount(type); ++i) {
        const qzPropertyRecord* child = PropertyReference(record, i);
        size += PropertyTreeSize(child, child->type);
    }
    return size;
}

// Writes the record and its default children packed one after another and returns the end. The
// caller provides the room, PropertyTreeSize(nullptr, type) bytes. An unknown type writes nothing.
uint8_t* WriteDefaultProperty(uint32_t type, uint8_t* destination) {
    if (type >= kPropertyTypeCount) return destination;
    const size_t own = PropertyRecordSize(nullptr, type);
    std::memset(destination, 0, own);
    StoreU32(destination, type);
    uint32_t counts = 0, keySize = 0;
    // The key counts stay zero from the memset, so a default curve has a period of 1 and no keys.
    if (PropertyKeyLayout(type, &counts, &keySize)) StoreF32(destination + 4, 1.0f);
    if (type == kProp_ColourConstant) StoreU32(destination + 4, 0xFFFFFFFFu);
    if (type == kProp_ColourRandom) {
        StoreU32(destination + 4, 0xFFFFFFFFu);
        StoreU32(destination + 8, 0xFFFFFFFFu);
    }
    if (type == kProp_SubEffect) StoreU32(destination + 24, 0xFFFFFFFFu);
    if (type == 26) StoreU32(destination + 8, 3);
    uint8_t* end = destination + own;
    for (uint32_t i = 0; i < PropertyReferenceCount(type); ++i) {
        // Children are scalar constants unless listed here: type 3 gets three scalars and then a
        // vector, type 24 a vector and then two scalars.
        uint32_t childType = kProp_ScalarConstant;
        if (type == 1 || type == 2 || (type == 3 && i == 3) || (type == 24 && i == 0) || type == 27 ||
            type == 29 || (type >= 32 && type <= 34))
            childType = kProp_VectorConstant;
        if (type == 25) childType = kProp_ColourConstant;
        uint8_t* field = destination + PropertyReferenceOffset(type, i);
        // The offset must be stored before the child is written, since end then moves past it. For
        // type 1 the first field is at byte 8 and its child at 16, so 8 is stored.
        StoreU32(field, static_cast<uint32_t>(end - field));
        end = WriteDefaultProperty(childType, end);
    }
    return end;
}

// The offset is added to the field's address, not to the record's start. Nothing is checked here:
// the index must be below PropertyReferenceCount and the tree well formed.
const qzPropertyRecord* PropertyReference(const qzPropertyRecord* record, uint32_t index) {
    const uint8_t* field = Bytes(record) + PropertyReferenceOffset(record->type, index);
    const int32_t offset = LoadUnaligned<int32_t>(field);
    return reinterpret_cast<const qzPropertyRecord*>(field + offset);
}

uint32_t PropertyWord(const qzPropertyRecord* record, uint32_t offset) {
    return LoadU32(Bytes(record) + offset);
}

float PropertyFloat(const qzPropertyRecord* record, uint32_t offset) {
    return LoadF32(Bytes(record) + offset);
}

// Lays the tree out depth first and returns the end. Offsets copied with the parent's bytes still
// describe the source layout, so each is rewritten to the child's new place. Source and
// destination must not overlap.
uint8_t* CopyPropertyTree(const qzPropertyRecord* source, uint8_t* destination) {
    const uint32_t type = source->type;
    const size_t own = PropertyRecordSize(source, type);
    std::memcpy(destination, source, own);
    uint8_t* end = destination + own;
    for (uint32_t i = 0; i < PropertyReferenceCount(type); ++i) {
        uint8_t* field = destination + PropertyReferenceOffset(type, i);
        StoreU32(field, static_cast<uint32_t>(end - field));
        end = CopyPropertyTree(PropertyReference(source, i), end);
    }
    return end;
}

// Splits a tree in two: the top record goes to the record stream and its children to the pool,
// with both cursors moved on. The pool must lie after the records in the same block, because
// PropertyTreeFits accepts only forward offsets. A null record becomes a bare end marker.
void WritePropertyTree(const qzPropertyRecord* record, uint8_t** recordCursor, uint8_t** poolCursor) {
    if (!record) {
        StoreU32(*recordCursor, kProp_End);
        *recordCursor += 4;
        return;
    }
    const uint32_t type = record->type;
    const size_t own = PropertyRecordSize(record, type);
    uint8_t* at = *recordCursor;
    std::memcpy(at, record, own);
    *recordCursor += own;
    for (uint32_t i = 0; i < PropertyReferenceCount(type); ++i) {
        uint8_t* field = at + PropertyReferenceOffset(type, i);
        StoreU32(field, static_cast<uint32_t>(*poolCursor - field));
        *poolCursor = CopyPropertyTree(PropertyReference(record, i), *poolCursor);
    }
}

// The whole tree lands in a single allocation, so FreePropertyTree releases it with one call and
// children are never freed separately. Returns null for a null source or when memory runs out.
qzPropertyRecord* ClonePropertyTree(const qzPropertyRecord* source) {
    if (!source) return nullptr;
    const size_t size = PropertyTreeSize(source, source->type);
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (!block) return nullptr;
    CopyPropertyTree(source, block);
    return reinterpret_cast<qzPropertyRecord*>(block);
}

void FreePropertyTree(qzPropertyRecord* record) {
    std::free(record);
}

// Returns true when the slot owns a new block that must go to FreePropertyTree. False means the
// slot either points into the stored bytes, which must then outlive it, or is null after a failed
// allocation. The cursor moves past the top record only, as children are reached through offsets.
bool ReadPropertyRecord(qzPropertyRecord** slot, const uint8_t** cursor, bool copy) {
    const auto* stored = reinterpret_cast<const qzPropertyRecord*>(*cursor);
    const uint32_t type = LoadU32(*cursor);
    *cursor += PropertyRecordSize(stored, type);
    if (copy && type != kProp_End) {
        const size_t size = PropertyTreeSize(nullptr, type);
        auto* block = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 4)));
        if (!block) {
            *slot = nullptr;
            return false;
        }
        // The new block takes only its type from the stored record and default values for the
        // rest; type 38 also keeps its word at byte 4.
        WriteDefaultProperty(type, block);
        if (type == 38) std::memcpy(block + 4, Bytes(stored) + 4, 4);
        *slot = reinterpret_cast<qzPropertyRecord*>(block);
        return true;
    }
    if (type == kProp_SubEffect) {
        *slot = ClonePropertyTree(stored);
        return *slot != nullptr;
    }
    *slot = const_cast<qzPropertyRecord*>(stored);
    return false;
}

// A key is a whole cubic segment: four control points 12 bytes apart, each starting with time and
// value. The weights sum to 1; at s = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
void EvaluateBezierKey(const uint8_t* key, float s, float* time, float* value) {
    const float r = 1.0f - s;
    const float w0 = r * r * r, w1 = 3.0f * r * r * s, w2 = 3.0f * r * s * s, w3 = s * s * s;
    *time = w0 * LoadF32(key) + w1 * LoadF32(key + 12) + w2 * LoadF32(key + 24) + w3 * LoadF32(key + 36);
    *value = w0 * LoadF32(key + 4) + w1 * LoadF32(key + 16) + w2 * LoadF32(key + 28) + w3 * LoadF32(key + 40);
}

float SampleBezierKeys(const uint8_t* keys, uint32_t count, float u) {
    if (count == 0) return 0.0f;
    uint32_t use = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* key = keys + kBezierKeySize * i;
        // On a shared boundary the earlier segment wins. The last one also takes any u beyond its
        // end, and a u that no segment holds falls back to the first.
        if (u >= LoadF32(key) && (u <= LoadF32(key + 36) || i + 1 == count)) {
            use = i;
            break;
        }
    }
    const uint8_t* key = keys + kBezierKeySize * use;
    const float t0 = LoadF32(key), span = LoadF32(key + 36) - t0;
    // Takes s as the linear share of the segment's time rather than solving the time curve: a
    // segment from 0.2 to 0.6 at u = 0.3 gives s = 0.25. The inner control points' times therefore
    // have no effect here, unlike in EvaluateBezierKey. A segment of zero length yields its first
    // value.
    const float s = span != 0.0f ? (u - t0) / span : 0.0f;
    const float r = 1.0f - s;
    return r * r * r * LoadF32(key + 4) + 3.0f * r * r * s * LoadF32(key + 16) +
           3.0f * r * s * s * LoadF32(key + 28) + s * s * s * LoadF32(key + 40);
}

// The factor places the result between the two bounds: 2 and 6 at 0.25 give 3. Holding it fixed
// over a particle's life keeps the particle on one course between paired curves. A null record or
// a type that is not scalar gives 0.
float SampleScalar(const qzPropertyRecord* record, float t, float factor) {
    if (!record) return 0.0f;
    switch (record->type) {
    case kProp_ScalarConstant:
        return PropertyFloat(record, 4);
    case kProp_ScalarRandom: {
        const float lo = PropertyFloat(record, 4), hi = PropertyFloat(record, 8);
        return lo + (hi - lo) * factor;
    }
    case kProp_ScalarLinear:
    case kProp_ScalarBezier:
        return SampleCurve(record, 0, CurveTime(record, t));
    case kProp_ScalarLinearPair:
    case kProp_ScalarBezierPair: {
        const float u = CurveTime(record, t);
        const float a = SampleCurve(record, 0, u), b = SampleCurve(record, 1, u);
        return a + (b - a) * factor;
    }
    default:
        return 0.0f;
    }
}

Vec3 SampleVector(const qzPropertyRecord* record, float t, float factor) {
    if (!record) return {};
    switch (record->type) {
    case kProp_VectorConstant:
    case kProp_VectorFixed:
        return {PropertyFloat(record, 4), PropertyFloat(record, 8), PropertyFloat(record, 12)};
    case kProp_VectorRandom: {
        Vec3 out;
        for (int i = 0; i < 3; ++i) {
            // The three low values come first, at bytes 4 to 12, then the three high ones at 16 to
            // 24. One factor serves all axes, so results lie on the line between the two corners.
            const float lo = PropertyFloat(record, 4 + 4 * i), hi = PropertyFloat(record, 16 + 4 * i);
            out[i] = lo + (hi - lo) * factor;
        }
        return out;
    }
    case kProp_VectorLinear:
    case kProp_VectorBezier: {
        const float u = CurveTime(record, t);
        return {SampleCurve(record, 0, u), SampleCurve(record, 1, u), SampleCurve(record, 2, u)};
    }
    case kProp_VectorLinearPair:
    case kProp_VectorBezierPair: {
        const float u = CurveTime(record, t);
        Vec3 out;
        for (uint32_t i = 0; i < 3; ++i) {
            // Paired curves alternate low and high per axis (x low, x high, y low and so on),
            // unlike the random record's grouping.
            const float a = SampleCurve(record, 2 * i, u), b = SampleCurve(record, 2 * i + 1, u);
            out[int(i)] = a + (b - a) * factor;
        }
        return out;
    }
    default:
        return {};
    }
}

// Constants are already packed colours, while curves hold channels as 0..1 floats in red, green,
// blue, alpha order and are packed after blending. A null record or another type gives 0, which is
// transparent black.
uint32_t SampleColour(const qzPropertyRecord* record, float t, float factor) {
    if (!record) return 0;
    switch (record->type) {
    case kProp_ColourConstant:
        return PropertyWord(record, 4);
    case kProp_ColourRandom:
        return MixColourBytes(PropertyWord(record, 4), PropertyWord(record, 8), factor);
    case kProp_ColourLinear:
    case kProp_ColourBezier: {
        const float u = CurveTime(record, t);
        float channels[4];
        for (uint32_t i = 0; i < 4; ++i) channels[i] = SampleCurve(record, i, u);
        return PackChannels(channels);
    }
    case kProp_ColourLinearPair:
    case kProp_ColourBezierPair: {
        const float u = CurveTime(record, t);
        float channels[4];
        for (uint32_t i = 0; i < 4; ++i) {
            const float a = SampleCurve(record, 2 * i, u), b = SampleCurve(record, 2 * i + 1, u);
            channels[i] = a + (b - a) * factor;
        }
        return PackChannels(channels);
    }
    default:
        return 0;
    }
}

// The samplers and copiers follow counts and offsets unchecked, so a tree has to pass here before
// they use it. Each test guards the next read: room for the type, then for the count words, then
// for the keys and reference fields.
bool PropertyTreeFits(const uint8_t* record, const uint8_t* begin, const uint8_t* end) {
    if (record < begin || record > end || (reinterpret_cast<uintptr_t>(record) & 3) != 0) return false;
    const size_t room = size_t(end - record);
    if (room < 4) return false;
    const uint32_t type = LoadU32(record);
    if (type >= kPropertyTypeCount) return false;
    uint32_t counts = 0, keySize = 0;
    uint64_t own = kFixedSize[type];
    if (PropertyKeyLayout(type, &counts, &keySize)) {
        own = 8 + 4 * counts;
        if (room < own) return false;
        // Summed in 64 bits so that huge key counts cannot wrap round to a small size that would
        // seem to fit.
        for (uint32_t i = 0; i < counts; ++i) own += uint64_t(LoadU32(record + 8 + 4 * i)) * keySize;
    }
    if (room < own) return false;
    for (uint32_t i = 0; i < PropertyReferenceCount(type); ++i) {
        const uint8_t* field = record + PropertyReferenceOffset(type, i);
        const int32_t offset = LoadUnaligned<int32_t>(field);
        // Forward only, and only to value sources: trees are two levels deep and cannot loop.
        if (offset <= 0 || uint64_t(offset) > size_t(end - field)) return false;
        const uint8_t* child = field + offset;
        if (size_t(end - child) < 4 || !IsValueSource(LoadU32(child))) return false;
        if (!PropertyTreeFits(child, begin, end)) return false;
    }
    return true;
}
