// A pixel shader shared by the shader pairs that name it. For now it holds only the device object the
// command stream binds; the shader cache (reference count, name hash, bucket node) comes with the
// shader table.
#pragma once

#include "sys/gpu/gpu.h"

class qzPixelShader {
public:
    sys::gpu::PixelShader* deviceShader = nullptr;
};
