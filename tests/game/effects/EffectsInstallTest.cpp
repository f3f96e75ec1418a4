/*
 * Checks that installing the effects fills the hooks in PlayerFormManager::s_effects with ones
 * that make real emitters, and that uninstalling empties them again. The hooks and the form
 * globals are static and outlive a test, so the fixture sets them up before each test and resets
 * them after it. Nothing runs by itself here: a test advances the overlay tint, the manager and
 * the sparkles by hand, in that role's turn.
 */
#include "game/effects/Effects.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/core/PlayerGlobals.h"
#include "game/effects/MagicParticle.h"
#include "game/effects/TransformSparkles.h"
#include "game/progress/GameData.h"
#include "game/world/LevelOverlays.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tools/qzTestHeroine.h"

namespace {

// Gives the manager the fixture's environment and overlays of its own, whose tint advances only
// when a test calls UpdateTint.
class FadingHost : public PlayerFormHost {
public:
    explicit FadingHost(EntityEnvironment* env) : env(env) {}
    EntityEnvironment* Environment() override { return env; }
    LevelOverlays* Overlays() override { return &overlays; }
    EntityEnvironment* env;
    LevelOverlays overlays;
};

class EffectsInstallTest : public effects_test::EffectTest {
protected:
    TestHeroineScope testForms; // the manager's heroine
    void SetUp() override {
        EffectTest::SetUp();
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        GameData::Get().ClearSlot(0);
        Effects::Install();
    }
    // The manager is destroyed before the base TearDown empties the delete queue, while the
    // environment and layer it was given still exist.
    void TearDown() override {
        Effects::Uninstall();
        manager.reset();
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        EffectTest::TearDown();
    }
    FadingHost host{&env};
    std::unique_ptr<PlayerFormManager> manager;
};

// Leaving the human form shows the real sparkles, which the manager ends by their own frame count.
TEST_F(EffectsInstallTest, TheTransformationMakesRealSparklesAndEndsThem) {
    manager = std::make_unique<PlayerFormManager>(&host, &layer, FixedFromInt(100), FixedFromInt(150));
    ASSERT_TRUE(manager->StartTransformation(kForm_Monkey));
    host.overlays.UpdateTint();
    manager->Update();
    auto* sparkles = dynamic_cast<TransformSparkles*>(manager->sparkles);
    ASSERT_NE(sparkles, nullptr);
    EXPECT_EQ(Effects().head, sparkles);
    int frames = 0;
    // The limit of 400 turns sparkles that are never ended into a failed check instead of an
    // endless loop.
    while (manager->sparkles && frames < 400) {
        sparkles->Update(); // the effect list's turn
        host.overlays.UpdateTint();
        manager->Update();
        ++frames;
    }
    EXPECT_EQ(manager->sparkles, nullptr);
    // Still valid to read after the manager has let go: the sparkles are queued, and deleted only
    // in TearDown.
    EXPECT_EQ(sparkles->frames, PlayerFormManager::kSparkleFrames + 1);
    EXPECT_TRUE(Queued(sparkles));
}

TEST_F(EffectsInstallTest, TheDeathBurstIsARingInTheItemDisplayAtDepthZero) {
    ASSERT_NE(PlayerFormManager::s_effects.deathBurst, nullptr);
    const FixedVec2 at{FixedFromInt(90), FixedFromInt(140)};
    // Calls the hook directly, without a manager. A depth key range of 0 to 0 leaves one possible
    // key, and the first update emits the whole ring, so every slot can be checked at once.
    PlayerFormManager::s_effects.deathBurst(env, layer, at);
    auto* ring = dynamic_cast<MagicParticle*>(ItemDisplay().head);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->position, at);
    EXPECT_EQ(ring->depth, 0u);
    EXPECT_EQ(ring->particles->depthKeyMin, 0);
    EXPECT_EQ(ring->particles->depthKeyMax, 0);
    ring->Update();
    EXPECT_EQ(ring->particles->LiveCount(), MagicParticle::kCount);
    for (const Particle2D& p : ring->particles->particles) EXPECT_EQ(p.depthKey, 0);
}

TEST_F(EffectsInstallTest, UninstallLeavesTheManagerWithoutEffects) {
    // TearDown uninstalls a second time after this test, so Uninstall has to bear being repeated.
    Effects::Uninstall();
    EXPECT_EQ(PlayerFormManager::s_effects.transformSparkles, nullptr);
    EXPECT_EQ(PlayerFormManager::s_effects.sparkleFrames, nullptr);
    EXPECT_EQ(PlayerFormManager::s_effects.deathBurst, nullptr);
    manager = std::make_unique<PlayerFormManager>(&host, &layer, FixedFromInt(100), FixedFromInt(150));
    ASSERT_TRUE(manager->StartTransformation(kForm_Monkey));
    host.overlays.UpdateTint();
    manager->Update();
    EXPECT_EQ(manager->sparkles, nullptr);
    EXPECT_EQ(Effects().count, 0u);
}

} // namespace
