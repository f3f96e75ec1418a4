/*
 * Drives a qzBlankWorld through the state manager with a fixed time step and checks how its logo,
 * glow and tagline change over time, and what is left on the render layers after it. SetUp loads a
 * table with one entry and runs frames until the world has had its first update at time 0. The
 * tests go on from that point, using RunUntil to reach a given time and reading opacity from the
 * top byte of the quad colour.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTextComponent.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/state/qzBlankWorld.h"
#include "engine/state/qzTagline.h"
#include "engine/text/qzTextNode.h"
#include "tests/engine/state/EngineStateTestSupport.h"

namespace {

constexpr float kPi = 3.14159265f;

// Shifting by 24 leaves the top byte, the alpha: 0x80ffffff gives 128.
uint32_t Alpha(const qzAnimInstance* instance) {
    return instance->Quad().color >> 24;
}

class qzBlankWorldTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        // The layers must exist before the world is created, because entering it puts the logo on
        // the UI layer.
        qzRenderList::Init();
        scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
        ui = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(ui, nullptr);
        // The logo's own time runs in eighths of pi.
        engine.SetFixedStep(true, kPi / 8.0f);
        Load({Entry("QZSplash", kStateKind_Blank)});
        ASSERT_TRUE(qzStateManager::RequestState(0));
        for (int i = 0; i < 3; ++i) qzStateManager::Update(); // created, and its first update
        ASSERT_NE(Live(), nullptr);
        ASSERT_EQ(Live()->GetTypeId(), qzClassId::qzBlankWorld);
        // The cast relies on the class id checked just above.
        world = static_cast<qzBlankWorld*>(Live());
    }
    void TearDown() override {
        // The state manager is reset while the layers still exist, since a live world has
        // components on them; only then are the layer pools freed.
        EngineStateTest::TearDown();
        qzRenderList::FreeLayerPools();
    }
    // Frames until the logo's time has reached t (its update ran at that time).
    void RunUntil(float t) {
        while (world->Elapsed() <= t + 0.01f) qzStateManager::Update();
    }

    qzRenderLayer* scene = nullptr;
    qzRenderLayer* ui = nullptr;
    // Belongs to the state manager and must not be used once the states have been destroyed.
    qzBlankWorld* world = nullptr;
};

TEST_F(qzBlankWorldTest, OnEnterSetsUpTheLogoItsGlowAndATaglineOverBlack) {
    EXPECT_EQ(ui->GetCamera(), &qzDefaultCamera::Get());
    EXPECT_TRUE(scene->flags & qzRenderLayer::kFlag_ClearColor);
    EXPECT_EQ(scene->clearColor, 0xff000000u);

    ASSERT_NE(world->Logo(), nullptr);
    ASSERT_NE(world->Glow(), nullptr);
    EXPECT_EQ(world->Logo()->Layer(), ui);
    EXPECT_EQ(world->Logo()->local.position.z, 50.0f);
    EXPECT_EQ(world->Glow()->local.position.z, 49.0f);
    EXPECT_EQ(world->Logo()->local.position.x, 0.5f / 1920.0f / 64.0f)
        << "no device: a 1920 x 1080 back buffer";
    EXPECT_EQ(Alpha(world->Logo()), 0u) << "the first update ran at time 0";
    EXPECT_EQ(Alpha(world->Glow()), 0u);
    EXPECT_EQ(world->Glow()->visible, 0);

    qzTextComponent* tagline = world->Tagline();
    ASSERT_NE(tagline, nullptr);
    ASSERT_NE(tagline->Node(), nullptr);
    EXPECT_EQ(tagline->Node()->text, std::string(TaglineBuffer()));
    EXPECT_EQ(tagline->Node()->pixelSize, 30);
    EXPECT_EQ(tagline->Node()->alignment, qzTextNode::kAlign_Centred);
    EXPECT_FLOAT_EQ(tagline->LocalPosition().y, -2.34375f);
    EXPECT_EQ(tagline->LocalPosition().x, 0.0f);
}

TEST_F(qzBlankWorldTest, TheLogoFadesInOverPiSecondsAndTheGlowShowsOnceBetweenPiAndThreePi) {
    // Half of pi is four steps of pi / 8. RunUntil stops when the elapsed time has gone past it,
    // so the last update ran at that time, give or take float rounding, which its margin of 0.01
    // absorbs. Half of 255 is 127.5, hence 127 with a tolerance of one.
    RunUntil(kPi / 2.0f);
    EXPECT_NEAR(double(Alpha(world->Logo())), 127.0, 1.0);
    EXPECT_NEAR(world->Tagline()->Opacity(), 0.5f, 0.01f);
    EXPECT_EQ(Alpha(world->Glow()), 0u);

    RunUntil(kPi);
    // 254 rather than 255 allows for rounding when the opacity becomes a byte.
    EXPECT_GE(Alpha(world->Logo()), 254u);
    EXPECT_GE(world->Tagline()->Node()->opacity, 254) << "the text's render alpha follows";
    RunUntil(2.0f * kPi);
    EXPECT_GE(Alpha(world->Glow()), 254u) << "the glow peaks at two pi";
    EXPECT_EQ(world->Glow()->visible, 1);
    RunUntil(3.0f * kPi);
    EXPECT_EQ(Alpha(world->Glow()), 0u);
    EXPECT_EQ(world->Glow()->visible, 0);
    RunUntil(6.0f * kPi);
    EXPECT_EQ(Alpha(world->Glow()), 0u) << "it does not come back";
    EXPECT_GE(Alpha(world->Logo()), 254u);
    EXPECT_EQ(qzStateManager::CurrentState(), 0) << "the logo never leaves by itself";
    EXPECT_EQ(Live(), world);
}

TEST_F(qzBlankWorldTest, LeavingItKeepsTheSceneClearingToTransparentBlack) {
    // From here on only the layers are read, as the world pointer is no longer valid.
    qzStateManager::DestroyAllStates();
    EXPECT_TRUE(scene->flags & qzRenderLayer::kFlag_ClearColor);
    // The colour was 0xff000000 while the world ran, so only the alpha byte has changed, from 255
    // to 0.
    EXPECT_EQ(scene->clearColor, 0u);
    EXPECT_EQ(ui->RenderableCount(), 0u) << "the logo and the tagline left the UI layer";
}

} // namespace
