// What a render context has recorded since its last reset, so that recording a state that is already
// current appends nothing. Each frame starts from an unknown device state: after a reset the first use
// of every state is recorded.
#pragma once

#include <cstdint>

#include "engine/render/qzRenderStateBlock.h"

struct qzShaderPair;
class qzIndexBuffer;
class qzGpuBuffer;
class qzTexture;

struct qzRenderStateCache {
    static constexpr uint32_t kStageCount = 8;
    static constexpr uint32_t kVertexConstantCount = 392;
    static constexpr uint32_t kPixelConstantCount = 20;
    // A stage word of a plain texture (or none); any other value is a render-target index.
    static constexpr uint32_t kPlainTexture = 0x10000;
    static constexpr uint32_t kUnknownAddress = 0x0FFFFFFF;

    struct Stage {
        qzTexture* texture;
        uint32_t word;
    };
    struct Viewport {
        uint16_t x, y, width, height;
        float minZ, maxZ;
    };

    const qzBlendBlock* blend;
    const qzDepthBlock* depth;
    const qzRasterBlock* raster;
    const qzShaderPair* shaderPair;
    qzIndexBuffer* indexBuffer;
    qzGpuBuffer* instanceBuffer;
    qzGpuBuffer* vertexBuffer;
    int32_t firstInstance;
    int32_t instanceCount;
    // What vertex sampler 0 holds.
    qzTexture* vertexTexture;
    Stage stages[kStageCount];
    uint32_t addressU[kStageCount];
    uint32_t addressV[kStageCount];
    Viewport viewport;
    // Compared byte for byte; the reset fill is a NaN pattern no real upload matches.
    uint8_t vertexConstants[kVertexConstantCount][16];
    uint8_t pixelConstants[kPixelConstantCount][16];

    void Reset();
};
