// A vertex shader shared by the shader pairs that name it, kept in the vertex-shader cache by its name
// hash. The command stream binds its device shader.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/qzShaderCache.h"
#include "sys/gpu/gpu.h"

class qzVertexShader {
public:
    qzVertexShader() = default;
    // The cache releases the device shader before it deletes the shader.
    virtual ~qzVertexShader() = default;
    qzVertexShader(const qzVertexShader&) = delete;
    qzVertexShader& operator=(const qzVertexShader&) = delete;

    int32_t refCount = 0;
    uint32_t nameHash = 0;
    qzShaderCacheNode node;
    sys::gpu::VertexShader* deviceShader = nullptr;
    // Compared besides the hash, so two names with one hash never share a shader.
    std::string name;
};
