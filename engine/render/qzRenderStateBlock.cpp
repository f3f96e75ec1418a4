/*
 * Defines the shared blend, depth and raster constants and the two ends of their path to the
 * device. On the recording side, a state block hands its three pointers to the render context. On
 * the render thread, the apply functions turn a block's fields into device render states. Fields
 * that a disabled feature would ignore are skipped, so the device keeps their earlier values.
 */
#include "engine/render/qzRenderStateBlock.h"

#include "engine/render/qzRenderContext.h"
#include "sys/gpu/gpu.h"

namespace gpu = sys::gpu;

// Every blend block writes all four channels.
const qzBlendBlock kBlendOpaque = {
    0, gpu::blend::kOne, gpu::blend::kZero, gpu::blend::kOne, gpu::blend::kZero, 0xF};
// Colour is source * alpha + target * (1 - alpha): 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 =
// 0.5.
const qzBlendBlock kBlendAlpha = {
    1, gpu::blend::kSrcAlpha, gpu::blend::kInvSrcAlpha, gpu::blend::kOne, gpu::blend::kZero, 0xF};
// Source alpha does not scale the colour sum, so a fade must darken the source colour itself.
const qzBlendBlock kBlendAdditive = {
    1, gpu::blend::kOne, gpu::blend::kOne, gpu::blend::kOne, gpu::blend::kZero, 0xF};
// Both terms are source * target, so they sum to twice the product: source 0.5 leaves the target
// unchanged, 0.25 halves it.
const qzBlendBlock kBlendModulate2x = {
    1, gpu::blend::kDestColor, gpu::blend::kSrcColor, gpu::blend::kOne, gpu::blend::kZero, 0xF};

// With stencil off the stencil fields are never applied; they hold NEVER and ZERO.
#define QZ_STENCIL_UNUSED                                                                                    \
    0, 0, gpu::cmp::kNever, gpu::stencilop::kZero, gpu::stencilop::kZero, gpu::stencilop::kZero
const qzDepthBlock kDepthOff = {0, 0, 0, gpu::cmp::kAlways, QZ_STENCIL_UNUSED};
// The strict comparison rejects a fragment at exactly the stored depth.
const qzDepthBlock kDepthTest = {1, 0, 0, gpu::cmp::kLess, QZ_STENCIL_UNUSED};
const qzDepthBlock kDepthTestWrite = {1, 1, 0, gpu::cmp::kLess, QZ_STENCIL_UNUSED};
const qzDepthBlock kDepthWriteOnly = {0, 1, 0, gpu::cmp::kLess, QZ_STENCIL_UNUSED};
#undef QZ_STENCIL_UNUSED

const qzRasterBlock kRasterNoCull = {gpu::cull::kNone, gpu::fill::kSolid};
const qzRasterBlock kRasterCullCW = {gpu::cull::kCW, gpu::fill::kSolid};
// Culls as kRasterCullCW does; only the fill mode differs.
const qzRasterBlock kRasterWireframe = {gpu::cull::kCW, gpu::fill::kWireframe};

// Pointers are passed on, so the blocks must outlive the recorded commands.
void qzRenderStateBlock::Record(qzRenderContext& context) const {
    context.SetBlendState(blend);
    context.SetDepthState(depth);
    context.SetRasterState(raster);
}

void qzApplyBlendBlock(gpu::Device* device, const qzBlendBlock& b) {
    device->SetRenderState(gpu::RenderState::kAlphaBlendEnable, b.enable);
    // Set outside the branch because the write mask also governs unblended drawing.
    device->SetRenderState(gpu::RenderState::kColorWriteEnable, b.colorWriteMask);
    if (b.enable) {
        device->SetRenderState(gpu::RenderState::kSrcBlend, b.srcBlend);
        device->SetRenderState(gpu::RenderState::kDestBlend, b.destBlend);
        device->SetRenderState(gpu::RenderState::kSrcBlendAlpha, b.srcBlendAlpha);
        device->SetRenderState(gpu::RenderState::kDestBlendAlpha, b.destBlendAlpha);
    }
}

void qzApplyDepthBlock(gpu::Device* device, const qzDepthBlock& b) {
    device->SetRenderState(gpu::RenderState::kZEnable, b.depthTest);
    device->SetRenderState(gpu::RenderState::kZWriteEnable, b.depthWrite);
    device->SetRenderState(gpu::RenderState::kZFunc, b.depthFunc);
    device->SetRenderState(gpu::RenderState::kStencilEnable, b.stencilEnable);
    if (b.stencilEnable) {
        device->SetRenderState(gpu::RenderState::kStencilRef, b.stencilRef);
        device->SetRenderState(gpu::RenderState::kStencilMask, b.stencilMask);
        // One mask field serves both stencil reads and writes.
        device->SetRenderState(gpu::RenderState::kStencilWriteMask, b.stencilMask);
        device->SetRenderState(gpu::RenderState::kStencilFunc, b.stencilFunc);
        device->SetRenderState(gpu::RenderState::kStencilFail, b.stencilFail);
        device->SetRenderState(gpu::RenderState::kStencilZFail, b.depthFail);
        device->SetRenderState(gpu::RenderState::kStencilPass, b.stencilPass);
    }
}

void qzApplyRasterBlock(gpu::Device* device, const qzRasterBlock& b) {
    device->SetRenderState(gpu::RenderState::kCullMode, b.cullMode);
    device->SetRenderState(gpu::RenderState::kFillMode, b.fillMode);
}
