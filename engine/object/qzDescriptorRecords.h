// Descriptor records: the stored description of one object. A record starts with the class id of
// the object it describes and an unread word; the class body follows. Records come from the
// entity-type database and from placement files; each class copies what it knows from its record
// (qzObject::ApplyDescriptor) and writes it back (qzObject::FillDescriptor).
//
// The structs below are the byte-exact file layouts (little-endian, sizes checked). Records in a
// loaded file need not be aligned: read them with qzReadRecord (a copy) and write single fields with
// qzWriteRecordField. A "name" field is a string reference: in the stored file a u32 index into the
// file's string table (0xffffffff for none), which qzFixUpDescriptor turns in place into a 4-byte
// self-relative reference to the text (null for none); read it with qzRecordName on the record
// itself, never on a copy. A record handed to the factory must have been fixed up. Rotations are
// stored w, x, y, z; positions and scales x, y, z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/core/qzMath.h"

// ---- headers and game objects --------------------------------------------------------------------

struct qzDescriptorRecord {
    uint32_t classId;
    uint32_t unused;
};
static_assert(sizeof(qzDescriptorRecord) == 8);

// qzGameObject and the UI node classes.
struct qzGameObjectRecord {
    qzDescriptorRecord header;
    uint32_t name;
};
static_assert(sizeof(qzGameObjectRecord) == 12);

// qzEntity, qzEntityVariant; the first 56 bytes of every world-object record.
struct qzEntityRecord {
    qzDescriptorRecord header;
    uint32_t name;
    uint32_t nameUnused;
    float position[3];
    float scale[3];
    float rotation[4];
};
static_assert(sizeof(qzEntityRecord) == 56);

// qzWorldObject, qzRope, qzPickup, qzCombatObject.
struct qzWorldObjectRecord {
    qzEntityRecord entity;
    // 0 or more switches the sphere test on; negative switches it off.
    float testRadius;
    // 0 or more attaches a layer link for that parallax layer; -1 none.
    int32_t layerIndex;
};
static_assert(sizeof(qzWorldObjectRecord) == 64);

// qzWorld and its states.
struct qzWorldRecord {
    qzDescriptorRecord header;
    uint32_t name;
    uint32_t nameUnused;
    uint8_t stateData[64];
};
static_assert(sizeof(qzWorldRecord) == 80);

// ---- world objects --------------------------------------------------------------------------------

// qzMarkerObject, qzDirectionalLight0, qzDirectionalLight1.
struct qzLightObjectRecord {
    qzWorldObjectRecord object;
    uint8_t lightGroups[4];
    float colour[3];
};
static_assert(sizeof(qzLightObjectRecord) == 80);

struct qzAmbientLightRecord {
    qzWorldObjectRecord object;
    float colour[3];
    float fourth; // kept and written back, not used
};
static_assert(sizeof(qzAmbientLightRecord) == 80);

struct qzPulsingLightRecord {
    qzWorldObjectRecord object;
    uint8_t lightGroups[4];
    float colour[3];
    float period; // seconds, 0 = steady
    float minimum;
    float maximum;
    float startTime;
    float stored[2];
};
static_assert(sizeof(qzPulsingLightRecord) == 104);

struct qzScriptTriggerRecord {
    qzWorldObjectRecord object;
    uint32_t mode;
    char enterScript[64];
    char exitScript[64];
};
static_assert(sizeof(qzScriptTriggerRecord) == 196);

struct qzNamePairObjectRecord {
    qzWorldObjectRecord object;
    char secondName[64];
    char firstName[64];
};
static_assert(sizeof(qzNamePairObjectRecord) == 192);

struct qzCameraLayerObjectRecord {
    struct Group {
        float values[2];
        uint32_t word;
    };
    qzWorldObjectRecord object;
    Group groups[4];
    char names[4][64];
};
static_assert(sizeof(qzCameraLayerObjectRecord) == 368);

struct qzLightVolumeObjectRecord {
    qzWorldObjectRecord object;
    float values[3];
};
static_assert(sizeof(qzLightVolumeObjectRecord) == 76);

struct qzNamedLocatorRecord {
    qzWorldObjectRecord object;
    uint8_t flagsA[6];
    uint8_t keepNodeBit;
    uint8_t flagsB[6];
    uint8_t unused[3];
    uint32_t parameters[6];
    float blend[2];
    uint32_t parametersB[2];
    char locatorName[32];
};
static_assert(sizeof(qzNamedLocatorRecord) == 152);

struct qzScrollerObjectRecord {
    qzWorldObjectRecord object;
    float first;
    float minimumX;
    float maximumX;
    float speed; // units per second
    char movedName[32];
};
static_assert(sizeof(qzScrollerObjectRecord) == 112);

