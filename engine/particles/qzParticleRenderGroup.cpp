#include "engine/particles/qzParticleRenderGroup.h"

#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/render/qzRenderLayer.h"

void qzParticleRenderGroup::Draw(qzRenderLayer&, qzRenderContext&) {}

void qzParticleRenderGroup::DrawNode(qzEmitterRenderNode&, qzRenderLayer&, qzRenderContext&) {}

void qzParticleRenderGroup::PrepareFrame() {}

void qzParticleRenderGroup::Consume(float, const qzParticleSet& set) {
    if (!set.owners || !set.liveCount) return;
    const uint32_t live = *set.liveCount;
    frameParticleCount += live;
    for (uint32_t i = 0; i < live; ++i)
        if (qzEmitterRenderNode* owner = set.owners[set.liveSlots[i]]) ++owner->frameParticleCount;
}

void qzParticleRenderGroup::MoveToLayer(qzRenderLayer* layer) {
    if (layer == renderLayer) return;
    if (renderLayer) renderLayer->Remove(this);
    if (layer) layer->Add(this);
    renderLayer = layer;
}
