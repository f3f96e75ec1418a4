// The sixteen off-screen render-target slots, owned by the render thread. A target is a colour texture
// drawn into through its top-level surface, or through a separate surface later copied into it.
// Built here: the table, its publication and its release, and what the command stream reads. Creating
// targets (absolute, relative, the six standard ones) comes with the render-target work.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"

class qzRenderTargetTable {
public:
    static constexpr uint32_t kSlotCount = 16;

    struct Entry {
        uint8_t separateSurface = 0; // 1: resolved from its own surface into the texture
        uint32_t width = 0, height = 0;
        float widthScale = 0.0f, heightScale = 0.0f;
        sys::gpu::Surface* surface = nullptr;
        sys::gpu::Texture* texture = nullptr;
    };

    // All slots free; publishes the table.
    qzRenderTargetTable();
    ~qzRenderTargetTable();
    qzRenderTargetTable(const qzRenderTargetTable&) = delete;
    qzRenderTargetTable& operator=(const qzRenderTargetTable&) = delete;

    static qzRenderTargetTable* Instance();

    // The entry of a slot in use, or none (index out of range, slot free).
    Entry* Find(int32_t index);
    // Takes the first free slot (-1 when all are in use) and fills it; the table owns one reference on
    // each object it is given.
    int32_t Adopt(const Entry& entry);
    // Render thread, at its end: unbinds render-target slots 1-3 of the device, releases every target's
    // surface and texture, frees every slot and clears the published table.
    void Release(sys::gpu::Device* device);

private:
    uint8_t m_inUse[kSlotCount] = {};
    Entry m_entries[kSlotCount];
};
