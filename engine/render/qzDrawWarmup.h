// Draw combinations made ready before they are first drawn. The graphics driver links a shader pair's
// program the first time the pair draws, and a software driver compiles the program again for every new
// mix of blend, depth and raster state and vertex layout it meets; either stalls the render thread for
// tens of milliseconds, a dropped frame on first sight of something. A loading level asks for the
// combinations it will draw; the render thread draws each once, before the next frame it executes, into
// a small target of its own with vertices that cover no pixel, and puts back every binding and state it
// changed. What a frame draws counts as ready too, so a combination is warmed at most once per device.
// The software driver also compiles a program for each texture format, mix of power-of-two sides and
// mip levels, and address and filter mode a draw samples with: a combination may name what its stage 0
// samples, and the warm-up binds a tiny texture of that kind with those sampler states; so may the
// texture the vertex shader reads.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/qzRenderStateBlock.h"

class qzRenderDevice;
class qzTexture;
struct qzShaderPair;

// What a draw samples on stage 0.
struct qzDrawSampling {
    static constexpr uint8_t kShape_WidthPow2 = 1, kShape_HeightPow2 = 2, kShape_Mipped = 4;

    // The device format; 0: whatever texture the device holds, with its sampler states.
    uint32_t format = 0;
    uint8_t shape = 0;
    // The sampler words the draw sets: both address modes, and both the minifying and magnifying filters.
    uint32_t address = 0;
    uint32_t filter = 0;

    // The texture's device format, shape and sampler words.
    static qzDrawSampling Of(const qzTexture& texture);
    // A 32-bit picture of a shape under the sampling the interface's art leaves in place (wrap, linear).
    static qzDrawSampling InterfaceArt(uint8_t shape);
    bool operator==(const qzDrawSampling&) const = default;
};

struct qzDrawCombination {
    const qzShaderPair* pair = nullptr;
    // Null: the block the device happens to hold.
    const qzBlendBlock* blend = nullptr;
    const qzDepthBlock* depth = nullptr;
    const qzRasterBlock* raster = nullptr;
    // Vertex formats of stream 0 and of the instance stream (-1: not instanced).
    int32_t geometryFormat = 0;
    int32_t instanceFormat = -1;
    qzDrawSampling sampling;
    // What the vertex shader reads on its first sampler (format 0: nothing), with the device's sampler
    // states for it.
    qzDrawSampling vertexSampling;

    bool operator==(const qzDrawCombination&) const = default;
};

class qzDrawWarmup {
public:
    // Any thread: queues the combination unless it is ready or queued already. Combinations without a
    // pair, with a format outside the vertex formats or sampling a format no texture has are ignored.
    static void Request(const qzDrawCombination& combination);
    // Combinations queued and not yet drawn.
    static uint32_t PendingCount();
    // Any thread: whether the combination has been drawn on the current device.
    static bool IsReady(const qzDrawCombination& combination);
    static uint32_t ReadyCount();

    // Render thread, between frames: draws every queued combination; returns how many were drawn.
    static uint32_t RunPending(qzRenderDevice& device);
    // Render thread: a frame drew the combination.
    static void NoteDrawn(const qzDrawCombination& combination);
    // Render thread, as the device goes: forgets what was ready and releases the warm-up's target.
    static void Reset();
};
