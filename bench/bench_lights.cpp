// The light manager's frame update for 4,000 receivers and 128 lights as a two-core machine runs it
// (two engine workers, so one light worker beside the engine thread: two threads), against the engine
// thread handing out every receiver alone. The scene is the same in both: lights of radius 1 to 5 and
// receivers of half extent 0.25 spread over a 40 x 20 area, every receiver reached by a few lights.
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderable.h"

namespace {

constexpr int kReceivers = 4000;
constexpr int kLights = 128;

class Drawable : public qzRenderable {
public:
    explicit Drawable(const Vec3& centre) {
        layerMask = 1u << qzRenderLayer::kBit_LitScene;
        worldBounds = {centre, {0.25f, 0.25f, 0.25f}};
    }
    void Draw(qzRenderLayer&, qzRenderContext&) override {}
    qzLightReceiver receiver{this, true};
};

class LightScene {
public:
    explicit LightScene(uint32_t engineWorkers) {
        qzLightManager::Init();
        qzLightManager::Start(engineWorkers);
        if (engineWorkers == 0) qzLightManager::Stop(); // the engine thread alone
        camera.view.SetIdentity();
        for (int i = 0; i < kLights; ++i) {
            qzLightTable::SlotRef ref;
            const float color[4] = {1.0f, Next(1.0f), 0.5f, 0.0f};
            qzLightTable::Set(&ref, 1.0f + Next(4.0f), {Next(40.0f), Next(20.0f), 0.0f}, color);
            qzLightTable::Get().flags[ref.index] |= qzLightTable::kFlag_On;
        }
        for (int i = 0; i < kReceivers; ++i)
            drawables.push_back(std::make_unique<Drawable>(Vec3{Next(40.0f), Next(20.0f), 0.0f}));
    }
    ~LightScene() {
        drawables.clear();
        qzLightManager::Stop();
        qzLightManager::Init();
    }
    float Next(float range) {
        seed = seed * 214013u + 2531011u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f * range;
    }

    qzCamera camera;
    std::vector<std::unique_ptr<Drawable>> drawables;
    uint32_t seed = 4242;
};

void Assign(benchmark::State& state, uint32_t engineWorkers) {
    LightScene scene(engineWorkers);
    for (auto _ : state) {
        qzLightManager::Update(&scene.camera);
        benchmark::DoNotOptimize(scene.drawables.back()->receiver.totalCount);
    }
    uint64_t reached = 0;
    for (const auto& d : scene.drawables) reached += d->receiver.lightCount;
    state.counters["lights_per_receiver"] = double(reached) / kReceivers;
    state.counters["light_workers"] = qzLightManager::WorkerCount();
}

void LightAssignEngineThread(benchmark::State& state) {
    Assign(state, 0);
}
void LightAssignWorkers(benchmark::State& state) {
    Assign(state, 2);
}

BENCHMARK(LightAssignEngineThread)->UseRealTime();
BENCHMARK(LightAssignWorkers)->UseRealTime();

QZ_FIGURE(lightAssign, "light-assign-workers-speedup", "LightAssignEngineThread/real_time",
          "LightAssignWorkers/real_time", ">=1.5", "the engine thread alone");

} // namespace
