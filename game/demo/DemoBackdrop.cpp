#include "game/demo/DemoBackdrop.h"

#include "engine/core/qzLog.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTextureCache.h"
#include "game/demo/DemoCreatures.h"
#include "game/demo/DemoModel.h"
#include "game/demo/DemoSprite.h"

namespace {

namespace gpu = sys::gpu;

DemoBackdrop* g_installed = nullptr;

} // namespace

DemoBackdrop::DemoBackdrop(qzTextureCache* cache, const char* textureName)
    : m_cache(cache), m_textureName(textureName ? textureName : "") {
    SetQuad(0.0f, 0.0f, kHalfSize, kHalfSize);
}

DemoBackdrop::~DemoBackdrop() {
    RemoveFromScene();
}

qzTextureCache& DemoBackdrop::Cache() const {
    return m_cache ? *m_cache : qzTextureCache::Instance();
}

bool DemoBackdrop::AddToScene() {
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    if (!scene) {
        qzPrintf("DemoBackdrop::AddToScene(ERROR) : there is no scene layer\n");
        return false;
    }
    if (!m_texture) {
        m_texture = Cache().Acquire(m_textureName.c_str());
        if (!m_texture) return false;
        m_savedClearColor = scene->clearColor;
    }
    scene->clearColor = clearColor;
    if (!scene->Add(this)) {
        RemoveFromScene();
        return false;
    }
    return true;
}

void DemoBackdrop::RemoveFromScene() {
    RemoveFromAllLayers();
    if (!m_texture) return;
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    // Only a clear colour that is still ours goes back; someone else's stays.
    if (scene && scene->clearColor == clearColor) scene->clearColor = m_savedClearColor;
    Cache().Release(m_textureName.c_str());
    m_texture = nullptr;
}

void DemoBackdrop::SetQuad(float centreX, float centreY, float halfWidth, float halfHeight) {
    Matrix4 matrix;
    Matrix4::Translation(matrix, centreX, centreY, 0.0f);
    Matrix4::Scale(matrix, matrix, halfWidth, halfHeight, 1.0f);
    SetWorldMatrix(matrix);
    // The static quad spans -1..1 in x and y.
    SetLocalBounds(Aabb{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}});
}

void DemoBackdrop::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    qzGpuBuffer* quad = qzGpuResources::TexturedQuad();
    if (!m_texture || !m_texture->IsReady() || !m_texture->deviceTexture || !quad ||
        !qzShaderTable::IsLoaded())
        return;
    const qzCamera* camera = layer.GetCamera();
    Matrix4 transform;
    Matrix4::Multiply(transform, camera->viewProjection, world);

    context.SetShaderPair(qzShaderTable::Pair(qzShaderTable::kSlot_UINode));
    context.SetVertexConstants(0, &transform.m[0][0], 4);
    // The texture as it is: no added colour, full weight.
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float full[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    context.SetPixelConstant(0, none);
    context.SetPixelConstant(1, full);
    // Clamped, so that filtering at the edges does not pull in the opposite side.
    RecordStageStatePair(context, 0, gpu::address::kClamp, gpu::address::kClamp);
    context.SetTexture(0, m_texture);
    context.SetVertexBuffer(quad);
    context.WriteDraw(uint32_t(gpu::PrimitiveType::kTriangleList), 0, 2);
    RecordStageStatePair(context, 0, gpu::address::kWrap, gpu::address::kWrap);
    context.ClearTextureStage(0);
}

void DemoBackdrop::Install() {
    if (g_installed) return;
    g_installed = new DemoBackdrop();
    if (!g_installed->AddToScene()) {
        delete g_installed;
        g_installed = nullptr;
    }
    // The creatures in front of it, lit by the model's two lights, each without the other when one is
    // missing.
    DemoCreatures::Install();
    DemoModel::Install();
}

void DemoBackdrop::Uninstall() {
    DemoModel::Uninstall();
    DemoCreatures::Uninstall();
    // Also what the sprite batch pinned goes while the device still takes releases.
    DemoSprite::Uninstall();
    delete g_installed;
    g_installed = nullptr;
}
