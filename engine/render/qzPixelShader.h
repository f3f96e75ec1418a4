// A pixel shader shared by the shader pairs that name it, kept in the pixel-shader cache by its name
// hash. The command stream binds its device shader.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/qzShaderCache.h"
#include "sys/gpu/gpu.h"

class qzPixelShader {
public:
    qzPixelShader() = default;
    // The cache releases the device shader before it deletes the shader.
    virtual ~qzPixelShader() = default;
    qzPixelShader(const qzPixelShader&) = delete;
    qzPixelShader& operator=(const qzPixelShader&) = delete;

    int32_t refCount = 0;
    uint32_t nameHash = 0;
    qzShaderCacheNode node;
    sys::gpu::PixelShader* deviceShader = nullptr;
    // Compared besides the hash, so two names with one hash never share a shader.
    std::string name;
};
