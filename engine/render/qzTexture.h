// The engine's record of one GPU texture: the default-pool device texture and, while an upload is in
// progress, its system-memory staging texture. Built here: the fields the command stream reads, the
// finishing step of an upload and the release of both textures. Creation (synchronous and with a decode
// job), the format table and the named-texture cache come with the texture work.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"
#include "sys/os/os.h"

class qzTexture {
public:
    // Flags word: placeholder kinds 1, 2 and 4, and 8 for the static texture with a full mip chain.
    static constexpr uint32_t kFlag_FullMipChain = 8;

    // When the texture is neither ready nor waiting for a decode: unlock the staging texture, copy it to
    // the device texture, drop the staging texture and mark the texture ready.
    void FinishUpload();
    // Releases the device and staging textures.
    void ReleaseTextures();
    bool IsReady() const { return sys::AtomicLoad(ready) != 0; }

    sys::gpu::Texture* deviceTexture = nullptr;
    sys::gpu::Texture* stagingTexture = nullptr;
    uint32_t samplerWords[2] = {};
    uint32_t pitch = 0;
    uint32_t width = 0, height = 0;
    uint32_t format = 0;
    uint32_t depth = 1;
    uint32_t levels = 0;
    uint32_t flags = 0;
    uint8_t ready = 0;
    uint8_t decodePending = 0;
    uint8_t srgb = 0;
};
