// Arbitrary bytes as a movie's ".ivf" through the player and the real VP8 decoder onto the recording
// fake device: nothing may be read outside the bytes, the movie must end once its last frame is due, and
// every plane and picture must be freed once the player and the release lists are done with them.
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Key frames may claim up to 16383 x 16383; such inputs only measure the machine's memory.
bool FramesFitTheFuzzer(const uint8_t* data, size_t size) {
    if (size < qzIvfInfo::kHeaderSize) return true;
    for (size_t at = qzIvfInfo::kHeaderSize; size - at >= qzIvfInfo::kFrameHeaderSize;) {
        uint32_t frameSize = 0;
        std::memcpy(&frameSize, data + at, 4);
        at += qzIvfInfo::kFrameHeaderSize;
        if (frameSize > size - at) break;
        vpx_codec_stream_info_t info{};
        info.sz = sizeof info;
        if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), data + at, frameSize, &info) == VPX_CODEC_OK &&
            uint64_t(info.w) * info.h > 1024u * 1024u)
            return false;
        at += frameSize;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeRenderer renderer;
    if (size > (1u << 20) || !FramesFitTheFuzzer(data, size)) return 0;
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
