// Effect banks (".pfb"): emitter templates with their settings and keyframe tracks, render-group
// records and named effects, loaded whole and used in place. The file stores 64-bit offsets from
// the blob start; FixUpEffectBank turns them into pointers once (full 64-bit pointers in the same
// 8-byte slots), after checking that every table and record lies inside the blob.
#pragma once

#include <cstddef>
#include <cstdint>

// One cubic segment from p0 to p1: four points of (time, value, unused).
struct qzBezierKey {
    float p0[3];
    float c1[3];
    float c2[3];
    float p1[3];
};
static_assert(sizeof(qzBezierKey) == 48);

struct qzCurveTrack {
    static constexpr uint32_t kMaxKeys = 8;
    uint32_t keyCount; // 0..8
    qzBezierKey keys[kMaxKeys];
};
static_assert(sizeof(qzCurveTrack) == 388);

// Per-particle start-value ranges and twelve tracks over a particle's life.
struct qzTemplateTracks {
    uint32_t rotationAxes; // 0 none, 1 XYZ, 2 XY, 3 YZ, 4 XZ, 5 X, 6 Y, 7 Z
    float scaleXMin, scaleXMax;
    qzCurveTrack scaleX;
    uint32_t uniformScale;
    float scaleYMin, scaleYMax;
    qzCurveTrack scaleY;
    float rotationXBase, rotationXSpread;
    qzCurveTrack rotationX;
    float spinXBase, spinXSpread;
    qzCurveTrack spinX;
    float rotationYBase, rotationYSpread;
    qzCurveTrack rotationY;
    float spinYBase, spinYSpread;
    qzCurveTrack spinY;
    float rotationZBase, rotationZSpread;
    qzCurveTrack rotationZ;
    float spinZBase, spinZSpread;
    qzCurveTrack spinZ;
    uint8_t colourMin[4];
    uint8_t colourMax[4];
    qzCurveTrack colour[4];
};
static_assert(sizeof(qzTemplateTracks) == 4736);
static_assert(offsetof(qzTemplateTracks, scaleY) == 412);
static_assert(offsetof(qzTemplateTracks, spinX) == 1204);
static_assert(offsetof(qzTemplateTracks, spinZ) == 2788);
static_assert(offsetof(qzTemplateTracks, colour) == 3184);

// Simulation settings of a template (44 bytes).
struct qzEffectSettings {
    uint16_t reserved0;
    uint16_t subEmitters; // non-zero: every particle carries a clone of the child prototype
    uint8_t gravity;      // non-zero: 190 units/s^2 down
    uint8_t reserved5;
    uint16_t lifetimeMode; // non-zero: lifetimes of 0 or less take the maximum; aged twice
    int32_t reserved8;
    int32_t capacity;
    int32_t streamFlags;
    float acceleration[3];
    float stepDivisor;
    float stepLimit;
    float drag;
};
static_assert(sizeof(qzEffectSettings) == 44);

struct qzEmitterTemplate {
    char name[32];
    int32_t groupIndex; // negative: none
    qzEffectSettings settings;
};
static_assert(sizeof(qzEmitterTemplate) == 80);

// A group-table entry: 32 bytes the particle system does not read, then the render group
// description, of which the type and the two texture names matter here.
struct qzEffectGroupRecord {
    static constexpr size_t kDescriptionSize = 236;
    uint8_t reserved[32];
    int32_t type; // 1: textured group
    uint32_t renderList;
    uint32_t perParticleScale;
    char textureAName[64];
    uint8_t middle[60];
    char textureBName[64];
    uint8_t tail[36];
};
static_assert(sizeof(qzEffectGroupRecord) == 32 + qzEffectGroupRecord::kDescriptionSize);
static_assert(offsetof(qzEffectGroupRecord, textureAName) == 44);
static_assert(offsetof(qzEffectGroupRecord, textureBName) == 168);

// A named effect: the root emitter's description follows (its first word is the emitter kind).
struct qzEffectRecord {
    char name[32];
    int32_t templateIndex; // negative: none
    int32_t kind;          // first word of the description
    const uint8_t* Description() const { return reinterpret_cast<const uint8_t*>(this) + 36; }
};

struct qzEffectBankHeader {
    uint8_t fixedUp;
    uint8_t pad1[3];
    int32_t templateCount;
    uint64_t templateTable;
    uint64_t trackTable;
    int32_t groupCount;
    uint32_t pad28;
    uint64_t groupTable;
    int32_t effectCount;
    uint32_t pad44;
    uint64_t effectTable;
};
static_assert(sizeof(qzEffectBankHeader) == 56);

// Description sizes of the fixed-layout emitter kinds; kind 3's depends on its records.
inline constexpr size_t kEmitterDescriptionSize[6] = {68, 116, 96, 0, 0, 216};
// The most list records a kind 3 description may carry.
inline constexpr uint32_t kMaxListProperties = 31;
// The twelve fixed records of a kind 3 description.
inline constexpr uint32_t kKind3RecordCount = 12;

// The one-time fix-up. Returns true when the bank is usable (fixed up now or before). A bank whose
// tables, records or emitter descriptions do not lie inside the blob (or are misaligned) is refused
// whole with a log line naming it and left unchanged. A bank marked as fixed up is taken only when its
// pointers lie inside this blob (it was fixed up here before): bytes read from a file that claim so are
// refused. A count below zero is an empty table: the bank is taken with the rest of its tables, the
// count stored as 0 and one line naming the bank.
bool FixUpEffectBank(uint8_t* blob, size_t size, const char* name = nullptr);

// Accessors of a fixed-up bank; null for an index out of range.
const qzEmitterTemplate* BankTemplate(const qzEffectBankHeader* bank, int index);
const qzTemplateTracks* BankTracks(const qzEffectBankHeader* bank, int index);
const qzEffectGroupRecord* BankGroup(const qzEffectBankHeader* bank, int index);
const qzEffectRecord* BankEffect(const qzEffectBankHeader* bank, int index);

// The byte size of an emitter description at desc with at most room bytes: 0 when it does not fit
// or is not a kind this build knows (kinds 0 to 5; kinds 3 and 4 with every record of their lists).
size_t EmitterDescriptionFits(const uint8_t* description, size_t room);
