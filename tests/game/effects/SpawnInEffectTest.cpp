/*
 * Runs an enemy with a spawn-in effect attached, one update and one draw at a time, and checks
 * what reaches the sprite batch. The queued draws are split by depth key into the entity's own and
 * the halo's, so each test can ask which of the two showed on a given frame. The timeline is 72
 * frames frozen and hidden, then the entity acts and shows while the halo fades, and the effect is
 * finished by frame 105. Updates move the effect along, but only a draw deletes it and clears the
 * entity's pointer. The sound system has to be running before an effect is made, because the
 * appearance sound starts at construction.
 */
#include "game/effects/SpawnInEffect.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/sound/qzSoundSystem.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/Rect.h"
#include "game/world/EnemyBase.h"
#include "game/world/LevelObjectSpawn.h"
#include "tests/game/effects/EffectTestWorld.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

using effect_test::BatchAlpha;
using effect_test::QueuedDraws;

// An enemy that counts its state runs, with a body box the test sets.
class CountingEnemy : public EnemyBase {
public:
    CountingEnemy(EntityEnvironment* env, EntityLayer* layer)
        : EnemyBase(env, layer, effect_test::EnemyRecordAt(100, 100), 0, 0, nullptr) {
        tileShading = 0;
    }
    // Doesn't call the base, so runs stays at 0 for exactly as long as the entity is held frozen.
    void RunState() override { ++runs; }
    // Box 0 carries the four sides of the box member; a higher index gets a default box.
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        if (n == 0) out.left = box.left, out.right = box.right, out.top = box.top, out.bottom = box.bottom;
    }
    int runs = 0;
    // Left -8, right 8, top -16, bottom 0: 16 px square, standing on the entity's position.
    TileBody box{0, 0, 0, 0, -8, 8, -16, 0};
};

class SpawnInEffectTest : public effect_test::EffectWorld {
protected:
    void SetUp() override {
        EffectWorld::SetUp();
        // The project can only be loaded into an initialised system, and the player is made once
        // both are done. TearDown goes the opposite way.
        ASSERT_TRUE(GetSoundSystem()->Init(sys::sound::kOutput_Manual));
        auto bytes = WriteSoundProject(MakeCueProject(480));
        ASSERT_TRUE(GetSoundSystem()->LoadProject(bytes.data(), bytes.size()));
        player = std::make_unique<GameSoundPlayer>();
    }
    void TearDown() override {
        player.reset();
        GetSoundSystem()->Shutdown();
        EffectWorld::TearDown();
    }
    // An enemy at (x, y) px with a fresh effect; the camera stands at (0, 0).
    CountingEnemy& Appearing(int32_t x, int32_t y) {
        CountingEnemy& e = MakeOwner<CountingEnemy>(x, y);
        // A raw pointer on the entity: a draw after the effect has finished deletes it and sets it
        // to null. A test that stops earlier and wants it gone must do both itself.
        e.spawnInEffect = new SpawnInEffect(&env);
        return e;
    }
    SpawnInEffect* Effect(GameEntity& e) { return static_cast<SpawnInEffect*>(e.spawnInEffect); }
    // One frame: update, then (when drawn) the draws split into the halo's and the entity's own.
    struct Drawn {
        std::vector<effect_test::Draw> halo;
        int own = 0;
    };
    // The batch is emptied first, so the result holds this frame's draws alone. Without drawing,
    // the frame is an update only and the result stays empty.
    Drawn Frame(GameEntity& e, bool draw = true) {
        m_batch.EndFrame();
        e.Update();
        Drawn drawn;
        if (!draw) return drawn;
        e.Draw(FixedVec2{});
        for (const auto& d : QueuedDraws(m_batch)) {
            // Halo images sit at depths from 5 to 2 below the entity's, so their keys differ from
            // its own and this comparison separates them.
            if (d.key == DepthKeyToLayerDepth(int32_t(e.depth)))
                ++drawn.own;
            else
                drawn.halo.push_back(d);
        }
        return drawn;
    }
    // Gives back the draws of the last frame only. Frames count on from where the effect stands,
    // so a Frame after RunTo(e, 72) is frame 73.
    Drawn RunTo(GameEntity& e, int k) {
        Drawn last;
        for (int frame = 1; frame <= k; ++frame) last = Frame(e);
        return last;
    }

