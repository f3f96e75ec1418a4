// The render thread's static GPU resources (full-screen geometry, small constant textures,
// placeholders). For now only the slot the command stream reads: the textured full-screen quad that is
// the geometry stream of every instanced draw. Creating and releasing the resources (CreateAll,
// ReleaseAll) comes with the GPU-buffer work; until then the slot stays empty unless a caller fills it.
#pragma once

class qzGpuBuffer;

class qzGpuResources {
public:
    // The textured full-screen quad (vertex format 5), or none.
    static qzGpuBuffer* TexturedQuad();
    static void SetTexturedQuad(qzGpuBuffer* quad);
};
