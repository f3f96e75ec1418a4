// A vertex shader shared by the shader pairs that name it. For now it holds only the device object the
// command stream binds; the shader cache (reference count, name hash, bucket node) comes with the
// shader table.
#pragma once

#include "sys/gpu/gpu.h"

class qzVertexShader {
public:
    sys::gpu::VertexShader* deviceShader = nullptr;
};
