/*
 * Builds a fixed set of small buffers and textures and hands them out through atomic slots that
 * any thread can read without a lock. CreateAll releases an earlier set, fills the buffer slots
 * from a table and the texture slots from generated DXT1 blocks, and carries on after a failure so
 * that the rest exist. Buffers are held twice: the visible slot can be replaced by
 * SetTexturedQuad, while the owned array remembers what to delete. ReleaseAll empties each slot
 * before deleting its object, and from then on the accessors return null.
 */
#include "engine/render/qzGpuResources.h"

#include <atomic>
#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"

namespace {

// These values index both g_buffers and g_ownedBuffers, so a new slot goes before kBufferCount and
// needs a row in the table of CreateAll.
enum BufferSlot : uint32_t {
    kBuf_FullScreenQuad,
    kBuf_TexturedQuad,
    kBuf_FullScreenTriangle,
    kBuf_CornerIndices,
    kBuf_EmptySkinnedMesh,
    kBuf_EmptyMesh,
    kBufferCount,
};

// CreateAll must fill each of these slots, because its closing check reads deviceTexture through
// every one without a null test.
enum TextureSlot : uint32_t {
    kTex_White,
    kTex_Black,
    kTex_FlatNormal,
    kTex_MipLevels,
    kTex_Placeholder1,
    kTex_Placeholder2,
    kTex_Placeholder4,
    kTextureCount,
};

// What the accessors return, and what CreateAll made (a test may stand in its own instancing quad).
std::atomic<qzGpuBuffer*> g_buffers[kBufferCount];
// ReleaseAll deletes buffers from this array alone, so a quad passed to SetTexturedQuad is not
// deleted here and the one it replaced still is.
qzGpuBuffer* g_ownedBuffers[kBufferCount];
std::atomic<qzTexture*> g_textures[kTextureCount];

struct Vertex5 {
    float x, y, z, u, v;
};
static_assert(sizeof(Vertex5) == 20);

const float kQuad[6][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
const Vertex5 kTexturedQuad[6] = {{-1, 1, 0, 0, 0},  {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1},
                                  {-1, -1, 0, 0, 1}, {1, 1, 0, 1, 0}, {1, -1, 0, 1, 1}};
// The long edge runs from (3, 1) to (-1, -3) and passes through the corner (1, -1), so the
// triangle just covers clip space. At that corner u and v have both reached 1, half of the 2 at
// the far vertices.
const Vertex5 kTriangle[3] = {{-1, 1, 0, 0, 0}, {3, 1, 0, 2, 0}, {-1, -3, 0, 0, 2}};
const uint32_t kCorners[4] = {0, 1, 2, 3};
const uint8_t kZeros[32] = {};

// 565 colours.
constexpr uint16_t kWhite565 = 0xFFFF, kBlack565 = 0x0000, kFlatNormal565 = 0x7BFF, kBlue565 = 0x001F,
                   kGreen565 = 0x07E0, kYellow565 = 0xFFE0, kRed565 = 0xF800;

// A DXT1 block of one opaque colour: both end points the colour, every index 0.
void SolidBlock(uint16_t color, uint8_t out[8]) {
    // The colour is stored low byte first: 0x7BFF becomes FF 7B FF 7B, then four zero index bytes.
    // Equal end points select the three-colour mode of DXT1, in which index 3 is transparent, but
    // index 0 still means the first end point.
    std::memset(out, 0, 8);
    out[0] = out[2] = uint8_t(color & 0xFF);
    out[1] = out[3] = uint8_t(color >> 8);
}

qzTexture* SolidTexture(uint16_t color, uint32_t flags) {
    uint8_t block[8];
    SolidBlock(color, block);
    qzTexture* texture = new qzTexture;
    texture->Create(block, 4, 4, QZ_DXT1, 1);
    if (flags) texture->SetFlags(flags);
    return texture;
}

qzTexture* MipLevelsTexture() {
    const uint16_t colors[4] = {kBlue565, kGreen565, kYellow565, kRed565};
    // 32, 16, 8 and 4 pixels: 8 x 8, 4 x 4, 2 x 2 and 1 block.
    uint8_t levelBlocks[64 + 16 + 4 + 1][8];
    const void* levels[4];
    uint32_t block = 0;
    for (uint32_t level = 0; level < 4; ++level) {
        // Each level has half the blocks per side, which gives 64, 16, 4 and 1 blocks. The levels
        // thus start at blocks 0, 64, 80 and 84 of the 85 in the array.
        const uint32_t blocks = (8u >> level) * (8u >> level);
        levels[level] = levelBlocks[block];
        for (uint32_t i = 0; i < blocks; ++i) SolidBlock(colors[level], levelBlocks[block++]);
    }
    qzTexture* texture = new qzTexture;
    texture->Create(nullptr, 32, 32, QZ_DXT1, 4);
    texture->UploadMipChain(levels);
    texture->SetFlags(qzTexture::kFlag_FullMipChain);
    return texture;
}

bool Made(const char* what, bool made) {
    if (!made) qzPrintf("qzGpuResources::CreateAll(ERROR) : no %s\n", what);
    return made;
}

} // namespace

bool qzGpuResources::CreateAll() {
    // Makes a second call replace the first set instead of leaking it.
    ReleaseAll();
    struct BufferSpec {
        BufferSlot slot;
        int32_t format;
        uint32_t count;
        const void* data;
        const char* name;
    };
    const BufferSpec buffers[] = {
        {kBuf_FullScreenQuad, 0, 6, kQuad, "full-screen quad"},
        {kBuf_TexturedQuad, qzGpuResources::kTexturedQuadFormat, 6, kTexturedQuad,
         "textured full-screen quad"},
        {kBuf_FullScreenTriangle, 5, 3, kTriangle, "full-screen triangle"},
        {kBuf_CornerIndices, qzGpuResources::kCornerIndicesFormat, 4, kCorners, "corner-index buffer"},
        {kBuf_EmptySkinnedMesh, 20, 1, kZeros, "empty skinned mesh"},
        {kBuf_EmptyMesh, 9, 1, kZeros, "empty mesh"},
    };
    bool all = true;
    for (const BufferSpec& spec : buffers) {
        qzGpuBuffer* buffer = qzVertexBuffer::CreateWithData(spec.format, spec.count, spec.data);
        // Made stands left of the && so that it runs, and logs, for each missing buffer even when
        // all is already false.
        all = Made(spec.name, buffer != nullptr) && all;
        // A failed buffer is stored as null, so its accessor returns null and deleting it later
        // does nothing.
        g_ownedBuffers[spec.slot] = buffer;
        g_buffers[spec.slot].store(buffer);
    }

    g_textures[kTex_White].store(SolidTexture(kWhite565, 0));
    g_textures[kTex_Black].store(SolidTexture(kBlack565, 0));
    g_textures[kTex_FlatNormal].store(SolidTexture(kFlatNormal565, 0));
    g_textures[kTex_MipLevels].store(MipLevelsTexture());
    g_textures[kTex_Placeholder1].store(SolidTexture(kWhite565, 1));
    g_textures[kTex_Placeholder2].store(SolidTexture(kFlatNormal565, 2));
    g_textures[kTex_Placeholder4].store(SolidTexture(kBlack565, 4));
    // A texture that could not be made is ready with no device texture (and logged by its creation).
    for (std::atomic<qzTexture*>& texture : g_textures)
        all = Made("static texture", texture.load()->deviceTexture != nullptr) && all;
    return all;
}

void qzGpuResources::ReleaseAll() {
    for (uint32_t i = 0; i < kBufferCount; ++i) {
        // The slot is emptied first, so an accessor called from here on gets null and not a
        // deleted buffer.
        g_buffers[i].store(nullptr);
        delete g_ownedBuffers[i];
        g_ownedBuffers[i] = nullptr;
    }
    // The exchange happens before the delete, so IsStatic already answers false for a texture
    // while its destructor runs.
    for (std::atomic<qzTexture*>& texture : g_textures) delete texture.exchange(nullptr);
}

qzGpuBuffer* qzGpuResources::FullScreenQuad() {
    return g_buffers[kBuf_FullScreenQuad].load();
}

qzGpuBuffer* qzGpuResources::TexturedQuad() {
    return g_buffers[kBuf_TexturedQuad].load();
}

// Changes only what TexturedQuad returns. The caller still owns the quad and must keep it alive
// while it is set; the next CreateAll or ReleaseAll takes it out of the slot.
void qzGpuResources::SetTexturedQuad(qzGpuBuffer* quad) {
    g_buffers[kBuf_TexturedQuad].store(quad);
}

qzGpuBuffer* qzGpuResources::FullScreenTriangle() {
    return g_buffers[kBuf_FullScreenTriangle].load();
}

qzGpuBuffer* qzGpuResources::CornerIndices() {
    return g_buffers[kBuf_CornerIndices].load();
}

qzGpuBuffer* qzGpuResources::EmptySkinnedMesh() {
    return g_buffers[kBuf_EmptySkinnedMesh].load();
}

qzGpuBuffer* qzGpuResources::EmptyMesh() {
    return g_buffers[kBuf_EmptyMesh].load();
}

qzTexture* qzGpuResources::White() {
    return g_textures[kTex_White].load();
}

qzTexture* qzGpuResources::Black() {
    return g_textures[kTex_Black].load();
}

qzTexture* qzGpuResources::FlatNormal() {
    return g_textures[kTex_FlatNormal].load();
}

qzTexture* qzGpuResources::MipLevels() {
    return g_textures[kTex_MipLevels].load();
}

// The lowest of the three bits wins: flags 6 gives the placeholder of kind 2, and flags 8 gives
// null.
qzTexture* qzGpuResources::Placeholder(uint32_t flags) {
    if (flags & 1) return g_textures[kTex_Placeholder1].load();
    if (flags & 2) return g_textures[kTex_Placeholder2].load();
    if (flags & 4) return g_textures[kTex_Placeholder4].load();
    return nullptr;
}

bool qzGpuResources::IsStatic(const qzTexture* texture) {
    // Empty slots hold null, so without this test a null texture would match one of them.
    if (!texture) return false;
    for (const std::atomic<qzTexture*>& slot : g_textures)
        if (slot.load() == texture) return true;
    return false;
}
