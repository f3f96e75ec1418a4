// One step of a 2D particle set holding 4,096 live particles (frames by age, acceleration, scale speed,
// spin), against a memcpy of the same particle records.
#include <cstring>
#include <vector>

#include "bench/qzBench.h"
#include "game/core/GameRandom.h"
#include "game/world/Particles2D.h"

namespace {

constexpr uint16_t kParticles = 4096;

void FillSet(Particles2D& set) {
    GameSrand(1);
    set.InitSimulation(kParticles, 8);
    set.rate = kParticles * kFixedOne;
    set.killMode = Particles2D::kKill_Faded; // no fade step: nobody dies during the run
    set.lifetimeMin = 40000;
    set.lifetimeMax = 60000;
    set.acceleration = {0, -128};
    set.scaleVelocityBox[0] = set.scaleVelocityBox[1] = -8;
    set.scaleVelocityBox[2] = set.scaleVelocityBox[3] = 8;
    set.spinMin = -64;
    set.spinMax = 64;
    set.Step();
    set.rate = 0;
}

void Particles2DStep4096(benchmark::State& state) {
    Particles2D set;
    FillSet(set);
    for (auto _ : state) {
        set.Step();
        benchmark::DoNotOptimize(set.particles.data());
        benchmark::ClobberMemory();
    }
    if (set.LiveCount() != kParticles) state.SkipWithError("particles ended during the run");
}

void Particles2DMemcpy4096(benchmark::State& state) {
    Particles2D set;
    FillSet(set);
    std::vector<Particle2D> copy(kParticles);
    for (auto _ : state) {
        std::memcpy(static_cast<void*>(copy.data()), set.particles.data(), kParticles * sizeof(Particle2D));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(Particles2DStep4096);
BENCHMARK(Particles2DMemcpy4096);

QZ_FIGURE(particles2dStep, "particles2d-step-4096-vs-memcpy", "Particles2DStep4096", "Particles2DMemcpy4096",
          "<=5.8", "memcpy");
