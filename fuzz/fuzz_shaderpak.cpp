// Arbitrary bytes through the shader table's load on the recording fake device: either as the whole
// shader pak, or as its list "_qzshadersdx9:initstrings.bin" beside a few shaders (the first byte
// chooses). Nothing may be read outside the bytes, and every shader must be gone after ReleaseAll.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/qzShaderCache.h"
#include "engine/render/qzShaderTable.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/gpu/FakeDevice.h"
#include "tools/qzPakWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 22)) return 0;
    static sys::gpu::FakeDevice* device = new sys::gpu::FakeDevice(false, sys::gpu::PresentParams{});
    const bool asList = (data[0] & 1) != 0;
    // Exact-size copies, so the address sanitizer sees any read past the end.
    std::vector<uint8_t> input(data + 1, data + size);
    std::vector<uint8_t> pak;
    if (asList) {
        qzPakWriter writer;
        const std::vector<uint8_t> code = {0, 2, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0};
        for (const char* name : {"_qzshadersdx9:a", "_qzshadersdx9:b", "_qzshadersdx9:plain.vso"})
            writer.Add(name, code);
        writer.Add(qzShaderTable::kListName, input);
        pak = writer.Write();
    } else {
        pak = input;
    }
    uint8_t empty = 0;
    qzResourceManager manager; // no reader: a name no pak holds is missing at once
    qzResourceHandle* handle =
        manager.Acquire(qzShaderTable::kPakName, pak.empty() ? &empty : pak.data(), uint32_t(pak.size()));
    if (!handle || !handle->IsLoaded()) std::abort();
    qzShaderTable::Load(&manager, device);
    qzShaderTable::ReleaseAll(device);
    if (qzShaderCache::VertexShaderCount() != 0 || qzShaderCache::PixelShaderCount() != 0) std::abort();
    device->TakeCalls();
    manager.Release(handle);
    if (manager.HandleCount() != 0) std::abort();
    return 0;
}
