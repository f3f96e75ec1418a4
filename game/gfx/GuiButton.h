// A widget of up to three textures (down, up, selected): it shows the up texture, or when selected the
// selected one (the down one when it has none), over one quad whose size the selected texture decides
// when there is one, else the down texture. Its grey level is its brightness. Engine thread only.
#pragma once

#include <cstdint>
#include <string>

#include "game/gfx/GuiElement.h"

class qzVertexBuffer;

class GuiButton : public GuiElement {
public:
    // The box is stored times the scale and times 2 (truncated).
    GuiButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, const char* downName,
              const char* upName, const char* selectedName, float scaleX, float scaleY);
    GuiButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, const char* downName,
              const char* upName, float scaleX, float scaleY)
        : GuiButton(x, y, width, height, id, downName, upName, nullptr, scaleX, scaleY) {}
    ~GuiButton() override;

    void Draw(qzRenderContext& context) override;
    // Store as given, then rebuild the quad.
    void SetAlpha(float value) override;
    void SetX(int32_t value) override;
    void SetY(int32_t value) override;
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    void SetBrightness(uint8_t value);
    void SetSelected(bool value) { selected = value ? 1 : 0; }

    // The texture the button's state shows (none: it draws nothing).
    qzTexture* ShownTexture() const;
    const GuiVertex* Quad() const { return m_quad; }
    qzVertexBuffer* Vertices() const { return m_vertices; }

    float scaleX = 1.0f, scaleY = 1.0f;
    int8_t selected = 0;
    std::string downName, upName, selectedName;
    qzTexture* down = nullptr;
    qzTexture* up = nullptr;
    qzTexture* selectedTexture = nullptr;
    float quadWidth = 0.0f, quadHeight = 0.0f;
    float uMax = 1.0f, vMax = 1.0f;
    uint8_t brightness = 255;

private:
    // Sizes the quad from the down texture, then from the selected one, once they have loaded.
    // Under a draw, context is the frame being recorded (see WriteWidgetVertices); else none.
    void SizeFromTextures(qzRenderContext* context);
    void Rebuild(qzRenderContext* context = nullptr);

    bool m_sized = false;
    GuiVertex m_quad[4] = {};
    qzVertexBuffer* m_vertices = nullptr;
};
