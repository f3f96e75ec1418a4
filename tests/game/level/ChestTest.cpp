/*
 * Drives a chest through its life without a real level: it is built from a hand-made level record,
 * struck or told by a script event to open, updated, and then judged by its state, its owning list
 * and what it dropped. A test describes the record with Contents, Make turns that into a chest in
 * the enemy list, and Dropped reads back the items from the object and effect lists. Many tests
 * call DropItem directly to skip the opening delay. The save flags, the factory registry and the
 * random generator are global, so tests set or reset them before the step that reads them, and
 * looping tests empty the lists between cases.
 */
#include "game/level/Chest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/ScriptEvent.h"
#include "game/level/Chests.h"
#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "tests/game/pickups/PickupTestSupport.h"

namespace chest_test {

using pickup_test::Boxed;
using pickup_test::PickupLevel;

// Goes into byte 0 of the record and becomes the chest's scriptObjectId, so a script event posted
// to 40 reaches it.
constexpr uint8_t kId = 40;
constexpr uint16_t kSmallAsset = 97; // "chest_small.anm"
constexpr int16_t kX = 100, kY = 100;
// One pixel in fixed-point units, so a chest placed at x 100 px has position.x 409600.
constexpr Fixed kPx = 4096;

// The tests fill this with positional brace lists, so the field order is part of their meaning.
// The first six fields go to record bytes 1 to 6: {4, 1, 9, 2} is kind 4, count 1, flag index 9 in
// flag list 2, with the rest zero and the small type.
struct Contents {
    uint8_t kind = 0, count = 0, flagIndex = 0, flagList = 0, byte5 = 0, byte6 = 0;
    uint16_t type = Chest::kTypeSmall;
};

LevelObjectRecord ChestRecord(const Contents& c) {
    LevelObjectRecord r;
    // Clears the bytes no test names as well, because records are later compared whole with memcmp
    // and stray stack contents would make equal records differ.
    std::memset(&r, 0, sizeof r);
    r.params[0] = kId;
    r.params[1] = c.kind, r.params[2] = c.count, r.params[3] = c.flagIndex, r.params[4] = c.flagList;
    r.params[5] = c.byte5, r.params[6] = c.byte6;
    // The sheet's asset number is stored low byte first. 97 fits in one byte, so byte 13 is 0.
    r.params[12] = uint8_t(kSmallAsset), r.params[13] = 0;
    r.type = c.type, r.x = kX, r.y = kY;
    return r;
}

// Stands in for the one-of-a-kind items, which the chest makes by name through the factory: it notes
// what the chest handed it.
class MadeItem : public GameEntity {
public:
    MadeItem(const EntityConstructArgs& a, const char* name)
        : GameEntity(a.environment, a.layer), className(name), record(a.record), variant(a.extra[0]),
          spawnGiven(a.spawn) {}
    std::string className;
    // Held by value, so the test can still compare it after DropItem has returned.
    LevelObjectRecord record;
    // Tells apart kinds 6 and 7, which both make an ItemPickupB: the first passes 0, the second 1.
    int32_t variant;
    LevelObjectSpawn* spawnGiven;
};
constexpr const char* kItemNames[] = {"HeartHolder", "KeyPickup", "MagicJam", "ItemPickupA", "ItemPickupB"};
// A registered maker is a plain function that receives just the construct arguments and not the
// name it was registered under. One instantiation per index bakes the name in, so MakeNamed<1>
// makes an item that calls itself KeyPickup.
template <size_t I> GameEntity* MakeNamed(const EntityConstructArgs& a) {
    return new MadeItem(a, kItemNames[I]);
}
// Must run before a chest with contents of kind 3 to 9 drops them, since a name without a
// registered maker yields no item. The index given to MakeNamed has to match the index of the name
// beside it, or className would report the wrong class.
void RegisterItems() {
    EntityFactory::Register(kItemNames[0], &MakeNamed<0>);
    EntityFactory::Register(kItemNames[1], &MakeNamed<1>);
    EntityFactory::Register(kItemNames[2], &MakeNamed<2>);
    EntityFactory::Register(kItemNames[3], &MakeNamed<3>);
    EntityFactory::Register(kItemNames[4], &MakeNamed<4>);
}

class ChestTest : public PickupLevel {
protected:
    void SetUp() override {
        PickupLevel::SetUp();
        layer.effectsApart = true;
    }
    void TearDown() override {
        EntityFactory::ClearRegistry();
        PickupLevel::TearDown();
    }
    // A chest with a 9 x 9 px body in the enemy list, where the level files it.
    Chest& Make(const Contents& c) {
        // The null spawn means the chest is built from its record alone. It stays in the enemy
        // list until a stroke opens it, so emptying the object list removes drops and opened
        // chests but leaves closed ones in place.
        return File(new Boxed<Chest>(&env, &layer, ChestRecord(c), nullptr), Enemies);
    }
    // One stroke of an attack of kind and flags, taken in the chest's next update.
    void Strike(Chest& chest, uint32_t kind = AttackRecord::kKind_HairWhip, uint32_t flags = 0) {
        // The stroke comes from 20 px to the left of the chest at its own height. Flag value 1
        // marks a lash that is an enemy's.
        const AttackRecord attack(kind, 1, FixedFromInt(kX - 20), FixedFromInt(kY), 0, 0, 0, 0, 0, 0, flags);
        chest.ReceiveAttack(attack);
        // ReceiveAttack just hands the stroke over; this update acts on it. Frame counts taken
        // after Strike therefore leave this update out.
        chest.Update();
    }
    // Updates until something lies in the object or effect list (at most frames updates); the number
    // of updates it took, 0 when nothing came.
    int UpdateUntilDropped(Chest& chest, int frames) {
        // Counting starts at 1 so that 0 stays free to mean that nothing came. Both lists must be
        // empty beforehand, because an item left from an earlier drop would end the loop at 1.
        for (int i = 1; i <= frames; ++i) {
            chest.Update();
            if (Dropped().size()) return i;
        }
        return 0;
    }
    // Everything the chest dropped: the object list (without the chest), then the effect list.
    std::vector<Entity2D*> Dropped() {
        std::vector<Entity2D*> out;
        // The effect list is read too because the magic jam is filed there. An opened chest moves
        // itself into the object list, which is why chests have to be filtered out by type.
        for (EntityList2D* list : {&layer.objects, &layer.lists[kEntityList_Effects]})
            for (Entity2D* e = list->head; e; e = e->next)
                if (!dynamic_cast<Chest*>(e)) out.push_back(e);
        return out;
    }
    std::vector<MadeItem*> Made() {
        std::vector<MadeItem*> out;
        for (Entity2D* e : Dropped())
            if (auto* item = dynamic_cast<MadeItem*>(e)) out.push_back(item);
        return out;
    }
    // Counts the unlock sounds since the previous call, as Take also removes them. A test can thus
    // read 1 after the first stroke and 0 after a second.
    size_t Unlocks() { return sounds.Take({Chest::kSoundUnlock}).size(); }

