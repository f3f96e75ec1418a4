// The entity effects through the real sprite batch and shaders on the offscreen OpenGL device: whip
// sparks over a hit enemy and the red halo of an appearing one, probed at a few pixels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/AnimSequenceDesc.h"
#include "game/effects/Effects.h"
#include "game/effects/SlashImpactChain.h"
#include "game/effects/SpawnInEffect.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EnemyBase.h"
#include "game/world/LevelObjectSpawn.h"
#include "tests/game/effects/EffectTestWorld.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteBatchGlSupport.h"

namespace {

using batch_gl_test::Handheld;

// Five bits per channel: 0x7FFF fills all three, 0x03E0 only the middle one, green. The inks are
// the colour indices the sheets' pixels hold within a palette row of 16.
constexpr uint16_t kWhite555 = 0x7FFF, kGreen555 = 0x03E0;
constexpr uint8_t kSparkInk = 3, kEnemyInk = 1, kEnemyRow = 4;

// A sheet of count 16 x 16 frames filled with ink, the origin in the middle.
std::vector<uint8_t> InkSheet(uint32_t count, uint8_t ink) {
    qzSpriteSheetWriter writer;
    for (uint32_t f = 0; f < count; ++f) writer.AddSingle(0, 1, std::vector<uint8_t>(16 * 16, ink), -8, -8);
    return writer.Write();
}

// An enemy with no behaviour of its own, so its state step does not move it away from the pixels
// the tests probe.
class GlEnemy : public EnemyBase {
public:
    GlEnemy(EntityEnvironment* env, EntityLayer* layer, int16_t x, int16_t y)
        : EnemyBase(env, layer, effect_test::EnemyRecordAt(x, y), 0, 0, nullptr) {
        tileShading = 0;
        SetHealth(50);
    }
    void RunState() override {}
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        // Box 0 is 16 x 16 around the position, the same area its frame covers with the origin in
        // the middle; other boxes stay empty.
        if (n == 0) out.left = -8, out.right = 8, out.top = -8, out.bottom = 8;
    }
};

struct Rgb {
    int r, g, b;
};
// Drops the top byte and widens the rest to int, so that differences between channels can go below
// zero without wrapping.
Rgb Split(uint32_t argb) {
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}

class EffectsGl : public batch_gl_test::BatchGlFrameWorld {
protected:
    void SetUp() override {
        BatchGlFrameWorld::SetUp();
        // An entry's index is row * 16 + ink: the sparks' white goes to 12 * 16 + 3 = 195, the
        // enemy's green to 4 * 16 + 1 = 65. All other entries stay 0, so a sprite drawn with the
        // wrong row would not show the expected colour.
        std::vector<uint16_t> master(256, 0);
        master[12 * 16 + kSparkInk] = kWhite555;
        master[kEnemyRow * 16 + kEnemyInk] = kGreen555;
        std::vector<uint16_t> white(256, kWhite555);
        white[0] = 0;
        Add("master_global_palette_1.scn", qzPaletteWriter::WriteScenePalettes({}, master));
        Add("white.scn", qzPaletteWriter::WriteScenePalettes({}, white));
        Add("slash_impact2.an4", InkSheet(6, kSparkInk));
        Add("enemy.anm", InkSheet(1, kEnemyInk));
        Effects::Install();
    }
    // The enemies go before the release list is cleared and the base world is torn down, because
    // their sprites still hold palettes and graphics from it.
    void TearDown() override {
        Effects::Uninstall();
        m_enemies.clear();
        GfxReleaseList::Get().Clear();
        BatchGlFrameWorld::TearDown();
    }
    void Add(const char* name, const std::vector<uint8_t>& bytes) {
        m_handles.push_back(m_resources->Add(name, bytes));
    }

    GlEnemy& Enemy(int16_t x, int16_t y) {
        auto e = std::make_unique<GlEnemy>(&env, &layer, x, y);
        ScenePaletteNode* node = nullptr;
        EXPECT_TRUE(AcquirePaletteByName(node, "master_global_palette_1.scn"));
        e->sprite = std::make_unique<SpriteGraphic>(node);
        if (node) node->Drop(); // the sprite holds its own
        e->SetAnimation(&m_clip, true);
        e->SetFrame(0);
        GlEnemy& kept = *e;
        m_enemies.push_back(std::move(e));
        return kept;
    }
    // One tick of the entity, drawn into the batch; the last frame is rendered and read back.
    void Tick(GameEntity& e) {
        // The previous frame is closed at the start of a tick rather than at its end, which leaves
        // this tick's draws queued for RecordAndExecute after the last one.
        TextureSetKeepAlive::ReleaseAll();
        m_batch->EndFrame();
        e.Update();
        e.Draw(env.camera.position);
    }

    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    const AnimFrameStep m_steps[2] = {{0, 0}, {kAnimStep_End, 0}};
    const AnimSequenceDesc m_clip = MakeAnimSequence("enemy.anm", kEnemyRow, m_steps, 2);
    std::vector<std::unique_ptr<GlEnemy>> m_enemies;
};

