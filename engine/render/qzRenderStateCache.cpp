/*
 * Puts each cached state back to a sentinel (null, -1, an unknown address, a zero viewport or 0xFF
 * bytes) so that comparisons made while recording start from an unknown device state.
 */
#include "engine/render/qzRenderStateCache.h"

#include <cstring>

void qzRenderStateCache::Reset() {
    blend = nullptr;
    depth = nullptr;
    raster = nullptr;
    shaderPair = nullptr;
    indexBuffer = nullptr;
    instanceBuffer = nullptr;
    vertexBuffer = nullptr;
    firstInstance = -1;
    instanceCount = -1;
    vertexTexture = nullptr;
    for (Stage& stage : stages) stage = {nullptr, kPlainTexture};
    for (uint32_t i = 0; i < kStageCount; ++i) addressU[i] = addressV[i] = kUnknownAddress;
    viewport = {0, 0, 0, 0, 0.0f, 0.0f};
    std::memset(vertexConstants, 0xFF, sizeof vertexConstants);
    std::memset(pixelConstants, 0xFF, sizeof pixelConstants);
}
