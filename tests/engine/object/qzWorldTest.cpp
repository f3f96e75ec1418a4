/*
 * Checks how a world is built, stepped and torn down by comparing one shared event list with the
 * expected order of calls. The fixture installs particle hooks that write a line instead of
 * simulating, so the world's calls into them line up with those written by the recording scene
 * roots and the recording world. Tests that measure one call clear the list right before it, so
 * that lines from the set-up don't count. The last test takes the descriptor path instead and
 * compares state bytes and names in both directions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/qzEngine.h"
#include "engine/core/qzAllocator.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzWorld.h"
#include "engine/physics/qzPhysicsWorld.h"
#include "engine/render/qzTransformStack.h"
#include "engine/state/qzStateManager.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/engine/state/StateTestSupport.h"

namespace {

// The worlds only hand the manager back to the hooks; any address will do.
int g_particles;

// The result is the address of an int, so nothing may be read through it as a manager; the tests
// only need it to differ from null.
qzParticleManager* MakeParticles() {
    Events().push_back("particles made");
    return reinterpret_cast<qzParticleManager*>(&g_particles);
}

void DestroyParticles(qzParticleManager*) {
    Events().push_back("particles gone");
}

// std::to_string prints a float with six decimals, so a step of 0.25 becomes "particles 0.250000".
// The expected strings rely on that format.
void UpdateParticles(qzParticleManager*, float step) {
    Events().push_back("particles " + std::to_string(step));
}

class qzWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Events().clear();
        qzTransformStack::Reset();
        qzWorld::EffectHooks hooks;
        hooks.create = &MakeParticles;
        hooks.destroy = &DestroyParticles;
        hooks.update = &UpdateParticles;
        // Has to come before a test builds its first world, since the full constructor already
        // calls the create hook.
        qzWorld::SetEffectHooks(hooks);
    }
    void TearDown() override {
        qzStateManager::Init();
        // The hooks are static state of qzWorld and outlive the fixture, so empty ones are put
        // back; otherwise worlds in later tests would go on logging here.
        qzWorld::SetEffectHooks({});
        qzTransformStack::Reset();
    }
};

TEST_F(qzWorldTest, OnlyTheFullConstructorCopiesStateDataAndMakesAParticleManager) {
    uint8_t data[qzWorld::kStateDataSize];
    // The bytes run 1, 2, 3 and so on, so a state block left at zero can't pass the comparison.
    for (uint32_t i = 0; i < sizeof data; ++i) data[i] = uint8_t(i + 1);
    qzWorld full(data);
    EXPECT_EQ(memcmp(full.StateData(), data, sizeof data), 0);
    EXPECT_NE(full.ParticleManager(), nullptr);

    qzWorld fullWithoutData(nullptr);
    EXPECT_EQ(fullWithoutData.StateData()[0], 0);
    EXPECT_NE(fullWithoutData.ParticleManager(), nullptr);

    // Without a descriptor the factory gives a world that has no particle manager.
    qzObject* plain = qzCreateObject(qzClassId::qzWorld, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<qzWorld*>(plain)->ParticleManager(), nullptr);
    delete plain;
    // Both full worlds are still in scope here, so no "particles gone" line is due yet, and
    // deleting the plain world must not have added one.
    EXPECT_EQ(Events(), (Strings{"particles made", "particles made"}));
}

TEST_F(qzWorldTest, UpdateStateRunsEffectsThenEverySceneRootInOrderWithTheFrameStep) {
    InitMemoryPools();
    qzEngine engine;
    // UpdateState takes no argument, so the step that reaches the hook and the roots must come
    // from the engine. 0.25 is exact in binary and prints without rounding.
    engine.SetFixedStep(true, 0.25f);
    qzWorld world(nullptr);
    world.AddSceneRoot(new RecordingSceneRoot("r1"));
    world.AddSceneRoot(new RecordingSceneRoot("r2"));
    Events().clear();
    world.UpdateState();
    EXPECT_EQ(Events(), (Strings{"particles 0.250000", "r1.Update 0.250000", "r2.Update 0.250000"}));
}

// Logs phase 1 alone, so a physics step leaves one line however many phases it runs through.
class StepRecorder : public qzKinematicBody {
public:
    void PreStepPhase(int phase) override {
        if (phase == 1) Events().push_back("physics");
    }
    void PostStep() override {}
};

TEST_F(qzWorldTest, PhysicsWorldsStepAfterTheSceneRootsAndGoWithTheWorld) {
    InitMemoryPools();
    qzEngine engine;
    engine.SetFixedStep(true, 0.25f);
    // Declared outside the block below because the physics world holds a pointer to it and must be
    // gone first.
    StepRecorder body;
    {
        qzWorld world(nullptr);
        world.AddSceneRoot(new RecordingSceneRoot("r1"));
        // The set starts empty and is filled by hand: slot 0 gets the world, a query context on it
        // and both flags, then the count goes to 1. Nothing here deletes the two new objects; they
        // go with the world.
        qzPhysicsWorldSet& set = world.PhysicsWorlds();
        EXPECT_EQ(set.count, 0);
        auto* physics = new qzPhysicsWorld(0.04f);
        physics->KinematicBodies().Add(&body, 2);
        set.world[0] = physics;
        set.queries[0] = new qzCollisionQueryContext(physics);
        set.present[0] = set.enabled[0] = 1;
        set.count = 1;
        // Set so that the check after the block can see the pointer cleared once the world is
        // destroyed.
        qzPhysicsCurrent.bodyWorld = physics;
        Events().clear();
        world.UpdateState();
        EXPECT_EQ(Events(), (Strings{"particles 0.250000", "r1.Update 0.250000", "physics"}));
    }
    EXPECT_EQ(qzPhysicsCurrent.bodyWorld, nullptr);
}

TEST_F(qzWorldTest, DestructionTakesTheSceneRootsFirstToLastThenTheEffectsThenLeavesTheLiveList) {
    qzStateManager::Init();
    qzStateManager::SetCreationCallback(
        [](uint32_t, const uint8_t* data) -> qzWorld* { return new RecordingWorld("w", data); });
    qzWorld* world = qzStateManager::CreateState(kStateKind_World, nullptr);
    ASSERT_NE(world, nullptr);
    auto* first = new RecordingSceneRoot("r1");
    auto* second = new RecordingSceneRoot("r2");
    EXPECT_TRUE(world->AddSceneRoot(first));
    EXPECT_TRUE(world->AddSceneRoot(second));
    EXPECT_FALSE(world->AddSceneRoot(second)) << "in a list already";
    EXPECT_EQ(world->SceneRootCount(), 2u);
    EXPECT_TRUE(world->IsLive());
    EXPECT_EQ(qzStateManager::LiveStateCount(), 1u);

    // A scene root deleted on its own leaves the world's list.
    auto* third = new RecordingSceneRoot("r3");
    world->AddSceneRoot(third);
    delete third;
    EXPECT_EQ(world->SceneRootCount(), 2u);

    Events().clear();
    // "~w" comes first because a derived destructor body runs before that of its base, and the
    // base is what takes down the roots. Each root gets OnRemove before its own destructor, and
    // the effects go only after the last root.
    delete world;
    EXPECT_EQ(Events(), (Strings{"~w", "r1.OnRemove", "~r1", "r2.OnRemove", "~r2", "particles gone"}));
    EXPECT_EQ(qzStateManager::LiveStateCount(), 0u);
}

TEST_F(qzWorldTest, DescriptorsCarryTheNameAndTheStateData) {
    // Keeping the name right behind the record in one object lets a single byte range, passed to
    // the factory below, cover both.
    struct Block {
        qzWorldRecord record;
        char name[8];
    } block = {};
    block.record.header.classId = qzClassId::qzWorld;
    for (uint32_t i = 0; i < qzWorld::kStateDataSize; ++i) block.record.stateData[i] = uint8_t(200 - i);
    // Six bytes are the five letters and the terminator, which fit the eight of the field.
    memcpy(block.name, "Level", 6);
    ASSERT_TRUE(qzSetRecordName(&block.record, block.name));

    qzObject* made = qzCreateObject(qzClassId::qzWorld, nullptr, &block.record,
                                    {reinterpret_cast<const uint8_t*>(&block), sizeof block});
    ASSERT_NE(made, nullptr);
    auto* world = static_cast<qzWorld*>(made);
    EXPECT_STREQ(world->GetName(), "Level");
    EXPECT_EQ(memcmp(world->StateData(), block.record.stateData, qzWorld::kStateDataSize), 0);
    // Byte 0 came in as 200. Changing the world's copy first shows that FillDescriptor writes the
    // current state back, while the name in the record stays readable.
    world->StateData()[0] = 7;
    world->FillDescriptor(&block.record);
    EXPECT_EQ(block.record.stateData[0], 7);
    EXPECT_STREQ(qzRecordName(&block.record), "Level");
    delete made;
}

} // namespace
