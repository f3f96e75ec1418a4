/*
 * Draws both veils with one white quad the size of the screen, made at first use and kept until
 * the destructor. StartTint sets up a run in units of 1/4096 alpha, UpdateTint moves it and
 * DrawTint shows the whole part; the haze has its own counter, which DrawHaze itself advances.
 * Both scale levels of 0..31 to opacity 0..255 and end in DrawScreenQuad.
 */
#include "game/world/LevelOverlays.h"

#include <algorithm>

#include "engine/render/qzVertexBuffer.h"
#include "game/core/Rect.h"
#include "game/gfx/BatchItem.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteSheetNode.h"

namespace {

qzVertexBuffer* MakeScreenQuad() {
    struct Vertex {
        float x, y, z, u, v;
        uint32_t color;
    };
    static_assert(sizeof(Vertex) == qzVertexBuffer::kQuadStride);
    const float w = float(LevelOverlays::kScreenWidth), h = float(LevelOverlays::kScreenHeight);
    const Vertex quad[4] = {
        {0.0f, h, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
        {w, h, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
        {w, 0.0f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
    };
    return qzVertexBuffer::CreateWithData(qzVertexBuffer::kQuadFormat, 4, quad);
}

} // namespace

LevelOverlays::~LevelOverlays() {
    if (m_quad) m_quad->ReleaseLater();
}

void LevelOverlays::StartTint(uint32_t colour, int32_t endAlpha, int32_t frames) {
    setColour = colour;
    value = int32_t(alpha) * 4096;
    endValue = endAlpha * 4096;
    // The division drops the remainder: 0 to 31 over 30 frames gives 126976 / 30 = 4232, which 30
    // steps bring only to 126960, so the run ends at the 31st update. With no frames the whole
    // distance is one step.
    step = frames > 0 ? (endValue - value) / frames : endValue - value;
}

void LevelOverlays::UpdateTint() {
    if (step == 0) return;
    value += step;
    drawnColour = setColour;
    const int8_t whole = int8_t(value / 4096);
    // The last step may overshoot: 31 * 4232 / 4096 is 32, which the clamp brings back to 31.
    alpha = uint8_t(std::clamp<int32_t>(whole, 0, 31));
    if (step > 0 ? value >= endValue : value <= endValue) step = 0;
}

void LevelOverlays::DrawTint() {
    if (alpha != 0) DrawScreenQuad(drawnColour, 255.0f * float(alpha) / 31.0f, DepthKeyToLayerDepth(1));
}

void LevelOverlays::DrawHaze(bool playfieldChanging, int32_t playfieldLayerKey) {
    const uint32_t maximum = forest ? 16 : 7;
    const uint32_t divisor = 3;
    // Three calls make one level, so the haze tops out at 16 after 48 calls in a forest and at 7
    // after 21 calls elsewhere.
    if (hazeCounter < maximum * divisor) ++hazeCounter;
    if (playfieldChanging) hazeCounter = 0;
    const uint32_t level = hazeCounter / divisor;
    if (level == 0) return;
    DrawScreenQuad(0xFFFFFF, 255.0f * float(level) / 31.0f, playfieldLayerKey - kHazeKeyOffset);
}

void LevelOverlays::DrawScreenQuad(uint32_t colour, float opacity, int32_t key) {
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    // Checked before any record is taken, so a full batch skips the quad for this frame and leaves
    // nothing half filled.
    if (!batch || !batch->HasRoom(1, 1, 1)) return;
    if (!m_quad) m_quad = MakeScreenQuad();
    if (!m_quad) return;
    const uint16_t transformIndex = batch->TakeTransform();
    BatchTransform& transform = batch->TransformRecord(transformIndex);
    transform = BatchTransform{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}};
    const uint16_t colorIndex = batch->TakeColor();
    batch->ColorRecord(colorIndex) =
        BatchColor{float(colour >> 16 & 0xFF), float(colour >> 8 & 0xFF), float(colour & 0xFF), opacity};
    const uint16_t itemIndex = batch->TakeItem();
    BatchItem& item = batch->ItemRecord(itemIndex);
    item.vertexBuffer = m_quad;
    item.indexBuffer = SpriteSheetNode::SpriteIndexBuffer();
    item.transform = transformIndex;
    item.color = colorIndex;
    item.triangleCount = 2;
    item.flags = BatchItem::kFlag_Translucent; // untextured: drawn with the white texture
    item.stride = qzVertexBuffer::kQuadStride;
    item.name = "screen quad";
    batch->AddItem(key, itemIndex);
}
