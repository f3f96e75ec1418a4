#include "game/gfx/SpriteBatchRenderable.h"

#include "engine/core/qzLog.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "game/gfx/SpriteBatchRenderer.h"

SpriteBatchRenderable::SpriteBatchRenderable(SpriteBatchRenderer& batch) : qzRenderable(0), m_batch(&batch) {
    batch.SetRenderable(this);
}

SpriteBatchRenderable::~SpriteBatchRenderable() {
    if (qzRenderLayer* layer = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface)) layer->Remove(this);
    if (m_batch && m_batch->Renderable() == this) m_batch->SetRenderable(nullptr);
}

SpriteBatchRenderable* SpriteBatchRenderable::CreateInUiLayer(SpriteBatchRenderer& batch) {
    qzRenderLayer* layer = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    if (!layer) {
        qzPrintf("SpriteBatchRenderable(ERROR) : no user-interface layer\n");
        return nullptr;
    }
    auto* renderable = new SpriteBatchRenderable(batch);
    if (!layer->Add(renderable)) {
        qzPrintf("SpriteBatchRenderable(ERROR) : the user-interface layer did not take the batch\n");
        delete renderable;
        return nullptr;
    }
    return renderable;
}

void SpriteBatchRenderable::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    if (m_batch) m_batch->Draw(context, m_camera ? m_camera : layer.GetCamera());
}
