/*
 * Copies a glyph's bitmap into a zero-padded texel buffer and works out the quad that draws it.
 * FillTexels and SetBitmapMetrics both size the texture through TextureWidth and TextureHeight, so
 * pixels and texture coordinates agree only when both get the same width and rows. The destructor
 * gives the texture up.
 */
#include "engine/text/qzFontGlyph.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzTexture.h"

void qzFontGlyph::FillTexels(uint8_t* texels, const uint8_t* bitmap, int32_t pitch, uint32_t w,
                             uint32_t rows) {
    const uint32_t texW = TextureWidth(w);
    std::memset(texels, 0, size_t(texW) * TextureHeight(rows));
    // The signed offset lets a negative pitch step backwards through the bitmap.
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(texels + size_t(y) * texW + 1, bitmap + ptrdiff_t(y) * pitch, w);
}

qzFontGlyph::~qzFontGlyph() {
    if (!texture) return;
    // Draws recorded this frame may still sample it: the GPU worker deletes it after the frame.
    if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, texture)) delete texture;
    texture = nullptr;
}

void qzFontGlyph::SetBitmapMetrics(int32_t bitmapLeft, int32_t bitmapTop, uint32_t w, uint32_t rows) {
    constexpr float kPixel = 1.0f / 64.0f;
    bitmapWidth = w;
    bitmapRows = rows;
    left = float(bitmapLeft) * kPixel;
    top = float(bitmapTop) * kPixel;
    width = float(w) * kPixel;
    height = float(rows) * kPixel;
    const float texW = float(TextureWidth(w));
    const float texH = float(TextureHeight(rows));
    const float u0 = 0.5f / texW, v0 = 0.5f / texH;
    // With w = 10, texW is 16, u0 is 0.5 / 16 and u1 is 11.5 / 16: 11 texels across a quad 11
    // pixels wide.
    const float u1 = float(w + 1) / texW + u0, v1 = float(rows + 1) / texH + v0;
    const float x0 = left - kPixel, x1 = left + width;
    const float y0 = top + kPixel, y1 = top - height;
    quad[0] = {x0, y0, u0, v0};
    quad[1] = {x1, y0, u1, v0};
    quad[2] = {x0, y1, u0, v1};
    quad[3] = {x1, y1, u1, v1};
}
