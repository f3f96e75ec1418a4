// A full-screen fade: a component that ramps the alpha of a coloured full-screen quad over a duration
// and draws the quad in a render layer (the transition layer for state switches). Its owner updates it
// each frame; the screen transition (qzScreenTransition.h) decides which of its fades is active.
//
// Modes: fade in (alpha 255 down to 0), fade out (0 up to 255), hold (255 throughout). A negative
// duration is done at once: a hold that lasts until it is ended from outside; a ramp with a negative
// duration keeps whatever alpha it had. A ramp of duration 0 is done on its first tick and shows its end
// (255 for a fade out, 0 for a fade in). Engine thread only.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"
#include "engine/render/qzRenderable.h"

class qzGpuBuffer;
class qzRenderContext;
class qzRenderLayer;
struct qzShaderPair;

class qzFade : public qzComponent {
    QZ_OBJECT_CLASS_SHARED_ID(qzFade)

public:
    static constexpr int32_t kModeFadeIn = 0;
    static constexpr int32_t kModeFadeOut = 1;
    static constexpr int32_t kModeHold = 2;

    // Elapsed 0, active, not done, not shown until its first tick. The quad gets the colour (packed
    // A8R8G8B8, bytes b, g, r, a in memory), the full-screen quad and the fade shader pair, and joins the
    // layer (none: it draws nowhere).
    qzFade(qzRenderLayer* layer, uint32_t colour, int32_t mode, float duration);
    // Slot 6: the quad leaves every layer.
    ~qzFade() override;

    // Slot 10: Tick.
    void Update(float step) override;
    // The quad is shown while the fade is active; an active fade advances by step and sets its alpha.
    void Tick(float step);
    // Records the quad when it is shown: shader pair and quad (each unless current), the half-texel
    // offset, the colour, the marker and the draw of two triangles. Blend and depth are the layer's.
    void Draw(qzRenderLayer& layer, qzRenderContext& context);

    bool IsDone() const { return m_done != 0; }
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    // Set by every tick of an active fade.
    bool WasTicked() const { return m_ticked != 0; }
    void ClearTicked() { m_ticked = 0; }
    int32_t Mode() const { return m_mode; }
    float Elapsed() const { return m_elapsed; }
    float Duration() const { return m_duration; }
    qzRenderLayer* Layer() const { return m_layer; }
    uint32_t Colour() const { return m_quad.colour; }
    uint8_t Alpha() const { return uint8_t(m_quad.colour >> 24); }
    bool IsVisible() const { return m_quad.visible != 0; }
    const qzRenderable& Renderable() const { return m_quad; }

private:
    // The quad the layer draws; its draw is the fade's.
    class Quad : public qzRenderable {
    public:
        explicit Quad(qzFade* fade) : m_fade(fade) {}
        void Draw(qzRenderLayer& layer, qzRenderContext& context) override { m_fade->Draw(layer, context); }

        uint8_t visible = 0;
        uint32_t colour = 0;
        qzGpuBuffer* buffer = nullptr;
        const qzShaderPair* pair = nullptr;

    private:
        qzFade* m_fade;
    };

    uint8_t m_done = 0;
    uint8_t m_active = 1;
    uint8_t m_ticked = 0;
    qzRenderLayer* m_layer;
    int32_t m_mode;
    float m_elapsed = 0.0f;
    float m_duration;
    Quad m_quad;
};
