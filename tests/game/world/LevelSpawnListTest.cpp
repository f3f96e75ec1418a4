/*
 * Drives spawn points through whole frames and counts the entities they create. A spawn point goes
 * into the grid, the region group ties grid and spawn list together, and each frame runs the spawn
 * cycle and then the delete queue. Moving the camera takes a point in and out of two rectangles
 * around the view: the inner one creates, and leaving the larger one arms the point again. The gap
 * between them stops a point at the edge from flickering.
 */
#include "game/world/LevelSpawnList.h"

#include <gtest/gtest.h>

#include "game/world/LevelObjectSpawn.h"
#include "tests/support/GameEntityTestSupport.h"

namespace level_spawn_list_test {

using namespace entity_test;

// Kept outside the fixture because the factory is a free function; SetUp zeroes it so that counts
// do not carry over between tests.
int g_created = 0;

bool CreateBox(LevelObjectSpawn& spawn, EntityEnvironment* environment, EntityLayer* layer) {
    auto* entity = new BoxEntity(environment, layer, 0, 0, &spawn);
    layer->AppendObject(entity);
    ++g_created;
    return true;
}

class LevelSpawnListTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_created = 0;
        grid.Init(4, 4, FixedVec2{});
        group.grids.push_back(&grid);
        group.spawnList = &list;
        env.camera.position = FixedVec2{FixedFromInt(300), FixedFromInt(300)};
    }
    LevelObjectSpawn* Add(int16_t x, int16_t y) {
        LevelObjectRecord record{};
        record.type = 21;
        record.x = x, record.y = y;
        auto* spawn = new LevelObjectSpawn(&env, &layer, record);
        spawn->create = &CreateBox;
        grid.Insert(spawn);
        return spawn;
    }
    void CameraAt(int32_t x) { env.camera.position.x = FixedFromInt(x); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            RunSpawnCycle(group);
            env.ProcessDeleteQueue();
        }
    }
    // Null for two or more entities as well as for none, so a doubled spawn fails the same check.
    Entity2D* Only() { return layer.objects.count == 1 ? layer.objects.head : nullptr; }

    TestEnv env;
    TestLayer layer;
    RegionGroup2D group;
    LevelSpawnGrid grid{&layer, &env.camera};
    LevelSpawnList list{&group, &env.camera};
};

// The view's left edge is at 300, so the spawn limit is 236: the point at 240 creates its entity
// and the one at 230 does not.
TEST_F(LevelSpawnListTest, SpawnsWithinSixtyFourPixelsOfTheView) {
    LevelObjectSpawn* far = Add(300 - 70, 400);
    LevelObjectSpawn* near = Add(300 - 60, 400);
    Frames(2);
    EXPECT_EQ(g_created, 1);
    EXPECT_EQ(far->inside, 0);
    EXPECT_EQ(near->alive, 1);
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->position, near->position);
    EXPECT_EQ(Only()->objectType, 21u);
}

TEST_F(LevelSpawnListTest, ReArmsOnlyBeyondEightyPixelsAndNeverDoublesALiveEntity) {
    LevelObjectSpawn* spawn = Add(300 - 10, 400);
    Frames(2);
    ASSERT_EQ(g_created, 1);
    CameraAt(290 + 70); // the spawn 70 px left of the view: still inside the re-arm rectangle
    Frames(1);
    EXPECT_EQ(spawn->inside, 1);
    // The re-arm edge is now 380 - 80 = 300, right of the point at 290. At camera 360 it was 280,
    // which still held the point.
    CameraAt(290 + 90);
    Frames(1);
    EXPECT_EQ(spawn->inside, 0);
    CameraAt(300);
    Frames(3);
    EXPECT_EQ(spawn->inside, 1);
    EXPECT_EQ(g_created, 1) << "the entity still lives";
    EXPECT_EQ(layer.objects.count, 1);
}

TEST_F(LevelSpawnListTest, ADespawnedObjectReturnsOnlyAfterLeavingTheReArmRectangle) {
    LevelObjectSpawn* spawn = Add(300 - 10, 400);
    Frames(2);
    ASSERT_NE(Only(), nullptr);
    // Despawning frees the point but leaves it marked inside, so it must first leave the re-arm
    // rectangle.
    env.DespawnEntity(Only());
    Frames(3);
    EXPECT_EQ(g_created, 1) << "the spawn point is still near the view";
    EXPECT_EQ(spawn->alive, 0);
    CameraAt(300 + 100);
    Frames(1);
    CameraAt(300);
    Frames(2);
    EXPECT_EQ(g_created, 2);
    EXPECT_NE(Only(), nullptr);
}

TEST_F(LevelSpawnListTest, AKilledObjectDoesNotReturn) {
    Add(300 - 10, 400);
    Frames(2);
    ASSERT_NE(Only(), nullptr);
    Only()->Destroy();
    Frames(1);
    EXPECT_EQ(layer.objects.count, 0);
    // The point is now 210 px left of the view, far enough to re-arm a despawned object, yet a
    // destroyed one stays gone.
    CameraAt(300 + 200);
    Frames(2);
    CameraAt(300);
    Frames(3);
    EXPECT_EQ(g_created, 1);
    EXPECT_EQ(layer.objects.count, 0);
}

TEST_F(LevelSpawnListTest, ParallaxLayersAreQueriedInTheirOwnSpace) {
    layer.parallax = FixedVec2{kFixedHalf, kFixedHalf};
    // At half parallax a layer point x shows at x / 2 - 150 + 300 on screen with the camera at 300.
    LevelObjectSpawn* spawn = Add(int16_t((300 - 60 - 150) * 2), 400);
    // The point's x is 180, which at half parallax lies 60 px left of the view. Compared unscaled
    // with the camera's 300 it would be 120 px away and would not spawn.
    Frames(2);
    EXPECT_EQ(spawn->alive, 1);
}

} // namespace level_spawn_list_test
