// One rasterised glyph of an outline font: its metrics in world units (one unit = 64 pixels), its own
// small 8-bit texture and the quad that draws it. Glyphs without a bitmap (a space) carry only their
// advance and side-bearing deltas.
#pragma once

#include <cstdint>

class qzTexture;

class qzFontGlyph {
public:
    // One corner of the drawing quad: position in world units, texture coordinates.
    struct Corner {
        float x, y, u, v;
    };

    // Texture width for a bitmap w pixels wide: w + 2 from 14 up, else 16 (the padding keeps small
    // glyph textures at a common width).
    static uint32_t TextureWidth(uint32_t bitmapWidth) { return bitmapWidth >= 14 ? bitmapWidth + 2 : 16; }
    static uint32_t TextureHeight(uint32_t bitmapRows) { return bitmapRows + 2; }

    // The texture pixels (TextureWidth x TextureHeight bytes) of a bitmap of rows x width bytes with the
    // given pitch: texel (1 + x, y) = bitmap row y, column x; every other texel 0.
    static void FillTexels(uint8_t* texels, const uint8_t* bitmap, int32_t pitch, uint32_t width,
                           uint32_t rows);

    qzFontGlyph() = default;
    // Queues the texture for release with the current frame (the GPU may still sample it).
    ~qzFontGlyph();
    qzFontGlyph(const qzFontGlyph&) = delete;
    qzFontGlyph& operator=(const qzFontGlyph&) = delete;

    // Sets the metrics of a glyph with a bitmap (bitmap left and top bearing in pixels, width and rows)
    // and the quad for a texture of TextureWidth x TextureHeight.
    void SetBitmapMetrics(int32_t bitmapLeft, int32_t bitmapTop, uint32_t bitmapWidth, uint32_t bitmapRows);

    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f; // world units
    float advance = 0.0f;                                       // world units (26.6 / 4096)
    int32_t lsbDelta = 0, rsbDelta = 0;                         // 26.6
    qzTexture* texture = nullptr;                               // none without a bitmap
    Corner quad[4] = {};                                        // triangle-strip order
    uint32_t bitmapWidth = 0, bitmapRows = 0;                   // pixels
};
