// Shared pieces of the model tests: written model files (a textured triangle, a skeleton, property
// groups) and readers of the unrelocated tree, so that a test can break one field and see the check
// refuse the file.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/qzHash.h"
#include "tools/qzModelWriter.h"

namespace model_test {

constexpr uint32_t kTextureKey[2] = {0x7E170001u, 0x11u};
constexpr uint32_t kVertexKey[2] = {0x7E170002u, 0x11u};
constexpr uint32_t kIndexKey[2] = {0x7E170003u, 0x11u};

inline uint32_t Hash(const char* name) {
    return HashString(name, strlen(name));
}

// A 2 x 2 texture of one colour (texture flags: kind bits and the layer flag 4 when asked).
inline qzGpuResourceRecordSpec Texture(uint32_t argb, uint32_t flags = 1) {
    qzGpuResourceRecordSpec spec;
    spec.type = 1;
    spec.key0 = kTextureKey[0];
    spec.key1 = kTextureKey[1];
    spec.width = spec.height = 2;
    spec.flags = flags;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) spec.data.push_back(uint8_t(argb >> (8 * b)));
    return spec;
}

// Vertex layout 0 (format 9: position, half normal, half texture coordinates) or 1 (format 20, skinned).
inline qzGpuResourceRecordSpec Vertices(uint32_t layoutKind, const std::vector<uint8_t>& data,
                                        uint32_t count) {
    qzGpuResourceRecordSpec spec;
    spec.type = 2;
    spec.key0 = kVertexKey[0];
    spec.key1 = kVertexKey[1];
    spec.count = count;
    spec.layoutKind = layoutKind;
    spec.data = data;
    return spec;
}

inline qzGpuResourceRecordSpec Indices(const std::vector<uint16_t>& indices) {
    qzGpuResourceRecordSpec spec;
    spec.type = 3;
    spec.key0 = kIndexKey[0];
    spec.key1 = kIndexKey[1];
    spec.count = uint32_t(indices.size());
    spec.flags = 1;
    spec.data.resize(indices.size() * 2);
    memcpy(spec.data.data(), indices.data(), spec.data.size());
    return spec;
}

inline qzModelMeshSpec Mesh() {
    qzModelMeshSpec mesh;
    memcpy(mesh.textureKey, kTextureKey, 8);
    memcpy(mesh.vertexKey, kVertexKey, 8);
    memcpy(mesh.indexKey, kIndexKey, 8);
    mesh.min = {-1.0f, -1.0f, -1.0f};
    mesh.max = {3.0f, 1.0f, 1.0f};
    return mesh;
}

// Format-9 vertices {x, y, z, normal (0, 0, -1, 0) as halves, u, v as halves}.
inline std::vector<uint8_t> Format9(const std::vector<Vec3>& points) {
    std::vector<uint8_t> bytes;
    auto put = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    for (const Vec3& p : points) {
        put(&p, 12);
        const uint16_t normal[4] = {FloatToHalf(0.0f), FloatToHalf(0.0f), FloatToHalf(-1.0f),
                                    FloatToHalf(0.0f)};
        put(normal, 8);
        const uint16_t uv[2] = {FloatToHalf(0.5f), FloatToHalf(0.5f)};
        put(uv, 4);
    }
    return bytes;
}

// One textured triangle in one node group; property groups on the group when given.
inline qzModelSpec Triangle(std::vector<qzModelPropertyGroupSpec> groups = {}) {
    qzModelSpec spec;
    spec.resources = {Texture(0xFFFFFFFFu), Vertices(0, Format9({{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}}), 3),
                      Indices({0, 1, 2})};
    qzModelNodeGroupSpec group;
    group.meshes = {Mesh()};
    group.propertyGroups = std::move(groups);
    spec.groups = {group};
    return spec;
}

// A property of floats, one per key time (none: constant).
inline qzModelPropertySpec FloatProperty(const char* name, std::vector<float> values,
                                         std::vector<float> times) {
    qzModelPropertySpec p;
    p.key = Hash(name);
    p.type = 8;
    p.elements = qzModelWriter::Floats(values);
    p.times = std::move(times);
    return p;
}

// ---- the unrelocated tree
inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    memcpy(bytes.data() + at, &v, 4);
}
// The offset of child i of the record at offset record.
inline size_t ChildAt(const std::vector<uint8_t>& bytes, size_t record, uint32_t i) {
    return U32At(bytes, U32At(bytes, record + 8) + 8 * i);
}
// The first top-level record of kind.
inline size_t TopLevel(const std::vector<uint8_t>& bytes, uint32_t kind) {
    for (uint32_t i = 0; i < U32At(bytes, 20); ++i) {
        const size_t at = ChildAt(bytes, 16, i);
        if (U32At(bytes, at) == kind) return at;
    }
    return 0;
}

} // namespace model_test
