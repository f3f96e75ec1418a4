// The 34 vertex formats the renderer draws with: element lists in stream 0, from which the render
// device builds one declaration per format and, for instanced draws, pair declarations.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"

class qzVertexFormats {
public:
    static constexpr uint32_t kCount = 34;
    static constexpr uint32_t kMaxElements = 8;

    // The elements of a format (without the end marker), or none for a format outside 0-33.
    static const sys::gpu::VertexElement* Elements(uint32_t format, uint32_t* count);
    // Bytes per vertex: the sum of the element sizes (0 for a format outside 0-33).
    static uint32_t Stride(uint32_t format);
    // Writes the elements of geometry format g in stream 0, those of instance format i in stream 1 and
    // the end marker into out (room for 2 * kMaxElements + 1); false for a format outside 0-33.
    static bool BuildPair(uint32_t g, uint32_t i, sys::gpu::VertexElement* out);
};
