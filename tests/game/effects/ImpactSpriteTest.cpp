/*
 * Plays an impact sprite's clip to its end for several asset numbers, checking the chosen sheet,
 * palette row and frame on the way. The sprite is filed in the effects list by the test and
 * updated directly. On its last update it moves itself to the environment's delete queue, which is
 * how its removal is recognised.
 */
#include "game/effects/ImpactSprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/world/EntityFactory.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace {

class ImpactSpriteTest : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        RegisterScene("master_global_palette_1.scn");
        Register("flame_impact.anm", sprite_test::Sheet(7));
        Register("popcorn_explosion.anm", sprite_test::Sheet(12));
    }
    // Deletes the sprites, queued or still listed, before the base class tears down the world that
    // holds their sheets.
    void TearDown() override {
        env.deleteQueue.DeleteAll();
        layer.lists[kEntityList_Effects].DeleteAll();
        SpriteWorld::TearDown();
    }
    bool Removed(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }

    entity_test::TestEnv env;
    entity_test::TestLayer layer;
};

// The clip follows the asset: the flame splash for the fire asset, the popcorn burst for any other; the
// sprite removes itself on the update its clip ends, not before.
TEST_F(ImpactSpriteTest, PlaysItsClipOnceThenRemovesItself) {
    // With 4 updates to a frame, removedOnUpdate is frames * 4: 7 frames give 28, 12 give 48.
    struct Case {
        uint32_t asset;
        const char* file;
        uint32_t row;
        uint32_t frames;
        int removedOnUpdate;
    } const cases[] = {
        {15, "flame_impact.anm", 15, 7, 28},
        {23, "popcorn_explosion.anm", 11, 12, 48},
        {22, "popcorn_explosion.anm", 11, 12, 48},
        {0, "popcorn_explosion.anm", 11, 12, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        auto* impact = new ImpactSprite(&env, &layer, c.asset);
        layer.lists[kEntityList_Effects].Append(impact);
        EXPECT_EQ(impact->depthBias, 99);
        ASSERT_NE(impact->Sequence(), nullptr);
        EXPECT_STREQ(impact->Sequence()->fileName, c.file);
        EXPECT_EQ(impact->paletteRow, c.row);
        EXPECT_EQ(impact->GetFrameCount(), c.frames) << "the clip's sheet is bound";
        int16_t last = impact->ShownFrame();
        EXPECT_EQ(last, 0);
        // Stops one update short of the removal. For the flame, update 3 still shows frame 0,
        // update 4 shows frame 1 and update 27 shows frame 6, the last.
        for (int update = 1; update < c.removedOnUpdate; ++update) {
            impact->Update();
            ASSERT_FALSE(Removed(*impact)) << "update " << update;
            // Each frame shows for 4 updates.
            EXPECT_EQ(impact->ShownFrame(), std::min<int>(update / 4, int(c.frames) - 1)) << update;
            last = impact->ShownFrame();
        }
        EXPECT_EQ(last, int16_t(c.frames - 1));
        impact->Update();
        EXPECT_TRUE(Removed(*impact));
    }
}

} // namespace