struct qzPathCombatObjectRecord {
    qzWorldObjectRecord object;
    uint32_t values[4];
    float parameter;
    uint32_t unused;
    // Index into the placement file's first record table; fixed up like a name (qzRecordReference).
    uint32_t pathRecord;
    uint32_t value;
    char storedName[64];
};
static_assert(sizeof(qzPathCombatObjectRecord) == 160);

// ---- components -----------------------------------------------------------------------------------

// qzTransformComponent, qzPhysicsActor, qzPhysicsCharacter.
struct qzTransformComponentRecord {
    qzDescriptorRecord header;
    float position[3];
    float scale[3];
    float rotation[4];
};
static_assert(sizeof(qzTransformComponentRecord) == 48);

struct qzObjectSpawnComponentRecord {
    qzDescriptorRecord header;
    uint8_t respawnAllowed;
    uint8_t pad[3];
    float spawnRadius;
    float despawnRadius;
};
static_assert(sizeof(qzObjectSpawnComponentRecord) == 20);

struct qzEntitySpawnerRecord {
    qzDescriptorRecord header;
    char placementFile[256];
};
static_assert(sizeof(qzEntitySpawnerRecord) == 264);

struct qzScriptedComponentRecord {
    qzDescriptorRecord header;
    uint8_t scriptData[128];
};
static_assert(sizeof(qzScriptedComponentRecord) == 136);

struct qzLayerLinkRecord {
    qzDescriptorRecord header;
    int32_t layerIndex;
};
static_assert(sizeof(qzLayerLinkRecord) == 12);

struct qzModelRecord {
    qzDescriptorRecord header;
    uint32_t name;
};
static_assert(sizeof(qzModelRecord) == 12);

constexpr size_t kRecordNameOffset = offsetof(qzGameObjectRecord, name);
constexpr size_t kRecordPathOffset = offsetof(qzPathCombatObjectRecord, pathRecord);
static_assert(kRecordNameOffset == 8 && kRecordPathOffset == 88);
static_assert(offsetof(qzEntityRecord, name) == 8 && offsetof(qzWorldRecord, name) == 8 &&
              offsetof(qzModelRecord, name) == 8);

// ---- what the fix-up resolves ---------------------------------------------------------------------

enum class qzRecordReferences : uint8_t {
    None,        // accepted as stored
    Name,        // the name at byte 8
    NameAndPath, // the name, and the path record reference at byte 88
};

// Every class id whose records the fix-up accepts, with the bytes its record has.
struct qzDescriptorLayout {
    uint32_t classId;
    uint32_t size;
    qzRecordReferences references;
};

// The layout of the class's records, or null for a class id the fix-up refuses.
const qzDescriptorLayout* qzFindDescriptorLayout(uint32_t classId);

// ---- reading and writing records ------------------------------------------------------------------

// The class id a record starts with.
inline uint32_t qzRecordClassId(const void* record) {
    uint32_t id;
    memcpy(&id, record, sizeof id);
    return id;
}

// A copy of the record as its struct.
template <typename Record> Record qzReadRecord(const void* record) {
    Record copy;
    memcpy(&copy, record, sizeof copy);
    return copy;
}

// Stores one field at byte offset of a record (offsetof of the record struct).
template <typename T> void qzWriteRecordField(void* record, size_t offset, const T& value) {
    memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

// The target of the fixed-up reference field at byte offset of the record, null for none.
const void* qzRecordReference(const void* record, size_t offset);
// The name of a fixed-up record (byte 8), null for none.
inline const char* qzRecordName(const void* record) {
    return static_cast<const char*>(qzRecordReference(record, kRecordNameOffset));
}
// Makes the reference field at byte offset point at target (null for none), as the fix-up does, for
// records built in memory. The target must lie within 2 GiB of the field (in the same buffer, say);
// false, with the field unchanged, when it does not.
bool qzSetRecordReference(void* record, size_t offset, const void* target);
inline bool qzSetRecordName(void* record, const char* name) {
    return qzSetRecordReference(record, kRecordNameOffset, name);
}

// A fixed-size text field up to its first zero byte, or all of it when it has none.
template <size_t N> std::string_view qzRecordText(const char (&field)[N]) {
    const void* end = memchr(field, 0, N);
    return std::string_view(field, end ? static_cast<const char*>(end) - field : N);
}
// Stores text in a fixed-size field, cut to N - 1 bytes and zero-filled.
template <size_t N> void qzSetRecordText(char (&field)[N], std::string_view text) {
    const size_t length = text.size() < N ? text.size() : N - 1;
    memset(field, 0, N);
    memcpy(field, text.data(), length);
}

// Stored vectors and w, x, y, z rotations.
inline Vec3 qzRecordVec3(const float (&v)[3]) {
    return {v[0], v[1], v[2]};
}
inline void qzSetRecordVec3(float (&out)[3], const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline Quat qzRecordQuat(const float (&r)[4]) {
    return {r[1], r[2], r[3], r[0]};
}
inline void qzSetRecordQuat(float (&out)[4], const Quat& q) {
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}
