/*
 * Turns elapsed time into the alpha byte of a full-screen quad's packed colour and records that
 * quad when its layer draws. Tick decides visibility and alpha, and Draw uses what the last tick
 * left, so a change made with SetActive shows only after the next tick.
 */
#include "engine/object/qzFade.h"

#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzShaderTable.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kQuadTriangles = 2;

} // namespace

qzFade::qzFade(qzRenderLayer* layer, uint32_t colour, int32_t mode, float duration)
    : m_layer(layer), m_mode(mode), m_duration(duration), m_quad(this) {
    m_quad.colour = colour;
    // Made by the render thread at start-up; a fade made before then takes it at its first draw.
    m_quad.buffer = qzGpuResources::FullScreenQuad();
    m_quad.pair = qzShaderTable::Pair(qzShaderTable::kSlot_Fade);
    // The layer gets the address of a member, so the fade must not move in memory while it is
    // listed.
    if (m_layer) m_layer->Add(&m_quad);
}

qzFade::~qzFade() = default;

void qzFade::Update(float step) {
    Tick(step);
}

void qzFade::Tick(float step) {
    m_quad.visible = m_active;
    if (!m_active) return;

    m_elapsed += step;
    if (m_duration >= 0.0f) {
        m_done = m_elapsed >= m_duration;
        // Pinning the time at the duration keeps the ramp at its end value however long the fade
        // goes on ticking.
        if (m_done) m_elapsed = m_duration;
    } else {
        m_done = 1;
    }

    uint32_t alpha = Alpha();
    if (m_mode == kModeHold) {
        alpha = 255;
    } else if (m_duration >= 0.0f) {
        // A ramp of no length is at its end at once instead of dividing 0 by 0.
        const float ramp = m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
        // With duration 2 and 0.5 elapsed, 63.75 is cut to 63; a fade in then shows 255 - 63 =
        // 192.
        const float scaled = ramp * 255.0f;
        alpha = scaled >= 255.0f ? 255u : scaled > 0.0f ? uint32_t(scaled) : 0u;
        if (m_mode == kModeFadeIn) alpha = 255 - alpha;
    }
    m_quad.colour = (m_quad.colour & ~kAlphaMask) | alpha << 24;
    m_ticked = 1;
}

void qzFade::Draw(qzRenderLayer&, qzRenderContext& context) {
    if (!m_quad.visible) return;
    if (!m_quad.buffer) m_quad.buffer = qzGpuResources::FullScreenQuad();
    if (!m_quad.buffer) return;

    // This size stands in when there is no device or a dimension is 0, which also keeps the
    // divisions below defined.
    uint32_t width = 1920, height = 1080;
    if (const qzRenderDevice* device = qzRenderDevice::Instance()) {
        if (device->backBufferWidth && device->backBufferHeight) {
            width = device->backBufferWidth;
            height = device->backBufferHeight;
        }
    }
    context.SetShaderPair(m_quad.pair);
    context.SetVertexBuffer(m_quad.buffer);
    const float halfTexel[4] = {0.5f / float(width), 0.5f / float(height), 0.0f, 0.0f};
    context.SetVertexConstants(0, halfTexel, 1);
    context.SetColorConstant(0, m_quad.colour);
    context.WriteSkip4();
    context.WriteDraw(uint32_t(sys::gpu::PrimitiveType::kTriangleList), 0, kQuadTriangles);
}
