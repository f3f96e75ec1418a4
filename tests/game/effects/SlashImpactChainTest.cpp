/*
 * Checks the sparks that whip hits leave on an entity. ReceiveAttack creates a chain on the entity
 * or adds to the one it has, the entity's Update ages the sparks, and its Draw queues them and
 * drops finished ones. Most tests drive that path through Frame and read the queued draws back
 * from the batch; others build sparks directly to look at construction or at the links. Creation
 * count, frame counter and whip flags are global state, so the fixture sets them before each test.
 */
#include "game/effects/SlashImpactChain.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/GameBits.h"
#include "game/core/Rect.h"
#include "game/effects/Effects.h"
#include "game/progress/GameData.h"
#include "game/world/GameTick.h"
#include "tests/game/effects/EffectTestWorld.h"

namespace {

using effect_test::BatchAlpha;
using effect_test::FirstTexture;
using effect_test::QueuedDraws;

// The alpha of a lone spark drawn at age 1..24.
constexpr uint32_t kFade[25] = {0,  31, 31, 31, 31, 31, 31, 31, 31, 30, 28, 26, 24,
                                22, 20, 18, 16, 14, 12, 10, 8,  6,  4,  2,  0};

class SlashImpactChainTest : public effect_test::EffectWorld {
protected:
    void SetUp() override {
        EffectWorld::SetUp();
        // A derived fixture can clear registerSheets before calling this, which leaves the sheets
        // unregistered.
        if (registerSheets) {
            Register("slash_impact2.an4", sprite_test::Sheet(6));
            Register("slash_impact.an4", sprite_test::Sheet(8));
        }
        Effects::Install();
        SetWhip(false, false);
        SlashImpactChain::s_created = 0;
        savedCounter = GameTick::Get().frameCounter;
        GameTick::Get().frameCounter = 4; // with the counter at 5: no jitter on the first spark
    }
    void TearDown() override {
        Effects::Uninstall();
        // The whip flags live in shared game data and would otherwise carry over into later tests.
        SetWhip(false, false);
        GameTick::Get().frameCounter = savedCounter;
        EffectWorld::TearDown();
    }
    static void SetWhip(bool level1, bool level2) {
        GameData::Get().SetFlag(6, SlotBits::kItemHairWhip1, level1);
        GameData::Get().SetFlag(6, SlotBits::kItemHairWhip2, level2);
    }
    // The defaults describe a plain whip hit that knocks to the right and costs one point of
    // health.
    static AttackRecord Hit(int32_t x, int32_t y, Fixed knockX = kFixedOne, uint32_t kind = 0,
                            uint32_t flags = 0) {
        return AttackRecord(kind, 1, 0, 0, knockX, 0, 0, 0, FixedFromInt(x), FixedFromInt(y), flags);
    }
    entity_test::BoxEntity& Target() {
        entity_test::BoxEntity& e = MakeOwner(100, 100);
        e.sprite.reset(); // only the sparks reach the batch
        e.health = 100;
        e.tileShading = 0;
        e.slashImpactsEnabled = 1;
        return e;
    }
    // One frame of the entity; the hit-stop is left out so the sparks age every frame.
    std::vector<effect_test::Draw> Frame(GameEntity& e) {
        // Empties the batch first, so the returned draws belong to this frame alone.
        m_batch.EndFrame();
        e.hitStopFrames = 0;
        e.Update();
        e.Draw(FixedVec2{});
        return QueuedDraws(m_batch);
    }
    SlashImpactChain* Chain(GameEntity& e) { return static_cast<SlashImpactChain*>(e.slashImpacts); }

