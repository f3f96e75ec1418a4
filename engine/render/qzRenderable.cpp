/*
 * Keeps a renderable's layer membership and its world bounds, which are computed on demand: the
 * setters only clear the valid flag, and UpdateWorldBounds does the transform.
 */
#include "engine/render/qzRenderable.h"

#include "engine/render/qzRenderLayer.h"

qzRenderable::qzRenderable(uint32_t initialFlags) : flags(initialFlags) {
    world.SetIdentity();
}

qzRenderable::~qzRenderable() {
    RemoveFromAllLayers();
}

void qzRenderable::RemoveFromAllLayers() {
    // Each layer is found by its bit, linked into the render list or not yet.
    for (uint32_t bit = 0; layerMask != 0 && bit < qzRenderLayer::kLayerCount; ++bit) {
        if (!IsInLayer(bit)) continue;
        if (qzRenderLayer* layer = qzRenderLayer::FromBit(bit)) layer->Remove(this);
    }
    // Also clears bits for which FromBit finds no layer.
    layerMask = 0;
}

void qzRenderable::SetWorldMatrix(const Matrix4& matrix) {
    world = matrix;
    flags &= ~kFlag_BoundsValid;
}

void qzRenderable::SetLocalBounds(const Aabb& bounds) {
    localBounds = bounds;
    flags &= ~kFlag_BoundsValid;
}

const Aabb& qzRenderable::UpdateWorldBounds() {
    // Several setter calls between two culls thus cost a single transform.
    if (!(flags & kFlag_BoundsValid)) {
        worldBounds = localBounds.Transform(world);
        flags |= kFlag_BoundsValid;
    }
    return worldBounds;
}
