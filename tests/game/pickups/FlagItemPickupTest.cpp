/*
 * Tests a pickup that stays hidden until flag 14 of list 4 is set and is then taken by a puff
 * attack, which writes 21 to the level byte at (1, item id). Flag 11 of list 2 cancels it, whether
 * it is set before the item appears or after. The helpers build on each other: Make creates the
 * item from a record, Shown sets the flag and brings it into view, and Hit sends an attack and
 * runs the update that acts on it.
 */
#include "game/pickups/FlagItemPickup.h"

#include <gtest/gtest.h>

#include "game/pickups/ItemPickups.h"
#include "tests/game/pickups/PickupTestSupport.h"

namespace flag_item_pickup_test {

using pickup_test::PickupLevel;

constexpr uint8_t kItem = 37;

class FlagItemPickupTest : public PickupLevel {
protected:
    FlagItemPickup& Make() {
        LevelObjectRecord record = Pickup::RecordWithAsset(0);
        record.type = FlagItemPickup::kType;
        // This record byte becomes the item id, which is also the index of the level byte the item
        // writes.
        record.params[1] = kItem;
        record.x = 60, record.y = 80;
        return File(new FlagItemPickup(&env, &layer, record), kEntityList_Enemies);
    }
    // Shown: story flag 14 set, two updates (the change, then its entry).
    FlagItemPickup& Shown() {
        GameData::Get().SetFlag(4, 14, true);
        FlagItemPickup& item = Make();
        item.Update();
        item.Update();
        EXPECT_EQ(item.state, FlagItemPickup::kStateShown);
        return item;
    }
    static void Hit(FlagItemPickup& item, uint32_t kind) {
        AttackRecord attack(kind, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The attack is accepted whatever its kind and even while the item is hidden, so the
        // return value does not tell whether it was taken; that shows only after the update.
        EXPECT_TRUE(item.ReceiveAttack(attack));
        item.Update();
    }
    uint8_t LevelByte() const { return env.levelBytes.Get(1, kItem); }
};

TEST_F(FlagItemPickupTest, WaitsHiddenForStoryFlag14ThenShows) {
    FlagItemPickup& item = Make();
    EXPECT_EQ(item.itemId, kItem);
    EXPECT_EQ(item.depthBias, 2);
    EXPECT_EQ(item.Sequence()->steps[0].value, 23);
    EXPECT_EQ(item.position, (FixedVec2{FixedFromInt(60), FixedFromInt(80)}));
    for (int i = 0; i < 5; ++i) item.Update();
    EXPECT_EQ(item.state, FlagItemPickup::kStateHidden);
    EXPECT_TRUE(Hidden(item));
    GameData::Get().SetFlag(4, 14, true);
    item.Update();
    item.Update();
    EXPECT_EQ(item.state, FlagItemPickup::kStateShown);
    EXPECT_FALSE(Hidden(item));
}

TEST_F(FlagItemPickupTest, OnlyAPuffTakesItAndWrites21Once) {
    struct Case {
        uint32_t kind;
        bool taken;
    };
    const Case cases[] = {{AttackRecord::kKind_HairWhip, false},
                          {AttackRecord::kKind_PikeBall, false},
                          {AttackRecord::kKind_Fire, false},
                          {FlagItemPickup::kPuffAttack, true},
                          {AttackRecord::kKind_Elephant, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Without these two resets the 21 written in the puff round would still be there in the
        // elephant round, which expects 0.
        GameData::Get().ClearSlot(0);
        env.levelBytes.Clear();
        FlagItemPickup& item = Shown();
        Hit(item, c.kind);
        EXPECT_EQ(LevelByte(), c.taken ? 21 : 0);
        EXPECT_EQ(Removed(item), c.taken);
        // The neighbouring index and the other group must stay 0, so a write to a wrong address is
        // noticed.
        EXPECT_EQ(env.levelBytes.Get(1, kItem + 1), 0);
        EXPECT_EQ(env.levelBytes.Get(0, kItem), 0);
    }
}

TEST_F(FlagItemPickupTest, ASecondPuffInTheSameFrameWritesNothingMore) {
    FlagItemPickup& item = Shown();
    AttackRecord first(FlagItemPickup::kPuffAttack, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // TakeHit is called directly, with no Update between the two hits, so the item has had no
    // chance to leave before the second one.
    item.TakeHit(first);
    // The 5 is a marker: a second write would turn it back into 21.
    env.levelBytes.Set(1, kItem, 5); // the level script has already read it
    AttackRecord second(FlagItemPickup::kPuffAttack, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    item.TakeHit(second);
    EXPECT_EQ(LevelByte(), 5);
}

TEST_F(FlagItemPickupTest, APuffWhileHiddenOrAfterList2Flag11DoesNothing) {
    FlagItemPickup& hidden = Make();
    hidden.Update();
    Hit(hidden, FlagItemPickup::kPuffAttack);
    EXPECT_EQ(LevelByte(), 0);
    EXPECT_FALSE(Removed(hidden));

    // Created only after the hidden item was checked, because Shown sets the story flag that would
    // bring that one out too.
    FlagItemPickup& shown = Shown();
    // Set once the item is already in view, so this covers the check made at the hit, not the one
    // made on entering the hidden state.
    GameData::Get().SetFlag(2, 11, true);
    Hit(shown, FlagItemPickup::kPuffAttack);
    EXPECT_EQ(LevelByte(), 0);
}

TEST_F(FlagItemPickupTest, List2Flag11RemovesItAsItEntersHiding) {
    GameData::Get().SetFlag(2, 11, true);
    GameData::Get().SetFlag(4, 14, true);
    FlagItemPickup& item = Make();
    // One update is enough, and the story flag being set as well does not save the item.
    item.Update();
    EXPECT_TRUE(Removed(item));
}

TEST_F(FlagItemPickupTest, TheFactoryMakesType114) {
    EntityFactory::ClearRegistry();
    ItemPickups::Install();
    LevelObjectRecord record = Pickup::RecordWithAsset(0);
    record.type = FlagItemPickup::kType;
    record.params[1] = 9;
    auto* item = dynamic_cast<FlagItemPickup*>(EntityFactory::CreateAtOnce(record, &env, &layer, 1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->itemId, 9);
    EntityFactory::ClearRegistry();
}

} // namespace flag_item_pickup_test
