// One texture page of an animation bank. For now only what the command stream reads: whether the
// page's textures exist, under the lock that guards page textures. Loading, quads and release come
// with the animation banks.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

class qzTexture;

class qzAnimPage {
public:
    // Guards every page's textures and its textures-created byte.
    static sys::CriticalSection& TextureLock();

    // Read under TextureLock.
    bool TexturesCreated() const;

    qzTexture* mainTexture = nullptr;
    qzTexture* secondTexture = nullptr;
    uint8_t texturesCreated = 0;
};
