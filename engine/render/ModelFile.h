// The model file (".qz3d"): a tree of relocatable records under a 16-byte header (+4: the file's size).
// Every record starts with u32 kind (0-11), u32 child count and the 8-byte entry of its child table.
// Check walks the whole tree on the loaded bytes before anything is rewritten, so that the loader and
// the property readers can trust kinds, counts, tables and the data they point at afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/resource/qzRelocation.h"

struct qzResourceHandle;

struct ModelFile {
    enum Kind : uint32_t {
        kRoot = 0,
        kTexture = 1,
        kVertexBuffer = 2,
        kIndexBuffer = 3,
        kOtherResource = 4,
        kNodeGroup = 5,
        kMesh = 6,
        kSkeleton = 7,
        kBoneTrack = 8,
        kNodeData = 9,
        kPropertyGroup = 10,
        kProperty = 11,
        kKindCount = 12
    };
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kRootAt = 16;
    // Bytes a record of each kind has.
    static constexpr size_t kRecordSize[kKindCount] = {16, 56, 44, 44, 32, 128, 72, 48, 56, 32, 32, 48};

    // Node group.
    static constexpr size_t kGroup_NodeCount = 24;
    static constexpr size_t kGroup_Id = 32;
    static constexpr size_t kGroup_NodeData = 40; // 16 f32, a matrix
    static constexpr size_t kGroup_NodeIds = 104; // 8 bytes, then one u32 per node
    // Mesh.
    static constexpr size_t kMesh_TextureKey = 24;
    static constexpr size_t kMesh_VertexKey = 32;
    static constexpr size_t kMesh_IndexKey = 40;
    static constexpr size_t kMesh_Min = 48;
    static constexpr size_t kMesh_Max = 60;
    // Skeleton.
    static constexpr size_t kSkel_Length = 16;
    static constexpr size_t kSkel_BoneCount = 20;
    static constexpr size_t kSkel_Min = 24;
    static constexpr size_t kSkel_Max = 36;
    // Bone track; keys start 8 bytes into the key data: position keys, rotation keys and their extra one.
    static constexpr size_t kTrack_BoneId = 16;
    static constexpr size_t kTrack_Parent = 20;
    static constexpr size_t kTrack_PositionCount = 24;
    static constexpr size_t kTrack_RotationCount = 28;
    static constexpr size_t kTrack_ThirdCount = 32;
    static constexpr size_t kTrack_Flags = 36;
    static constexpr size_t kTrack_Keys = 40;
    static constexpr size_t kPositionKeySize = 16; // time, x, y, z
    static constexpr size_t kRotationKeySize = 20; // time, quaternion x, y, z, w
    // Node data: the matrix starts 8 bytes into what +24 points at.
    static constexpr size_t kNodeData_Pointer = 24;
    static constexpr size_t kMatrixBytes = 64;
    // Property group and property.
    static constexpr size_t kGroupKey = 16;
    static constexpr size_t kProp_Key = 16;
    static constexpr size_t kProp_Type = 20;
    static constexpr size_t kProp_Values = 24; // 8-byte header, then the elements
    static constexpr size_t kProp_Times = 32;  // u32, u32 byte size, then the f32 times
    static constexpr uint8_t kValue_Integer = 3;
    static constexpr uint8_t kValue_Float = 8;
    static constexpr uint8_t kValue_None = 255;

    // The whole file checked on its unrelocated bytes: header, a stated size no larger than size, every
    // record of a known kind with its fields inside the stated size, child tables and the data of node
    // groups, node data, bone tracks and properties inside it, no record reached twice, bone-track
    // parents that name an earlier track. False with one log line naming name.
    static bool Check(const uint8_t* data, size_t size, const char* name);
    // Checks and relocates the resource's bytes once (the handle's relocated flag); false when they are
    // missing or refused.
    static bool Prepare(qzResourceHandle* handle);

    // Readers of relocated records.
    static uint32_t U32(const uint8_t* record, size_t at) {
        uint32_t v;
        memcpy(&v, record + at, 4);
        return v;
    }
    static float F32(const uint8_t* record, size_t at) {
        float v;
        memcpy(&v, record + at, 4);
        return v;
    }
    static uint32_t KindOf(const uint8_t* record) { return U32(record, 0); }
    static uint32_t ChildCount(const uint8_t* record) { return U32(record, 4); }
    static const uint8_t* Child(const uint8_t* record, uint32_t index) {
        return qzTableEntry<const uint8_t>(qzSlotPointer<const uint8_t>(record + 8), index);
    }
    static const uint8_t* Pointer(const uint8_t* record, size_t at) {
        return qzSlotPointer<const uint8_t>(record + at);
    }
};
