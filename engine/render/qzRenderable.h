// The base of everything a render layer draws. A renderable belongs to any set of the sixteen layers,
// tracked by one bit per layer in its mask; each frame every layer it is in culls it against the
// layer's camera and, when it is kept, calls its Draw. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/Aabb.h"
#include "engine/core/qzMath.h"

class qzRenderLayer;
class qzRenderContext;

class qzRenderable {
public:
    // Flags of the base; the other bits belong to subclasses.
    static constexpr uint32_t kFlag_Cull = 0x2;         // culled against the layer's camera
    static constexpr uint32_t kFlag_Culled = 0x4;       // written by culling: outside this frame
    static constexpr uint32_t kFlag_BoundsValid = 0x10; // world bounds match the matrix and local bounds

    // Identity world matrix, zero bounds, in no layer.
    explicit qzRenderable(uint32_t initialFlags = 0);
    // Leaves every layer first, so that no layer keeps a pointer to a dead object.
    virtual ~qzRenderable();
    qzRenderable(const qzRenderable&) = delete;
    qzRenderable& operator=(const qzRenderable&) = delete;

    // Records the renderable into the context; the layer gives the camera (qzRenderLayer::GetCamera).
    virtual void Draw(qzRenderLayer& layer, qzRenderContext& context) = 0;

    // Takes the renderable out of every layer holding it (both of a layer's lists) and clears its mask.
    void RemoveFromAllLayers();
    bool IsInLayer(uint32_t layerBit) const { return layerBit < 32 && (layerMask >> layerBit & 1u) != 0; }

    // Both clear kFlag_BoundsValid, so that the world bounds are recomputed before the next cull. An owner
    // writing the fields directly clears the flag itself.
    void SetWorldMatrix(const Matrix4& matrix);
    void SetLocalBounds(const Aabb& bounds);
    // The local bounds through the world matrix, recomputed only when kFlag_BoundsValid is clear.
    const Aabb& UpdateWorldBounds();

    uint32_t layerMask = 0; // bit k: in the layer whose bit is k
    uint32_t flags;
    Matrix4 world; // row-major, translation in the last column
    Aabb localBounds;
    Aabb worldBounds;
};
