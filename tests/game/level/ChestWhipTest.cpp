// A random-gem chest in a real level, drawn with the demo's sheet: it falls onto the floor, the real
// heroine's lash opens it, the lid swings back and the gems spill out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/GameRandom.h"
#include "game/level/Chest.h"
#include "game/level/Chests.h"
#include "game/pickups/Gem.h"
#include "game/pickups/Pickups.h"
#include "game/player/PlayerForms.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameTick.h"
#include "tests/game/level/FloorRoomTestSupport.h"
#include "tests/support/OneLayerLevel.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoChests.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzLayerWriter.h"

namespace chest_whip_test {

using floor_room_test::kFloorY;
constexpr uint8_t kFlagIndex = 3, kFlagList = 2;

class ChestWhipTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_test::ResetForLevel(12);
        GameSrand(2024);
        PlayerForms::Install();
        Pickups::Install();
        Chests::Install();
        for (const auto& [name, bytes] : demo_heroine::Files()) room.resources.Add(name, bytes);
        for (const auto& [name, bytes] : demo_pickups::Files()) room.resources.Add(name, bytes);
        for (const auto& [name, bytes] : demo_chests::Files()) room.resources.Add(name, bytes);
    }
    void Tick(uint16_t held = 0, uint16_t pressed = 0) { room.Tick(held, pressed); }
    // What the gems lying in the object list and those she took are worth.
    int32_t GemWorth(int* count) {
        int32_t worth = int32_t(GameData::Get().Gems());
        *count = 0;
        for (Entity2D* e = room.env->GetCurrentPlayfield()->GetObjectList()->head; e; e = e->next)
            if (auto* gem = dynamic_cast<Gem*>(e)) worth += Gem::ValueOf(gem->size), ++*count;
        return worth;
    }

    level_test::FloorRoom room;
};

TEST_F(ChestWhipTest, HerLashOpensTheChestAndItSpillsTwelveInGems) {
    ASSERT_TRUE(room.Start());
    room.Stand(100);
    GameLayer* playfield = room.env->GetCurrentPlayfield();
    ASSERT_NE(playfield, nullptr);

    LevelObjectRecord record;
    std::memset(&record, 0, sizeof record);
    record.params[1] = Chest::kContents_RandomGems;
    record.params[3] = kFlagIndex, record.params[4] = kFlagList;
    const uint16_t asset = uint16_t(AssetNameTable::Find("chest_small.anm"));
    record.params[12] = uint8_t(asset), record.params[13] = uint8_t(asset >> 8);
    record.type = Chest::kTypeSmall, record.x = 124, record.y = 160;
    auto* chest = dynamic_cast<Chest*>(
        EntityFactory::CreateAtOnce(record, room.env.get(), playfield, EntityFactory::Row(record.type).list));
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->ownerList, &playfield->lists[GameLayer::kList_Enemies]);
    for (int i = 0; i < 40; ++i) Tick();
    ASSERT_TRUE(room.Her().tileContacts & GameEntity::kContact_Bottom);
    EXPECT_EQ(chest->chestLanded, 1) << "it fell onto the floor";
    EXPECT_EQ(FixedToInt(chest->position.y), kFloorY);
    EXPECT_EQ(chest->ShownFrame(), demo_chests::kClosedFrame);

    Tick(kButton_Attack, kButton_Attack);
    int frames = 0;
    while (chest->state == Chest::kState_Closed && frames < 30) Tick(), ++frames;
    ASSERT_EQ(chest->state, Chest::kState_Opening) << "the lash did not reach it";
    EXPECT_EQ(chest->ownerList, playfield->GetObjectList());
    int count = 0;
    // The frame of the stroke updates it twice, in the enemy list and then in the object list it moved
    // to: 40 frames of opening end 39 frames later.
    frames = 0;
    while (GemWorth(&count) == 0 && frames < 60) Tick(), ++frames;
    EXPECT_EQ(frames, 39);
    EXPECT_EQ(chest->ShownFrame(), demo_chests::kOpenFrame) << "the lid has swung back";
    EXPECT_EQ(GemWorth(&count), 12);
    EXPECT_GE(count, 4);
    EXPECT_TRUE(GameData::Get().TestFlag(kFlagList, kFlagIndex));
    // A second lash finds nothing to open.
    for (int i = 0; i < 30; ++i) Tick();
    Tick(kButton_Attack, kButton_Attack);
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(chest->state, Chest::kState_Opening);
    EXPECT_EQ(GemWorth(&count), 12);
}

} // namespace chest_whip_test
