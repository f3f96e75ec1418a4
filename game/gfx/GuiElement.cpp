/*
 * Shared helpers of the widgets: one turns an alpha into a colour byte, the other records a
 * widget's quad straight into the render context, using the sprite batch's shaders, constants and
 * blending instead of queuing an item.
 */
#include "game/gfx/GuiElement.h"

#include <algorithm>

#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "sys/gpu/gpu.h"

uint32_t GuiElement::AlphaByte(float value) {
    const float scaled = value * 255.0f;
    // Out of range (or not a number) holds at the ends.
    if (!(scaled > 0.0f)) return 0;
    // Truncates, so 0.5 gives 127.
    return uint32_t(std::min(scaled, 255.0f));
}

void GuiElement::DrawQuad(qzRenderContext& context, qzTexture* texture, qzGpuBuffer* vertices) {
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    if (!batch || !vertices) return;
    batch->BindSpriteTexture(context, texture);
    context.SetVertexBuffer(vertices);
    context.SetShaderPair(SpriteBatchRenderer::ShaderPair());
    batch->RecordConstants(context, SpriteBatchRenderer::kScreenWidth, SpriteBatchRenderer::kScreenHeight,
                           true, false);
    context.SetBlendState(SpriteBatchRenderer::BlendBlock());
    // The 2 counts triangles: a strip over four vertices.
    context.WriteDraw(uint32_t(sys::gpu::PrimitiveType::kTriangleStrip), 0, 2);
}
