// The renderable of one mesh of a model: an indexed triangle list from a vertex and an index buffer
// with one texture, lit by its light receiver and the frame's ambient and directional lights, skinned
// by bone matrices (vertex format 20), with an optional texture-coordinate transform, depth fog and
// two extra vectors (vertex format 10). The three resources are GPU handles, each holding a reference.
// Engine thread only.
#pragma once

#include <cstdint>

#include "engine/render/qzLightReceiver.h"
#include "engine/render/qzRenderable.h"

struct qzGpuHandleSlot;
class qzGpuHandleTable;

class qzMeshRenderable : public qzRenderable {
public:
    // Bits of meshFlags.
    static constexpr uint32_t kMesh_TexTransform = 0x1; // the texture-coordinate transform is sent
    static constexpr uint32_t kMesh_NoFog = 0x2;        // drawn without depth fog
    static constexpr uint32_t kMesh_ExtraVectors = 0x4; // the extra vectors (vertex format 10 only)
    static constexpr uint32_t kMesh_Clamp = 0x8;        // clamp addressing while drawn

    static constexpr int32_t kSkinnedFormat = 20;
    static constexpr int32_t kExtraVectorFormat = 10;

    // Vertex and pixel constant registers the draw writes.
    static constexpr uint32_t kVReg_WorldView = 0;
    static constexpr uint32_t kVReg_Projection = 4;
    static constexpr uint32_t kVReg_LightFrame = 8; // five registers
    static constexpr uint32_t kVReg_Lights = 13;    // two registers per light
    static constexpr uint32_t kVReg_TexTransform = 21;
    static constexpr uint32_t kVReg_Fog = 22;
    static constexpr uint32_t kVReg_Extra = 23; // two registers
    static constexpr uint32_t kVReg_Bones = 25; // four registers per bone
    static constexpr uint32_t kVRegCount = 392;
    // Bone matrices that fit from register 25; a larger set is cut to these.
    static constexpr uint32_t kMaxBones = (kVRegCount - kVReg_Bones) / 4;
    static constexpr uint32_t kPReg_Color = 0;
    static constexpr uint32_t kPReg_SecondColor = 1;
    static constexpr uint32_t kPReg_FogColor = 2;

    // Culled against the layer camera; the light receiver is linked; handles from table (none: the
    // engine's table).
    explicit qzMeshRenderable(qzGpuHandleTable* table = nullptr);
    // Releases the three handles and unlinks the receiver; the base leaves every layer.
    ~qzMeshRenderable() override;

    // Records the draw; nothing without a vertex and an index buffer. Each handle must hold an object of
    // its kind made by typed creation (its release callback tells): any other counts as none.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // Each holds slot (one more reference) instead of the one held before.
    void SetTexture(qzGpuHandleSlot* slot);
    void SetVertexBuffer(qzGpuHandleSlot* slot);
    void SetIndexBuffer(qzGpuHandleSlot* slot);
    // The flags word of the texture, 0 without one.
    uint32_t TextureFlags() const;

    qzLightReceiver receiver;
    qzGpuHandleSlot* texture = nullptr;
    qzGpuHandleSlot* vertexBuffer = nullptr;
    qzGpuHandleSlot* indexBuffer = nullptr;
    const Matrix4* bones = nullptr; // row-major, like world
    uint32_t boneCount = 0;
    uint32_t meshFlags = 0;
    float texTransform[4] = {1.0f, 1.0f, 0.0f, 0.0f}; // scale u, v, offset u, v
    Vec3 extraVectors[2] = {};
    float extraAmount = 0.0f;
    uint32_t color = 0xFFFFFFFFu; // A8R8G8B8
    uint32_t secondColor = 0;
    qzMeshRenderable* next = nullptr; // of the same node group

private:
    void Hold(qzGpuHandleSlot*& reference, qzGpuHandleSlot* slot);

    qzGpuHandleTable* m_table;
};
