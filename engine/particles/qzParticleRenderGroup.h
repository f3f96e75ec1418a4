// What an effect instance needs of the render group that draws its particles: the reserved budget
// and user count, the layer it is drawn in, the lit flag, the attribute mask, the nodes filled this
// frame and the per-frame hand-over of the particles. The material, the instance buffer and the
// draw build on this class. This base writes each node's per-frame particle count and draws nothing.
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "engine/render/qzRenderable.h"

class qzEmitterRenderNode;
class qzParticleEffect;
class qzRenderLayer;
struct qzParticleSet;

class qzParticleRenderGroup : public qzRenderable {
public:
    qzParticleRenderGroup() = default;
    ~qzParticleRenderGroup() override = default;

    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;
    // A node's draw, forwarded from qzEmitterRenderNode::Draw.
    virtual void DrawNode(qzEmitterRenderNode& node, qzRenderLayer& layer, qzRenderContext& context);
    // Called when an instance attaches, before the budget grows.
    virtual void PrepareFrame();
    // The instance's particles of this frame: counts each owner node's live particles into its
    // per-frame count and lists the node among this frame's nodes.
    virtual void Consume(float dt, const qzParticleSet& set);
    // Moves the group into another render layer (none: out of its current one).
    void MoveToLayer(qzRenderLayer* layer);

    int32_t type = 1;
    uint8_t lit = 0;
    qzRenderLayer* renderLayer = nullptr;
    int32_t reservedCapacity = 0;
    int32_t userCount = 0;
    uint32_t attributeMask = 0x17F;
    uint32_t frameParticleCount = 0;
    qzIntrusiveList<qzEmitterRenderNode> frameNodes;
};
