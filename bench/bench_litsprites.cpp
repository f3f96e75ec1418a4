// 2,000 animated, lit sprite quads for one frame on the engine thread, as a share of the 1/60 s frame
// budget: every animation instance updated (its frame advanced, its page requested, its quad placed),
// the light manager's update handing each quad the lights that reach it (one light worker beside the
// engine thread, as on two cores), and the frame recorded through the layers (camera, culling, sort,
// every quad's constants and draw) into a command buffer. The device is the recording fake, so no
// graphics driver's work is counted. Sprites and eight coloured lights of radius 2 to 6 are spread over
// what the camera shows, so every sprite is drawn.
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchReleaseLists.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/gpu/FakeDevice.h"
#include "tools/qzAnimBankWriter.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kLights = 8;
constexpr const char* kBank = "global:bench_sprite.anb";
constexpr uint32_t kContextBytes = 8u << 20;

class LitSpriteFrame {
public:
    LitSpriteFrame() : context(kContextBytes) {
        control.recordCalls = false; // the record is no work of ours
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        ok = device.Create(config);
        device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        qzTransformStack::Reset();
        qzLightManager::Init();
        qzLightManager::Start(2);

        // Four 16 x 16 frames of a walk, a tenth of a second each.
        qzAnimBankSource source;
        for (uint32_t colour : {0xFFF0C030u, 0xFFE0B020u, 0xFFD0A010u, 0xFFE0B020u})
            source.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 16, 16,
                                                                   std::vector<uint32_t>(16 * 16, colour)));
        source.animations = {qzAnimBankWriter::Animation("walk", {0, 1, 2, 3}, 0.1f)};
        bank = qzAnimBankWriter::Write(source);
        held = resources.Acquire(kBank, bank.data(), uint32_t(bank.size()));

        // The area the lit-scene camera shows, so that every sprite is drawn.
        const Vec3 screen = ScreenSize();
        width = screen.x / qzCamera::kPixelsPerUnit - 0.5f;
        height = screen.y / qzCamera::kPixelsPerUnit - 0.5f;
        for (int i = 0; i < kLights; ++i) {
            qzLightTable::SlotRef ref;
            const float colour[4] = {Next(1.0f), Next(1.0f), Next(1.0f), 0.0f};
            qzLightTable::Set(&ref, 2.0f + Next(4.0f), {Next(28.0f) - 14.0f, Next(16.0f) - 8.0f, 0.0f},
                              colour);
            qzLightTable::Get().flags[ref.index] |= qzLightTable::kFlag_On;
        }
        qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_LitScene);
        for (int i = 0; i < kSprites; ++i) {
            auto instance = std::make_unique<qzAnimInstance>(scene);
            instance->PlayByName(kBank, "walk", 0.5f + Next(1.0f));
            instance->local.position = {Place(width), Place(height), Next(1.0f)};
            instance->Quad().quadFlags =
                qzSpriteQuadRenderable::kQuad_Lit | qzSpriteQuadRenderable::kQuad_BlendAlpha;
            instances.push_back(std::move(instance));
        }
        // Every page resident before timing starts.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto& instance : instances) instance->Update(0.0f);
            qzAnimBank::PumpPageLoads();
        }
    }
    ~LitSpriteFrame() {
        instances.clear();
        qzLightManager::Stop();
        qzLightManager::Init();
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        qzBenchRunReleaseLists();
        qzRenderList::FreeLayerPools();
        resources.Release(held);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
        device.Unpublish();
        device.Release();
        sys::gpu::InstallFakeDrivers(nullptr);
    }

    void Frame() {
        for (auto& instance : instances) instance->Update(1.0f / 60.0f);
        qzLightManager::Update(qzRenderList::Layer(qzRenderLayer::kBit_LitScene)->GetCamera());
        context.Rewind();
        context.Reset();
        qzRenderList::PrepareFrame();
        qzRenderList::RecordFrame(context);
    }
    float Place(float extent) { return Next(extent) - extent * 0.5f; }
    float Next(float range) {
        seed = seed * 214013u + 2531011u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f * range;
    }

    sys::gpu::FakeControl control;
    qzRenderDevice device;
    bool ok = false;
    qzResourceManager resources;
    std::vector<uint8_t> bank;
    qzResourceHandle* held = nullptr;
    std::vector<std::unique_ptr<qzAnimInstance>> instances;
    qzRenderContext context;
    uint32_t seed = 777;
    float width = 0.0f, height = 0.0f;
};

void LitSprites2000(benchmark::State& state) {
    LitSpriteFrame frame;
    if (!frame.ok) {
        state.SkipWithError("no render device");
        return;
    }
    frame.Frame();
    for (auto _ : state) {
        frame.Frame();
        benchmark::ClobberMemory();
    }
    uint64_t lights = 0, drawn = 0;
    for (const auto& instance : frame.instances) {
        lights += instance->Quad().receiver.lightCount;
        drawn += !(instance->Quad().flags & qzRenderable::kFlag_Culled) && instance->Quad().PageToDraw();
    }
    state.counters["lights_per_sprite"] = double(lights) / kSprites;
    state.counters["sprites_drawn"] = double(drawn);
    state.counters["bytes_per_frame"] = double(frame.context.Used());
}

BENCHMARK(LitSprites2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

QZ_FIGURE_CONST(litSprites, "lit-sprites-2000-frame-share", "LitSprites2000/real_time", 1.0 / 60, "<0.042",
                "1/60 s frame budget");

} // namespace
