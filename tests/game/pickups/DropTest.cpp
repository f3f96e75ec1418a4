/*
 * Checks what an enemy leaves behind when it drops an item. Each drop test writes health and magic
 * into the save slot, calls DropItem on a plain GameEntity and looks at what reached the layer's
 * object list. The drop passes through the static pointer GameEntity::s_createDrop, which
 * Pickups::Install fills, so the fixture nulls it before each test and restores it afterwards. The
 * expected drop is not a fixed list: ChooseDrop is run on the same random seed first. The last
 * test takes the other route, from a level record through the EntityFactory registry.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/GameRandom.h"
#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/MagicRefill.h"
#include "game/pickups/Pickups.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameEntity.h"
#include "tests/support/GameEntityTestSupport.h"

namespace drop_test {

using entity_test::TestEnv;
using entity_test::TestLayer;

class DropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The maker pointer is static, so the old value is kept and put back in TearDown;
        // otherwise one test's Install would decide what later tests in the same program drop.
        m_savedMaker = GameEntity::s_createDrop;
        GameEntity::s_createDrop = nullptr;
        GameData::Get().ClearSlot(0);
        // The extra 5 raw units give y a fraction of a pixel, so a drop placed at the rounded
        // position would fail the comparison.
        enemy.position = enemy.previousPosition = FixedVec2{FixedFromInt(80), FixedFromInt(120) + 5};
    }
    void TearDown() override {
        GameEntity::s_createDrop = m_savedMaker;
        EntityFactory::ClearRegistry();
        env.ProcessDeleteQueue();
    }
    // The slot's health and magic pick the drop table's row (the level's maxima are 12 and 20).
    static void SetSlot(uint8_t health, uint8_t magic) {
        // Each figure is one byte per slot, counted from its offset, so the current slot's number
        // is the index.
        GameData& data = GameData::Get();
        data.Block()[GameData::kHealthOffset + data.CurrentSlot()] = health;
        data.Block()[GameData::kMagicOffset + data.CurrentSlot()] = magic;
    }

    TestEnv env;
    TestLayer layer;
    // Declared after env and layer because it holds their addresses; members are destroyed in
    // reverse order, so it goes before them.
    GameEntity enemy{&env, &layer};

private:
    GameEntity* (*m_savedMaker)(GameEntity&, const DropChoice&) = nullptr;
};

TEST_F(DropTest, NothingIsDroppedBeforeTheMakerIsInstalled) {
    // A roll may also choose nothing, so one empty list would prove little; fifty seeds make it
    // the missing maker that is tested.
    SetSlot(1, 0);
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        GameSrand(seed);
        enemy.DropItem();
    }
    EXPECT_EQ(layer.objects.count, 0);
}

TEST_F(DropTest, EveryRowOfTheTableDropsTheChosenPickupOnTheObjectList) {
    Pickups::Install();
    struct Row {
        const char* name;
        uint8_t health, magic;
    } const rows[] = {
        {"low health", 2, 20}, {"low magic", 12, 4}, {"both full", 12, 20}, {"otherwise", 8, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetSlot(row.health, row.magic);
        // Indexed by DropChoice kind, to show after the 600 seeds that no kind was left out.
        int seen[4] = {};
        int largeRefills = 0, mediumGems = 0;
        for (uint32_t seed = 1; seed <= 600; ++seed) {
            SCOPED_TRACE(seed);
            // The same roll the drop makes decides what should appear.
            GameSrand(seed);
            const DropChoice expected = GameEntity::ChooseDrop(row.health, row.magic, 12, 20);
            // ChooseDrop has used up random numbers, so the seed is set again to let DropItem make
            // the same choice.
            GameSrand(seed);
            enemy.DropItem();
            ++seen[expected.kind];
            // The list is emptied after each drop, so the tail is either this round's item or
            // null.
            Entity2D* item = layer.objects.tail;
            if (expected.kind == DropChoice::kNone) {
                EXPECT_EQ(item, nullptr);
                continue;
            }
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(layer.objects.count, 1);
            EXPECT_EQ(item->position, enemy.position);
            EXPECT_EQ(item->depth, 1u);
            if (expected.kind == DropChoice::kHeart) {
                auto* heart = dynamic_cast<HealthPickup*>(item);
                ASSERT_NE(heart, nullptr);
                EXPECT_EQ(heart->size, HealthPickup::kSizeSmall);
                EXPECT_EQ(heart->depthBias, 4);
                EXPECT_EQ(heart->velocity.y, -16384);
                EXPECT_EQ(heart->Sequence(), &HealthPickup::SequenceOf(HealthPickup::kSizeSmall));
            } else if (expected.kind == DropChoice::kMagic) {
                auto* refill = dynamic_cast<MagicRefill*>(item);
                ASSERT_NE(refill, nullptr);
                EXPECT_EQ(refill->size, expected.size);
                // A refill of size 4 holds 50, the other size 20.
                EXPECT_EQ(refill->amount, expected.size == 4 ? 50 : 20);
                largeRefills += expected.size == 4;
            } else {
                auto* gem = dynamic_cast<Gem*>(item);
                ASSERT_NE(gem, nullptr);
                EXPECT_EQ(gem->size, expected.size);
                EXPECT_EQ(gem->colour, expected.colour);
                EXPECT_EQ(gem->objectType, Gem::kDropType);
                ASSERT_NE(gem->Sequence(), nullptr);
                EXPECT_STREQ(gem->Sequence()->fileName, expected.size == 2 ? "gem_sm.anm" : "gem_med.anm");
                mediumGems += expected.size == 3;
            }
            layer.objects.DeleteAll();
        }
        // Every kind the row can give came up.
        EXPECT_GT(seen[DropChoice::kNone], 0);
        EXPECT_GT(seen[DropChoice::kHeart], 0);
        EXPECT_GT(seen[DropChoice::kMagic], 0);
        EXPECT_GT(seen[DropChoice::kGem], 0);
        EXPECT_GT(mediumGems, 0);
        // Only the low magic row has to produce a large refill; for the other rows nothing is
        // claimed.
        if (row.magic == 4) {
            EXPECT_GT(largeRefills, 0);
        }
    }
}

TEST_F(DropTest, TheInstallerRegistersHeartsAndGemsWithTheFactory) {
    EntityFactory::ClearRegistry();
    Pickups::Install();
    struct Case {
        uint16_t type;
        int32_t size;
    } const cases[] = {{HealthPickup::kTypeLarge, 4}, {HealthPickup::kTypeSmall, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LevelObjectRecord record = Pickup::RecordWithAsset(HealthPickup::kAnimationAsset);
        record.type = c.type, record.x = 64, record.y = 100;
        GameEntity* e = EntityFactory::CreateAtOnce(record, &env, &layer, kEntityList_Pickups);
        auto* heart = dynamic_cast<HealthPickup*>(e);
        ASSERT_NE(heart, nullptr);
        EXPECT_EQ(heart->size, c.size);
        EXPECT_EQ(heart->objectType, c.type);
        EXPECT_EQ(heart->position, record.Position());
        EXPECT_EQ(heart->ownerList, &layer.lists[kEntityList_Pickups]);
    }
    LevelObjectRecord record = Pickup::RecordWithAsset(Gem::kAssetMedium);
    // Gem types start at 141 with five colours to a size: 147 - 141 = 6, so the colour is 6 % 5 =
    // 1 and the block 6 / 5 = 1, the medium one.
    record.type = 147, record.x = 64, record.y = 100;
    auto* gem = dynamic_cast<Gem*>(EntityFactory::CreateAtOnce(record, &env, &layer, kEntityList_Pickups));
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->colour, 1);
    EXPECT_EQ(gem->size, Gem::kSize_Medium);
}

} // namespace drop_test
