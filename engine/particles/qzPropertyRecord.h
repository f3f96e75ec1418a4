// Property records: the small typed records through which emitter descriptions animate their
// parameters. A record starts with its type word (0..40); value sources (constants, random ranges,
// linear and Bezier curves for scalars, vectors and colours) stand alone, composite properties
// (spawn shapes, bursts, attractors, velocity over life, ...) refer to value sources through
// self-relative offsets: a signed 32-bit offset from the reference field to the referenced record.
//
// Records are read in place from a loaded bank (4-byte aligned); every field is read through
// unaligned loads, so a copy anywhere works as well. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzMath.h"

// The first word of every record; the layout after it depends on the type.
struct qzPropertyRecord {
    uint32_t type;
};

enum qzPropertyType : uint32_t {
    kProp_End = 0,
    kProp_BoxShape = 1,
    kProp_EllipsoidShape = 2,
    kProp_CylinderShape = 3,
    kProp_ScalarConstant = 4,
    kProp_ScalarRandom = 5,
    kProp_ScalarLinear = 6,
    kProp_ScalarLinearPair = 7,
    kProp_ScalarBezier = 8,
    kProp_ScalarBezierPair = 9,
    kProp_VectorConstant = 10,
    kProp_VectorRandom = 11,
    kProp_VectorFixed = 12,
    kProp_VectorLinear = 13,
    kProp_VectorLinearPair = 14,
    kProp_VectorBezier = 15,
    kProp_VectorBezierPair = 16,
    kProp_ColourConstant = 17,
    kProp_ColourRandom = 18,
    kProp_ColourLinear = 19,
    kProp_ColourLinearPair = 20,
    kProp_ColourBezier = 21,
    kProp_ColourBezierPair = 22,
    kProp_Burst = 23,
    kProp_Attractor = 24,
    kProp_VelocityOverLife = 27,
    kProp_AxisVelocityOverLife = 28,
    kProp_AccelerationOverLife = 29,
    kProp_AxisAccelerationOverLife = 30,
    kProp_SubEffect = 31,
    kProp_LoopPeriod = 40,
};

inline constexpr uint32_t kPropertyTypeCount = 41;
inline constexpr size_t kLinearKeySize = 8;
inline constexpr size_t kBezierKeySize = 48;

// True for the types that hold no references (0 and 4..22).
bool IsValueSource(uint32_t type);
// Keyed types (6..9, 13..16, 19..22): the number of curves (one count word each, after the period)
// and the size of one key; false for the other types. The keys of every curve follow the counts,
// curve by curve.
bool PropertyKeyLayout(uint32_t type, uint32_t* counts, uint32_t* keySize);
// The keys of curve `curve` of a keyed record and their count.
const uint8_t* PropertyCurveKeys(const qzPropertyRecord* record, uint32_t curve, uint32_t* count);
// u of a curve with that period at t: fmod(t, period) / period, 0 for a period of 0 or less.
float CurveFraction(float period, float t);
// The number of reference fields of a type and the byte offset of reference i in its own part.
uint32_t PropertyReferenceCount(uint32_t type);
uint32_t PropertyReferenceOffset(uint32_t type, uint32_t index);

// The record's own size (with its keys); a null record gives the own size of the type with no keys.
// 0 for a type beyond 40.
size_t PropertyRecordSize(const qzPropertyRecord* record, uint32_t type);
// The own size plus the trees of every referenced record; a null record gives the size of the
// type's default tree.
size_t PropertyTreeSize(const qzPropertyRecord* record, uint32_t type);
// Writes the default tree of the type as one block (each referenced record right after its
// referrer) and returns the end. Nothing is written for a type beyond 40.
uint8_t* WriteDefaultProperty(uint32_t type, uint8_t* destination);
// Serialises a record into a description: the own part at *recordCursor, each referenced tree
// depth first at *poolCursor, the references rewritten to point into the pool. Both cursors
// advance. A null record is written as a type 0 record.
void WritePropertyTree(const qzPropertyRecord* record, uint8_t** recordCursor, uint8_t** poolCursor);
// Reads the record at *cursor into *slot and advances the cursor by its own size. Without copy the
// slot points at the record in place, except that a sub-effect record (type 31) gets a private
// deep copy. With copy and a non-zero type the slot gets a newly allocated default tree of the type
// (type 38 keeps the stored first word). Returns whether the slot now holds an allocation, which the
// caller frees with FreePropertyTree.
bool ReadPropertyRecord(qzPropertyRecord** slot, const uint8_t** cursor, bool copy);
// Deep copy of a tree into one block, each referenced tree right after its referrer; returns the end.
uint8_t* CopyPropertyTree(const qzPropertyRecord* source, uint8_t* destination);
// A newly allocated contiguous copy of a tree (null for null), freed with FreePropertyTree.
qzPropertyRecord* ClonePropertyTree(const qzPropertyRecord* source);
void FreePropertyTree(qzPropertyRecord* record);

// The record that reference i of a composite points at.
const qzPropertyRecord* PropertyReference(const qzPropertyRecord* record, uint32_t index);
// A word of a record's own part (byte offset from the record start).
uint32_t PropertyWord(const qzPropertyRecord* record, uint32_t offset);
float PropertyFloat(const qzPropertyRecord* record, uint32_t offset);

// Samples at time t with a random factor (usually 0..1). Records of another family sample as 0,
// (0, 0, 0) or colour 0. Curves are sampled at u = fmod(t, period) / period (u = 0 for a period of
// 0 or less). Colours are packed 0xAARRGGBB.
float SampleScalar(const qzPropertyRecord* record, float t, float factor);
Vec3 SampleVector(const qzPropertyRecord* record, float t, float factor);
uint32_t SampleColour(const qzPropertyRecord* record, float t, float factor);

// One curve of keys laid out in place: linear keys (time, value) or Bezier keys (four points of
// time, value, unused). The linear one is inline: particles sample it once per curve and frame.
inline float SampleLinearKeys(const uint8_t* keys, uint32_t count, float u) {
    if (count == 0) return 0.0f;
    if (count == 1) return LoadF32(keys + 4);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const float t0 = LoadF32(keys + 8 * i), v0 = LoadF32(keys + 8 * i + 4);
        const float t1 = LoadF32(keys + 8 * (i + 1)), v1 = LoadF32(keys + 8 * (i + 1) + 4);
        if (u >= t0 && u <= t1) {
            const float span = t1 - t0;
            return span > 0.0f ? v0 + (u - t0) / span * (v1 - v0) : v0;
        }
        if (u <= t0) return v0;
    }
    return LoadF32(keys + 8 * (count - 1) + 4);
}
float SampleBezierKeys(const uint8_t* keys, uint32_t count, float u);
// The cubic Bezier of one key at parameter s: time and value.
void EvaluateBezierKey(const uint8_t* key, float s, float* time, float* value);

// Whether a tree stored in a file lies inside [begin, end): a type of at most 40, a 4-aligned own
// part (keys included) inside the range, references pointing forward inside the range at value
// sources. A record that passes can be sampled, sized and copied without reading outside the range.
bool PropertyTreeFits(const uint8_t* record, const uint8_t* begin, const uint8_t* end);
