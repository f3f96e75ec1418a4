/*
 * Keeps two hash tables of reference-counted shaders, one per shader kind, as doubly linked lists
 * threaded through the shader objects themselves. The public methods pass a kind struct to the Get
 * and Release templates, and that struct supplies the device calls and the table. Get searches one
 * bucket and adds a reference on a hit; on a miss it reads the bytecode, creates the device shader
 * and links the new object in. Release undoes this when the count reaches zero. The tables are
 * plain globals without a lock, so calls must not overlap.
 */
#include "engine/render/qzShaderCache.h"

#include <cstring>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/render/qzPixelShader.h"
#include "engine/render/qzVertexShader.h"
#include "engine/resource/qzResourceManager.h"

namespace {

// count is the sum of the bucket counts; linking and unlinking change both together.
template <class Shader> struct KindCache {
    qzShaderBucket buckets[qzShaderCache::kBucketCount];
    uint32_t count = 0;
};

KindCache<qzVertexShader> g_vertexShaders;
KindCache<qzPixelShader> g_pixelShaders;

// The device-side pieces that differ between the two kinds.
struct VertexKind {
    using Shader = qzVertexShader;
    static constexpr const char* kName = "vertex";
    static sys::gpu::Result Create(sys::gpu::Device* device, const void* code, size_t size,
                                   sys::gpu::VertexShader** out) {
        return device->CreateVertexShader(code, size, out);
    }
    // Clears the device's vertex shader whichever one is bound, since it does not know which
    // shader is being released.
    static void Unbind(sys::gpu::Device* device) { device->SetVertexShader(nullptr); }
    static KindCache<Shader>& Table() { return g_vertexShaders; }
};

struct PixelKind {
    using Shader = qzPixelShader;
    static constexpr const char* kName = "pixel";
    static sys::gpu::Result Create(sys::gpu::Device* device, const void* code, size_t size,
                                   sys::gpu::PixelShader** out) {
        return device->CreatePixelShader(code, size, out);
    }
    static void Unbind(sys::gpu::Device* device) { device->SetPixelShader(nullptr); }
    static KindCache<Shader>& Table() { return g_pixelShaders; }
};

// The bytes of the resource of name, when it is there now: shaders are read from the loaded shader pak,
// so nothing here waits for a file.
std::vector<uint8_t> ReadShaderBytes(qzResourceManager* resources, const char* kind, const char* name) {
    // An empty result stands for failure, whether the manager is null, the acquire fails or the
    // data is not loaded.
    std::vector<uint8_t> bytes;
    qzResourceHandle* handle = resources ? resources->Acquire(name) : nullptr;
    if (!handle) {
        qzPrintf("qzShaderCache(ERROR) : %s shader %s cannot be acquired\n", kind, name);
        return bytes;
    }
    // The bytes are copied because the handle is released before the caller uses them.
    if (handle->IsLoaded() && handle->data && handle->size > 0)
        bytes.assign(handle->data, handle->data + handle->size);
    else
        qzPrintf("qzShaderCache(ERROR) : %s shader %s is not in the loaded data\n", kind, name);
    resources->Release(handle);
    return bytes;
}

template <class Kind>
typename Kind::Shader* Get(sys::gpu::Device* device, qzResourceManager* resources, const char* name) {
    using Shader = typename Kind::Shader;
    if (!name || !*name) return nullptr;
    const size_t length = std::strlen(name);
    const uint32_t hash = HashString(name, length);
    KindCache<Shader>& cache = Kind::Table();
    // The full hash is reduced to a bucket number: a hash of 200 goes to bucket 200 % 64 = 8.
    qzShaderBucket& bucket = cache.buckets[hash % qzShaderCache::kBucketCount];
    for (qzShaderCacheNode* node = bucket.head; node; node = node->next) {
        // The node holds a void pointer so both kinds can share it; the cast holds because a table
        // links shaders of its own kind only.
        Shader* shader = static_cast<Shader*>(node->shader);
        // Comparing hashes first spares most string compares; the name still decides, as two names
        // can share a hash.
        if (shader->nameHash == hash && shader->name == name) {
            ++shader->refCount;
            return shader;
        }
    }

    // The object is linked in even when reading or creation fails below, so later requests for the
    // name hit it and do not retry while it is referenced.
    Shader* shader = new Shader;
    shader->nameHash = hash;
    shader->name.assign(name, length);
    const std::vector<uint8_t> code = ReadShaderBytes(resources, Kind::kName, name);
    if (device && !code.empty()) {
        const sys::gpu::Result result = Kind::Create(device, code.data(), code.size(), &shader->deviceShader);
        if (sys::gpu::Failed(result)) {
            // Release calls into a non-null deviceShader, so a refused one must be null.
            shader->deviceShader = nullptr;
            qzPrintf("qzShaderCache(ERROR) : %s shader %s refused by the device (%s)\n", Kind::kName, name,
                     sys::gpu::ResultName(result));
        }
    }

    shader->node.bucket = &bucket;
    shader->node.shader = shader;
    // Appends at the tail; the old tail has to be read here, before it is overwritten below.
    shader->node.prev = bucket.tail;
    shader->node.next = nullptr;
    if (bucket.tail)
        bucket.tail->next = &shader->node;
    else
        bucket.head = &shader->node;
    bucket.tail = &shader->node;
    ++bucket.count;
    ++cache.count;
    shader->refCount = 1;
    return shader;
}

template <class Kind> void Release(sys::gpu::Device* device, typename Kind::Shader* shader) {
    // A count of 2 drops to 1 and returns; a count of 1 drops to 0 and goes on to destroy the
    // shader.
    if (!shader || --shader->refCount > 0) return;
    if (device) Kind::Unbind(device);
    if (shader->deviceShader) shader->deviceShader->Release();
    shader->deviceShader = nullptr;
    qzShaderCacheNode& node = shader->node;
    if (qzShaderBucket* bucket = node.bucket) {
        // A missing neighbour means the node is at that end, so the bucket's own pointer moves
        // instead. For a lone node both head and tail become null.
        if (node.prev)
            node.prev->next = node.next;
        else
            bucket->head = node.next;
        if (node.next)
            node.next->prev = node.prev;
        else
            bucket->tail = node.prev;
        --bucket->count;
        --Kind::Table().count;
    }
    node = {};
    delete shader;
}

} // namespace

qzVertexShader* qzShaderCache::GetVertexShader(sys::gpu::Device* device, qzResourceManager* resources,
                                               const char* name) {
    return Get<VertexKind>(device, resources, name);
}

qzPixelShader* qzShaderCache::GetPixelShader(sys::gpu::Device* device, qzResourceManager* resources,
                                             const char* name) {
    return Get<PixelKind>(device, resources, name);
}

void qzShaderCache::ReleaseVertexShader(sys::gpu::Device* device, qzVertexShader* shader) {
    Release<VertexKind>(device, shader);
}

void qzShaderCache::ReleasePixelShader(sys::gpu::Device* device, qzPixelShader* shader) {
    Release<PixelKind>(device, shader);
}

uint32_t qzShaderCache::VertexShaderCount() {
    return g_vertexShaders.count;
}

uint32_t qzShaderCache::PixelShaderCount() {
    return g_pixelShaders.count;
}
