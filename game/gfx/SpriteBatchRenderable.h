// The renderable through which the sprite batch is drawn: it sits in the user-interface render layer
// and, when the layer records, has the batch record its items into the frame's context. Its cover
// sorts last in that layer and records the batch's screen fade and letterbox bars, so that what the
// layer draws over the level (the pause menu's groups) fades with it.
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

    // The cover's depth: the user-interface layer sorts by minus z, and the UI kit's nodes lie far
    // nearer the screen than this.
    static constexpr float kCoverDepth = -1.0e6f;

    // A new renderable for batch, added to the user-interface layer with its cover (none, with a log
    // line, when the layer does not exist or cannot take them).
    static SpriteBatchRenderable* CreateInUiLayer(SpriteBatchRenderer& batch);

    // Records the batch through its own camera when it has one, else through the layer's: the level's
    // part when the cover is in the layer to draw the rest, else the whole of it.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // Draws the batch's fade and bars through the owner's camera.
    class Cover : public qzRenderable {
    public:
        explicit Cover(SpriteBatchRenderable& owner);
        void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    private:
        SpriteBatchRenderable& m_owner;
    };
    Cover& CoverRenderable() { return m_cover; }

    // A camera of the batch's own (the caller keeps it alive and its matrices current), none for the
    // layer's.
    void SetCamera(qzCamera* camera) { m_camera = camera; }
    qzCamera* Camera() const { return m_camera; }

    SpriteBatchRenderer* Batch() const { return m_batch; }
    // The batch going away first.
    void ForgetBatch() { m_batch = nullptr; }

private:
    qzCamera* CameraFor(qzRenderLayer& layer) const;

    SpriteBatchRenderer* m_batch;
    qzCamera* m_camera = nullptr;
    Cover m_cover{*this};
};
