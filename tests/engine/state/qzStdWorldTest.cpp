/*
 * Runs a state of kind Std through the state manager and checks what it writes to the scene layer
 * and how it takes input. The fixture first gives the layer values that match none of the results,
 * so a world that wrote nothing would fail. Both tests load a table with one entry, request state
 * 0, let the switch settle and then step frames by hand.
 */
#include <gtest/gtest.h>

#include "engine/input/qzInputManager.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/state/qzStdWorld.h"
#include "tests/engine/state/EngineStateTestSupport.h"

namespace {

class qzStdWorldTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        qzRenderList::Init();
        scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
        ASSERT_NE(scene, nullptr);
        scene->flags &= ~qzRenderLayer::kFlag_ClearColor;
        scene->clearColor = 0x12345678u;
    }
    void TearDown() override {
        EngineStateTest::TearDown();
        // Destroying a world writes to the scene layer, so the layers must outlast whatever the
        // base teardown still ends.
        qzRenderList::FreeLayerPools();
    }
    qzRenderLayer* scene = nullptr;
};

TEST_F(qzStdWorldTest, ItClearsTheSceneToBlackCountsItsTimeAndLeavesTheClearTransparent) {
    Load({Entry("Std", kStateKind_Std)});
    ASSERT_TRUE(qzStateManager::RequestState(0));
    Settle(); // created, then one update
    ASSERT_NE(Live(), nullptr);
    ASSERT_EQ(Live()->GetTypeId(), qzClassId::qzStdWorld);
    auto* world = static_cast<qzStdWorld*>(Live());
    EXPECT_TRUE(scene->flags & qzRenderLayer::kFlag_ClearColor);
    EXPECT_EQ(scene->clearColor, 0xff000000u);
    qzStateManager::Update();
    qzStateManager::Update();
    // One update inside Settle and the two above make three steps.
    EXPECT_FLOAT_EQ(world->Elapsed(), 3 * kStep);
    EXPECT_FALSE(world->Pressed()) << "no input manager, nothing pressed";

    qzStateManager::DestroyAllStates();
    EXPECT_TRUE(scene->flags & qzRenderLayer::kFlag_ClearColor);
    // The clear flag stays on; only the colour changes, from 0xff000000 to 0, so the alpha goes to
    // zero too.
    EXPECT_EQ(scene->clearColor, 0u);
}

TEST_F(qzStdWorldTest, APressOfTheFirstPlayersButtonFiveIsNoted) {
    // The engine keeps its input manager to the end of the fixture: the controls' files must outlive it.
    static qzResourceManager controlFiles; // no reader: the built-in controls
    ASSERT_TRUE(engine.CreateInputManager(&controlFiles));
    qzInputManager& input = *engine.InputManager();
    Load({Entry("Std", kStateKind_Std)});
    ASSERT_TRUE(qzStateManager::RequestState(0));
    Settle();
    ASSERT_NE(Live(), nullptr);
    auto* world = static_cast<qzStdWorld*>(Live());

    // Another button, and button 5 of the second player, are not it.
    input.Controllers().buttons[0][4] = 1.0f;
    input.Controllers().buttons[1][5] = 1.0f;
    // The maps must take in the raw button values before the manager's frame, because the world
    // looks at presses and not at the raw values.
    input.Map(0).Update(kStep);
    input.Map(1).Update(kStep);
    qzStateManager::Update();
    EXPECT_FALSE(world->Pressed());

    input.Controllers().buttons[0][5] = 1.0f;
    input.Map(0).Update(kStep);
    qzStateManager::Update();
    EXPECT_TRUE(world->Pressed());
    // It stays noted after the press.
    input.Map(0).Update(kStep);
    // The test never lets go of the button, yet a second map update reports no new press. A true
    // Pressed() below can therefore only come from what the world remembered.
    ASSERT_EQ(input.Map(0).ButtonPressed(5), 0.0f);
    qzStateManager::Update();
    EXPECT_TRUE(world->Pressed());
}

} // namespace
