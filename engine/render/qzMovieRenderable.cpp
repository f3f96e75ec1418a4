/*
 * Draws a movie frame from three planes and sees to its own deletion once marked dead. Replaced
 * planes and the object itself go through the GPU release list, because the frame being recorded
 * may still use them.
 */
#include "engine/render/qzMovieRenderable.h"

#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "sys/gpu/gpu.h"

namespace {

void QueueTextureRelease(qzTexture* texture) {
    if (!texture) return;
    // A full list must not leak the plane: the frame that drew it is over by the next frame's flip.
    if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, texture)) delete texture;
}

} // namespace

qzMovieRenderable::~qzMovieRenderable() {
    for (qzTexture*& plane : m_planes) {
        delete plane;
        plane = nullptr;
    }
}

void qzMovieRenderable::SetPlanes(qzTexture* y, qzTexture* u, qzTexture* v, float cropFraction) {
    // The old planes are queued without being compared to the new ones, so a plane held now must
    // not be passed in again.
    for (qzTexture* old : m_planes) QueueTextureRelease(old);
    m_planes[0] = y;
    m_planes[1] = u;
    m_planes[2] = v;
    m_crop = cropFraction;
}

void qzMovieRenderable::MarkDead() {
    m_dead = 1;
    if (layerMask == 0) QueueOwnDeletion();
}

void qzMovieRenderable::QueueOwnDeletion() {
    qzGpuReleasable* self = this;
    // The object may be deleted here, so callers must return without touching a member.
    if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Renderable, self)) delete this;
}

void qzMovieRenderable::Draw(qzRenderLayer&, qzRenderContext& context) {
    // The dead test precedes the plane test, so a renderable that never got its planes is still
    // removed and deleted.
    if (m_dead) {
        RemoveFromAllLayers();
        QueueOwnDeletion();
        return;
    }
    if (!m_planes[0] || !m_planes[1] || !m_planes[2]) return;
    qzGpuBuffer* quad = qzGpuResources::TexturedQuad();
    if (!quad) return;

    context.SetVertexBuffer(quad);
    for (uint32_t stage = 0; stage < 3; ++stage) context.SetTexture(stage, m_planes[stage]);
    context.SetShaderPair(qzShaderTable::Pair(qzShaderTable::kSlot_Movie));
    const float crop[4] = {m_crop, 1.0f, 0.0f, 0.0f};
    context.SetVertexConstants(0, crop, 1);
    context.WriteDraw(uint32_t(sys::gpu::PrimitiveType::kTriangleList), 0, kQuadTriangles);
}
