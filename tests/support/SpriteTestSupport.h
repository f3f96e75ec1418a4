// Shared pieces of the palette, sprite-sheet and tile tests: a resource manager published as engine
// service 9 that serves byte vectors by name, and helpers for reading fake textures back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzResourceManager.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteSheetNode.h"
#include "sys/gpu/gpu.h"

namespace sprite_test {

class ResourceService {
public:
    ResourceService() { qzServices::Set(qzServices::kSlot_ResourceManager, &manager); }
    ~ResourceService() {
        // Scene palettes live for the program: let them go before their resources do.
        ScenePaletteNode::ClearCache();
        SpriteSheetNode::ReleaseSpriteIndexBuffer();
        RunReleases();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    }
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;

    // A loaded handle of name holding a copy of bytes (one reference for the caller).
    qzResourceHandle* Add(const std::string& name, const std::vector<uint8_t>& bytes) {
        m_data.push_back(bytes);
        if (m_data.back().empty()) m_data.back().push_back(0);
        return manager.Acquire(name.c_str(), m_data.back().data(), static_cast<uint32_t>(bytes.size()));
    }

    static void RunReleases() {
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
    }

    qzResourceManager manager;

private:
    std::list<std::vector<uint8_t>> m_data; // stable addresses
};

// The 16-bit texels of a texture's level 0, rows tightly packed; empty without a device texture.
inline std::vector<uint16_t> Texels(const qzTexture& texture) {
    std::vector<uint16_t> texels;
    if (!texture.deviceTexture) return texels;
    sys::gpu::LockedRect locked{};
    if (texture.deviceTexture->LockRect(0, &locked, nullptr, sys::gpu::lock::kReadOnly) !=
        sys::gpu::Result::kOk)
        return texels;
    texels.resize(size_t(texture.width) * texture.height);
    for (uint32_t row = 0; row < texture.height; ++row)
        std::memcpy(texels.data() + size_t(row) * texture.width,
                    static_cast<const uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch),
                    texture.width * 2);
    texture.deviceTexture->UnlockRect(0);
    return texels;
}

} // namespace sprite_test
