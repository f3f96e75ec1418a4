// The sixteen off-screen render-target slots, owned by the render thread (the render-thread object
// creates the table and publishes it). A target is a colour texture drawn into either directly through
// its top-level surface, or through a separate surface that a resolve (command 29) copies into the
// texture. Layers name targets by slot index; -1 stands for the back buffer. Targets are never resized:
// a change of back-buffer size takes a relaunch.
//
// Creation runs on the engine thread while the render thread runs (the device is multithreaded); the
// release at the render thread's end.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"

class qzRenderTargetTable {
public:
    static constexpr uint32_t kSlotCount = 16;
    static constexpr uint32_t kFormatCount = 5;
    static constexpr uint32_t kStandardCount = 6;

    // The standard targets' slots (CreateStandardTargets makes them in this order into an empty table).
    enum StandardTarget : int32_t {
        kTarget_BackBuffer = -1,
        kTarget_Quarter = 0,     // a quarter of the back buffer each way
        kTarget_Scene = 1,       // the scene and lit-scene layers draw here
        kTarget_Frame = 2,       // every later layer up to the final blit; what a screenshot captures
        kTarget_PostA = 3,       // a quarter each way, for the post effects
        kTarget_PostB = 4,       // the same
        kTarget_QuarterWide = 5, // a quarter wide, the back buffer's height
    };

    struct Entry {
        uint8_t separateSurface = 0; // 1: resolved from its own surface into the texture
        uint32_t width = 0, height = 0;
        float widthScale = 0.0f, heightScale = 0.0f; // 0 for an absolute size
        sys::gpu::Surface* surface = nullptr;        // what the device renders into
        sys::gpu::Texture* texture = nullptr;        // what is drawn from (command 13)
    };

    // All slots free; publishes the table.
    qzRenderTargetTable();
    ~qzRenderTargetTable();
    qzRenderTargetTable(const qzRenderTargetTable&) = delete;
    qzRenderTargetTable& operator=(const qzRenderTargetTable&) = delete;

    static qzRenderTargetTable* Instance();

    // The device format of a render-target format index (0, 1 and 4 A8R8G8B8, 2 X8R8G8B8, 3
    // A16B16G16R16F); kUnknown outside 0-4.
    static sys::gpu::Format FormatOf(uint32_t formatIndex);

    // Takes the first free slot and creates a texture of that size with one level as a render target,
    // plus, with the separate flag, a render-target surface of the same size and format (else the
    // surface is the texture's level 0). Returns the slot, or -1 with a log line when every slot is in
    // use, the format index is unknown, there is no render device or the device refuses (the slot then
    // stays free).
    int32_t CreateAbsolute(uint32_t width, uint32_t height, uint32_t formatIndex, bool separate);
    // As CreateAbsolute with the back buffer's size times the scales (each product plus 0.5, truncated,
    // in f32); the entry keeps the scales.
    int32_t CreateRelative(float widthScale, float heightScale, uint32_t formatIndex, bool separate);
    // The six standard targets into slots 0-5 (see StandardTarget), none with a separate surface. False
    // when one could not be made.
    bool CreateStandardTargets();

    // The entry of a slot in use, or none (index out of range, slot free).
    Entry* Find(int32_t index);
    // Takes the first free slot (-1 when all are in use) and fills it; the table owns one reference on
    // each object it is given.
    int32_t Adopt(const Entry& entry);
    // Render thread, at its end: unbinds render-target slots 1-3 of the device (slot 0 always keeps a
    // surface; the last frame left the back buffer there), releases every target's surface and texture,
    // frees every slot and clears the published table.
    void Release(sys::gpu::Device* device);

private:
    int32_t Create(uint32_t width, uint32_t height, uint32_t formatIndex, bool separate);

    uint8_t m_inUse[kSlotCount] = {};
    Entry m_entries[kSlotCount];
};