TEST_F(EffectsGl, ThreeQuickWhipHitsShowThreeSparksTheOlderDimmer) {
    GlEnemy& e = Enemy(120, 120);
    for (int frame = 0; frame < 5; ++frame) {
        // Hits land on frames 0, 2 and 4 at x 80, 100 and 120, so each spark comes from a
        // different point.
        if (frame % 2 == 0) {
            AttackRecord hit(0, 1, 0, 0, kFixedOne, 0, kFixedOne, 0, FixedFromInt(80 + 10 * frame),
                             FixedFromInt(60), 0);
            // Clears the blink left by the previous hit, so that a hit only two ticks later is
            // still received.
            e.blinkFrames = 0;
            ASSERT_TRUE(e.ReceiveAttack(hit)) << frame;
        }
        Tick(e);
    }
    auto* chain = static_cast<SlashImpactChain*>(e.slashImpacts);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->Length(), 3u);
    const std::vector<uint32_t> pixels = RecordAndExecute();

    // The chain is walked from its head, the oldest spark, so index 2 is the newest. Each spark is
    // probed at one pixel, its own position.
    std::vector<Rgb> sparks;
    for (SlashImpactChain* s = chain; s; s = s->next)
        sparks.push_back(Split(
            Handheld(pixels, uint32_t(FixedToInt(s->position.x)), uint32_t(FixedToInt(s->position.y)))));
    const Rgb background = Split(batch_gl_test::kBackground);
    const Rgb newest = sparks[2];
    EXPECT_GE(newest.r, 240);
    EXPECT_GE(newest.g, 240);
    EXPECT_GE(newest.b, 240);
    // The margin of 60 on both sides keeps the older sparks apart from a fully opaque one and from
    // the bare background.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(sparks[i].r, newest.r - 60) << "half alpha";
        EXPECT_GT(sparks[i].r, background.r + 60) << "yet drawn";
    }
    const Rgb enemy = Split(Handheld(pixels, 120, 120));
    EXPECT_GE(enemy.g, 200);
    EXPECT_LE(enemy.r, 40);
}

// Frame numbers run on through the three loops: the picture is probed after 30, 80 and 110 ticks
// in all. The effect is hung on the enemy by hand, and the enemy's own ticks must have cleared the
// pointer by the last probe.
TEST_F(EffectsGl, AnAppearingEnemyShowsARedHaloThenItself) {
    GlEnemy& e = Enemy(128, 100);
    e.spawnInEffect = new SpawnInEffect(&env);
    for (int frame = 1; frame <= 30; ++frame) Tick(e);
    std::vector<uint32_t> pixels = RecordAndExecute();
    const Rgb centre = Split(Handheld(pixels, 128, 100));
    // The smallest image (red 63) lies in front: greater depths draw first.
    EXPECT_NEAR(centre.r, 63, 8);
    EXPECT_LE(centre.g, 8);
    EXPECT_LE(centre.b, 8);
    // These 256 pixels are the whole area of the enemy's frame, x 120-135 and y 92-107. No strong
    // green among them means the enemy itself is not yet visible.
    for (uint32_t y = 92; y < 108; ++y)
        for (uint32_t x = 120; x < 136; ++x)
            ASSERT_LT(Split(Handheld(pixels, x, y)).g, 150) << x << ", " << y;

    for (int frame = 31; frame <= 80; ++frame) Tick(e);
    pixels = RecordAndExecute();
    Rgb shown = Split(Handheld(pixels, 128, 100));
    // Compares channels instead of testing a level, since the halo still darkens the green at this
    // point; the full level is required only once the effect is gone.
    EXPECT_GT(shown.g, 2 * shown.r) << "its ink, under the fading dark halo";
    EXPECT_GT(shown.g, 2 * shown.b);

    for (int frame = 81; frame <= 110; ++frame) Tick(e);
    EXPECT_EQ(e.spawnInEffect, nullptr);
    pixels = RecordAndExecute();
    shown = Split(Handheld(pixels, 128, 100));
    EXPECT_GE(shown.g, 200);
    EXPECT_LE(shown.r, 40);
}

} // namespace
