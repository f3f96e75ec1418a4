// The two shader caches, one for vertex and one for pixel shaders: 64 buckets keyed by the low six bits
// of the name hash, so that a shader named by several pairs of the shader table is created once.
// Render thread only.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"

class qzPixelShader;
class qzResourceManager;
class qzVertexShader;

struct qzShaderCacheNode;

struct qzShaderBucket {
    qzShaderCacheNode* head = nullptr;
    qzShaderCacheNode* tail = nullptr;
    uint32_t count = 0;
};

struct qzShaderCacheNode {
    qzShaderBucket* bucket = nullptr;
    void* shader = nullptr;
    qzShaderCacheNode* prev = nullptr;
    qzShaderCacheNode* next = nullptr;
};

class qzShaderCache {
public:
    static constexpr uint32_t kBucketCount = 64;

    // The cached shader of name with one more reference, created on a miss from the resource of that
    // name. A shader whose resource is missing or refused by the device is still returned (without a
    // device shader, so draws with it show nothing) after a log line. None only for an empty name.
    static qzVertexShader* GetVertexShader(sys::gpu::Device* device, qzResourceManager* resources,
                                           const char* name);
    static qzPixelShader* GetPixelShader(sys::gpu::Device* device, qzResourceManager* resources,
                                         const char* name);
    // One reference less; at zero the shader is unbound from the device, leaves its bucket and is
    // deleted. Null is ignored.
    static void ReleaseVertexShader(sys::gpu::Device* device, qzVertexShader* shader);
    static void ReleasePixelShader(sys::gpu::Device* device, qzPixelShader* shader);

    // Shaders currently cached.
    static uint32_t VertexShaderCount();
    static uint32_t PixelShaderCount();
};
