/*
 * Checks the two ways in which engine states are made and the order in which they follow one
 * another. CreateEngineStateByKind has to give a full world with the caller's state data and a
 * particle manager, while qzCreateObject has to give a plain one without; counting hooks in place
 * of the particle system tell the two apart. The last test loads the demo's table, starts from
 * PushFirstStates and notes each change in the class of the live world.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/app/qzGameCallbacks.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/render/qzRenderList.h"
#include "tests/engine/state/EngineStateTestSupport.h"

namespace {

// Stands in for the particle system: a full world makes a particle manager, a plain one does not.
int g_particleManagers = 0;
// Only a recognisable address that is not null, borrowed from the counter. It is compared but must
// never be dereferenced.
qzParticleManager* g_particleToken = reinterpret_cast<qzParticleManager*>(&g_particleManagers);
qzParticleManager* CreateParticles() {
    ++g_particleManagers;
    return g_particleToken;
}
void DestroyParticles(qzParticleManager*) {
    --g_particleManagers;
}

class qzEngineStatesTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        qzRenderList::Init();
        g_particleManagers = 0;
        qzWorld::EffectHooks hooks;
        hooks.create = &CreateParticles;
        hooks.destroy = &DestroyParticles;
        qzWorld::SetEffectHooks(hooks);
    }
    void TearDown() override {
        EngineStateTest::TearDown();
        // The hooks are static to qzWorld, so they are taken out for later tests. This comes after
        // the base teardown, so that a world still held until then can give its particle manager
        // back.
        qzWorld::SetEffectHooks({});
        qzRenderList::FreeLayerPools();
    }
};

TEST_F(qzEngineStatesTest, TheEnginesCallbackMakesEachEngineStateAsAFullWorld) {
    const struct {
        uint32_t kind;
        uint32_t classId;
    } cases[] = {
        {kStateKind_Wait, qzClassId::qzWaitState},
        {kStateKind_World, qzClassId::qzWorld},
        {kStateKind_Blank, qzClassId::qzBlankWorld},
        {kStateKind_ProfileActivation, qzClassId::qzProfileActivationState},
        {kStateKind_Std, qzClassId::qzStdWorld},
        {kStateKind_Quit, qzClassId::qzQuitScreen},
        {kStateKind_Server, qzClassId::ServerWorld},
    };
    // Three different leading bytes followed by zeros; the comparison below covers the whole
    // block, so shifted or shortened data would show.
    uint8_t data[qzWorld::kStateDataSize] = {4, 5, 6};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        qzWorld* world = CreateEngineStateByKind(c.kind, data);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->GetTypeId(), c.classId);
        EXPECT_TRUE(world->IsA(qzClassId::qzWorld));
        EXPECT_EQ(memcmp(world->StateData(), data, sizeof data), 0);
        EXPECT_EQ(world->ParticleManager(), g_particleToken);
        delete world;
        // Checked in each round, so a particle manager that was not given back is reported with
        // the kind that kept it.
        EXPECT_EQ(g_particleManagers, 0);
    }
    // Kinds without an engine state must give null, not some default world. 0xffff is the largest
    // value that the 16-bit kind of a table entry can hold.
    for (uint32_t kind : {1u, 6u, 8u, 11u, 0xffffu}) EXPECT_EQ(CreateEngineStateByKind(kind, data), nullptr);
}

TEST_F(qzEngineStatesTest, TheFactoryMakesTheEngineStatesAsPlainWorlds) {
    for (uint32_t id : {qzClassId::qzWaitState, qzClassId::qzBlankWorld, qzClassId::qzProfileActivationState,
                        qzClassId::qzStdWorld, qzClassId::qzQuitScreen, qzClassId::ServerWorld}) {
        SCOPED_TRACE(id);
        qzObject* object = qzCreateObject(id, nullptr, nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTypeId(), id);
        // The cast holds because each class listed here derives from qzWorld, as the test above
        // checks.
        EXPECT_EQ(static_cast<qzWorld*>(object)->ParticleManager(), nullptr);
        delete object;
    }
    EXPECT_EQ(g_particleManagers, 0);
}

// The demo's table run frame by frame from the start-up's request: the profile state passes on to the logo
// screen, which stays until the game asks for the standard world.
TEST_F(qzEngineStatesTest, TheEngineStatesRunInTheOrderOfTheDemosTable) {
    // Load takes source entries, but this table comes as finished bytes, so its steps are repeated
    // here. The bytes go into the fixture's member so that they outlive the handle, which TearDown
    // releases.
    bytes = BuildDemoStateTable();
    held = resources.Acquire(qzStateManager::kStateTableName, bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(qzStateManager::LoadStateTable());
    qzStateManager::SetActive(true);
    qzStateManager::SetTransition(&transition);

    std::vector<uint32_t> seen;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            qzStateManager::Update();
            const qzWorld* live = Live();
            const uint32_t id = live ? live->GetTypeId() : 0;
            // Notes a class only when it differs from the last one, and skips frames without a
            // live world. A state that lives for thirty frames is thus listed once, and a gap
            // between two states adds nothing.
            if (id && (seen.empty() || seen.back() != id)) seen.push_back(id);
        }
    };
    PushFirstStates();
    run(40);
    EXPECT_EQ(seen, (std::vector<uint32_t>{qzClassId::qzProfileActivationState, qzClassId::qzBlankWorld}));
    EXPECT_FALSE(qzStateManager::IsSwitching()) << "the logo stays";

    // Looked up by name, so the test does not depend on the position in the table. The entry
    // called "BlankState" makes a qzStdWorld, not a qzBlankWorld.
    ASSERT_TRUE(qzStateManager::RequestState(qzStateManager::FindState("BlankState")));
    run(40);
    EXPECT_EQ(seen, (std::vector<uint32_t>{qzClassId::qzProfileActivationState, qzClassId::qzBlankWorld,
                                           qzClassId::qzStdWorld}));
    // The logo's world must be gone, not merely covered by the new one.
    EXPECT_EQ(qzStateManager::LiveStateCount(), 1u);
}

} // namespace
