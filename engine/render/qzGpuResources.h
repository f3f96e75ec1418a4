// The render thread's static GPU resources: full-screen geometry, the corner-index and empty mesh
// buffers, small constant textures and the placeholder textures of decoding textures. Created on the
// render thread before the shaders load and released when it ends; in between every accessor returns
// the same object from any thread. The instancing quad (the geometry stream of every instanced draw)
// is the textured full-screen quad.
#pragma once

#include <cstdint>

class qzGpuBuffer;
class qzTexture;

class qzGpuResources {
public:
    // Render thread: creates every resource. False, with a log line, when one could not be made; the
    // others exist all the same and ReleaseAll releases them.
    static bool CreateAll();
    // Render thread, at its end (the GPU has finished every frame): deletes every resource.
    static void ReleaseAll();

    // Format 0, six vertices: two triangles over clip space (drawn by the fades).
    static qzGpuBuffer* FullScreenQuad();
    // Format 5 (position, uv), six 20-byte vertices over clip space, uv (0, 0) top left. The geometry
    // stream of every instanced draw, and the post pass's quad.
    static constexpr int32_t kTexturedQuadFormat = 5;   // the textured quad's vertex format
    static constexpr int32_t kCornerIndicesFormat = 33; // the corner-index buffer's
    static qzGpuBuffer* TexturedQuad();
    // Tests stand in their own instancing quad; CreateAll and ReleaseAll set it too.
    static void SetTexturedQuad(qzGpuBuffer* quad);
    // Format 5, three vertices: one triangle covering clip space, uv 0..1 over the screen (the final
    // blit).
    static qzGpuBuffer* FullScreenTriangle();
    // Format 33, four vertices whose words are 0, 1, 2, 3 (the corner of an instanced quad).
    static qzGpuBuffer* CornerIndices();
    // One vertex of zeros in format 20 (skinned mesh) and in format 9 (mesh).
    static qzGpuBuffer* EmptySkinnedMesh();
    static qzGpuBuffer* EmptyMesh();

    // 4 x 4 DXT1 textures: solid white, solid black, and the flat normal (565 colour 0x7BFF).
    static qzTexture* White();
    static qzTexture* Black();
    static qzTexture* FlatNormal();
    // 32 x 32 DXT1 with four levels coloured blue, green, yellow and red from the largest down; texture
    // flag 8.
    static qzTexture* MipLevels();
    // The placeholder of texture kind 1, 2 or 4 (the first of those bits set in flags), carrying that
    // flag: neutral values while the real texture decodes (1 white, 2 the flat normal, 4 black). None
    // when flags name no kind or the resources do not exist.
    static qzTexture* Placeholder(uint32_t flags);
    // True for any texture above: such textures are never queued for release.
    static bool IsStatic(const qzTexture* texture);
};

// The name the user-interface and particle code know these resources by.
using SharedGpuResources = qzGpuResources;
