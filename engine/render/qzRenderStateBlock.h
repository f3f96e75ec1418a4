// Fixed-function state in constant blocks. The command stream carries a block by reference and the
// state cache compares blocks by identity, so each distinct state is one constant object.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"

class qzRenderContext;

// Values are the device's blend factors (sys::gpu::blend).
struct qzBlendBlock {
    uint8_t enable;
    uint32_t srcBlend;
    uint32_t destBlend;
    uint32_t srcBlendAlpha;
    uint32_t destBlendAlpha;
    uint32_t colorWriteMask;
};

// Values are the device's comparison functions and stencil operations (sys::gpu::cmp, stencilop).
struct qzDepthBlock {
    uint8_t depthTest;
    uint8_t depthWrite;
    uint8_t stencilEnable;
    uint32_t depthFunc;
    uint32_t stencilRef;
    uint32_t stencilMask; // read and write mask
    uint32_t stencilFunc;
    uint32_t stencilFail;
    uint32_t depthFail;
    uint32_t stencilPass;
};

// Values are the device's cull and fill modes (sys::gpu::cull, fill).
struct qzRasterBlock {
    uint32_t cullMode;
    uint32_t fillMode;
};

// The three blocks a render layer draws with.
struct qzRenderStateBlock {
    const qzBlendBlock* blend;
    const qzDepthBlock* depth;
    const qzRasterBlock* raster;

    // Records each of the three blocks unless the context already has it.
    void Record(qzRenderContext& context) const;
};

// Render thread: sets the device's render states of a block.
void qzApplyBlendBlock(sys::gpu::Device* device, const qzBlendBlock& block);
void qzApplyDepthBlock(sys::gpu::Device* device, const qzDepthBlock& block);
void qzApplyRasterBlock(sys::gpu::Device* device, const qzRasterBlock& block);

extern const qzBlendBlock kBlendOpaque;
extern const qzBlendBlock kBlendAlpha;
extern const qzBlendBlock kBlendAdditive;
extern const qzBlendBlock kBlendModulate2x;
extern const qzDepthBlock kDepthOff;
extern const qzDepthBlock kDepthTest;
extern const qzDepthBlock kDepthTestWrite;
extern const qzDepthBlock kDepthWriteOnly;
extern const qzRasterBlock kRasterNoCull;
extern const qzRasterBlock kRasterCullCW;
extern const qzRasterBlock kRasterWireframe;
