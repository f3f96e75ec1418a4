/*
 * Checks how emitters feed particles into an effect and what they own there. An emitter is created
 * for an effect, gets its settings as raw bytes through SetDescription, and spawns in its own
 * Update; the effect's Update then ages and moves the particles. The two steps are separate, so a
 * test that updates only the emitter sees no particle age. Effects are declared before their
 * emitters and so are destroyed after them. Later tests cover scaling, sub-emitters, attractors
 * and the move of render groups between layers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/object/qzObjectFactory.h"
#include "engine/particles/qzEmitterKinds.h"
#include "engine/particles/qzGroupEmitter.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/particles/qzPropertyRecord.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "tests/engine/particles/ParticleTestSupport.h"
#include "tools/qzEffectBankWriter.h"

namespace {

using particle_test::Settings;

class qzParticleEmitterBaseTest : public particle_test::SeededTest {};

// A kind 0 emitter with a fixed rate and long lifetimes.
std::unique_ptr<qzParticleEmitterBase> PointStream(qzParticleEffect* effect, float rate, float duration) {
    // Both spreads are 0, so an update spawns rate * dt plus the carry with no random part, and
    // counts can be compared exactly.
    qzPointStreamDescription d;
    d.rate = rate;
    d.rateSpread = 0.0f;
    d.duration = duration;
    d.lifetime = 100.0f;
    d.lifetimeSpread = 0.0f;
    std::unique_ptr<qzParticleEmitterBase> e(qzCreateEmitter(0, effect));
    e->SetDescription(reinterpret_cast<const uint8_t*>(&d), false);
    return e;
}

TEST_F(qzParticleEmitterBaseTest, EmitsWhileElapsedIsAtMostTheDuration) {
    for (float duration : {2.0f, 0.0f}) {
        auto effect = Instance(Settings(2000));
        auto emitter = PointStream(effect.get(), 60.0f, duration);
        uint32_t emitting = 0;
        for (int frame = 0; frame < 8; ++frame) {
            const uint32_t before = effect->LiveCount();
            emitter->Update(0.5f);
            emitting += effect->LiveCount() > before ? 1 : 0;
        }
        // Updates starting at elapsed 0, 0.5, 1.0, 1.5 and 2.0 emit; with duration 0 every one does.
        EXPECT_EQ(emitting, duration > 0.0f ? 5u : 8u) << duration;
    }
}

TEST_F(qzParticleEmitterBaseTest, EmissionCarryTable) {
    struct Case {
        // share is added to carryIn, n is the rounded total up to the batch limit, and carryOut is
        // what remains, below 0 after rounding up. At 0.4 per frame from 0 the counts run 0, 1, 0,
        // 1, 0 with carries 0.4, -0.2, 0.2, -0.4, 0: two particles in five frames, as the rate
        // asks.
        float share, carryIn;
        uint32_t n;
        float carryOut;
    };
    const Case cases[] = {
        {0.4f, 0.0f, 0, 0.4f},                                  // first frame of 0.4 per frame: nothing
        {0.4f, 0.4f, 1, -0.2f},                                 // 0.8 rounds to 1
        {2500.0f, 0.0f, 1000, 1500.0f}, {-3.0f, 0.0f, 0, 0.0f}, // a negative rate keeps the carry at 0
        {0.2f, -0.4f, 0, 0.0f},                                 // a negative total resets the carry
    };
    for (const Case& c : cases) {
        float carry = c.carryIn;
        EXPECT_EQ(BatchCount(c.share, &carry, kMaxBatch), c.n) << c.share;
        EXPECT_NEAR(carry, c.carryOut, 1e-5f) << c.share;
    }
    // The same through a kind 0 emitter: 24 per second at 60 frames per second.
    auto effect = Instance(Settings(100));
    auto emitter = PointStream(effect.get(), 24.0f, 0.0f);
    emitter->Update(1.0f / 60.0f);
    EXPECT_EQ(effect->LiveCount(), 0u);
    emitter->Update(1.0f / 60.0f);
    EXPECT_EQ(effect->LiveCount(), 1u);
}

TEST_F(qzParticleEmitterBaseTest, DeletedEmitterLeavesItsNodeUntilItsParticlesDie) {
    auto effect = Instance(Settings(100));
    qzPointStreamDescription d;
    d.rate = 600.0f;
    d.rateSpread = 0.0f;
    d.lifetime = 0.25f;
    d.lifetimeSpread = 0.0f;
    d.speedSpread = 0.0f;
    qzParticleEmitterBase* emitter = qzCreateEmitter(0, effect.get());
    emitter->SetDescription(reinterpret_cast<const uint8_t*>(&d), false);
    EXPECT_EQ(effect->EmitterCount(), 1);
    emitter->Update(0.1f);
    ASSERT_EQ(effect->LiveCount(), 60u);
    // The emitter count drops at once, but the node stays for the 60 live particles. The next
    // update leaves them 0.25 - 0.1 = 0.15, the step of 0.2 kills them, and that same update
    // removes the node.
    delete emitter;
    EXPECT_EQ(effect->EmitterCount(), 0);
    EXPECT_EQ(effect->NodeCount(), 1u);
    effect->Update(0.1f);
    EXPECT_EQ(effect->NodeCount(), 1u);
    EXPECT_EQ(effect->LiveCount(), 60u);
    effect->Update(0.2f);
    EXPECT_EQ(effect->LiveCount(), 0u);
    EXPECT_EQ(effect->NodeCount(), 0u);

    // Without the owner stream the emitter deletes its own node.
    auto unlisted = Instance(Settings(10, 0x13F));
    // No effect update follows here, so the node has to be gone as soon as the emitter is.
    delete qzCreateEmitter(1, unlisted.get());
    EXPECT_EQ(unlisted->NodeCount(), 0u);
}

TEST_F(qzParticleEmitterBaseTest, FactoryMakesInertEmittersAndKindsOutOfRangeGiveNull) {
    qzObject* object = qzCreateObject(qzClassId::qzParticleEmitterBase, nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    for (uint32_t id : {0xcc59425au, 0xe2e39500u, 0xb05554d6u})
        EXPECT_TRUE(object->IsA(id)) << std::hex << id;
    auto* emitter = static_cast<qzParticleEmitterBase*>(object);
    // This emitter was made without an effect, so the calls here have to return without reaching
    // for one.
    emitter->Update(0.1f);
    EXPECT_EQ(emitter->LiveCount(), 0u);
    EXPECT_FALSE(emitter->RemoveProperty(0));
    EXPECT_EQ(emitter->PropertyCount(), 0u);
    delete object;
    auto effect = Instance(Settings(10));
    // A refused kind gives null rather than a default emitter, so a caller has to test the result.
    for (int32_t kind : {-1, 6}) EXPECT_EQ(qzCreateEmitter(kind, effect.get()), nullptr) << kind;
}

TEST_F(qzParticleEmitterBaseTest, ScalingNeverCompounds) {
    qzEffectSettings s = Settings(10);
    s.acceleration[1] = -2.0f;
    auto effect = Instance(s);
    qzAnimatedEmitterSource source;
    source.records[qzAnimatedEmitter::kVelocityOffset] = PropVector(0.0f, 3.0f, 0.0f);
    const std::vector<uint8_t> description = WriteAnimatedDescription(source);
    std::unique_ptr<qzParticleEmitterBase> a(qzCreateEmitter(3, effect.get()));
    // Both emitters use the same effect, so each call could scale its acceleration again. Three
    // calls with 2 must still give -2 * 2 = -4 and not -16, which means the scale works from the
    // unscaled value.
    std::unique_ptr<qzParticleEmitterBase> b(qzCreateEmitter(3, effect.get()));
    a->SetDescription(description.data(), false);
    b->SetDescription(description.data(), false);
    qzScaleEmitter(a.get(), 2.0f);
    qzScaleEmitter(b.get(), 2.0f);
    qzScaleEmitter(b.get(), 2.0f);
    EXPECT_EQ(effect->Settings().acceleration[1], -4.0f);
    EXPECT_EQ(static_cast<qzAnimatedEmitter*>(b.get())->velocityScale, 2.0f);
    // The description itself is untouched.
    EXPECT_EQ(
        SampleVector(static_cast<qzAnimatedEmitter*>(a.get())->records[qzAnimatedEmitter::kVelocityOffset],
                     0.0f, 0.0f),
        (Vec3{0.0f, 3.0f, 0.0f}));
}

TEST_F(qzParticleEmitterBaseTest, BillboardKeepsTheUpRowAndEulerAnglesRoundTrip) {
    Matrix4 m;
    UprightBillboardMatrix(&m, {0.0f, 5.0f, 10.0f}, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(m.m[1][0], 0.0f);
    EXPECT_EQ(m.m[1][1], 1.0f);
    EXPECT_EQ(m.m[1][2], 0.0f);
    EXPECT_EQ(m.m[0][3], 1.0f);
    EXPECT_EQ(m.m[2][3], 3.0f);
    EXPECT_NEAR(m.m[2][1], 0.0f, 1e-6f); // the third axis stays horizontal
    EXPECT_NEAR(m.m[0][0] * m.m[0][0] + m.m[0][2] * m.m[0][2], 1.0f, 1e-5f);

    // Several sets of angles describe one rotation, so the trip returns the same numbers only for
    // angles in the range that ParticleEulerFromQuat gives back. A set added here must keep to
    // that range.
    const float angles[][3] = {{0, 0, 0}, {0.3f, -0.5f, 1.2f}, {-2.0f, 1.0f, 0.1f}};
    for (const auto& a : angles) {
        const Quat q = Quat::Multiply(kIdentityQuat, ParticleQuatFromEuler(a[0], a[1], a[2]));
        float x, y, z;
        ParticleEulerFromQuat(q, &x, &y, &z);
        EXPECT_NEAR(x, a[0], 1e-4f);
        EXPECT_NEAR(y, a[1], 1e-4f);
        EXPECT_NEAR(z, a[2], 1e-4f);
    }
}

} // namespace

namespace {

TEST_F(qzParticleEmitterBaseTest, PerParticleSubEmittersFollowTheirParticlesAndOwnersVisibility) {
    qzEffectSettings parentSettings = Settings(20);
    parentSettings.subEmitters = 1;
    auto parentEffect = Instance(parentSettings);
    auto childEffect = Instance(Settings(200));
    ASSERT_TRUE(parentEffect->StreamFlags() & kStream_SubEmitter);

    qzPointStreamDescription childDescription;
    childDescription.rate = 60.0f;
    childDescription.rateSpread = 0.0f;
    childDescription.lifetime = 10.0f;
    qzParticleEmitterBase* prototype = qzCreateEmitter(0, childEffect.get());
    // The field keeps the bare address, so childDescription has to outlive whatever reads through
    // it; it stays in scope until after the prototype is gone.
    prototype->description = reinterpret_cast<const uint8_t*>(&childDescription);
    prototype->SetDescription(prototype->description, false);
    // Switched off so that the particles counted below come from its clones.
    prototype->active = 0;

    qzPointStreamDescription parentDescription;
    parentDescription.rate = 60.0f;
    parentDescription.rateSpread = 0.0f;
    parentDescription.lifetime = 0.5f;
    parentDescription.lifetimeSpread = 0.0f;
    auto parent = PointStream(parentEffect.get(), 60.0f, 0.0f);
    // Replaces the lifetime of 100 from PointStream with 0.5, so that the parent's particles can
    // die within the test.
    parent->SetDescription(reinterpret_cast<const uint8_t*>(&parentDescription), false);
    // The parent takes ownership here, so the test must not delete the prototype.
    parent->childPrototype = prototype;

    parent->Update(0.1f);
    ASSERT_EQ(parentEffect->LiveCount(), 6u);
    EXPECT_EQ(childEffect->EmitterCount(), 7); // the prototype and one clone per particle
    // The parent effect's update drives the clones: 6 of them at 60 * 0.1 = 6 particles each give
    // 36. childEffect itself is never updated, so none of these age.
    parentEffect->Update(0.1f);
    EXPECT_EQ(childEffect->LiveCount(), 36u);

    parent->visible = 0;
    parent->ApplyVisibility();
    parentEffect->Update(0.1f);
    const qzParticleSet& set = parentEffect->Set();
    // After two steps of 0.1 the particles have 0.3 left, so all six are still live and the loop
    // is not empty. Sub-emitters are stored by slot, hence the way through liveSlots.
    for (uint32_t i = 0; i < parentEffect->LiveCount(); ++i)
        EXPECT_EQ(set.subEmitters[set.liveSlots[i]]->visible, 0);

    // The particles die and take their sub-emitters with them; the prototype goes with its emitter.
    parentEffect->Update(0.5f);
    EXPECT_EQ(parentEffect->LiveCount(), 0u);
    EXPECT_EQ(childEffect->EmitterCount(), 1);
    parent.reset();
    EXPECT_EQ(childEffect->EmitterCount(), 0);
}

TEST_F(qzParticleEmitterBaseTest, AttractorPullsItsParticlesWithinRange) {
    struct Case {
        float range;
        float expectedY;
    };
    // The attractor sits 10 up the y axis. A range of 0 means no limit, 1 is too short and 200
    // reaches the particle. In range, the pull adds 5 * 0.1 = 0.5 to y, using the effect's step
    // and not the emitter's.
    for (const Case& c : {Case{0.0f, 0.5f}, Case{1.0f, 0.0f}, Case{200.0f, 0.5f}}) {
        auto effect = Instance(Settings(50));
        qzAnimatedEmitterSource source;
        source.records[qzAnimatedEmitter::kRate] = PropScalar(60.0f);
        // With no speed of its own, the particle gets its velocity from the attractor alone.
        source.records[qzAnimatedEmitter::kSpeed] = PropScalar(0.0f);
        source.records[qzAnimatedEmitter::kLifetime] = PropScalar(10.0f);
        source.list.push_back(PropComposite(kProp_Attractor, {0, 0, 0, 0},
                                            {PropVector(0, 10, 0), PropScalar(5.0f), PropScalar(c.range)}));
        const std::vector<uint8_t> description = WriteAnimatedDescription(source);
        std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(3, effect.get()));
        emitter->SetDescription(description.data(), false);
        emitter->Update(1.0f / 60.0f);
        ASSERT_EQ(effect->LiveCount(), 1u);
        effect->Update(0.1f);
        const Vec3 v = effect->Set().velocities[0];
        EXPECT_NEAR(v.y, c.expectedY, 1e-5f) << c.range;
        EXPECT_EQ(v.x, 0.0f);
    }
}

} // namespace

namespace {

class qzEmitterRenderListTest : public particle_test::SeededTest {
protected:
    void SetUp() override {
        SeededTest::SetUp();
        // The layers are static state shared between tests, so leftovers are freed before Init
        // builds them anew.
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
    }
    void TearDown() override {
        qzRenderList::FreeLayerPools();
        SeededTest::TearDown();
    }
};

TEST_F(qzEmitterRenderListTest, GroupsMoveBetweenLayersAndNodesFollowTheirGroup) {
    qzRenderLayer& particles = *qzRenderList::Layer(qzRenderLayer::kBit_Particles);
    qzRenderLayer& ui = *qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    qzParticleRenderGroup group;
    group.lit = 1;
    group.MoveToLayer(&particles);
    auto effect = Instance(Settings(30));
    // Joining a group reserves the effect's whole capacity there, 30 here, and not its number of
    // live particles.
    effect->SetRenderGroup(&group);
    EXPECT_EQ(group.reservedCapacity, 30);
    EXPECT_EQ(group.userCount, 1);

    auto emitter = PointStream(effect.get(), 60.0f, 0.0f);
    // This moves the whole group, so another effect drawing through it would change layer too.
    emitter->SetRenderList(&ui);
    EXPECT_TRUE(ui.Contains(&group));
    EXPECT_FALSE(particles.Contains(&group));
    EXPECT_EQ(group.renderLayer, &ui);

    emitter->Update(0.1f);
    effect->Update(0.1f);
    qzEmitterRenderNode* node = emitter->renderNode;
    EXPECT_TRUE(ui.Contains(node));
    EXPECT_TRUE(node->lightReceiver.IsLinked());
    EXPECT_EQ(node->renderGroup, &group);
    EXPECT_EQ(effect->LiveCount(), 6u);
    EXPECT_TRUE(node->nodeFlags & qzEmitterRenderNode::kNode_Visible);

    // Without a group the node leaves every layer; the group's budget is given back.
    effect->SetRenderGroup(nullptr);
    EXPECT_EQ(group.reservedCapacity, 0);
    EXPECT_EQ(group.userCount, 0);
    effect->Update(0.1f);
    EXPECT_EQ(node->layerMask, 0u);
    node->lightReceiver.Unlink();
    emitter.reset();
    effect.reset();
}

// A group draws and moves nothing itself: the layer and the scale reach every child's group and
// instance, nested groups included.
TEST_F(qzEmitterRenderListTest, AGroupPassesTheLayerAndTheScaleToEachChild) {
    qzRenderLayer& particles = *qzRenderList::Layer(qzRenderLayer::kBit_Particles);
    qzRenderLayer& ui = *qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    // Each leaf emitter gets its own group and effect, so index 1 can pass only if a call travels
    // through inner. The arrays are declared before outer and therefore outlive the emitters in
    // it.
    qzParticleRenderGroup groups[2];
    std::unique_ptr<qzParticleEffect> effects[2];
    qzEffectSettings settings = Settings(10);
    settings.acceleration[1] = -2.0f;
    for (int i = 0; i < 2; ++i) {
        groups[i].MoveToLayer(&particles);
        effects[i] = Instance(settings);
        effects[i]->SetRenderGroup(&groups[i]);
    }
    qzGroupEmitter outer(nullptr);
    auto* inner = new qzGroupEmitter(nullptr);
    // release gives up the child, so the group owns it from here. The same goes for inner, which
    // the test never deletes.
    ASSERT_TRUE(outer.AddChild(PointStream(effects[0].get(), 10.0f, 0.0f).release(), 0.0f, 0.0f));
    ASSERT_TRUE(inner->AddChild(PointStream(effects[1].get(), 10.0f, 0.0f).release(), 0.0f, 0.0f));
    ASSERT_TRUE(outer.AddChild(inner, 0.5f, 0.0f));

    outer.SetRenderList(&ui);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ui.Contains(&groups[i])) << i;
        EXPECT_FALSE(particles.Contains(&groups[i])) << i;
    }
    qzScaleEmitter(&outer, 0.5f);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(effects[i]->Settings().acceleration[1], -1.0f) << i;
    // Gives back the reservations while the effects and the groups both still exist.
    for (int i = 0; i < 2; ++i) effects[i]->SetRenderGroup(nullptr);
}

} // namespace
