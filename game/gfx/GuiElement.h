// The base of the 2-D widgets: a box in widget space (512 x 384, y down, the 256 x 192 logical screen
// at (128, 96)), an id under which its GuiManager files it, alpha, visibility and the layer it draws in
// (0 above the 2-D sprites, 1 below them). The manager's passes update and draw the visible ones.
// Engine thread only.
#pragma once

#include <cstdint>

class qzGpuBuffer;
class qzRenderContext;
class qzTexture;

// The 24-byte vertex of widget quads and glyphs; the colour word is 0xAARRGGBB (bytes blue, green,
// red, alpha).
struct GuiVertex {
    float x, y, z;
    float u, v;
    uint32_t colour;
};
static_assert(sizeof(GuiVertex) == 24, "the widget vertex format is 24 bytes");

class GuiElement {
public:
    GuiElement() = default;
    virtual ~GuiElement() = default;
    GuiElement(const GuiElement&) = delete;
    GuiElement& operator=(const GuiElement&) = delete;

    virtual bool Reserved() { return false; }
    virtual void Update() {}
    virtual void Draw(qzRenderContext& /*context*/) {}
    virtual void SetAlpha(float value) { alpha = value; }
    virtual void SetX(int32_t value) { x = value; }
    virtual void SetY(int32_t value) { y = value; }
    virtual void SetWidth(int32_t value) { width = value; }
    virtual void SetHeight(int32_t value) { height = value; }
    virtual void SetId(int32_t value) { id = value; }
    virtual void SetReservedByte(uint8_t value) { reservedByte = value; }
    virtual void SetVisible(bool value) { visible = value ? 1 : 0; }

    // The colour byte of an alpha (0..1), truncated.
    static uint32_t AlphaByte(float value);

    // The widget draw of one quad: binds texture, sets vertices as the stream when they are not
    // already, and draws the strip of vertices 0-3 through the current 2-D camera with the widget
    // mapping (x - 256, 192 - y) and the batch's tint. Nothing without a batch.
    static void DrawQuad(qzRenderContext& context, qzTexture* texture, qzGpuBuffer* vertices);

    float alpha = 1.0f;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t id = 0;
    uint8_t reservedByte = 0;
    int8_t visible = 1;
    int8_t layer = 0;

    // A layer neither pass draws: the element's owner queues it in the sprite batch at a key of its own.
    static constexpr int8_t kLayerOwnerDrawn = -1;
};