    static constexpr uint32_t Enemies = kEntityList_Enemies;
};

TEST_F(ChestTest, ConstructionSetsBodyFallAndTheStateOfItsTakenFlag) {
    // Has to come before the chests are made, since the constructor reads the flag. Index 8 of the
    // same list stays clear, so the second case shows that the index is honoured and not just the
    // list.
    GameData::Get().SetFlag(2, 9, true);
    struct Case {
        const char* name;
        Contents contents;
        uint8_t state;
        Fixed fall;
    } const cases[] = {
        {"no flag", {0, 0, 0, 2}, Chest::kState_Closed, Chest::kGravity},
        {"flag clear", {4, 1, 8, 2}, Chest::kState_Closed, Chest::kGravity},
        {"flag set", {4, 1, 9, 2}, Chest::kState_Open, Chest::kGravity},
        {"floating", {4, 1, 0, 0, 0, 0x20}, Chest::kState_Closed, 0},
    };
    // No chest is updated here, so all the values checked are those the constructor left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chest& chest = Make(c.contents);
        EXPECT_EQ(chest.state, c.state);
        EXPECT_EQ(chest.acceleration.y, c.fall);
        EXPECT_EQ(chest.objectType, Chest::kTypeSmall);
        EXPECT_EQ(chest.position, (FixedVec2{kX * kPx, kY * kPx}));
        EXPECT_EQ(chest.scriptObjectId, kId);
        EXPECT_EQ(chest.depthBias, 2);
        EXPECT_EQ(chest.health, 1);
        EXPECT_EQ(chest.tileProbe.filter.value, 226u);
        EXPECT_TRUE(chest.flags & Entity2D::kFlag_Persistent);
        EXPECT_EQ(chest.flagIndex, c.contents.flagIndex);
        EXPECT_EQ(chest.flagList, c.contents.flagList);
        // Chest has a record member of its own that hides the one in ScriptedActor, and the two
        // must hold the same bytes.
        EXPECT_EQ(std::memcmp(&chest.record, &chest.ScriptedActor::record, sizeof chest.record), 0);
    }
}

