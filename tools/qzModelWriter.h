// Writer of model files (".qz3d"): the header, the root record, GPU-resource records (kinds 1-4), node
// groups with meshes, node data and property groups, and a skeleton with bone tracks and property
// groups. Record layouts: engine/render/ModelFile.h.
//
//     qzModelSpec spec;
//     spec.resources.push_back(texture);                 // qzGpuResourceRecordSpec
//     spec.groups.push_back({.meshes = {{...}}});
//     std::vector<uint8_t> file = qzModelWriter::Write(spec);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/qzMath.h"
#include "tools/qzGpuResourceRecordWriter.h"

struct qzModelPropertySpec {
    uint32_t key = 0; // HashString of the name
    uint8_t type = 8; // 3 integer or boolean, 8 float
    std::vector<uint8_t> elements;
    std::vector<float> times; // none: a constant value
};

struct qzModelPropertyGroupSpec {
    uint32_t key = 0;
    std::vector<qzModelPropertySpec> properties;
};

struct qzModelMeshSpec {
    uint32_t textureKey[2] = {0, 0};
    uint32_t vertexKey[2] = {0, 0};
    uint32_t indexKey[2] = {0, 0};
    Vec3 min = {-1.0f, -1.0f, -1.0f};
    Vec3 max = {1.0f, 1.0f, 1.0f};
};

struct qzModelNodeGroupSpec {
    uint32_t id = 0;
    std::vector<uint32_t> nodeIds;
    Matrix4 nodeData = Matrix4().InitIdentity();
    bool nodeDataChild = false; // the node data come from a kind-9 child instead of the inline copy
    Matrix4 childNodeData = Matrix4().InitIdentity();
    std::vector<qzModelMeshSpec> meshes;
    std::vector<qzModelPropertyGroupSpec> propertyGroups;
};

struct qzModelPositionKey {
    float time;
    Vec3 position;
};
struct qzModelRotationKey {
    float time;
    Quat rotation;
};

struct qzModelTrackSpec {
    uint32_t boneId = 0;
    int32_t parent = -1;
    uint32_t flags = 0; // bit 0: drives the node group with this id
    std::vector<qzModelPositionKey> positions;
    std::vector<qzModelRotationKey> rotations; // the extra key written after them repeats the last
};

struct qzModelSkeletonSpec {
    float length = 0.0f;
    Vec3 min = {-1.0f, -1.0f, -1.0f};
    Vec3 max = {1.0f, 1.0f, 1.0f};
    std::vector<qzModelTrackSpec> tracks;
    std::vector<qzModelPropertyGroupSpec> propertyGroups;
};

struct qzModelSpec {
    std::vector<qzGpuResourceRecordSpec> resources;
    std::vector<qzModelNodeGroupSpec> groups;
    bool hasSkeleton = false;
    qzModelSkeletonSpec skeleton;
};

class qzModelWriter {
public:
    // The file; empty when the blob writer reports a mistake.
    static std::vector<uint8_t> Write(const qzModelSpec& spec);

    // A float element list of one value per key.
    static std::vector<uint8_t> Floats(const std::vector<float>& values);
    static std::vector<uint8_t> Ints(const std::vector<uint32_t>& values);
};
