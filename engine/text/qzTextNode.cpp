/*
 * Draws one laid-out text as a textured quad per glyph slot. Draw sets the shaders, the shared
 * corner buffer and the blend state once, then runs the same pass over the slots for the shadow or
 * outline and last for the glyphs themselves. Each pass derives its matrices from the node's world
 * matrix and the layer camera, and its colours go through DrawColor, so the opacity byte fades
 * shadow and text alike. The font use taken in the constructor is returned in the destructor.
 */
#include "engine/text/qzTextNode.h"

#include "engine/render/qzCamera.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderStateBlock.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "engine/text/qzFont.h"
#include "engine/text/qzFontGlyph.h"

namespace {

namespace gpu = sys::gpu;

// False for a tag's slot without a glyph, for a glyph without a texture such as a space, and for a
// texture that is not ready; such a slot is skipped for this draw only and tested again at the
// next.
bool Drawable(const qzFontGlyph* glyph) {
    return glyph && glyph->texture && glyph->texture->IsReady() && glyph->texture->deviceTexture;
}

} // namespace

// textLength reads text.size(), which works because text is declared before textLength in the
// class and so is initialised first.
qzTextNode::qzTextNode(const char* nodeText, qzFont* nodeFont, int32_t size, int32_t bold, uint32_t slotCount)
    : qzRenderable(0), text(nodeText ? nodeText : ""), font(nodeFont), pixelSize(size), emboldening(bold),
      textLength(uint32_t(text.size())), slots(slotCount) {
    if (font) font->AddUse();
}

qzTextNode::~qzTextNode() {
    // The layers let go of the node before the font use is returned, so none of them still lists a
    // node whose glyphs may be gone.
    RemoveFromAllLayers();
    if (font) font->RemoveUse();
}

uint32_t qzTextNode::DrawColor(uint32_t c) const {
    // Alpha 128 at opacity 128 gives 16384 / 255 = 64. The result stays within 255, so the shift
    // below cannot spill out of the top byte.
    const uint32_t alpha = (c >> 24) * opacity / 255u;
    return (c & 0x00FFFFFFu) | alpha << 24;
}

// Must match what Draw sets for an unclipped node: text shader pair, alpha blend and clamped
// addressing. Depth and raster state appear here although Draw sets neither itself.
qzDrawCombination qzTextNode::DrawCombination(uint8_t glyphShape) {
    qzDrawCombination combination;
    combination.pair = qzShaderTable::Pair(qzShaderTable::kSlot_Text);
    combination.blend = &kBlendAlpha;
    combination.depth = &kDepthOff;
    combination.raster = &kRasterNoCull;
    combination.geometryFormat = qzGpuResources::kCornerIndicesFormat;
    // Glyphs are 8-bit textures, clamped, with the device's filter.
    combination.sampling.format = uint32_t(TextureFormatTable[QZ_BYTE].deviceFormat);
    combination.sampling.shape = glyphShape;
    combination.sampling.address = gpu::address::kClamp;
    combination.sampling.filter = uint32_t(gpu::TextureFilter::kLinear);
    return combination;
}

void qzTextNode::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    qzGpuBuffer* corners = qzGpuResources::CornerIndices();
    if (text.empty() || slots.empty() || opacity == 0 || !corners || !qzShaderTable::IsLoaded()) return;
    const qzCamera* camera = layer.GetCamera();
    if (!camera) return;
    const bool clipped = IsClipped();
    context.SetShaderPair(
        qzShaderTable::Pair(clipped ? qzShaderTable::kSlot_TextClipped : qzShaderTable::kSlot_Text));
    context.SetVertexBuffer(corners);
    context.SetBlendState((blend & kBlend_Alpha) ? &kBlendAlpha : &kBlendOpaque);
    RecordStageStatePair(context, 0, gpu::address::kClamp, gpu::address::kClamp);

    Matrix4 viewWorld;
    Matrix4::Multiply(viewWorld, camera->viewProjection, world);

    // One pass over the slots up to the glyph limit; offset moves the whole pass in the node's space,
    // worldOffset in world space (the outline passes).
    auto pass = [&](const Vec3& offset, const Vec3* worldOffset, const uint32_t* passColor) {
        Matrix4 base = viewWorld;
        if (worldOffset) {
            Matrix4 move, moved;
            Matrix4::Translation(move, worldOffset->x, worldOffset->y, worldOffset->z);
            // The move is applied after world, so the node's own scale and rotation do not affect
            // the outline's thickness.
            Matrix4::Multiply(moved, move, world);
            Matrix4::Multiply(base, camera->viewProjection, moved);
        }
        uint32_t glyphs = 0;
        uint32_t lastColor = 0;
        bool colorSet = false;
        for (const qzTextGlyphSlot& slot : slots) {
            // Counted before the visibility test, so spaces and hidden glyphs use up the limit
            // while tags do not. With a limit of 3 the pass ends at the fourth glyph slot.
            if (slot.isGlyph && glyphs++ >= glyphLimit) break;
            if (!slot.visible || !Drawable(slot.glyph)) continue;
            const uint32_t c = DrawColor(passColor ? *passColor : slot.color);
            // colorSet forces the first write of a pass, since a first colour of 0 would otherwise
            // equal the initial lastColor.
            if (!colorSet || c != lastColor) {
                context.SetColorConstant(kPReg_Color, c);
                lastColor = c;
                colorSet = true;
            }
            Matrix4 place, transform;
            Matrix4::Translation(place, slot.x + offset.x, slot.y + offset.y, slot.z + offset.z);
            Matrix4::Multiply(transform, base, place);
            context.SetVertexConstants(kVReg_Transform, &transform.m[0][0], 4);
            // Uploads the four corners as four registers, which relies on Corner staying four
            // packed floats in x, y, u, v order.
            context.SetVertexConstants(kVReg_Corners, &slot.glyph->quad[0].x, 4);
            if (clipped) {
                const float clip[4] = {slot.y + offset.y - clipTopY, slot.y + offset.y - clipBottomY, 0.0f,
                                       0.0f};
                context.SetPixelConstant(kPReg_Clip, clip);
            }
            context.SetTexture(0, slot.glyph->texture);
            context.WriteDraw(uint32_t(gpu::PrimitiveType::kTriangleStrip), 0, 2);
        }
    };

    // The shadow goes first so that the glyphs are blended over it. With an outline size set,
    // shadowOffset is not used.
    if (shadow) {
        if (outlineSize == 0.0f) {
            pass(shadowOffset, nullptr, &shadowColor);
        } else {
            // Around the glyph along the camera's right and up axes (the view's rotation rows).
            const Matrix4& view = camera->ViewMatrix();
            const Vec3 right{view.m[0][0], view.m[0][1], view.m[0][2]};
            const Vec3 up{view.m[1][0], view.m[1][1], view.m[1][2]};
            const Vec3 directions[4] = {right * outlineSize, right * -outlineSize, up * outlineSize,
                                        up * -outlineSize};
            for (const Vec3& direction : directions) pass(Vec3{}, &direction, &shadowColor);
        }
    }
    pass(Vec3{}, nullptr, nullptr);
    // Stage 0 is left wrapping and without a texture, so the clamping and the last glyph do not
    // carry over to the next draw.
    RecordStageStatePair(context, 0, gpu::address::kWrap, gpu::address::kWrap);
    context.ClearTextureStage(0);
}
