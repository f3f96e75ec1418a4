// Loads arbitrary bytes as a ".tex" file through the texture cache onto the recording fake device:
// nothing may be read outside the bytes, every texture must end ready (filled or missing), and
// everything made must be destroyed again once the cache and the release lists are done with it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzTextureCache.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/gpu/FakeDevice.h"

namespace {

struct FakeRenderer {
    FakeRenderer() {
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        if (!device.Create(config)) std::abort();
        device.Publish();
        fake = control.lastDevice;
    }
    sys::gpu::FakeControl control;
    qzRenderDevice device;
    sys::gpu::FakeDevice* fake = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeRenderer renderer;
    if (size > (1u << 20)) return 0;
    // An exact-size copy, so the address sanitizer sees any read past the end.
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t empty = 0;
    const size_t live = renderer.fake->LiveObjects();

    qzResourceManager manager;
    qzResourceHandle* file =
        manager.Acquire("fuzz:a.tex", size ? bytes.data() : &empty, static_cast<uint32_t>(size));
    {
        qzTextureCache cache(&manager);
        qzTexture* texture = cache.Acquire("fuzz:a.tex");
        if (!texture) std::abort();
        cache.FinishUploads();
        if (!texture->IsReady() || cache.PendingCount() != 0) std::abort();
        if (texture->deviceTexture && cache.ByteTotal() != texture->ByteSize()) std::abort();
        // Released and pushed out by a second texture: the first goes through the release list.
        cache.Release("fuzz:a.tex");
        cache.SetBudget(0);
        if (cache.Acquire("fuzz:a.tex") != texture) std::abort();
        cache.Release("fuzz:a.tex");
        cache.Acquire("fuzz:b.tex"); // missing: logs, takes no memory, makes room by evicting
        cache.Release("fuzz:b.tex");
    }
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
    manager.Release(file);
    if (manager.HandleCount() != 0) std::abort();
    if (renderer.fake->LiveObjects() != live) std::abort();
    renderer.fake->TakeCalls();
    return 0;
}
