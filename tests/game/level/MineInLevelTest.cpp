// A mine and a skull emitter in a real level with the real heroine: walking into the mine sets it off and
// its blast costs her one health before it goes; a level that ends with a mine still armed and skulls
// rising deletes its lists in its own order without touching a deleted burst.
#include <gtest/gtest.h>

#include "game/core/PlayerGlobals.h"
#include "game/level/Mine.h"
#include "game/level/Mines.h"
#include "game/level/SkullEmitterObject.h"
#include "game/player/PlayerForms.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/OneLayerLevel.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"

namespace mine_in_level_test {

class MineInLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_test::ResetForLevel(12);
        PlayerForms::Install();
        AchievementTable::Init(nullptr, 0);
        for (auto maker : {&demo_heroine::Files, &demo_forms::Files, &demo_effects::Files})
            for (const auto& [name, bytes] : maker()) room.resources.Add(name, bytes);
    }
    void TearDown() override {
        room.env.reset();
        PlayerLiveForm = PlayerTargetForm = 0;
        AchievementTable::Shutdown();
    }
    GameLayer& Start(int32_t x) {
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        EXPECT_TRUE(room.Start());
        room.Stand(x);
        Mines::Install();
        return *room.env->GetCurrentPlayfield();
    }
    GameEntity* Place(GameLayer& playfield, uint16_t type, int16_t x, int16_t y) {
        LevelObjectRecord r{};
        r.type = type, r.x = x, r.y = y;
        return EntityFactory::CreateAtOnce(r, room.env.get(), &playfield, EntityFactory::Row(type).list);
    }

    level_test::FloorRoom room;
};

TEST_F(MineInLevelTest, WalkingIntoAMineCostsHerOneHealthAndTheMineGoes) {
    GameLayer& playfield = Start(60);
    auto* mine = dynamic_cast<Mine*>(Place(playfield, 44, 120, level_test::FloorRoom::kFloorY - 12));
    ASSERT_NE(mine, nullptr);
    EntityList2D& enemies = playfield.lists[GameLayer::kList_Enemies];
    ASSERT_TRUE(mine->ownerList == &enemies);
    const GameEntityHandle alive(mine); // cleared when the mine is deleted
    const uint8_t health = GameData::Get().Block()[GameData::kHealthOffset];
    int frames = 0;
    while (alive.Get() && !mine->exploding && frames < 120) room.Tick(kButton_Right), ++frames;
    ASSERT_NE(alive.Get(), nullptr);
    ASSERT_EQ(mine->exploding, 1) << "she never reached it";
    frames = 0;
    while (alive.Get() && frames < 60) room.Tick(), ++frames;
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_LE(frames, 32);
    EXPECT_EQ(GameData::Get().Block()[GameData::kHealthOffset], health - 1) << "she blinks after one strike";
}

TEST_F(MineInLevelTest, TheLevelEndsWithAMineArmedAndSkullsRising) {
    GameLayer& playfield = Start(60);
    ASSERT_NE(Place(playfield, 44, 200, 150), nullptr);
    ASSERT_NE(Place(playfield, 18, 160, 150), nullptr);
    for (int i = 0; i < 30; ++i) room.Tick();
    EXPECT_EQ(playfield.lists[GameLayer::kList_Background].count, 1);
    room.env.reset();
}

} // namespace mine_in_level_test
