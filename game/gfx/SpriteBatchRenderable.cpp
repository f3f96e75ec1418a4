/*
 * Links the sprite batch to the user-interface layer through two entries: the object itself
 * records the level's part, its cover the fade and bars. Batch and renderable hold plain pointers
 * to each other, so whichever goes first clears the other's. CreateInUiLayer adds both entries or
 * neither.
 */
#include "game/gfx/SpriteBatchRenderable.h"

#include "engine/core/qzLog.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "game/gfx/SpriteBatchRenderer.h"

SpriteBatchRenderable::SpriteBatchRenderable(SpriteBatchRenderer& batch) : qzRenderable(0), m_batch(&batch) {
    batch.SetRenderable(this);
}

SpriteBatchRenderable::~SpriteBatchRenderable() {
    if (qzRenderLayer* layer = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface)) {
        layer->Remove(&m_cover);
        layer->Remove(this);
    }
    // The batch may have been given another renderable since, which must stay.
    if (m_batch && m_batch->Renderable() == this) m_batch->SetRenderable(nullptr);
}

SpriteBatchRenderable* SpriteBatchRenderable::CreateInUiLayer(SpriteBatchRenderer& batch) {
    qzRenderLayer* layer = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    if (!layer) {
        qzPrintf("SpriteBatchRenderable(ERROR) : no user-interface layer\n");
        return nullptr;
    }
    auto* renderable = new SpriteBatchRenderable(batch);
    if (!layer->Add(renderable) || !layer->Add(&renderable->m_cover)) {
        qzPrintf("SpriteBatchRenderable(ERROR) : the user-interface layer did not take the batch\n");
        // The destructor takes out whichever of the two entries did get in.
        delete renderable;
        return nullptr;
    }
    return renderable;
}

qzCamera* SpriteBatchRenderable::CameraFor(qzRenderLayer& layer) const {
    return m_camera ? m_camera : layer.GetCamera();
}

void SpriteBatchRenderable::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    if (!m_batch) return;
    // Without the cover in the layer nothing else would draw the fade and bars, so the batch then
    // records everything here.
    if (m_cover.IsInLayer(qzRenderLayer::kBit_UserInterface))
        m_batch->DrawLevel(context, CameraFor(layer));
    else
        m_batch->Draw(context, CameraFor(layer));
}

SpriteBatchRenderable::Cover::Cover(SpriteBatchRenderable& owner) : qzRenderable(0), m_owner(owner) {
    // The z translation, which the layer sorts by.
    world.m[2][3] = kCoverDepth;
}

void SpriteBatchRenderable::Cover::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    if (m_owner.m_batch) m_owner.m_batch->DrawCover(context, m_owner.CameraFor(layer));
}
