// Arbitrary bytes as a movie's ".ivf" through the player and the real VP8 decoder onto the recording
// fake device: nothing may be read outside the bytes, the movie must end once its last frame is due, and
// every plane and picture must be freed once the player and the release lists are done with them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/object/qzMoviePlayer.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzMovieRenderable.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/sound/qzSoundSystem.h"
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
        // The sound track's stream (of length 0 here) needs the sound system, without a device.
        if (!GetSoundSystem()->Init(sys::sound::kOutput_Manual)) std::abort();
    }
    sys::gpu::FakeControl control;
    qzRenderDevice device;
    sys::gpu::FakeDevice* fake = nullptr;
};

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeRenderer renderer;
    // Key frames that claim up to 16383 x 16383 reach the player, whose frame cap refuses them.
    if (size > (1u << 20)) return 0;
    qzSetPrintHook(&Quiet);
    // An exact-size copy, so the address sanitizer sees any read past the end.
    std::vector<uint8_t> bytes(data, data + size);
    const size_t live = renderer.fake->LiveObjects();

    qzMovieRenderable* picture = nullptr;
    {
        qzMoviePlayer player;
        player.OpenData(bytes.data(), bytes.size(), nullptr, 0);
        picture = player.Renderable();
        // A step past the latest time a timestamp can name: the second update reads every frame left.
        for (int update = 0; update < 3 && !player.Ended(); ++update) player.Update(1e10f);
        if (!player.Ended()) std::abort();
    }
    if (picture && picture->layerMask)
        picture->Draw(*qzRenderLayer::FromBit(qzRenderLayer::kBit_Movie), qzRenderContext::Current());
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
    if (renderer.fake->LiveObjects() != live) std::abort();
    renderer.fake->TakeCalls();
    qzSetPrintHook(nullptr);
    return 0;
}