    std::unique_ptr<GameSoundPlayer> player;
};

TEST_F(SpawnInEffectTest, AnEntityOutsideTheWidenedViewSkipsTheEffect) {
    struct Case {
        int32_t x, y;
        bool off;
    };
    // Horizontally -15 to 271 counts as inside, with -16 and 272 the first positions outside.
    // Vertically 192 is the last inside, and -1 is outside.
    const Case cases[] = {{-16, 50, true}, {-15, 50, false}, {271, 50, false}, {272, 50, true},
                          {50, -1, true},  {50, 192, false}, {50, 193, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CountingEnemy& e = Appearing(c.x, c.y);
        e.Update();
        // The first update already decides it, but the effect stays attached until the draw in
        // Frame below. That same draw shows the entity if it was outside.
        EXPECT_EQ(e.spawnInEffect->phase == SpawnInEffect::kPhase_Finished, c.off);
        const Drawn drawn = Frame(e);
        EXPECT_EQ(e.spawnInEffect == nullptr, c.off) << "deleted at the draw";
        EXPECT_EQ(drawn.own, c.off ? 1 : 0);
    }
}

TEST_F(SpawnInEffectTest, TheEntityIsFrozenAndHiddenSeventyTwoFramesDrawnOrNot) {
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn every frame" : "never drawn");
        CountingEnemy& e = Appearing(100, 100);
        int ownDraws = 0;
        // Undrawn frames add nothing here, so the check on ownDraws has meaning in the drawn pass
        // only; runs is checked in both.
        for (int k = 1; k <= 72; ++k) ownDraws += Frame(e, drawn).own;
        EXPECT_EQ(e.runs, 0);
        EXPECT_EQ(ownDraws, 0);
        Frame(e, drawn);
        EXPECT_EQ(e.runs, 1) << "acts from frame 73";
        for (int k = 74; k <= 105; ++k) Frame(e, drawn);
        if (drawn) {
            EXPECT_EQ(e.spawnInEffect, nullptr) << "gone after frame 105";
        } else {
            ASSERT_NE(e.spawnInEffect, nullptr);
            EXPECT_EQ(e.spawnInEffect->phase, SpawnInEffect::kPhase_Finished);
            e.Draw(FixedVec2{});
            EXPECT_EQ(e.spawnInEffect, nullptr) << "deleted at its first draw";
        }
    }
}

