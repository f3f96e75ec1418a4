// Shared set-up of the particle tests: a seeded per-thread generator and instances with chosen
// settings.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/qzRandom.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "sys/os/os.h"

namespace particle_test {

inline int64_t FixedCounter() {
    return 987654;
}

// Defaults without gravity or drag, every stream but the sub-emitters.
inline qzEffectSettings Settings(int32_t capacity, uint32_t streams = 0x17F) {
    qzEffectSettings s = {0, 0, 0, 0, 0, 0, capacity, int32_t(streams), {0.0f, 0.0f, 0.0f}, 1.5f, 3.6f, 0.0f};
    return s;
}

class SeededTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::SetClockForTest(&FixedCounter, 1000000);
        SeedThreadRandom();
    }
    void TearDown() override { sys::SetClockForTest(nullptr, 0); }

    static std::unique_ptr<qzParticleEffect> Instance(const qzEffectSettings& settings) {
        auto effect = std::make_unique<qzParticleEffect>();
        EXPECT_TRUE(effect->Init(settings));
        return effect;
    }

    // n particles at x = 0, 1, 2, ... with the velocity and lifetime given.
    static uint32_t SpawnLine(qzParticleEffect& effect, uint32_t n, const Vec3& velocity, float lifetime,
                              float maxLifetime = 2.0f, qzParticleEmitterBase* emitter = nullptr) {
        qzSpawnScratch& s = qzSpawnScratch::Get();
        for (uint32_t i = 0; i < n; ++i) {
            s.positions[i] = {float(i), 0.0f, 0.0f};
            s.velocities[i] = velocity;
            s.lifetimes[i] = lifetime;
        }
        return effect.Spawn(maxLifetime, emitter, n, s.velocities, s.lifetimes);
    }
};

} // namespace particle_test
