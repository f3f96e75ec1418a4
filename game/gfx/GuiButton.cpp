/*
 * Keeps one quad in step with the button's position, alpha and brightness, and draws it with the
 * texture of the current state. The quad has no size until the down and selected textures have
 * finished loading; the constructor tries once and each Draw tries again. Setters rebuild the
 * vertices at once, while a change of selection only changes which texture is bound.
 */
#include "game/gfx/GuiButton.h"

#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/GuiImage.h"

GuiButton::GuiButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, const char* downName,
                     const char* upName, const char* selectedName, float scaleX, float scaleY)
    : scaleX(scaleX), scaleY(scaleY), downName(downName ? downName : ""), upName(upName ? upName : ""),
      selectedName(selectedName ? selectedName : "") {
    this->x = x;
    this->y = y;
    // A width of 100 at scale 0.5 is stored as 100 x 0.5 x 2 = 100.
    this->width = int32_t(float(width) * scaleX * 2.0f);
    this->height = int32_t(float(height) * scaleY * 2.0f);
    this->id = id;
    down = AcquireWidgetTexture(this->downName);
    up = AcquireWidgetTexture(this->upName);
    selectedTexture = AcquireWidgetTexture(this->selectedName);
    m_vertices = MakeWidgetVertices(4);
    SizeFromTextures(nullptr);
}

GuiButton::~GuiButton() {
    // The buffer is deleted here only when ReleaseLater returns false.
    if (m_vertices && !m_vertices->ReleaseLater()) delete m_vertices;
    ReleaseWidgetTexture(downName, down);
    ReleaseWidgetTexture(upName, up);
    ReleaseWidgetTexture(selectedName, selectedTexture);
}

void GuiButton::SizeFromTextures(qzRenderContext* context) {
    if (m_sized) return;
    // Waits for both, so that the size is settled in one go; the up texture is not consulted.
    for (qzTexture* texture : {down, selectedTexture})
        if (texture && !texture->IsReady()) return;
    m_sized = true;
    // The selected texture comes last, so its size replaces the down one's.
    for (qzTexture* texture : {down, selectedTexture})
        if (texture && texture->deviceTexture)
            GuiImage::QuadSize(float(texture->width), float(texture->height), scaleX, scaleY, &quadWidth,
                               &quadHeight);
    Rebuild(context);
}

void GuiButton::Rebuild(qzRenderContext* context) {
    // Alpha 0.5 and brightness 128 give 0x7F808080: the multiplication copies the grey into all
    // three colour bytes.
    const uint32_t colour = AlphaByte(alpha) << 24 | uint32_t(brightness) * 0x010101u;
    GuiImage::BuildQuad(m_quad, float(x), float(y), quadWidth, quadHeight, uMax, vMax, false, colour);
    WriteWidgetVertices(m_vertices, m_quad, 4, context);
}

qzTexture* GuiButton::ShownTexture() const {
    if (!selected) return up;
    return selectedTexture ? selectedTexture : down;
}

void GuiButton::Draw(qzRenderContext& context) {
    SizeFromTextures(&context);
    qzTexture* texture = ShownTexture();
    if (!texture || quadWidth == 0.0f || quadHeight == 0.0f) return;
    DrawQuad(context, texture, m_vertices);
}

void GuiButton::SetAlpha(float value) {
    alpha = value;
    Rebuild();
}

void GuiButton::SetX(int32_t value) {
    x = value;
    Rebuild();
}

void GuiButton::SetY(int32_t value) {
    y = value;
    Rebuild();
}

void GuiButton::SetWidth(int32_t value) {
    width = value;
    Rebuild();
}

void GuiButton::SetHeight(int32_t value) {
    height = value;
    Rebuild();
}

void GuiButton::SetBrightness(uint8_t value) {
    brightness = value;
    Rebuild();
}