TEST_F(ChestTest, OnlyTheHeroinesWhipOpensItAndMovesItToTheObjectList) {
    struct Case {
        const char* name;
        uint32_t kind, flags;
        bool hidden, opens;
    } const cases[] = {
        {"whip", AttackRecord::kKind_HairWhip, 0, false, true},
        {"an enemy's lash", AttackRecord::kKind_HairWhip, 1, false, false},
        {"hidden", AttackRecord::kKind_HairWhip, 0, true, false},
        {"pike ball", AttackRecord::kKind_PikeBall, 0, false, false},
        {"fire", AttackRecord::kKind_Fire, 0, false, false},
        {"lightning", AttackRecord::kKind_Lightning, 0, false, false},
        {"enemy contact", AttackRecord::kKind_EnemyContact, 0, false, false},
        {"elephant", AttackRecord::kKind_Elephant, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chest& chest = Make({});
        // Set before the stroke: a hidden chest ignores even the heroine's whip.
        if (c.hidden) chest.flags |= Entity2D::kFlag_Hidden;
        Strike(chest, c.kind, c.flags);
        EXPECT_EQ(chest.state, c.opens ? Chest::kState_Opening : Chest::kState_Closed);
        // The owning list changes together with the state. A chest that stays closed stays among
        // the enemies, where it can still be struck.
        EXPECT_EQ(chest.ownerList, c.opens ? &layer.objects : &layer.lists[Enemies]);
        EXPECT_EQ(Unlocks(), c.opens ? 1u : 0u);
        EXPECT_EQ(chest.health, 1) << "a chest takes no damage";
        EXPECT_EQ(chest.hitStopFrames, 0);
    }
}

TEST_F(ChestTest, AStrokeOnAnOpenChestDoesNothing) {
    Chest& opened = Make({});
    Strike(opened);
    ASSERT_EQ(Unlocks(), 1u);
    // Takes the chest a few frames into its opening, well short of the 40 at which the contents
    // drop.
    for (int i = 0; i < 5; ++i) opened.Update();
    const uint32_t frames = opened.framesInState;
    Strike(opened);
    EXPECT_EQ(opened.state, Chest::kState_Opening);
    // Strike runs one update, so the counter goes up by exactly one. Had the stroke entered the
    // opening state again, the count would have started over and the drop would come late.
    EXPECT_EQ(opened.framesInState, frames + 1) << "the opening goes on";
    // Set after the first chest was built, so it affects just the one made next, which starts
    // open.
    GameData::Get().SetFlag(2, 9, true);
    Chest& open = Make({4, 1, 9, 2});
    Strike(open);
    EXPECT_EQ(open.state, Chest::kState_Open);
    EXPECT_EQ(open.ownerList, &layer.lists[Enemies]);
    // Covers both later strokes, because the earlier check already took the first chest's sound.
    EXPECT_EQ(Unlocks(), 0u);
}

TEST_F(ChestTest, TheContentsDropFortyFramesAfterTheStrokeAndOnlyOnce) {
    Chest& chest = Make({Chest::kContents_Health, 2, 0, 2});
    Strike(chest);
    // The update inside Strike is not among these 40.
    EXPECT_EQ(UpdateUntilDropped(chest, 100), 40);
    EXPECT_EQ(Dropped().size(), 2u);
    // Five times the delay again. The chest remains in the opening state after the drop, so the
    // contents must be guarded by more than a change of state.
    for (int i = 0; i < 200; ++i) chest.Update();
    EXPECT_EQ(Dropped().size(), 2u);
    EXPECT_EQ(chest.state, Chest::kState_Opening);
}

TEST_F(ChestTest, AScriptOpensItBySettingStateOne) {
    Chest& chest = Make({Chest::kContents_LargeGems, 1});
    ScriptEvent open;
    // Both fields are needed: the type says that a state is being set, and state says which one.
    open.type = kScriptEvent_SetState, open.state = Chest::kState_Opening;
    // Addressed by the id from record byte 0. The test then sweeps the table before updating, and
    // that one update is enough for the chest to take the new state.
    ASSERT_TRUE(open.PostTo(*env.GetRoomFlagTable(), kId));
    env.GetRoomFlagTable()->Sweep();
    chest.Update();
    EXPECT_EQ(chest.state, Chest::kState_Opening);
    EXPECT_EQ(Unlocks(), 0u) << "only the whip's stroke unlocks with a sound";
    // The new state is entered in the next update; 40 frames into it the gem comes.
    EXPECT_EQ(UpdateUntilDropped(chest, 100), 41);
    ASSERT_EQ(Dropped().size(), 1u);
    EXPECT_NE(dynamic_cast<Gem*>(Dropped()[0]), nullptr);
}

// Each roll of a random-gem chest is worth 12 in its own gems; the chest then sets its taken flag,
// except with flag index 0, which names none.
TEST_F(ChestTest, EveryRandomRollTotalsTwelveAndSetsTheFlag) {
    struct Case {
        int roll;
        uint8_t flagIndex;
        // The sizes in the order dropped. A size 3 gem is worth 5 and a size 2 gem 1, so the rolls
        // give 5+1+5+1, 5+7 and 12 times 1, which is 12 each time.
        std::vector<int32_t> sizes;
    } const cases[] = {
        {0, 5, {3, 2, 3, 2}},
        {1, 6, {3, 2, 2, 2, 2, 2, 2, 2}},
        {2, 7, std::vector<int32_t>(12, 2)},
        {1, 0, {3, 2, 2, 2, 2, 2, 2, 2}},
    };
    constexpr uint8_t kList = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "roll " << c.roll << " flag " << int(c.flagIndex));
        // Clears the taken flags, so the chest starts closed whatever the previous case set.
        GameData::Get().ClearSlot(0);
        uint32_t seed = 1;
        // Looks for a seed whose first draw modulo 3 is the wanted roll, which avoids hard-coding
        // seeds that depend on the generator.
        for (;; ++seed) {
            GameSrand(seed);
            if (GameRand() % 3 == c.roll) break;
        }
        Chest& chest = Make({Chest::kContents_RandomGems, 9, c.flagIndex, kList});
        // Seeds again after the chest is built, so that the first draw in DropItem repeats the one
        // found above and is not shifted by the search or by construction.
        GameSrand(seed);
        chest.DropItem();
        std::vector<int32_t> sizes;
        int32_t total = 0;
        bool scattered = false;
        for (Entity2D* e : Dropped()) {
            auto* gem = dynamic_cast<Gem*>(e);
            ASSERT_NE(gem, nullptr);
            sizes.push_back(gem->size);
            total += Gem::ValueOf(gem->size);
            EXPECT_EQ(gem->ownerList, &layer.objects);
            EXPECT_EQ(gem->position, chest.position);
            EXPECT_EQ(gem->depth, 1u);
            EXPECT_EQ(gem->objectType, Gem::kDropType);
            EXPECT_GE(gem->colour, 0);
            EXPECT_LE(gem->colour, 4);
            // The range is half open, as from a draw modulo 8192 less 4096: 0 gives -4096 and 8191
            // gives 4095, so sideways speed stays within a pixel a frame.
            EXPECT_GE(gem->velocity.x, -4096);
            EXPECT_LT(gem->velocity.x, 4096);
            // One gem that differs from the first is enough. It shows that the speed is drawn per
            // gem and not once for the whole drop.
            scattered = scattered || gem->velocity.x != Dropped()[0]->velocity.x;
        }
        EXPECT_EQ(sizes, c.sizes) << "record byte 2 does not count random gems";
        EXPECT_EQ(total, 12);
        EXPECT_TRUE(scattered);
        // For index 0 this expects false, since that index names no flag.
        EXPECT_EQ(GameData::Get().TestFlag(kList, c.flagIndex), c.flagIndex != 0);
        EXPECT_FALSE(GameData::Get().TestFlag(kList, 0)) << "index 0 is never set";
        // Keeps these gems out of the next case's count. The chest was never struck, so it is
        // still in the enemy list and is not removed with them.
        layer.objects.DeleteAll();
        // Entered again, the room has the chest open.
        EXPECT_EQ(Make({Chest::kContents_RandomGems, 0, c.flagIndex, kList}).state,
                  c.flagIndex ? Chest::kState_Open : Chest::kState_Closed);
    }
}

