/*
 * Checks how a particle effect stores, ages and removes its particles. The tests spawn into an
 * effect, mostly through SpawnLine, advance it with Update and then read the raw streams through
 * Set. Positions, velocities and remaining times are packed by live index, while a record stays at
 * its slot, and liveSlots leads from the one to the other. Set is held as a reference, so it also
 * shows the state after later calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/particles/qzParticleEffect.h"
#include "tests/engine/particles/ParticleTestSupport.h"

namespace {

using particle_test::Settings;

class qzParticleEffectTest : public particle_test::SeededTest {};

TEST_F(qzParticleEffectTest, CapacityLifetimeAndStepRules) {
    struct Case {
        const char* what;
        qzEffectSettings settings;
        uint32_t before; // long-lived particles spawned first
        uint32_t spawn;  // then these
        Vec3 velocity;
        float lifetime;
        float dt; // one update (none when 0 and update false)
        bool update;
        uint32_t expectLive;
        float expectX; // position x of live particle 0 after the update (NaN: not checked)
        float expectRemaining;
    };
    // A lifetime of -1 in this mode ends at 1.8: the maximum of 2.0 less two steps of 0.1.
    qzEffectSettings lifetimeMode = Settings(50);
    lifetimeMode.lifetimeMode = 1;
    // NaN marks an expectation to skip. It has to be tested with isnan, because NaN compares
    // unequal even to itself.
    const float nan = std::nanf("");
    const Case cases[] = {
        {"100 into capacity 50 with 20 live adds 30",
         Settings(50),
         20,
         100,
         {},
         5.0f,
         0.0f,
         false,
         50,
         nan,
         nan},
        {"50 long-lived at capacity 50 come out as 46",
         Settings(50),
         0,
         50,
         {},
         5.0f,
         0.1f,
         true,
         46,
         nan,
         nan},
        {"a fast particle moves at most the step limit",
         Settings(50),
         0,
         1,
         {1000, 0, 0},
         5.0f,
         0.1f,
         true,
         1,
         2.4f,
         4.9f},
        {"no velocity, no acceleration: no move", Settings(50), 0, 1, {}, 5.0f, 0.1f, true, 1, 0.0f, 4.9f},
        {"remaining exactly 0 dies", Settings(50), 0, 1, {}, 0.5f, 0.5f, true, 0, nan, nan},
        {"a step of 0 moves nothing", Settings(50), 0, 1, {3, 0, 0}, 5.0f, 0.0f, true, 1, 0.0f, 5.0f},
        {"lifetime mode: -1 takes the maximum and ages twice",
         lifetimeMode,
         0,
         1,
         {},
         -1.0f,
         0.1f,
         true,
         1,
         nan,
         1.8f},
    };
    for (const Case& c : cases) {
        auto effect = Instance(c.settings);
        // These go first and take the lowest live indices, so the cases that check particle 0 have
        // none of them. With 20 live, 50 - 20 = 30 of the next 100 still fit.
        SpawnLine(*effect, c.before, {}, 100.0f);
        SpawnLine(*effect, c.spawn, c.velocity, c.lifetime);
        if (c.update) effect->Update(c.dt);
        EXPECT_EQ(effect->LiveCount(), c.expectLive) << c.what;
        const qzParticleSet& set = effect->Set();
        if (!std::isnan(c.expectX)) {
            EXPECT_NEAR(set.positions[0].x, c.expectX, 1e-4f) << c.what;
            // Scaling a zero velocity by its own length would divide 0 by 0; this catches a NaN
            // left behind by the step limit.
            EXPECT_FALSE(std::isnan(set.velocities[0].x)) << c.what;
        }
        if (!std::isnan(c.expectRemaining)) {
            EXPECT_NEAR(set.remaining[0], c.expectRemaining, 1e-5f) << c.what;
        }
    }
}

TEST_F(qzParticleEffectTest, LifetimeModeRecordsTheMaximumLifetime) {
    qzEffectSettings s = Settings(10);
    s.lifetimeMode = 1;
    auto effect = Instance(s);
    SpawnLine(*effect, 1, {}, -1.0f, 2.0f);
    const qzParticleSet& set = effect->Set();
    EXPECT_EQ(set.records[set.liveSlots[0]].lifetime, 2.0f);
    EXPECT_EQ(set.remaining[0], 2.0f);
    // Without lifetime mode the record keeps 0 and the particle dies on the next update.
    auto plain = Instance(Settings(10));
    SpawnLine(*plain, 1, {}, -1.0f, 2.0f);
    EXPECT_EQ(plain->Set().records[0].lifetime, 0.0f);
    plain->Update(0.01f);
    EXPECT_EQ(plain->LiveCount(), 0u);
    EXPECT_FALSE(plain->HasParticles());
}

TEST_F(qzParticleEffectTest, FreedSlotsAreReusedWhileLiveSlotsStayPut) {
    auto effect = Instance(Settings(10));
    qzSpawnScratch& s = qzSpawnScratch::Get();
    const float lifetimes[5] = {1.0f, 0.05f, 1.0f, 0.05f, 1.0f};
    for (uint32_t i = 0; i < 5; ++i) {
        s.positions[i] = {float(i), 0, 0};
        s.velocities[i] = {};
        s.lifetimes[i] = lifetimes[i];
    }
    // Velocities and lifetimes are passed as arguments, while the positions reach Spawn through
    // the shared scratch filled above.
    ASSERT_EQ(effect->Spawn(1.0f, nullptr, 5, s.velocities, s.lifetimes), 5u);
    effect->Update(0.1f);
    const qzParticleSet& set = effect->Set();
    ASSERT_EQ(effect->LiveCount(), 3u);
    // Counts the slots given up by dead particles, here 1 and 3, and not the unused room of 10 - 3
    // = 7.
    EXPECT_EQ(effect->FreeSlots(), 2u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(set.liveSlots[i], 2 * i);
        EXPECT_EQ(set.records[2 * i].spawnSerial, 2 * i); // the record stays with its slot
        EXPECT_EQ(set.positions[i].x, float(2 * i));
    }
    particle_test::SeededTest::SpawnLine(*effect, 3, {}, 1.0f);
    EXPECT_EQ(effect->LiveCount(), 6u);
    // Survivors keep live indices 0 to 2 and the newcomers follow. Two of them fill slots 1 and 3
    // and the third opens slot 5; comparing sets leaves the order of reuse free.
    std::set<uint32_t> fresh = {set.liveSlots[3], set.liveSlots[4], set.liveSlots[5]};
    EXPECT_EQ(fresh, (std::set<uint32_t>{1, 3, 5}));
    // Serials count spawns and not slots: 0 to 4 are used up, so the first newcomer gets 5
    // wherever it lands.
    EXPECT_EQ(set.records[set.liveSlots[3]].spawnSerial, 5u);
}

TEST_F(qzParticleEffectTest, InitRefusesNegativeCapacitiesAndAlwaysKeepsTheLiveSlotList) {
    qzParticleEffect effect;
    // A refused Init leaves an object that can still take calls: Spawn adds 0, and a later Init on
    // it succeeds.
    EXPECT_FALSE(effect.Init(Settings(-1)));
    EXPECT_EQ(particle_test::SeededTest::SpawnLine(effect, 3, {}, 1.0f), 0u);
    EXPECT_TRUE(effect.Init(Settings(4, 0x1)));
    EXPECT_TRUE(effect.StreamFlags() & kStream_Records);
    EXPECT_EQ(particle_test::SeededTest::SpawnLine(effect, 3, {}, 1.0f), 3u);
    effect.Update(0.1f);
    EXPECT_EQ(effect.LiveCount(), 3u); // no lifetime stream: only the capacity rule kills
}

TEST_F(qzParticleEffectTest, RandomTableAndParticleStartValuesStayInTheirRanges) {
    qzParticleEffect effect;
    for (uint32_t i = 0; i < 1024; i += 7) {
        const float v = RandomTableLookup(i, 0.3f);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
        EXPECT_EQ(RandomTableLookup(i, 0.3f), RandomTableLookup(i + 512, 0.3f));
    }
    qzTemplateTracks tracks = {};
    tracks.rotationAxes = 3;
    tracks.scaleXMin = 1.0f;
    tracks.scaleXMax = 2.0f;
    tracks.uniformScale = 1;
    tracks.rotationZBase = 1.0f;
    tracks.rotationZSpread = 0.5f;
    tracks.colourMin[0] = 10;
    tracks.colourMax[0] = 20;
    // The values are random draws, so the bounds are checked over 100 of them. The rotation spread
    // works both ways around the base, from 1.0 - 0.5 to 1.0 + 0.5.
    for (int i = 0; i < 100; ++i) {
        qzParticleRecord record = {};
        effect.RandomizeParticle(&record, tracks);
        EXPECT_EQ(record.axesMask, 6u);
        EXPECT_TRUE(record.scaleX >= 1.0f && record.scaleX <= 2.0f);
        EXPECT_EQ(record.scaleY, record.scaleX);
        EXPECT_TRUE(record.rotation[2] >= 0.5f && record.rotation[2] <= 1.5f);
        EXPECT_TRUE(record.colour[0] >= 10 && record.colour[0] <= 20);
        EXPECT_EQ(record.colour[1], 0);
    }
}

} // namespace