    bool registerSheets = true;
    uint32_t savedCounter = 0;
};

TEST_F(SlashImpactChainTest, ASparkPlaysAndFadesOverTwentyFourFramesThenGoes) {
    entity_test::BoxEntity& e = Target();
    ASSERT_TRUE(e.ReceiveAttack(Hit(60, 80)));
    for (uint32_t age = 1; age <= 24; ++age) {
        SCOPED_TRACE(age);
        const auto draws = Frame(e);
        SlashImpactChain* chain = Chain(e);
        ASSERT_NE(chain, nullptr);
        ASSERT_EQ(chain->age, age);
        // Age 24 must leave the loop body here: there is no draw to read, and 24 / 4 = 6 would
        // index past the six frames.
        if (age == 24) {
            EXPECT_TRUE(draws.empty()) << "alpha 0 queues nothing";
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_FLOAT_EQ(draws[0].alpha, BatchAlpha(kFade[age]));
        // The picture changes every four frames: age 9 shows frame 2, and age 23 shows the last
        // one, 5.
        EXPECT_EQ(draws[0].texture, FirstTexture(chain->frames[age / 4].Get())) << "6 frames over 24";
        EXPECT_EQ(draws[0].key, DepthKeyToLayerDepth(2));
        EXPECT_EQ(draws[0].rgb, 0xFFFFFFu);
        EXPECT_FLOAT_EQ(draws[0].x, 60.0f);
        EXPECT_FLOAT_EQ(draws[0].y, 80.0f);
    }
    // The 25th frame removes the spark, one frame after it turned invisible.
    EXPECT_TRUE(Frame(e).empty());
    EXPECT_EQ(e.slashImpacts, nullptr) << "deleted once finished";
    EXPECT_EQ(e.health, 99);
}

TEST_F(SlashImpactChainTest, QuickHitsPlayTogetherNewestInFrontOlderAtHalfAlpha) {
    struct Case {
        bool level1, level2;
        uint8_t frames;
    };
    for (const Case& c : {Case{false, false, 6}, Case{true, false, 8}, Case{false, true, 8}}) {
        SCOPED_TRACE(testing::Message() << c.level1 << c.level2);
        SetWhip(c.level1, c.level2);
        entity_test::BoxEntity& e = Target();
        std::vector<effect_test::Draw> draws;
        for (int frame = 0; frame < 5; ++frame) {
            // Hits land on frames 0, 2 and 4 at x = 20, 40 and 60. A spark ages in the same frame
            // it is made, so after frame 4 the ages are 5, 3 and 1.
            if (frame % 2 == 0) {
                ASSERT_TRUE(e.ReceiveAttack(Hit(20 + 10 * frame, 80)));
            }
            draws = Frame(e);
        }
        ASSERT_EQ(Chain(e)->Length(), 3u);
        for (SlashImpactChain* s = Chain(e); s; s = s->next) EXPECT_EQ(s->frameCount, c.frames);
        ASSERT_EQ(draws.size(), 3u);
        const float xs[3] = {60, 40, 20}; // newest first
        const uint32_t ages[3] = {1, 3, 5};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(draws[i].x, xs[i]) << i;
            // At these ages the fade is still 31, so the newest spark draws at 31 and the older
            // two at 31 / 2 = 15.
            EXPECT_FLOAT_EQ(draws[i].alpha, BatchAlpha(i == 0 ? kFade[ages[i]] : kFade[ages[i]] / 2)) << i;
        }
    }
}

TEST_F(SlashImpactChainTest, DroppingTheFirstSparkKeepsEachSparkWithItsOwnSheet) {
    entity_test::BoxEntity& owner = Target();
    auto* chain = new SlashImpactChain(owner, Hit(10, 80), false);
    chain->Append(Hit(30, 80), true);
    chain->Append(Hit(50, 80), false);
    // Links run from oldest to newest. Only the first is past 24, so this Draw must drop it and
    // keep the other two.
    chain->age = 25, chain->next->age = 10, chain->next->next->age = 3;
    // Textures are noted per spark before Draw, because dropping the head moves the later sparks
    // up the chain.
    std::vector<TextureSet*> upgradedFrames, plainFrames;
    for (auto& f : chain->next->frames) upgradedFrames.push_back(f.Get());
    for (auto& f : chain->next->next->frames) plainFrames.push_back(f.Get());

    chain->Draw(FixedVec2{});
    ASSERT_EQ(chain->Length(), 2u);
    // The same chain pointer now describes the former second spark, so an owner's pointer stays
    // valid when the head goes. Age, frame count and sheet must move together: 8 * 10 / 24 picks
    // frame 3 of the eight-frame sheet, while 6 * 3 / 24 picks frame 0 of the plain one.
    EXPECT_EQ(chain->age, 10);
    EXPECT_EQ(chain->next->age, 3);
    EXPECT_EQ(chain->next->next, nullptr);
    EXPECT_EQ(chain->frameCount, 8);
    EXPECT_EQ(chain->next->frameCount, 6);
    const auto draws = QueuedDraws(m_batch);
    ASSERT_EQ(draws.size(), 2u) << "each spark once";
    EXPECT_FLOAT_EQ(draws[0].x, 50.0f);
    EXPECT_EQ(draws[0].texture, FirstTexture(plainFrames[6 * 3 / 24]));
    EXPECT_FLOAT_EQ(draws[1].x, 30.0f);
    EXPECT_EQ(draws[1].texture, FirstTexture(upgradedFrames[8 * 10 / 24]));
    chain->Destroy(); // the fixture's teardown finds every reference given back
}

TEST_F(SlashImpactChainTest, TheHeightJitterFollowsTheCreationCountAndTheFrameCounter) {
    struct Case {
        uint32_t created, frameCounter;
        int32_t dy;
    };
    // The rows fit (created + frameCounter) % 9 - 4: 5 + 13 = 18 leaves 0 and gives -4, while 7 +
    // 3 = 10 leaves 1 and gives -3.
    const Case cases[] = {{0, 0, -4}, {4, 0, 0}, {8, 0, 4}, {5, 13, -4}, {7, 3, -3}};
    entity_test::BoxEntity& owner = Target();
    // The second run repeats the cases to show that nothing but the two counters affects the
    // result.
    for (int run = 0; run < 2; ++run) {
        for (const Case& c : cases) {
            SlashImpactChain::s_created = c.created;
            GameTick::Get().frameCounter = c.frameCounter;
            SlashImpactChain spark(owner, Hit(40, 100), false);
            EXPECT_EQ(spark.position.y, FixedFromInt(100 + c.dy)) << c.created << ", " << c.frameCounter;
            EXPECT_EQ(SlashImpactChain::s_created, c.created + 1);
        }
    }
}

TEST_F(SlashImpactChainTest, ASparkIsMirroredUnlessKnockedToTheRight) {
    entity_test::BoxEntity& owner = Target();
    // Zero knock counts as not to the right, so it mirrors like a negative one.
    for (auto [knockX, flip] : {std::pair<Fixed, uint8_t>{-4096, 1}, {0, 1}, {4096, 0}}) {
        SlashImpactChain spark(owner, Hit(40, 100, knockX), false);
        EXPECT_EQ(spark.flip, flip) << knockX;
        EXPECT_EQ(spark.position.x, FixedFromInt(40));
        EXPECT_EQ(spark.paletteRow, 12);
        EXPECT_EQ(spark.phase, SlashImpactChain::kPhase_Playing);
    }
}

TEST_F(SlashImpactChainTest, OnlyInstalledUnflaggedWhipHitsMakeSparks) {
    struct Case {
        const char* name;
        uint32_t kind, flags;
        uint8_t enabled;
        bool installed;
        bool chain;
    };
    const Case cases[] = {
        {"whip", 0, 0, 1, true, true},
        {"flagged whip", 0, 1, 1, true, false},
        {"fire", 2, 0, 1, true, false},
        {"switched off", 0, 0, 0, true, false},
        {"not installed", 0, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already installed the effects and TearDown uninstalls them again, so both
        // calls are repeated here and have to tolerate it.
        if (c.installed)
            Effects::Install();
        else
            Effects::Uninstall();
        entity_test::BoxEntity& e = Target();
        e.slashImpactsEnabled = c.enabled;
        ASSERT_TRUE(e.ReceiveAttack(Hit(40, 80, kFixedOne, c.kind, c.flags)));
        Frame(e);
        EXPECT_EQ(Chain(e) != nullptr, c.chain);
        EXPECT_EQ(e.health, 99) << "the hit lands either way";
    }
}

class SlashImpactChainWithoutSheetsTest : public SlashImpactChainTest {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, which reads the flag while registering.
        registerSheets = false;
        SlashImpactChainTest::SetUp();
    }
};

TEST_F(SlashImpactChainWithoutSheetsTest, ASparkWithoutFramesDrawsNothingAndStillEnds) {
    entity_test::BoxEntity& e = Target();
    ASSERT_TRUE(e.ReceiveAttack(Hit(60, 80)));
    int frames = 0;
    do {
        EXPECT_TRUE(Frame(e).empty());
        ++frames;
    } while (e.slashImpacts && frames < 40);
    // The same 24 ages plus the removing frame as with sheets, so a spark's life does not depend
    // on having pictures. The limit of 40 only stops a spark that never ends.
    EXPECT_EQ(frames, 25);
}

} // namespace
