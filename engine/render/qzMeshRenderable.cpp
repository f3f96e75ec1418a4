/*
 * Draws one mesh by recording its shader pair, constants, buffers and states into the render
 * context. The setters only swap counted handles; the objects behind them are looked up again at
 * each draw. The light count the light manager left in the receiver, together with vertex format,
 * fog and mesh flags, picks the shader variant, and the same conditions decide which optional
 * constants are sent. States changed for the mesh are followed by the layer's own, for the draws
 * after it.
 */
#include "engine/render/qzMeshRenderable.h"

#include <algorithm>

#include "engine/render/qzCamera.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzPostEffects.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderStateBlock.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"

namespace {

constexpr uint32_t kAddressWrap = 1;
constexpr uint32_t kAddressClamp = 3;

// The object of a slot made by typed creation of that kind; a key that names a slot of another kind
// (a broken file) gives none.
template <typename T> T* ObjectOf(const qzGpuHandleSlot* slot, qzGpuReleaseFn release) {
    // The release callback serves as the type tag that makes this cast valid, since the slot's
    // data pointer carries no type.
    return slot && slot->release == release ? static_cast<T*>(slot->data) : nullptr;
}

} // namespace

qzMeshRenderable::qzMeshRenderable(qzGpuHandleTable* table)
    : qzRenderable(kFlag_Cull), receiver(this, true), m_table(table ? table : &qzGpuHandleTable::Global()) {}

qzMeshRenderable::~qzMeshRenderable() {
    Hold(texture, nullptr);
    Hold(vertexBuffer, nullptr);
    Hold(indexBuffer, nullptr);
    receiver.Unlink();
}

void qzMeshRenderable::Hold(qzGpuHandleSlot*& reference, qzGpuHandleSlot* slot) {
    // The new reference is taken before the old one is dropped, so setting the slot already held
    // never brings its count to zero in between.
    if (slot) m_table->AddRef(slot);
    if (reference) m_table->Drop(reference);
    reference = slot;
}

void qzMeshRenderable::SetTexture(qzGpuHandleSlot* slot) {
    Hold(texture, slot);
}
void qzMeshRenderable::SetVertexBuffer(qzGpuHandleSlot* slot) {
    Hold(vertexBuffer, slot);
}
void qzMeshRenderable::SetIndexBuffer(qzGpuHandleSlot* slot) {
    Hold(indexBuffer, slot);
}

uint32_t qzMeshRenderable::TextureFlags() const {
    const qzTexture* t = ObjectOf<qzTexture>(texture, qzGpuHandleTable::ReleaseTexture);
    return t ? t->flags : 0;
}

void qzMeshRenderable::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    auto* vertices = ObjectOf<qzVertexBuffer>(vertexBuffer, qzGpuHandleTable::ReleaseVertexBuffer);
    auto* indices = ObjectOf<qzIndexBuffer>(indexBuffer, qzGpuHandleTable::ReleaseIndexBuffer);
    const qzCamera* camera = layer.GetCamera();
    // Fewer than three indices make no triangle, and without a camera there is no view or
    // projection matrix to send.
    if (!vertices || !indices || !camera || indices->indexCount < 3) return;

    const uint32_t lights = std::min(receiver.lightCount, qzLightReceiver::kMaxLights);
    const qzDepthFogSettings& fog = qzPostEffects::Settings();
    const bool fogged = fog.on && !(meshFlags & kMesh_NoFog);
    const bool skinned = vertices->vertexFormat == kSkinnedFormat;
    const bool extra = (meshFlags & kMesh_ExtraVectors) && vertices->vertexFormat == kExtraVectorFormat;
    const bool uvTransform = (meshFlags & kMesh_TexTransform) != 0;
    // The four light arguments are cumulative: two lights pass true, true, false, false.
    const int32_t slot = qzShaderTable::SelectMesh(skinned, extra, lights >= 1, lights >= 2, lights >= 3,
                                                   lights >= 4, fogged, uvTransform);
    const qzShaderPair* pair = qzShaderTable::Pair(slot);
    if (pair) context.SetShaderPair(pair);

    // This is a copy, so an ambient override changes this mesh's constants and leaves the shared
    // ones as they are for other draws.
    LightFrameConstants frame = LightFrameConstants::Current();
    if (receiver.ambientOverride[3] != 0.0f) std::copy_n(receiver.ambientOverride, 4, frame.vectors[0]);
    context.SetVertexConstants(kVReg_LightFrame, &frame.vectors[0][0], 5);
    // Only the lights in use are sent, two registers each: three lights fill registers 13 to 18,
    // and four end at 20, just below the texture transform at 21.
    if (lights) context.SetVertexConstants(kVReg_Lights, &receiver.lights[0].position[0], 2 * lights);

    Matrix4 worldView;
    Matrix4::Multiply(worldView, camera->ViewMatrix(), world);
    context.SetVertexConstants(kVReg_WorldView, &worldView.m[0][0], 4);
    context.SetVertexConstants(kVReg_Projection, &camera->projection.m[0][0], 4);

    // The limit is (392 - 25) / 4 = 91 bones, so a full set takes 364 registers, 25 to 388, and
    // stays inside the register file.
    if (skinned && bones && boneCount)
        context.SetVertexConstants(kVReg_Bones, &bones[0].m[0][0], 4 * std::min(boneCount, kMaxBones));
    if (uvTransform) context.SetVertexConstants(kVReg_TexTransform, texTransform, 1);

    context.SetColorConstant(kPReg_Color, color);
    context.SetColorConstant(kPReg_SecondColor, secondColor);
    if (fogged) {
        context.SetVertexConstants(kVReg_Fog, fog.params, 1);
        context.SetPixelConstant(kPReg_FogColor, fog.color);
    }
    if (extra) {
        // Each register holds one vector in its first three components and the same amount in the
        // fourth.
        const float vectors[8] = {extraVectors[0].x, extraVectors[0].y, extraVectors[0].z, extraAmount,
                                  extraVectors[1].x, extraVectors[1].y, extraVectors[1].z, extraAmount};
        context.SetVertexConstants(kVReg_Extra, vectors, 2);
    }

    context.WriteSkip4();
    context.SetIndexBuffer(indices);
    context.SetVertexBuffer(vertices);
    context.SetTexture(0, ObjectOf<qzTexture>(texture, qzGpuHandleTable::ReleaseTexture));
    context.SetDepthState(&kDepthTestWrite);
    context.SetRasterState(&kRasterCullCW);
    if (meshFlags & kMesh_Clamp) RecordStageStatePair(context, 0, kAddressClamp, kAddressClamp);

    // The count is in triangles and the division drops an incomplete last one: 8 indices draw 2
    // triangles.
    context.DrawIndexedTriangles(vertices->vertexCount, 0, indices->indexCount / 3);

    // Depth and raster state were replaced above, so the layer's states are set again for whatever
    // it draws next; one that the layer leaves null is not sent.
    if (layer.stateBlock.blend) context.SetBlendState(layer.stateBlock.blend);
    if (layer.stateBlock.depth) context.SetDepthState(layer.stateBlock.depth);
    if (layer.stateBlock.raster) context.SetRasterState(layer.stateBlock.raster);
    if (meshFlags & kMesh_Clamp) RecordStageStatePair(context, 0, kAddressWrap, kAddressWrap);
}
