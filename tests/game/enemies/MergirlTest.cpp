// The mergirl's shared operations, as any enemy calls them: removal with its drop once per life, the
// medium gem, the contact attack of damage 2.
#include "game/enemies/Mergirl.h"

#include <gtest/gtest.h>

#include "game/level/Gem.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// A plain enemy that counts its drops.
class Dropper : public EnemyBase {
public:
    Dropper(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
            LevelObjectSpawn* spawn)
        : EnemyBase(environment, layer, record, 0, 0, spawn) {}
    void DropItem() override { ++drops; }
    int drops = 0;
};

class MergirlSharedTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        MakeRoom();
    }
    EntityList2D& Objects() { return *room->GetObjectList(); }
};

TEST_F(MergirlSharedTest, DestroyWithDropDropsThroughTheSlotOncePerLife) {
    Dropper& enemy = Spawn<Dropper>(100, 159);
    Mergirl::DestroyWithDrop(enemy);
    EXPECT_EQ(enemy.drops, 1);
    EXPECT_TRUE(Gone(enemy));
    Mergirl::DestroyWithDrop(enemy);
    EXPECT_EQ(enemy.drops, 1) << "already queued: no second drop";
    EXPECT_TRUE(Gone(enemy));
}

TEST_F(MergirlSharedTest, DropMediumGemPlacesOneRandomColouredGem) {
    const FixedVec2 places[] = {{FixedFromInt(100), FixedFromInt(159)}, {FixedFromInt(-30), FixedFromInt(7)}};
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        for (const FixedVec2& at : places) {
            SCOPED_TRACE(seed);
            Dropper& enemy = Spawn<Dropper>(0, 0);
            enemy.position = at;
            GameSrand(seed);
            const int colour = GameRand() % 5;
            GameSrand(seed);
            Mergirl::DropMediumGem(enemy);
            ASSERT_EQ(Objects().count, 1u);
            auto* gem = dynamic_cast<Gem*>(Objects().head);
            ASSERT_NE(gem, nullptr);
            EXPECT_EQ(gem->size, Gem::kSize_Medium);
            EXPECT_EQ(gem->colour, colour);
            EXPECT_EQ(gem->position, at);
            EXPECT_EQ(gem->depth, 1u);
            EXPECT_EQ(enemy.drops, 0) << "the gem is not the entity's own drop";
            Objects().DeleteAll();
            room->lists[kEntityList_Enemies].DeleteAll();
        }
    }
}

TEST_F(MergirlSharedTest, StartAttackDamage2IsTheBaseAttackHittingForTwo) {
    Dropper& enemy = Spawn<Dropper>(100, 159);
    Mergirl::StartAttackDamage2(enemy);
    const AttackRecord first = enemy.contactAttack;
    EXPECT_EQ(first.damage, 2);
    EXPECT_EQ(first.kind, AttackRecord::kKind_EnemyContact);
    EXPECT_EQ(first.source, enemy.position);
    EXPECT_EQ(first.guardFrames, 120);
    enemy.position.x += FixedFromInt(5);
    Mergirl::StartAttackDamage2(enemy);
    EXPECT_NE(enemy.contactAttack.attackId, first.attackId) << "a fresh attack each start";
    EXPECT_EQ(enemy.contactAttack.source, enemy.position);
    EXPECT_EQ(enemy.contactAttack.damage, 2);
}

} // namespace
