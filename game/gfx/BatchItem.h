// The per-frame records of the sprite batch: transforms, colours and batch items. Producers take them
// from the batch's pools (SpriteBatchRenderer::TakeTransform and the others), fill them and queue the
// items under a layer key.
#pragma once

#include <cstdint>

class qzIndexBuffer;
class qzTexture;
class qzVertexBuffer;

// A 4 x 4 float matrix, row by row. An item's own transform is written in the row-vector form the
// sprite code builds (translation in row 3: e[12], e[13]); a parent transform is written in the
// renderer's column-vector form (translation in column 3: e[3], e[7], e[11]).
struct BatchTransform {
    float e[16];
};
static_assert(sizeof(BatchTransform) == 64);

// Red, green, blue and alpha, each 0..255.
struct BatchColor {
    float r, g, b, a;
};
static_assert(sizeof(BatchColor) == 16);

struct BatchItem {
    static constexpr uint16_t kNone = 0xFFFF; // no transform, parent transform or colour record

    // Flags.
    static constexpr uint16_t kFlag_Textured = 0x1;
    static constexpr uint16_t kFlag_ColorRun = 0x2;    // takes its colour only after another run item
    static constexpr uint16_t kFlag_Translucent = 0x4; // set by producers; the draw does not test it
    static constexpr uint16_t kFlag_Additive = 0x10;

    qzVertexBuffer* vertexBuffer = nullptr;
    qzIndexBuffer* indexBuffer = nullptr;
    qzTexture* texture = nullptr; // none: drawn with the white texture
    uint16_t transform = kNone;
    uint16_t parentTransform = kNone;
    uint16_t color = kNone;
    uint16_t triangleCount = 0; // 0: the item is skipped
    uint16_t flags = 0;
    uint16_t stride = 0;        // written by producers (24 sprites and tiles, 16 glyphs), not read
    const char* name = nullptr; // the debug marker; must live until the frame has been rendered
    uint8_t noMirroring = 0;    // a negative x scale of the own transform is not mirrored
};
