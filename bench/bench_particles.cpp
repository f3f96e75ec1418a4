// One frame's update of an effect instance holding 20,000 live particles of one kind 3 emitter whose
// property list applies velocity and acceleration over life and an attractor to every particle, as a
// share of the 1/60 s frame budget on one core.
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "engine/particles/qzEmitterKinds.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzPropertyRecord.h"
#include "tools/qzEffectBankWriter.h"

namespace {

constexpr uint32_t kLive = 20000;

void ParticlesUpdate20000(benchmark::State& state) {
    // The capacity keeps kLive particles clear of the early-death rule.
    qzEffectSettings settings = {
        0, 0, 1, 0, 0, 0, int32_t(kLive + kLive / 8), 0x17F, {0.0f, 0.0f, 0.0f}, 1.5f, 3.6f, 0.1f};
    qzParticleEffect effect;
    effect.Init(settings);
    qzAnimatedEmitterSource source;
    source.records[qzAnimatedEmitter::kRate] = PropScalar(float(kLive) * 60.0f / 20.0f);
    source.records[qzAnimatedEmitter::kLifetime] = PropScalar(1.0e6f);
    source.records[qzAnimatedEmitter::kShape] =
        PropComposite(kProp_EllipsoidShape, {0, 0, 0}, {PropVector(2, 2, 2), PropVector(0, 0, 0)});
    source.list.push_back(
        PropComposite(kProp_VelocityOverLife, {0},
                      {PropLinear(kProp_VectorLinear, 1.0f, {{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}, {}})}));
    source.list.push_back(PropComposite(kProp_AccelerationOverLife, {0}, {PropVector(0.0f, -1.0f, 0.0f)}));
    source.list.push_back(PropComposite(kProp_Attractor, {1, 0, 0, 0},
                                        {PropVector(0, 5, 0), PropScalar(3.0f), PropScalar(0.0f)}));
    const std::vector<uint8_t> description = WriteAnimatedDescription(source);
    std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(3, &effect));
    emitter->SetDescription(description.data(), false);
    while (effect.LiveCount() < kLive) emitter->Update(1.0f / 60.0f);
    emitter->active = 0;
    for (auto _ : state) {
        effect.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(effect.Set().positions);
    }
    if (effect.LiveCount() < kLive) state.SkipWithError("particles died during the run");
}

} // namespace

BENCHMARK(ParticlesUpdate20000)->UseRealTime();

QZ_FIGURE_CONST(particlesUpdate, "particles-20000-update-share", "ParticlesUpdate20000/real_time", 1.0 / 60,
                "<0.057", "1/60 s frame budget");