TEST_F(SpawnInEffectTest, HaloImagesAreAQuarterToTwiceTheBaseScale) {
    struct Case {
        int k;
        std::vector<Fixed> scales; // of the images that hold a frame, oldest first
    };
    // The four images are 1.25, 1.5, 1.75 and 2 times the base scale, 4096 being full size. At
    // frame 20 the base is 800, giving 1000 to 1600; at frame 70 it is 2560, giving 3200 to 5120.
    // At frame 10 the base is 400 and only the last two images are drawn.
    const Case cases[] = {{10, {700, 800}}, // ten records: images 0 and 1 have no frame yet
                          {20, {1000, 1200, 1400, 1600}},
                          {70, {3200, 3840, 4480, 5120}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        CountingEnemy& e = Appearing(100, 100);
        const Drawn drawn = RunTo(e, c.k);
        ASSERT_EQ(drawn.halo.size(), c.scales.size());
        for (size_t i = 0; i < c.scales.size(); ++i)
            EXPECT_FLOAT_EQ(drawn.halo[i].scaleX, float(c.scales[i]) / 4096.0f) << i;
        // The run stopped before the effect's end, so no draw has removed it. The pointer is
        // cleared as well, since the entity lives on.
        delete e.spawnInEffect;
        e.spawnInEffect = nullptr;
    }
}

TEST_F(SpawnInEffectTest, TheHaloGrowsRedThenDarkens) {
    struct Case {
        int k;
        uint32_t red[4];
    };
    // At frame 20 image i has 255 / (4 - i): 63, 85, 127, 255. At frame 65 each is 32 lower, and
    // by frame 72 all have reached 0 without wrapping below it.
    for (const Case& c :
         {Case{20, {63, 85, 127, 255}}, Case{65, {31, 53, 95, 223}}, Case{72, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.k);
        CountingEnemy& e = Appearing(100, 100);
        const Drawn drawn = RunTo(e, c.k);
        ASSERT_EQ(drawn.halo.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(drawn.halo[i].rgb, c.red[i] << 16) << i;
            EXPECT_FLOAT_EQ(drawn.halo[i].alpha, BatchAlpha(31)) << i;
            EXPECT_EQ(drawn.halo[i].key, DepthKeyToLayerDepth(int32_t(e.depth) - 6 + i + 1)) << i;
        }
        delete e.spawnInEffect;
        e.spawnInEffect = nullptr;
    }
}

TEST_F(SpawnInEffectTest, TheFadeDrawsOnlyTheLargestImageWhileTheEntityShows) {
    CountingEnemy& e = Appearing(100, 100);
    RunTo(e, 72);
    // Alpha counts down from 31 at frame 73 to 1 at frame 103. At 104 it would be 0 and no halo is
    // queued, though the effect itself lasts one frame longer.
    for (int k = 73; k <= 104; ++k) {
        SCOPED_TRACE(k);
        const Drawn drawn = Frame(e);
        EXPECT_EQ(drawn.own, 1);
        if (k == 104) {
            EXPECT_TRUE(drawn.halo.empty());
            continue;
        }
        ASSERT_EQ(drawn.halo.size(), 1u);
        EXPECT_FLOAT_EQ(drawn.halo[0].alpha, BatchAlpha(uint32_t(104 - k)));
        EXPECT_FLOAT_EQ(drawn.halo[0].scaleX, 5120.0f / 4096.0f);
    }
}

TEST_F(SpawnInEffectTest, TheHaloIsScaledAboutTheMiddleOfTheBodyBox) {
    CountingEnemy& e = Appearing(100, 100);
    e.box = TileBody{0, 0, 0, 0, -8, 8, -32, 0};
    const Drawn drawn = RunTo(e, 70); // base scale 2560
    ASSERT_EQ(drawn.halo.size(), 4u);
    // The drawn y is 84 + 16 * scale: the smallest image, at 0.78, is drawn at 96.5 and the
    // largest, at 1.25, at 104. The tolerance of 1 px leaves room for rounding.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float scale = drawn.halo[i].scaleX;
        // The box's middle (0, -16) px, scaled from the drawn position, stays where it was.
        EXPECT_NEAR(drawn.halo[i].x, 100.0f, 1.0f);
        EXPECT_NEAR(drawn.halo[i].y + scale * -16.0f, 100.0f - 16.0f, 1.0f);
    }
}

TEST_F(SpawnInEffectTest, AnEntityWithoutAClipStillComesOutOnTime) {
    auto* e = new CountingEnemy(&env, &layer);
    m_owners.emplace_back(e);
    e->spawnInEffect = new SpawnInEffect(&env);
    // No draw happens before the end, so the release at frame 73 must come from counting updates.
    for (int k = 1; k <= 72; ++k) e->Update();
    EXPECT_EQ(e->runs, 0);
    e->Update();
    EXPECT_EQ(e->runs, 1);
    for (int k = 74; k <= 105; ++k) e->Update();
    e->Draw(FixedVec2{});
    EXPECT_EQ(e->spawnInEffect, nullptr);
}

TEST_F(SpawnInEffectTest, TheAppearanceSoundPlaysOnceAndEveryReferenceIsGivenBack) {
    CountingEnemy& e = Appearing(100, 100);
    // Already playing before any update has run.
    EXPECT_TRUE(player->effects.IsPlaying(SpawnInEffect::kSoundAppear));
    EXPECT_EQ(player->effects.PlayingCount(), 1);
    RunTo(e, 110);
    EXPECT_EQ(e.spawnInEffect, nullptr);
    // Still one after the effect is gone: its removal neither cuts the sound off nor adds another.
    EXPECT_EQ(player->effects.PlayingCount(), 1);
    // The fixture's teardown fails on any texture set still held.
}

} // namespace
