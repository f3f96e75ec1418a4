// The renderable through which the sprite batch is drawn: it sits in the user-interface render layer
// and, when the layer records, has the batch record its items into the frame's context.
#pragma once

#include "engine/render/qzRenderable.h"

class SpriteBatchRenderer;
class qzCamera;

class SpriteBatchRenderable : public qzRenderable {
public:
    // Hands itself to the batch (SpriteBatchRenderer::SetRenderable). Not in a layer yet.
    explicit SpriteBatchRenderable(SpriteBatchRenderer& batch);
    // Leaves the user-interface layer and every other layer, and lets go of the batch.
    ~SpriteBatchRenderable() override;

    // A new renderable for batch, added to the user-interface layer (none, with a log line, when the
    // layer does not exist or cannot take it).
    static SpriteBatchRenderable* CreateInUiLayer(SpriteBatchRenderer& batch);

    // Records the batch through its own camera when it has one, else through the layer's.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // A camera of the batch's own (the caller keeps it alive and its matrices current), none for the
    // layer's.
    void SetCamera(qzCamera* camera) { m_camera = camera; }
    qzCamera* Camera() const { return m_camera; }

    SpriteBatchRenderer* Batch() const { return m_batch; }
    // The batch going away first.
    void ForgetBatch() { m_batch = nullptr; }

private:
    SpriteBatchRenderer* m_batch;
    qzCamera* m_camera = nullptr;
};
