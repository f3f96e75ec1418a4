// A whipped enemy's drop in a real level, with the real heroine and the demo's sheets: her lash kills
// it, it drops what the drop table rolls, and she walks over the drop and takes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/GameBits.h"
#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/effects/JugShards.h"
#include "game/pickups/Gem.h"
#include "game/level/Jug.h"
#include "game/level/Jugs.h"
#include "game/pickups/Pickups.h"
#include "game/player/PlayerForms.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameTick.h"
#include "tests/game/level/FloorRoomTestSupport.h"
#include "tests/support/OneLayerLevel.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoJugs.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzLayerWriter.h"

namespace whipped_drop_test {

using floor_room_test::kFloorY;

// An enemy of one health whose death drops what the table rolls with the seed it is given, so the roll
// is the real one and its outcome known; its target box is 16 x 24 px above its feet.
class TestEnemy : public GameEntity {
public:
    TestEnemy(EntityEnvironment* env, EntityLayer* layer, uint32_t seed)
        : GameEntity(env, layer), seed(seed) {
        SetHealth(1);
    }
    bool CanBeHit(const AttackRecord&) override { return true; }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    void OnKilled(const AttackRecord&) override {
        GameSrand(seed);
        DropItem();
        Destroy();
    }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        out.prevX = out.x, out.prevY = out.y;
        if (n <= 1) out.left = -8, out.right = 8, out.top = -24, out.bottom = 0;
    }
    uint32_t seed;
};

class WhippedDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_test::ResetForLevel(12);
        PlayerForms::Install();
        Pickups::Install();
        for (const auto& [name, bytes] : demo_heroine::Files()) room.resources.Add(name, bytes);
        for (const auto& [name, bytes] : demo_pickups::Files()) room.resources.Add(name, bytes);
    }
    void Tick(uint16_t held = 0, uint16_t pressed = 0) { room.Tick(held, pressed); }
    GameEntity& Her() { return room.Her(); }
    // The room built and faded in, she stands on the floor at x 100 facing right.
    void Enter() {
        ASSERT_TRUE(room.Start());
        room.Stand(100);
        ASSERT_TRUE(Her().tileContacts & GameEntity::kContact_Bottom);
    }
    template <class T> static int Count(EntityList2D& list) {
        int n = 0;
        for (Entity2D* e = list.head; e; e = e->next) n += dynamic_cast<T*>(e) != nullptr;
        return n;
    }
    // The first seed whose roll, for the slot as it stands, drops a gem.
    uint32_t GemSeed() const {
        const GameData& data = GameData::Get();
        for (uint32_t seed = 1;; ++seed) {
            GameSrand(seed);
            const DropChoice c =
                GameEntity::ChooseDrop(data.Block()[GameData::kHealthOffset + data.CurrentSlot()],
                                       data.Block()[GameData::kMagicOffset + data.CurrentSlot()],
                                       room.env->PlayerMaxHealth(), room.env->PlayerMaxMagic());
            if (c.kind == DropChoice::kGem) return seed;
        }
    }

    level_test::FloorRoom room;
};

TEST_F(WhippedDropTest, HerLashKillsTheEnemyAndSheTakesTheGemItDrops) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    GameLayer* playfield = room.env->GetCurrentPlayfield();
    ASSERT_NE(playfield, nullptr);
    auto* enemy = new TestEnemy(room.env.get(), playfield, GemSeed());
    enemy->position = enemy->previousPosition = FixedVec2{FixedFromInt(124), FixedFromInt(kFloorY)};
    playfield->lists[GameLayer::kList_Enemies].Append(enemy);
    EntityList2D& objects = *playfield->GetObjectList();
    const int objectsBefore = objects.count;

    Tick(kButton_Attack, kButton_Attack);
    Gem* drop = nullptr;
    for (int i = 0; i < 40 && !drop; ++i) {
        Tick();
        for (Entity2D* e = objects.head; e; e = e->next)
            if (auto* gem = dynamic_cast<Gem*>(e)) drop = gem;
    }
    ASSERT_NE(drop, nullptr) << "the lash dropped nothing";
    EXPECT_EQ(objects.count, objectsBefore + 1);
    EXPECT_EQ(drop->objectType, Gem::kDropType);
    const int32_t worth = Gem::ValueOf(drop->size);
    ASSERT_GT(worth, 0);
    // Landed and collectable, then she walks over it.
    for (int i = 0; i < 60; ++i) Tick();
    EXPECT_EQ(GameData::Get().Gems(), 0);
    int frames = 0;
    while (GameData::Get().Gems() == 0 && frames < 120) Tick(kButton_Right), ++frames;
    EXPECT_EQ(GameData::Get().Gems(), worth) << "after " << frames << " frames";
}

// A small jug of the demo's sheet, placed by its record: her lash breaks it, three small gems and three
// shards fly out, and she gathers the gems.
TEST_F(WhippedDropTest, HerLashBreaksAJugAndSheGathersItsGems) {
    for (const auto& [name, bytes] : demo_jugs::Files()) room.resources.Add(name, bytes);
    for (const auto& [name, bytes] : demo_effects::Files()) room.resources.Add(name, bytes);
    Jugs::Install();
    ASSERT_NO_FATAL_FAILURE(Enter());
    GameLayer* playfield = room.env->GetCurrentPlayfield();
    ASSERT_NE(playfield, nullptr);
    LevelObjectRecord record{};
    record.type = Jug::kTypeSmall;
    record.params[1] = Jug::kDrop_Gems, record.params[2] = Gem::kSize_Small, record.params[4] = 3;
    record.x = 124, record.y = kFloorY;
    ASSERT_NE(EntityFactory::CreateAtOnce(record, room.env.get(), playfield, kEntityList_Enemies), nullptr);
    EntityList2D& enemies = playfield->lists[GameLayer::kList_Enemies];
    ASSERT_EQ(Count<Jug>(enemies), 1);

    Tick(kButton_Attack, kButton_Attack);
    int frames = 0;
    for (; frames < 30 && Count<Jug>(enemies) == 1; ++frames) Tick();
    ASSERT_EQ(Count<Jug>(enemies), 0) << "the lash never reached the jug";
    EXPECT_EQ(Count<Gem>(*playfield->GetObjectList()), 3);
    EXPECT_EQ(Count<JugShards>(playfield->lists[GameLayer::kList_Effects]), 3);
    // The gems land and become collectable; she walks back a little, then through them all.
    for (int i = 0; i < 40; ++i) Tick();
    for (int i = 0; i < 30; ++i) Tick(kButton_Left);
    for (frames = 0; GameData::Get().Gems() < 3 && frames < 150; ++frames) Tick(kButton_Right);
    EXPECT_EQ(GameData::Get().Gems(), 3u) << "after " << frames << " frames";
    EXPECT_EQ(Count<Gem>(*playfield->GetObjectList()), 0);
}

} // namespace whipped_drop_test
