#include "game/gfx/GuiImage.h"

#include <cstring>
#include <utility>

#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTextureCache.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "sys/gpu/gpu.h"

namespace {

qzTextureCache* g_cache = nullptr;

constexpr float kHalfScreenWidth = SpriteBatchRenderer::kScreenWidth * 0.5f;
constexpr float kHalfScreenHeight = SpriteBatchRenderer::kScreenHeight * 0.5f;
// Images drawn with at least this alpha count as opaque for the tint.
constexpr float kOpaqueAlpha = 0.98f;

} // namespace

qzTexture* AcquireWidgetTexture(const std::string& name) {
    if (name.empty()) return nullptr;
    qzTexture* texture = GuiImage::TextureCache().Acquire(name.c_str());
    if (texture) texture->samplerWords[0] = GuiImage::kAddressMode;
    return texture;
}

void ReleaseWidgetTexture(const std::string& name, qzTexture* texture) {
    if (texture) GuiImage::TextureCache().Release(name.c_str());
}

qzVertexBuffer* MakeWidgetVertices(uint32_t vertices) {
    // Without a device (tools, tests of layout alone) the widget keeps its quads on the CPU side.
    if (!qzRenderDevice::Instance() || !qzRenderDevice::Instance()->Device()) return nullptr;
    // Outside the engine's frame loop there is no per-frame upload: the buffer is written in place.
    if (!qzDynamicBufferList::EngineList()) return qzVertexBuffer::InitStatic(vertices);
    return qzVertexBuffer::InitDynamic(vertices);
}

void WriteWidgetVertices(qzVertexBuffer* buffer, const GuiVertex* vertices, uint32_t count,
                         qzRenderContext* context) {
    if (!buffer || count > buffer->capacity) return;
    const size_t bytes = size_t(count) * sizeof(GuiVertex);
    if (buffer->IsDynamic()) {
        if (!buffer->WriteCopy()) return;
        if (!context) {
            std::memcpy(buffer->WriteCopy(), vertices, bytes);
            buffer->MarkWritten(count);
            return;
        }
        // While a frame is recorded the write copy may be the one the render thread is uploading for
        // the frame before: fill the copy this frame uploads and record its upload ahead of the draw.
        const qzRenderDevice* device = qzRenderDevice::Instance();
        const uint32_t frame = device ? device->updateFrameIndex : 0;
        std::memcpy(buffer->RecordingCopy(frame), vertices, bytes);
        buffer->MarkRecorded(*context, frame, count);
        return;
    }
    void* data = nullptr;
    if (!buffer->deviceBuffer || buffer->deviceBuffer->Lock(0, uint32_t(bytes), &data, 0) != sys::gpu::Result::kOk ||
        !data)
        return;
    std::memcpy(data, vertices, bytes);
    buffer->deviceBuffer->Unlock();
    buffer->vertexCount = count;
}

void GuiImage::SetTextureCache(qzTextureCache* cache) {
    g_cache = cache;
}

qzTextureCache& GuiImage::TextureCache() {
    return g_cache ? *g_cache : qzTextureCache::Instance();
}

GuiImage::GuiImage(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, const char* name,
                   bool resetTint, float scaleX, float scaleY)
    : textureName(name ? name : ""), resetTint(resetTint ? 1 : 0), m_scaleX(scaleX), m_scaleY(scaleY) {
    this->x = x;
    this->y = y;
    this->width = width;
    this->height = height;
    this->id = id;
    texture = AcquireWidgetTexture(textureName);
    m_vertices = MakeWidgetVertices(8);
    if (texture) SizeFromTexture(nullptr);
}

GuiImage::~GuiImage() {
    if (m_vertices && !m_vertices->ReleaseLater()) delete m_vertices;
    ReleaseWidgetTexture(textureName, texture);
}

void GuiImage::QuadSize(float textureWidth, float textureHeight, float scaleX, float scaleY, float* outWidth,
                        float* outHeight) {
    if (scaleX < 0.0f || scaleY < 0.0f) {
        *outWidth = SpriteBatchRenderer::kScreenWidth;
        *outHeight = SpriteBatchRenderer::kScreenHeight;
        return;
    }
    *outWidth = textureWidth * scaleX;
    *outHeight = textureHeight * scaleY;
}

void GuiImage::BuildQuad(GuiVertex quad[4], float x, float y, float width, float height, float uMax, float vMax,
                         bool flipped, uint32_t colour) {
    float u0 = kUvInset, u1 = uMax - kUvInset;
    const float v0 = kUvInset, v1 = vMax - kUvInset;
    if (flipped) std::swap(u0, u1);
    quad[0] = {x, y, 0.0f, u0, v0, colour};
    quad[1] = {x, y + height, 0.0f, u0, v1, colour};
    quad[2] = {x + width, y, 0.0f, u1, v0, colour};
    quad[3] = {x + width, y + height, 0.0f, u1, v1, colour};
}

void GuiImage::SizeFromTexture(qzRenderContext* context) {
    if (m_sized || !texture || !texture->IsReady()) return;
    m_sized = true;
    // A texture the cache could not find stays an empty quad.
    if (texture->deviceTexture)
        QuadSize(float(texture->width), float(texture->height), m_scaleX, m_scaleY, &quadWidth, &quadHeight);
    Rebuild(context);
}

void GuiImage::Rebuild(qzRenderContext* context) {
    const uint32_t colour = AlphaByte(alpha) << 24 | 0xFFFFFFu;
    BuildQuad(m_quad, float(x), float(y), quadWidth, quadHeight, uMax, vMax, flipped != 0, colour);
    WriteWidgetVertices(m_vertices, m_quad, 4, context);
}

void GuiImage::Draw(qzRenderContext& context) {
    if (!texture) return;
    SizeFromTexture(&context);
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    if (!batch) return;
    // Only a translucent image or one that asks rewrites the tint: an opaque image after a translucent
    // one without the flag draws with the tint that one left.
    if (resetTint || alpha < kOpaqueAlpha) {
        const bool translucent = alphaTint || alpha < kOpaqueAlpha;
        batch->SetCurrentColor(translucent ? AlphaByte(alpha) << 24 | 0xFFFFFFu : 0xFFFFFFFFu);
    }
    // A texture that could not be found left the quad empty.
    if (quadWidth == 0.0f || quadHeight == 0.0f) return;
    DrawQuad(context, texture, m_vertices);
}

void GuiImage::SetAlpha(float value) {
    alpha = value;
    Rebuild();
}

void GuiImage::SetX(int32_t value) {
    x = value + int32_t(kHalfScreenWidth);
    Rebuild();
}

void GuiImage::SetY(int32_t value) {
    y = int32_t(kHalfScreenHeight) - value;
    Rebuild();
}

void GuiImage::SetWidth(int32_t value) {
    width = value;
    Rebuild();
}

void GuiImage::SetHeight(int32_t value) {
    height = value;
    Rebuild();
}

void GuiImage::SetFlipped() {
    if (flipped) return;
    flipped = 1;
    std::swap(m_quad[0].u, m_quad[2].u);
    std::swap(m_quad[1].u, m_quad[3].u);
    WriteWidgetVertices(m_vertices, m_quad, 4);
}
