/*
 * Builds an octahedron in memory and hands it to qzModelWriter. Eight triangles become packed
 * vertex and index bytes; these and a tiny texture become three keyed resources, which one mesh in
 * one group names by key. No corner is shared between faces, because each carries the normal of
 * its own face.
 */
#include "tools/qzDemoModel.h"

#include "tools/qzModelWriter.h"

// Format-9 vertices, each face's normal on its three corners; every face is listed in both windings so
// that the cull mode keeps the side that faces the viewer.
std::vector<uint8_t> MakeDemoModel() {
    const float r = 0.6f;
    const Vec3 tips[6] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    auto half = [&](float v) {
        const uint16_t h = FloatToHalf(v);
        vertices.push_back(uint8_t(h));
        vertices.push_back(uint8_t(h >> 8));
    };
    for (int sx = 0; sx < 2; ++sx)
        for (int sy = 0; sy < 2; ++sy)
            for (int sz = 0; sz < 2; ++sz) {
                const Vec3 corner[3] = {tips[sx], tips[2 + sy], tips[4 + sz]};
                // The three tips lie equally far out on their own axes, so their sum stands at
                // right angles to the face: +x, +y and +z give about (0.58, 0.58, 0.58).
                const Vec3 normal = (corner[0] + corner[1] + corner[2]).Normalised();
                // A face adds three vertices but six indices, so half the index count is the
                // vertex count: the third face starts at 12 / 2 = 6.
                const uint16_t first = uint16_t(indices.size() / 2);
                for (int k = 0; k < 3; ++k) {
                    // Position takes 12 bytes, the normal 8 and the texture coordinates 4,
                    // together the 24 in the vertex buffer's record; change them together.
                    const uint8_t* p = reinterpret_cast<const uint8_t*>(&corner[k].x);
                    vertices.insert(vertices.end(), p, p + 12);
                    half(normal.x), half(normal.y), half(normal.z), half(0.0f);
                    half(k == 1 ? 1.0f : 0.0f), half(k == 2 ? 1.0f : 0.0f);
                }
                for (uint16_t i : {0, 1, 2, 0, 2, 1}) indices.push_back(uint16_t(first + i));
            }
    qzModelSpec spec;
    qzGpuResourceRecordSpec texture{1, 0xDE3D0001u, 1, 2, 2, 1, 0, 0, 0, 0, {}};
    for (uint32_t argb : {0xFFF0F0F0u, 0xFFD8D8E0u, 0xFFD8D8E0u, 0xFFF0F0F0u})
        for (int b = 0; b < 4; ++b) texture.data.push_back(uint8_t(argb >> (8 * b)));
    qzGpuResourceRecordSpec vertexBuffer{2, 0xDE3D0002u, 1, 0, 0, 0, 24, 0, 0, 0, vertices};
    qzGpuResourceRecordSpec indexBuffer{3, 0xDE3D0003u, 1, 0, 0, 1, uint32_t(indices.size()), 0, 0, 0, {}};
    for (uint16_t i : indices) {
        indexBuffer.data.push_back(uint8_t(i));
        indexBuffer.data.push_back(uint8_t(i >> 8));
    }
    spec.resources = {texture, vertexBuffer, indexBuffer};
    qzModelMeshSpec mesh;
    // Each pair repeats the key and the 1 of its record above.
    mesh.textureKey[0] = 0xDE3D0001u, mesh.vertexKey[0] = 0xDE3D0002u, mesh.indexKey[0] = 0xDE3D0003u;
    mesh.textureKey[1] = mesh.vertexKey[1] = mesh.indexKey[1] = 1;
    mesh.min = {-r, -r, -r};
    mesh.max = {r, r, r};
    qzModelNodeGroupSpec group;
    group.meshes = {mesh};
    spec.groups = {group};
    return qzModelWriter::Write(spec);
}
