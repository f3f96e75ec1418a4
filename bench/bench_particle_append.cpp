// One frame's hand-over of 50 effect instances of 2,000 live particles each to their render groups
// (ten groups of five templates), written into the groups' instance buffers, then each emitter node's
// instanced draw recorded, as a share of the 1/60 s frame budget on one core. The buffers are created
// on the recording device.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchReleaseLists.h"
#include "engine/core/qzEngineServices.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTexture.h"
#include "sys/gpu/FakeDevice.h"

namespace {

constexpr uint32_t kEffects = 50;
constexpr uint32_t kPerGroup = 5;
constexpr uint32_t kParticles = 2000;

qzDynamicBufferList* g_buffers = nullptr;
qzDynamicBufferList* Buffers() {
    return g_buffers;
}

class AppendFrame {
public:
    AppendFrame() {
        control.recordCalls = false; // the record is no work of ours
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        ok = device.Create(config);
        device.Publish();
        g_buffers = &buffers;
        qzEngineServices::Get().dynamicBuffers = &Buffers;
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        layer = qzRenderList::Layer(qzRenderLayer::kBit_Particles);
        texture.ready = 1;

        ParticleGroupDesc desc;
        desc.framesA.cells1 = 4;
        desc.framesA.cells2 = 4;
        desc.frameMode = 2;
        desc.orientMode = 2; // the previous-position pass too
        for (uint32_t g = 0; g < kEffects / kPerGroup; ++g)
            groups.emplace_back(static_cast<qzParticleRenderGroup*>(
                qzCreateParticleRenderer(nullptr, desc, kParticles * kPerGroup)));
        for (auto& group : groups) group->textureA = &texture;
        const qzEffectSettings settings = {
            0,    0,    0,   0, 0, 0, int32_t(kParticles + kParticles / 8), 0x17F, {0.0f, 0.0f, 0.0f},
            1.5f, 3.6f, 0.0f};
        qzSpawnScratch& s = qzSpawnScratch::Get();
        for (uint32_t e = 0; e < kEffects; ++e) {
            auto effect = std::make_unique<qzParticleEffect>();
            effect->Init(settings);
            effect->serial = int32_t(e);
            effect->SetRenderGroup(groups[e / kPerGroup].get());
            std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(0, effect.get()));
            emitter->active = 0;
            for (uint32_t done = 0; done < kParticles;) {
                const uint32_t n = std::min(kParticles - done, qzSpawnScratch::kCapacity);
                for (uint32_t i = 0; i < n; ++i) {
                    s.positions[i] = {float(i % 97), float(e), float(i % 13)};
                    s.velocities[i] = {1.0f, 2.0f, 0.0f};
                    s.lifetimes[i] = 1.0e6f;
                }
                done += effect->Spawn(1.0e6f, emitter.get(), n, s.velocities, s.lifetimes);
            }
            effect->Update(0.0f); // the node's flags
            effects.push_back(std::move(effect));
            emitters.push_back(std::move(emitter));
        }
    }
    ~AppendFrame() {
        for (auto& effect : effects) effect->SetRenderGroup(nullptr);
        emitters.clear();
        effects.clear();
        groups.clear();
        qzRenderList::FreeLayerPools();
        qzBenchRunReleaseLists();
        qzEngineServices::Get().dynamicBuffers = nullptr;
        g_buffers = nullptr;
        device.Unpublish();
        device.Release();
        sys::gpu::InstallFakeDrivers(nullptr);
    }

    uint32_t Frame() {
        for (auto& group : groups) group->BeginFrame();
        for (auto& emitter : emitters) emitter->renderNode->frameParticleCount = 0;
        for (auto& effect : effects) effect->RenderGroup()->AppendParticles(1.0f / 60.0f, effect->Set());
        context.Rewind();
        context.Reset();
        for (auto& emitter : emitters) emitter->renderNode->Draw(*layer, context);
        uint32_t used = 0;
        for (auto& group : groups) used += group->used;
        return used;
    }

    sys::gpu::FakeControl control;
    qzRenderDevice device;
    qzDynamicBufferList buffers;
    qzRenderLayer* layer = nullptr;
    qzTexture texture;
    qzRenderContext context;
    bool ok = false;
    std::vector<std::unique_ptr<qzParticleRenderGroup>> groups;
    std::vector<std::unique_ptr<qzParticleEffect>> effects;
    std::vector<std::unique_ptr<qzParticleEmitterBase>> emitters;
};

void ParticlesAppend50x2000(benchmark::State& state) {
    AppendFrame frame;
    if (!frame.ok) {
        state.SkipWithError("no render device");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(frame.Frame());
    const uint32_t written = frame.Frame();
    uint32_t draws = 0;
    for (const uint8_t* at = frame.context.Start(); at < frame.context.Cursor();) {
        const uint32_t size = qzCommandRecordSize(at, uint32_t(frame.context.Cursor() - at));
        if (size == 0) break;
        uint32_t code;
        std::memcpy(&code, at, 4);
        draws += code == kCmd_DrawIndexed;
        at += size;
    }
    if (draws != kEffects) {
        std::fprintf(stderr, "%u draws recorded\n", draws);
        state.SkipWithError("not every node's draw was recorded");
    }
    if (written != kEffects * kParticles) {
        std::fprintf(stderr, "%u particles written\n", written);
        state.SkipWithError("not every particle was written");
    }
}

} // namespace

BENCHMARK(ParticlesAppend50x2000)->UseRealTime();

QZ_FIGURE_CONST(particlesAppend, "particles-50x2000-append-share", "ParticlesAppend50x2000/real_time",
                1.0 / 60, "<0.057", "1/60 s frame budget");