// Kinds 3-9 come from the items' own classes, each given the chest's record (the half keys with their
// own sheet) and no spawn; the jam goes with the effects, the rest with the objects.
TEST_F(ChestTest, UniqueContentsAreMadeByNameWithTheChestsRecord) {
    RegisterItems();
    struct Case {
        uint8_t kind;
        const char* name;
        int32_t variant;
        uint16_t asset;
        bool effect;
    } const cases[] = {
        {3, "HeartHolder", 0, kSmallAsset, false},
        {4, "KeyPickup", 0, kSmallAsset, false},
        {5, "MagicJam", 0, kSmallAsset, true},
        {6, "ItemPickupB", 0, kSmallAsset, false},
        {7, "ItemPickupB", 1, kSmallAsset, false},
        {8, "ItemPickupA", 0, Chest::kHalfKeyAsset, false},
        {9, "ItemPickupA", 0, Chest::kHalfKeyAsset, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" kind ") + std::to_string(c.kind));
        // Three items, taken flag 12 in list 2. Byte 6 is nonzero too, so the comparison below
        // also shows that it reaches the item.
        const Contents contents{c.kind, 3, 12, 2, 0, 0x10};
        Chest& chest = Make(contents);
        GameSrand(31);
        std::vector<Fixed> scatter;
        // Predicts the sideways speeds by making the draws the chest should make; a draw of 5000
        // gives 904. The seed is then set again, so the match holds only if DropItem draws once
        // per item, in order, and nothing else in between.
        for (int i = 0; i < 3; ++i) scatter.push_back(GameRand() % 8192 - 4096);
        GameSrand(31);
        chest.DropItem();
        const std::vector<MadeItem*> made = Made();
        ASSERT_EQ(made.size(), 3u);
        LevelObjectRecord expected = ChestRecord(contents);
        // The asset number is the one part of the record that may differ from the chest's, again
        // split low byte first. For the kinds that keep the chest's sheet this writes back the
        // same 97 and 0.
        expected.params[12] = uint8_t(c.asset), expected.params[13] = uint8_t(c.asset >> 8);
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i]->className, c.name);
            EXPECT_EQ(made[i]->variant, c.variant);
            EXPECT_EQ(std::memcmp(&made[i]->record, &expected, sizeof expected), 0) << "item " << i;
            EXPECT_EQ(made[i]->spawnGiven, nullptr);
            EXPECT_EQ(made[i]->ownerList, c.effect ? &layer.lists[kEntityList_Effects] : &layer.objects);
            EXPECT_EQ(made[i]->position, chest.position);
            EXPECT_EQ(made[i]->velocity.x, scatter[i]);
            EXPECT_EQ(made[i]->depth, 1u);
        }
        // Unlike the random gems, these contents leave the flag alone when dropped, so an item not
        // yet collected is not lost.
        EXPECT_FALSE(GameData::Get().TestFlag(2, 12)) << "the item sets it when taken";
        layer.objects.DeleteAll();
        // The jam lies in this list and would otherwise be found again by the next case.
        layer.lists[kEntityList_Effects].DeleteAll();
    }
}

