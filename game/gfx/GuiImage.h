// A textured widget: one quad of its texture's size times its scale (any negative scale: the whole
// 256 x 192 logical screen), kept in its own vertex buffer and rewritten only when its geometry, alpha
// or flip changes. The texture comes from the named-texture cache; an image whose texture cannot be
// found shows nothing. Engine thread only.
#pragma once

#include <cstdint>
#include <string>

#include "game/gfx/GuiElement.h"

class qzTextureCache;
class qzVertexBuffer;

class GuiImage : public GuiElement {
public:
    static constexpr float kUvInset = 0.001f;
    // The textures' address mode in both directions (mirror).
    static constexpr uint32_t kAddressMode = 2;

    // textureName none or empty: no texture, the image draws nothing.
    GuiImage(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, const char* textureName,
             bool resetTint, float scaleX, float scaleY);
    // Queues the vertex buffer for release and gives the texture's reference back to the cache.
    ~GuiImage() override;

    void Draw(qzRenderContext& context) override;
    // Store, then rebuild the quad. X and Y take places from the logical screen's top-left corner with
    // y growing upward: x + 128 and 96 - y in widget space.
    void SetAlpha(float value) override;
    void SetX(int32_t value) override;
    void SetY(int32_t value) override;
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    // Mirrors the quad left to right, once.
    void SetFlipped();

    // The quad as drawn: top-left, bottom-left, top-right, bottom-right.
    const GuiVertex* Quad() const { return m_quad; }
    float QuadWidth() const { return quadWidth; }
    float QuadHeight() const { return quadHeight; }
    qzTexture* Texture() const { return texture; }
    qzVertexBuffer* Vertices() const { return m_vertices; }
    float ScaleX() const { return m_scaleX; }
    float ScaleY() const { return m_scaleY; }

    // Where images and buttons acquire their textures (none: the process's cache). Tests.
    static void SetTextureCache(qzTextureCache* cache);
    static qzTextureCache& TextureCache();
    // The size of a quad from a texture of width x height at the scales: negative scales give the
    // logical screen.
    static void QuadSize(float textureWidth, float textureHeight, float scaleX, float scaleY, float* outWidth,
                         float* outHeight);
    // A quad of width x height at (x, y) with inset texture coordinates up to (uMax, vMax).
    static void BuildQuad(GuiVertex quad[4], float x, float y, float width, float height, float uMax,
                          float vMax, bool flipped, uint32_t colour);

    std::string textureName;
    qzTexture* texture = nullptr; // the cache's; none without a name
    float quadWidth = 0.0f, quadHeight = 0.0f;
    float uMax = 1.0f, vMax = 1.0f;
    int8_t resetTint = 0;
    int8_t flipped = 0;
    int8_t alphaTint = 0;

private:
    // The quad's size once the texture has loaded (a missing texture: empty).
    // Under a draw, context is the frame being recorded (see WriteWidgetVertices); else none.
    void SizeFromTexture(qzRenderContext* context);
    void Rebuild(qzRenderContext* context = nullptr);

    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    bool m_sized = false;
    GuiVertex m_quad[4] = {};
    qzVertexBuffer* m_vertices = nullptr;
};

// Acquires name from the widgets' texture cache with the widgets' address mode; none for no name.
qzTexture* AcquireWidgetTexture(const std::string& name);
// Gives a widget texture's reference back.
void ReleaseWidgetTexture(const std::string& name, qzTexture* texture);
// The vertex buffer of a widget, vertices long: dynamic under the engine's frame loop, else written in
// place; none (quietly) without a render device.
qzVertexBuffer* MakeWidgetVertices(uint32_t vertices);
// Copies count vertices into buffer: its write copy for the next upload, or the device buffer itself.
// Under a draw, pass the context being recorded: a dynamic buffer then fills the copy that frame uploads
// (never the one the render thread may still be uploading) and records the upload into context.
void WriteWidgetVertices(qzVertexBuffer* buffer, const GuiVertex* vertices, uint32_t count,
                         qzRenderContext* context = nullptr);
