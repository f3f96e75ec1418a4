/*
 * Checks how the emitter kinds turn a description and a time step into particles of an effect. A
 * test makes an effect instance, creates an emitter on it by kind number, hands over a description
 * and calls Update, then reads the live count, positions or velocities from the effect. Emitters
 * spawn in their own Update, while the effect's Update ages and moves what is there, so tests call
 * just the one they need. Random spreads are set to zero where an exact count is expected. Kind 3
 * is driven by lists of property records, and several tests cover their order, editing and limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/particles/qzEmitterKinds.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzPropertyRecord.h"
#include "tests/engine/particles/ParticleTestSupport.h"
#include "tools/qzEffectBankWriter.h"

namespace {

using particle_test::Settings;

// Gives these tests their own suite name on top of the shared fixture, which fixes the clock and
// seeds the thread's generator before each test.
class qzEmitterKindsTest : public particle_test::SeededTest {};

// The description is passed by address with the copy flag off, so callers declare d before the
// emitter and keep it for as long as the emitter is used.
template <typename D>
std::unique_ptr<qzParticleEmitterBase> Make(int32_t kind, qzParticleEffect* effect, const D& d) {
    std::unique_ptr<qzParticleEmitterBase> e(qzCreateEmitter(kind, effect));
    e->SetDescription(reinterpret_cast<const uint8_t*>(&d), false);
    return e;
}

TEST_F(qzEmitterKindsTest, BatchesSplitTheFrameCountWithTheCarryFirst) {
    float carry = 0.0f;
    int32_t batches = 0;
    float share = 0.0f;
    // A frame count of 3.6 over three batches is 1.2 each. The first rounds up to 2 and leaves
    // -0.8, the next has 0.4, gives 1 and leaves -0.6, and the last has 0.6, gives 1 and leaves
    // -0.4. Four particles come out, and the next frame starts with the debt.
    SplitBatches(3.6f, 0, &carry, &batches, &share);
    ASSERT_EQ(batches, 3);
    std::vector<uint32_t> counts;
    for (int32_t b = 0; b < batches; ++b) counts.push_back(BatchCount(share, &carry, kMaxBatch));
    EXPECT_EQ(counts, (std::vector<uint32_t>{2, 1, 1}));
    EXPECT_NEAR(carry, -0.4f, 1e-5f);

    // The same through a kind 1 emitter: 36 per second for 0.1 s.
    auto effect = Instance(Settings(100));
    qzConeStreamDescription d;
    d.batches = 0;
    d.rate = 36.0f;
    // With no spread the rate is exactly 36, so the random generator can't change the count.
    d.rateSpread = 0.0f;
    auto emitter = Make(1, effect.get(), d);
    emitter->Update(0.1f);
    EXPECT_EQ(effect->LiveCount(), 4u);
    EXPECT_NEAR(emitter->carry, -0.4f, 1e-4f);
}

TEST_F(qzEmitterKindsTest, ConeBurstEmitsItsBatchesOnceUntilRearmed) {
    auto effect = Instance(Settings(1000));
    qzConeBurstDescription d;
    // 100 over 3 batches gives 33 each, so 99 particles come out and the remainder is dropped. Of
    // the five updates below only the first emits.
    d.count = 100;
    d.batches = 3;
    d.lifetime = 10.0f;
    auto emitter = Make(2, effect.get(), d);
    for (int i = 0; i < 5; ++i) emitter->Update(1.0f / 60.0f);
    EXPECT_EQ(effect->LiveCount(), 99u);
    // Setting the description again rearms the burst, so the next update adds another 99.
    emitter->SetDescription(reinterpret_cast<const uint8_t*>(&d), false);
    emitter->Update(1.0f / 60.0f);
    EXPECT_EQ(effect->LiveCount(), 198u);

    // A batch larger than the spawn scratch is clamped to it.
    auto big = Instance(Settings(5000));
    // The effect has room for 5000, so what limits this batch of 4000 is the spawn scratch and not
    // the effect's capacity.
    d.count = 4000;
    d.batches = 1;
    auto bigEmitter = Make(2, big.get(), d);
    bigEmitter->Update(0.01f);
    EXPECT_EQ(big->LiveCount(), qzSpawnScratch::kCapacity);
}

TEST_F(qzEmitterKindsTest, DirectionTable) {
    // A quarter turn in radians.
    const float half = 1.5707964f;
    struct Case {
        int32_t mode;
        float dx, dy, a, b;
        Vec3 expected;
    };
    // In modes 0 and 1 a row turns by one angle at most, so a wrong axis or sign shows up
    // directly. For example, (0, 1, 0) turned a quarter about X must give (0, 0, 1).
    const Case cases[] = {
        {0, 0.0f, 1.0f, 0.0f, 0.0f, {0, 1, 0}},  {0, 0.0f, 1.0f, half, 0.0f, {0, 0, 1}}, // about X by A
        {0, 1.0f, 0.0f, 0.0f, half, {0, 0, -1}},                                         // then about Y by B
        {1, 1.0f, 0.0f, half, 0.0f, {0, 0, -1}},                                         // about Y by A
        {1, 0.0f, 1.0f, 0.0f, half, {0, 0, 1}},                                          // then about X by B
        {2, 1.0f, 1.0f, 0.3f, 0.3f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Vec3 d = EmitterDirection(c.mode, c.dx, c.dy, c.a, c.b);
        // The angle is a rounded pi / 2, so sine and cosine miss 0 and 1 by a little and the
        // comparison needs a tolerance.
        EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.mode;
        EXPECT_NEAR(d.y, c.expected.y, 1e-5f) << c.mode;
        EXPECT_NEAR(d.z, c.expected.z, 1e-5f) << c.mode;
    }
    // A cone of 0 with direction (0, 1) and no angles emits straight along Y; mode 2 stands still.
    for (int32_t mode : {0, 2}) {
        auto effect = Instance(Settings(500));
        qzConeStreamDescription d;
        // Without a cone there is no sideways spread, which is why x and z can be compared with
        // exactly zero below.
        d.aim.coneAngle = 0.0f;
        d.aim.directionMode = mode;
        auto emitter = Make(1, effect.get(), d);
        emitter->Update(0.1f);
        // Stops the test if nothing was spawned; the loop over the particles would otherwise pass
        // without checking one.
        ASSERT_GT(effect->LiveCount(), 0u);
        for (uint32_t i = 0; i < effect->LiveCount(); ++i) {
            const Vec3 v = effect->Set().velocities[i];
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(v.z, 0.0f);
            EXPECT_TRUE(mode == 0 ? v.y > 0.0f : v.y == 0.0f);
        }
    }
}

TEST_F(qzEmitterKindsTest, AnimatedBurstWithLoopPeriodFiresOncePerSecond) {
    auto effect = Instance(Settings(1000));
    qzAnimatedEmitterSource source;
    // A rate of zero leaves the burst as the only source, and the lifetime of 100 keeps particles
    // alive, so the counts add up from one second to the next.
    source.records[qzAnimatedEmitter::kRate] = PropScalar(0.0f);
    source.records[qzAnimatedEmitter::kLifetime] = PropScalar(100.0f);
    source.list.push_back(PropComposite(kProp_Burst, {0, 0}, {PropScalar(0.5f), PropScalar(10.0f)}));
    source.list.push_back(PropComposite(kProp_LoopPeriod, {0}, {PropScalar(1.0f)}));
    const std::vector<uint8_t> description = WriteAnimatedDescription(source);
    std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(3, effect.get()));
    emitter->SetDescription(description.data(), false);
    EXPECT_EQ(emitter->PropertyCount(), 2u);
    std::vector<uint32_t> perSecond;
    for (int second = 0; second < 3; ++second) {
        // 1/64 is exact in binary, so 64 frames add up to exactly one second and each round holds
        // one burst, the one at 0.5.
        for (int frame = 0; frame < 64; ++frame) emitter->Update(1.0f / 64.0f);
        perSecond.push_back(effect->LiveCount());
    }
    EXPECT_EQ(perSecond, (std::vector<uint32_t>{10, 20, 30}));
}

TEST_F(qzEmitterKindsTest, AnimatedDescriptionRoundTripsAndEditsItsList) {
    qzAnimatedEmitterSource source;
    source.header.duration = 3.0f;
    source.records[qzAnimatedEmitter::kShape] =
        PropComposite(kProp_CylinderShape, {1, 0, 0, 0, 0},
                      {PropScalar(1.0f), PropScalar(2.0f), PropScalar(0.5f), PropVector(0.1f, 0.1f, 0.1f)});
    source.list.push_back(PropComposite(kProp_VelocityOverLife, {0}, {PropVector(0, 1, 0)}));
    source.list.push_back(PropComposite(kProp_Attractor, {1, 0, 0, 0},
                                        {PropVector(0, 0, 0), PropScalar(2.0f), PropScalar(0.0f)}));
    const std::vector<uint8_t> description = WriteAnimatedDescription(source);
    auto effect = Instance(Settings(10));
    std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(3, effect.get()));
    // The result tells whether the emitter made its own copy: false here, true for the copy at the
    // end of the test.
    EXPECT_FALSE(emitter->SetDescription(description.data(), false));
    ASSERT_EQ(emitter->DescriptionSize(), description.size());
    // Filled with 0xEE so that a byte GetDescription doesn't write makes the comparison fail.
    std::vector<uint8_t> written(description.size(), 0xEE);
    emitter->GetDescription(written.data());
    EXPECT_EQ(written, description);

    // The two records trade places, so the attractor is now first. A move to the same index does
    // nothing and reports false.
    EXPECT_TRUE(emitter->MoveProperty(0, 1));
    EXPECT_FALSE(emitter->MoveProperty(1, 1));
    EXPECT_EQ(emitter->renderNode->properties[0]->type, uint32_t(kProp_Attractor));
    EXPECT_TRUE(emitter->RemoveProperty(0));
    EXPECT_EQ(emitter->PropertyCount(), 1u);
    EXPECT_EQ(emitter->renderNode->properties[0]->type, uint32_t(kProp_VelocityOverLife));
    EXPECT_TRUE(emitter->RemoveProperty(0));
    // The list is empty by now, so there is nothing left to remove.
    EXPECT_FALSE(emitter->RemoveProperty(0));

    // With the copy flag every record is a fresh default the emitter owns.
    std::unique_ptr<qzParticleEmitterBase> copy(qzCreateEmitter(3, effect.get()));
    EXPECT_TRUE(copy->SetDescription(description.data(), true));
    // Still two records: the edits above changed the first emitter's list and not the description
    // it was read from.
    EXPECT_EQ(copy->PropertyCount(), 2u);
}

TEST_F(qzEmitterKindsTest, AnimatedSpawnsFromItsShapeAndAppliesVelocityOverLife) {
    auto effect = Instance(Settings(200));
    qzAnimatedEmitterSource source;
    // 100 per second for 0.1 s makes the ten particles expected. A start speed of zero leaves the
    // velocity to the property record.
    source.records[qzAnimatedEmitter::kRate] = PropScalar(100.0f);
    source.records[qzAnimatedEmitter::kSpeed] = PropScalar(0.0f);
    source.records[qzAnimatedEmitter::kLifetime] = PropScalar(10.0f);
    source.records[qzAnimatedEmitter::kShape] =
        PropComposite(kProp_EllipsoidShape, {1, 0, 0}, {PropVector(2, 2, 2), PropVector(0, 0, 0)});
    source.list.push_back(PropComposite(kProp_VelocityOverLife, {0},
                                        {PropLinear(kProp_VectorLinear, 1.0f, {{{0, 0}, {1, 1}}, {}, {}})}));
    const std::vector<uint8_t> description = WriteAnimatedDescription(source);
    std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(3, effect.get()));
    emitter->localPosition = {5.0f, 0.0f, 0.0f};
    emitter->SetDescription(description.data(), false);
    emitter->Update(0.1f);
    ASSERT_EQ(effect->LiveCount(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        // Taking off the emitter's position leaves the point on the shape, whose three radii are
        // all 2, so each particle must lie at distance 2.
        const Vec3 offset = effect->Set().positions[i] - Vec3{5.0f, 0.0f, 0.0f};
        EXPECT_NEAR(offset.Length(), 2.0f, 1e-4f);
    }
    // Velocity over life: x grows by the curve's change over the step (life fraction 0.01 per 0.1 s).
    const float before = effect->Set().velocities[0].x;
    effect->Update(0.1f);
    EXPECT_NEAR(effect->Set().velocities[0].x - before, 0.01f, 1e-4f);
}

TEST_F(qzEmitterKindsTest, EveryVelocityRecordOfALongListAppliesInListOrder) {
    // Accelerations whose float sum depends on the order: a record applied out of turn or left out
    // changes the result. More records than one walk over the particles takes, with records that
    // change no velocity (a sub-effect, an axis beyond z) in between.
    const float pushes[] = {1.0e7f, 0.3f,    -1.0e7f, 0.7f, 2.0e7f, 0.1f,
                            0.1f,   -2.0e7f, 0.9f,    3.0f, -0.3f,  4.0e6f};
    // A power of two, so multiplying a push by it only shifts the exponent and adds no rounding of
    // its own.
    const float dt = 1.0f / 64.0f;
    auto effect = Instance(Settings(50));
    qzAnimatedEmitterSource source;
    // 640 per second over 1/64 s gives ten particles.
    source.records[qzAnimatedEmitter::kRate] = PropScalar(640.0f);
    source.records[qzAnimatedEmitter::kSpeed] = PropScalar(0.0f);
    source.records[qzAnimatedEmitter::kLifetime] = PropScalar(10.0f);
    // Summed in float and in list order, just as the records should be applied. That is what
    // allows the exact comparison of v.x below.
    float expected = 0.0f;
    for (uint32_t i = 0; i < std::size(pushes); ++i) {
        // This record and the one before push 7 are left out of the expected sum, as neither may
        // change x, y or z.
        if (i == 3) source.list.push_back(PropDefault(kProp_SubEffect));
        if (i == 7)
            source.list.push_back(PropComposite(kProp_AxisAccelerationOverLife, {3, 0}, {PropScalar(1.0f)}));
        source.list.push_back(PropComposite(kProp_AxisAccelerationOverLife, {0, 0}, {PropScalar(pushes[i])}));
        expected = expected + pushes[i] * dt;
    }
    // The curve on y runs alongside: 2 per unit of life fraction.
    source.list.push_back(PropComposite(kProp_AxisAccelerationOverLife, {1, 0},
                                        {PropLinear(kProp_ScalarLinear, 1.0f, {{{0, 0}, {1, 2}}})}));
    // Twelve pushes, the two records in between and the curve on y make 15.
    ASSERT_GT(source.list.size(), 12u);
    const std::vector<uint8_t> description = WriteAnimatedDescription(source);
    std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(3, effect.get()));
    emitter->SetDescription(description.data(), false);
    emitter->Update(dt);
    // Switched off after one spawn, so that the effect's update works on the same ten particles.
    emitter->active = 0;
    ASSERT_EQ(effect->LiveCount(), 10u);
    effect->Update(dt);
    ASSERT_EQ(effect->LiveCount(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        const Vec3 v = effect->Set().velocities[i];
        EXPECT_EQ(v.x, expected) << "particle " << i;
        // The curve reaches 2 at the end of life. After one step the life fraction is dt / 10, so
        // the acceleration is 2 * dt / 10, and multiplied by dt it gives a velocity of about
        // 4.9e-5.
        EXPECT_NEAR(v.y, 2.0f * (dt / 10.0f) * dt, 1e-9f) << "particle " << i;
        EXPECT_EQ(v.z, 0.0f) << "particle " << i;
    }
}

} // namespace

namespace {

TEST_F(qzEmitterKindsTest, EveryDemoBankEffectSpawnsParticles) {
    const std::vector<uint8_t> bytes = WriteEffectBank(MakeDemoEffectBank());
    // Held in 64-bit words because the fix-up's records are read in place and need 8-byte
    // alignment. The words must outlive the emitters, whose descriptions lie in them.
    std::vector<uint64_t> words((bytes.size() + 7) / 8);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    auto* blob = reinterpret_cast<uint8_t*>(words.data());
    ASSERT_TRUE(FixUpEffectBank(blob, bytes.size()));
    const auto* bank = reinterpret_cast<const qzEffectBankHeader*>(blob);
    for (int i = 0; i < bank->effectCount; ++i) {
        const qzEffectRecord* effect = BankEffect(bank, i);
        if (effect->kind == 4) continue; // bolts, not particles
        const qzEmitterTemplate* t = BankTemplate(bank, effect->templateIndex);
        ASSERT_NE(t, nullptr);
        // Declared before the emitter, which refers to it, so that the emitter is destroyed first
        // in each round.
        qzParticleEffect instance;
        ASSERT_TRUE(instance.Init(t->settings));
        instance.tracks = *BankTracks(bank, effect->templateIndex);
        std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(effect->kind, &instance));
        ASSERT_NE(emitter, nullptr);
        emitter->SetDescription(effect->Description(), false);
        for (int frame = 0; frame < 40; ++frame) {
            // The effect is updated before the emitter, so particles spawned in the last frame are
            // still counted. The 40 frames cover two thirds of a second.
            instance.Update(1.0f / 60.0f);
            emitter->Update(1.0f / 60.0f);
        }
        EXPECT_GT(instance.LiveCount(), 0u) << effect->name;
    }
}

} // namespace

namespace {

TEST_F(qzEmitterKindsTest, RotateModeOneTurnsStartRotationsByTheEmitter) {
    const float quarter = 1.5707964f;
    // The first round leaves the emitter unturned and serves as the reference; the second turns it
    // a quarter about Z.
    for (int turned = 0; turned < 2; ++turned) {
        auto effect = Instance(Settings(100));
        effect->tracks.rotationZBase = 0.25f;
        qzConeStreamDescription d;
        d.prefix.rotateMode = 1;
        d.rate = 60.0f;
        d.rateSpread = 0.0f;
        auto emitter = Make(1, effect.get(), d);
        if (turned) emitter->localRotation = ParticleQuatFromEuler(0.0f, 0.0f, quarter);
        emitter->Update(0.1f);
        ASSERT_GT(effect->LiveCount(), 0u);
        // Records are stored by slot, so the first live particle is found through liveSlots and
        // not at index 0.
        const qzParticleRecord& record = effect->Set().records[effect->Set().liveSlots[0]];
        EXPECT_NEAR(record.rotation[0], 0.0f, 1e-5f);
        // The emitter's turn is added to the base rotation of the tracks: 0.25 alone, or 0.25 +
        // 1.5708 = 1.8208 when turned.
        EXPECT_NEAR(record.rotation[2], turned ? 0.25f + quarter : 0.25f, 1e-4f);
    }
}

} // namespace