// A lone item goes straight up; byte 2 of 0 counts as 1; a kind above 9, or an item whose class is not
// installed, gives nothing.
TEST_F(ChestTest, CountsAndKindsWithoutItems) {
    RegisterItems();
    struct Case {
        const char* name;
        uint8_t kind, count;
        size_t items;
    } const cases[] = {
        {"key, count 1", Chest::kContents_Key, 1, 1},
        {"key, count 0", Chest::kContents_Key, 0, 1},
        {"kind 10", 10, 3, 0},
        {"kind 255", 255, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make({c.kind, c.count}).DropItem();
        const std::vector<Entity2D*> dropped = Dropped();
        // An assertion that stops the test, because the speed check below passes trivially on an
        // empty list.
        ASSERT_EQ(dropped.size(), c.items);
        for (Entity2D* e : dropped) EXPECT_EQ(e->velocity.x, 0);
        layer.objects.DeleteAll();
    }
    // With the makers gone the kind is still valid and the count is 2, yet nothing may be dropped.
    EntityFactory::ClearRegistry();
    Make({Chest::kContents_Key, 2}).DropItem();
    EXPECT_TRUE(Dropped().empty());
}

// Large gems come in random colours; hearts take their size from the word at
// byte 4, the same byte that names the flag's list.
TEST_F(ChestTest, GemAndHealthContents) {
    Chest& gems = Make({Chest::kContents_LargeGems, 4});
    gems.DropItem();
    ASSERT_EQ(Dropped().size(), 4u);
    for (Entity2D* e : Dropped()) {
        auto* gem = dynamic_cast<Gem*>(e);
        ASSERT_NE(gem, nullptr);
        EXPECT_EQ(gem->size, Gem::kSize_Large);
        EXPECT_EQ(gem->value, 10);
        EXPECT_EQ(gem->objectType, Gem::kDropType) << "made without a spawn, it bounces as a gem";
        EXPECT_STREQ(gem->Sequence()->fileName, "gem_lg.anm");
    }
    layer.objects.DeleteAll();
    struct Case {
        // The two bytes form one word, low byte first. Bytes 2 and 1 make 258, which gives size 4,
        // whereas byte 4 alone would give size 2.
        uint8_t byte4, byte5;
        int32_t size;
    } const cases[] = {{0, 0, 2}, {2, 0, 2}, {4, 0, 4}, {2, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes 4-5: " << int(c.byte4) << ", " << int(c.byte5));
        // Flag index 0 names no flag, so byte 4 can vary here without any flag list coming into
        // play.
        Make({Chest::kContents_Health, 1, 0, c.byte4, c.byte5}).DropItem();
        ASSERT_EQ(Dropped().size(), 1u);
        auto* heart = dynamic_cast<HealthPickup*>(Dropped()[0]);
        ASSERT_NE(heart, nullptr);
        EXPECT_EQ(heart->size, c.size);
        EXPECT_EQ(heart->velocity.x, 0);
        layer.objects.DeleteAll();
    }
}

// A chest falls onto the floor and rests there; a floating one stays where it was placed and drops its
// items 15 px below itself, its random gems from where it hangs.
TEST_F(ChestTest, ItLandsOrFloats) {
    RegisterItems();
    struct Case {
        const char* name;
        uint8_t byte6, kind;
        bool lands;
        // How far below the chest the items appear, in fixed-point units: 15 px is 61440. The
        // random gems ignore it even when the chest floats.
        Fixed itemDrop;
    } const cases[] = {
        {"standing key", 0, Chest::kContents_Key, true, 0},
        {"floating key", 0x20, Chest::kContents_Key, false, 15 * kPx},
        {"floating gems", 0x20, Chest::kContents_RandomGems, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chest& chest = Make({c.kind, 1, 0, 0, 0, c.byte6});
        // Long enough for the fall of about 60 px from y 100 to finish.
        for (int i = 0; i < 90; ++i) chest.Update();
        EXPECT_EQ(chest.chestLanded, c.lands ? 1 : 0);
        EXPECT_EQ(chest.velocity.y, 0);
        // Holds for both sorts: a floating chest never had gravity, and a standing one loses it on
        // landing.
        EXPECT_EQ(chest.acceleration.y, 0);
        if (c.lands) {
            // The floor's top is y 160.
            EXPECT_EQ(FixedToInt(chest.position.y), 159);
        } else {
            EXPECT_EQ(chest.position.y, kY * kPx);
        }
        // Taken after the fall, because the items start from where the chest came to rest and not
        // from where it was placed.
        const FixedVec2 at = chest.position;
        chest.DropItem();
        ASSERT_FALSE(Dropped().empty());
        for (Entity2D* e : Dropped()) EXPECT_EQ(e->position, (FixedVec2{at.x, at.y + c.itemDrop}));
        layer.objects.DeleteAll();
    }
}

// The heart holder, key and jam set the taken flag only when collected: until then the chest is closed
// whenever its room is entered, and can be opened again. Once taken it stays open and a script opening
// it finds it empty.
TEST_F(ChestTest, ReEntryFindsItClosedUntilTheItemIsTaken) {
    RegisterItems();
    for (uint8_t kind : {Chest::kContents_HeartHolder, Chest::kContents_Key, Chest::kContents_MagicJam}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        // The previous kind ended by setting flag 14, which would make this kind's first chest
        // start open.
        GameData::Get().ClearSlot(0);
        const Contents contents{kind, 1, 14, 2};
        Chest& first = Make(contents);
        Strike(first);
        ASSERT_EQ(UpdateUntilDropped(first, 60), 40);
        // A second chest from the same record plays the part of the room being entered again. The
        // first has dropped its item, but the flag is still clear.
        Chest& again = Make(contents);
        EXPECT_EQ(again.state, Chest::kState_Closed);
        Strike(again);
        EXPECT_EQ(again.state, Chest::kState_Opening);
        // Collected: the item sets the chest's flag.
        GameData::Get().SetFlag(2, 14, true);
        // Both struck chests moved to this list and go with it, so first and again must not be
        // used from here on. The lists also have to be empty for the last check to mean anything.
        layer.objects.DeleteAll();
        layer.lists[kEntityList_Effects].DeleteAll();
        Chest& taken = Make(contents);
        EXPECT_EQ(taken.state, Chest::kState_Open);
        // Puts the open chest into the state a script would set. The 60 updates that follow exceed
        // the 41 a script's opening needs, so a result of 0 means that it is empty and not merely
        // late.
        taken.state = Chest::kState_Opening;
        EXPECT_EQ(UpdateUntilDropped(taken, 60), 0);
    }
}

TEST_F(ChestTest, EachStateShowsItsSequence) {
    for (uint16_t type : {Chest::kTypeLarge, Chest::kTypeSmall}) {
        Contents contents;
        contents.type = type;
        Chest& chest = Make(contents);
        for (uint8_t state : {Chest::kState_Closed, Chest::kState_Opening, Chest::kState_Open}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " state " << int(state));
            chest.state = state;
            // Writing the state changes nothing on screen by itself; the update that enters the
            // state picks the sequence.
            chest.Update();
            const AnimSequenceDesc* sequence = Chest::SequenceOf(type, state);
            ASSERT_NE(sequence, nullptr);
            EXPECT_EQ(chest.Sequence(), sequence);
            EXPECT_STREQ(sequence->fileName,
                         type == Chest::kTypeLarge ? "chest_large.anm" : "chest_small.anm");
            EXPECT_EQ(sequence->paletteRow, 10u);
        }
        // A state of a script's own keeps what it shows.
        chest.state = 7;
        chest.Update();
        // The open state came last in the loop above, so its sequence is the one that must still
        // be showing. SequenceOf has none for state 7, and the chest must not replace its picture
        // with null.
        EXPECT_EQ(chest.Sequence(), Chest::SequenceOf(type, Chest::kState_Open));
        EXPECT_EQ(Chest::SequenceOf(type, 7), nullptr);
    }
    // Opening ends on the open chest's picture, which the open state holds.
    const AnimSequenceDesc& opening = *Chest::SequenceOf(Chest::kTypeSmall, Chest::kState_Opening);
    const AnimSequenceDesc& open = *Chest::SequenceOf(Chest::kTypeSmall, Chest::kState_Open);
    EXPECT_EQ(opening.steps[opening.stepCount - 1].code, kAnimStep_End);
    // The last step is the end marker and shows no picture, so the final picture is in the step
    // before it.
    EXPECT_EQ(opening.steps[opening.stepCount - 2].value, open.steps[0].value);
    EXPECT_EQ(open.steps[0].value, 4);
}

TEST_F(ChestTest, TheInstallerRegistersBothTypesForTheEnemyList) {
    // Starts from an empty registry, so the rows read below can only have come from Install.
    EntityFactory::ClearRegistry();
    Chests::Install();
    for (uint16_t type : {Chest::kTypeLarge, Chest::kTypeSmall}) {
        SCOPED_TRACE(type);
        const EntityFactoryRow& row = EntityFactory::Row(type);
        EXPECT_EQ(row.list, kEntityList_Enemies);
        Contents contents;
        // Byte 6 of 0x20 makes the chest float, which the flip check at the end depends on.
        contents.type = type, contents.byte6 = 0x20;
        // Goes through the registered row as a level would, using the row's own list, and the cast
        // proves that the type number leads to a Chest.
        auto* chest =
            dynamic_cast<Chest*>(EntityFactory::CreateAtOnce(ChestRecord(contents), &env, &layer, row.list));
        ASSERT_NE(chest, nullptr);
        EXPECT_EQ(chest->ownerList, &layer.lists[Enemies]);
        EXPECT_EQ(chest->objectType, type);
        EXPECT_TRUE(chest->flags & Entity2D::kFlag_FlipY) << "a floating chest hangs upside down";
    }
}

} // namespace chest_test
