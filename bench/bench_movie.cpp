// qzMoviePlayer::Update over a 1280 x 720 VP8 movie, every frame shown and its planes uploaded to the
// recording fake device, against libvpx decoding the same frames alone with the same configuration.
// The release lists run frame by frame as in the engine, so old planes are freed while the movie plays.
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchReleaseLists.h"
#include "engine/core/qzLog.h"
#include "engine/object/qzMoviePlayer.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzMovieRenderable.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/sound/qzSoundSystem.h"
#include "sys/gpu/FakeDevice.h"
#include "sys/os/os.h"

namespace {

const std::vector<uint8_t>& LargeMovie() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(std::string(QZ_MOVIE_FIXTURES) + "/large.ivf", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

void Quiet(const char*) {}

// Opens the movie and updates it frame by frame to its end; the planes go to the render device
// published now, if any (without one each plane's creation is refused at once).
uint32_t PlayThrough(const std::vector<uint8_t>& movie) {
    qzMovieRenderable* picture = nullptr;
    uint32_t frames = 0;
    {
        qzMoviePlayer player;
        player.OpenData(movie.data(), movie.size(), nullptr, 0);
        picture = player.Renderable();
        while (!player.Ended()) {
            player.Update(1.0f / 30.0f);
            // As the frame loop does: the next frame queues into the list of two frames back, whose
            // objects the GPU worker has freed by then.
            if (qzRenderDevice* device = qzRenderDevice::Instance()) {
                device->FlipUpdateFrameIndex();
                qzGpuReleaseList::Current().Run();
                qzGpuReleaseList::Current().Rewind();
            }
        }
        frames = player.FramesShown();
    }
    if (picture && picture->layerMask)
        picture->Draw(*qzRenderLayer::FromBit(qzRenderLayer::kBit_Movie), qzRenderContext::Current());
    qzBenchRunReleaseLists();
    return frames;
}

void MovieUpdate720p(benchmark::State& state) {
    const std::vector<uint8_t>& movie = LargeMovie();
    if (movie.size() <= qzIvfInfo::kHeaderSize) {
        state.SkipWithError("no movie fixture");
        return;
    }
    sys::gpu::FakeControl control;
    control.recordCalls = false; // the record is no work of ours
    sys::gpu::InstallFakeDrivers(&control);
    qzRenderConfig config;
    config.word480p = true;
    qzRenderDevice device;
    if (!device.Create(config)) {
        state.SkipWithError("no fake render device");
        return;
    }
    device.Publish();
    GetSoundSystem()->Init(sys::sound::kOutput_Manual);
    qzSetPrintHook(&Quiet);
    uint32_t frames = 0;
    for (auto _ : state) {
        frames = PlayThrough(movie);
    }
    state.counters["frames"] = frames;
    qzSetPrintHook(nullptr);
    GetSoundSystem()->Shutdown();
    device.Unpublish();
    device.Release();
    sys::gpu::InstallFakeDrivers(nullptr);
}
BENCHMARK(MovieUpdate720p)->Unit(benchmark::kMillisecond);

// The same without a device: the decoding and pacing alone, to tell them from the fake's uploads.
void MovieUpdate720pNoDevice(benchmark::State& state) {
    const std::vector<uint8_t>& movie = LargeMovie();
    GetSoundSystem()->Init(sys::sound::kOutput_Manual);
    qzSetPrintHook(&Quiet);
    uint32_t frames = 0;
    for (auto _ : state) frames = PlayThrough(movie);
    state.counters["frames"] = frames;
    qzSetPrintHook(nullptr);
    GetSoundSystem()->Shutdown();
}
BENCHMARK(MovieUpdate720pNoDevice)->Unit(benchmark::kMillisecond);

void MovieDecodeOnly720p(benchmark::State& state) {
    const std::vector<uint8_t>& movie = LargeMovie();
    qzIvfInfo info;
    if (!qzReadIvfHeader(movie.data(), movie.size(), &info)) {
        state.SkipWithError("no movie fixture");
        return;
    }
    uint32_t frames = 0;
    for (auto _ : state) {
        vpx_codec_ctx_t decoder{};
        vpx_codec_dec_cfg_t cfg{};
        cfg.threads = std::clamp(sys::ProcessorCount(), 1u, 12u);
        cfg.w = 1280;
        cfg.h = 720;
        vpx_codec_dec_init(&decoder, vpx_codec_vp8_dx(), &cfg, 0);
        frames = 0;
        for (const uint8_t* at = info.frames; info.end - at >= qzIvfInfo::kFrameHeaderSize;) {
            const uint32_t size = uint32_t(at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24);
            at += qzIvfInfo::kFrameHeaderSize;
            if (size > size_t(info.end - at)) break;
            vpx_codec_decode(&decoder, at, size, nullptr, 0);
            at += size;
            vpx_codec_iter_t iter = nullptr;
            if (const vpx_image_t* image = vpx_codec_get_frame(&decoder, &iter)) {
                benchmark::DoNotOptimize(image->planes[0]);
                ++frames;
            }
        }
        vpx_codec_destroy(&decoder);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(MovieDecodeOnly720p)->Unit(benchmark::kMillisecond);

} // namespace

QZ_FIGURE(movieUpdate, "movie-update-vs-vp8-decode", "MovieUpdate720p", "MovieDecodeOnly720p", "<=1.15",
          "libvpx decoding the same frames");
