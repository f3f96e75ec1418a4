/*
 * Tests the items that are kept in the save data and shown off when found, such as heart holders,
 * half keys and transformations. Take puts an item at the heroine's feet and runs one update,
 * which must write the save bits, tell the subscreen, start a conversation and move the item to
 * the item display list. Each item class differs in the bits and ids it writes, so most tests
 * compare those. Subscreen calls, conversations and sounds are recorded by the fixture and pile
 * up, so tests with several rounds clear them in between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/AnalyticsQueue.h"
#include "game/effects/PickupSparkle.h"
#include "game/pickups/HeartHolder.h"
#include "game/pickups/ItemPickupA.h"
#include "game/pickups/ItemPickupB.h"
#include "game/pickups/ItemPickups.h"
#include "game/pickups/KeyPickup.h"
#include "game/pickups/MagicJam.h"
#include "game/pickups/TransformationPickup.h"
#include "game/pickups/WarpSquid.h"
#include "game/world/LevelScreens.h"
#include "tests/game/pickups/PickupTestSupport.h"

namespace item_pickup_test {

using pickup_test::Boxed;
using pickup_test::PickupLevel;

constexpr int32_t kHerX = 100, kHerY = 159;
// Record puts this pair into params[4] and params[3], and TakenFlag reads the same pair, which
// tells whether an item marked its place as taken.
constexpr uint8_t kTakenList = 3, kTakenIndex = 9;

class ItemPickupTest : public PickupLevel {
protected:
    void SetUp() override {
        PickupLevel::SetUp();
        // The environment only points at the fixture's subscreen, which records the calls that
        // Given reads.
        env.subscreen = &subscreen;
        // The analytics queue is shared by the whole program, so it is emptied before and after
        // each test to keep the event counts exact.
        Analytics().Clear();
    }
    void TearDown() override {
        Analytics().Clear();
        PickupLevel::TearDown();
    }
    // A record whose taken flag is list 3, index 9.
    static LevelObjectRecord Record(uint16_t type = 0, uint8_t byte1 = 0, uint8_t byte6 = 0) {
        LevelObjectRecord record = Pickup::RecordWithAsset(0);
        record.type = type;
        record.params[1] = byte1;
        record.params[3] = kTakenIndex;
        record.params[4] = kTakenList;
        record.params[6] = byte6;
        return record;
    }
    // Lying at her feet, taken on this update.
    void Take(Pickup& p) {
        Still(p, kHerX, kHerY - 4);
        // Overwrites the state the constructor chose, so the item skips its launch and waiting
        // time.
        p.state = Pickup::kState_Collectable;
        p.Update();
    }
    // Keeps only the AddItem calls, in the order they came, so other subscreen calls do not
    // disturb the comparison.
    std::vector<uint32_t> Given() const {
        std::vector<uint32_t> items;
        for (const Subscreen::Call& c : subscreen.calls)
            if (c.kind == Subscreen::kCall_AddItem) items.push_back(c.value);
        return items;
    }
    // Taken: on the item display list, hidden, presenting, its conversation started.
    void ExpectPresenting(const Pickup& p, uint32_t id) {
        EXPECT_EQ(p.state, Pickup::kState_ItemGet);
        EXPECT_EQ(p.ownerList, &layer.lists[kEntityList_ItemGet]);
        EXPECT_TRUE(Hidden(p));
        EXPECT_EQ(conversation->lastConversation, id);
        // Expects exactly one conversation since the counter was last zero, so a test that takes
        // several items must reset it for each round.
        EXPECT_EQ(conversation->conversationsStarted, 1u);
    }
    static bool TakenFlag() { return GameData::Get().TestFlag(kTakenList, kTakenIndex); }
    static uint16_t AbilityWord() {
        const uint8_t* b = GameData::Get().Block() + GameData::kMagicWordOffset;
        // The word is stored low byte first: bytes 0x60 and 0x01 read as 0x0160. Reading bytes
        // keeps the result independent of the block's alignment.
        return uint16_t(b[0] | b[1] << 8);
    }

    Subscreen subscreen;
};

TEST_F(ItemPickupTest, AHeartHolderAddsFourToTheMaximumAndFillsHealth) {
    GameEntity& her = Heroine(kForm_Human, kHerX, kHerY);
    her.maxHealth = 12;
    her.health = 5;
    const uint8_t holders = GameData::Get().HeartHolders();
    // Drains any earlier sound with this id, so that the single one expected below belongs to this
    // item.
    sounds.Take({ItemPickups::kSoundTaken});
    auto& p = File(new Boxed<HeartHolder>(&env, &layer, Record(HeartHolder::kType)));
    EXPECT_EQ(p.velocity.y, HeartHolder::kLaunch);
    EXPECT_EQ(p.bounceCount, 2);
    EXPECT_EQ(p.despawnEnabled, 0);
    EXPECT_EQ(p.depthBias, 99);
    EXPECT_STREQ(p.Sequence()->fileName, "heart_holder.anm");
    EXPECT_EQ(p.paletteRow, 7);
    Take(p);
    // The maximum grows by 4, from 12 to 16, and health is filled up to the new maximum, not just
    // raised by 4 from 5 to 9.
    EXPECT_EQ(her.maxHealth, 16);
    EXPECT_EQ(her.health, 16);
    EXPECT_EQ(manager->maxHealth, 16);
    EXPECT_EQ(GameData::Get().HeartHolders(), holders + 1);
    EXPECT_EQ(Given(), std::vector<uint32_t>{HeartHolder::kItemHearts});
    EXPECT_TRUE(TakenFlag());
    EXPECT_EQ(sounds.Take({ItemPickups::kSoundTaken}).size(), 1u);
    ExpectPresenting(p, HeartHolder::kConversation);
    PickupSparkle* sparkle = nullptr;
    // Walks the object list up to the first sparkle; if there is none the pointer stays null and
    // the assertion below stops the test.
    for (Entity2D* e = layer.objects.head; e && !sparkle; e = e->next)
        sparkle = dynamic_cast<PickupSparkle*>(e);
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->particles->capacity, HeartHolder::kSparkles);
    EXPECT_EQ(sparkle->particles->animationMode, uint32_t(Particles2D::kAnim_Fixed));
    EXPECT_EQ(sparkle->particles->fixedFrame, 0u);
    EXPECT_EQ(sparkle->particles->paletteRow, HeartHolder::kSparkleRow);
}

TEST_F(ItemPickupTest, TheHeartHolderCountWrapsAtEight) {
    Heroine(kForm_Human, kHerX, kHerY);
    // Seven is the most the counter holds: 7 + 1 = 8 comes back as 0. The gem count is compared as
    // well, to show that the overflow does not spill into it.
    ItemPickups::SetHeartHolders(7);
    const uint16_t gems = GameData::Get().Gems();
    Take(File(new Boxed<HeartHolder>(&env, &layer, Record(HeartHolder::kType))));
    EXPECT_EQ(GameData::Get().HeartHolders(), 0);
    EXPECT_EQ(GameData::Get().Gems(), gems);
}

TEST_F(ItemPickupTest, EachWarpSquidCountsAndTheThirdSetsStoryFlag11) {
    struct Case {
        uint8_t before, after;
        bool storyFlag;
    };
    // The counter has two bits, so 3 + 1 wraps to 0. The story flag goes by the new count, which
    // is why only the step from 2 to 3 sets it.
    const Case cases[] = {{0, 1, false}, {1, 2, false}, {2, 3, true}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        GameData::Get().ClearSlot(0);
        conversation->conversationsStarted = 0;
        subscreen.calls.clear();
        ItemPickups::SetWarpSquids(c.before);
        // The mask 0x60 covers the two counter bits; everything else in the word must come through
        // the change as it was, also when the counter wraps.
        const uint16_t others = AbilityWord() & ~0x60;
        Heroine(kForm_Human, kHerX, kHerY);
        auto& p = File(new Boxed<WarpSquid>(&env, &layer, Record(WarpSquid::kType)));
        EXPECT_STREQ(p.Sequence()->fileName, "warpsquid.an4");
        EXPECT_EQ(p.paletteRow, 3);
        Take(p);
        EXPECT_EQ(ItemPickups::WarpSquids(), c.after);
        EXPECT_EQ(AbilityWord() & ~0x60, others);
        EXPECT_EQ(GameData::Get().TestFlag(4, WarpSquid::kStoryFlagEnough), c.storyFlag);
        EXPECT_TRUE(GameData::Get().TestList6Bit(WarpSquid::kItemBit));
        EXPECT_TRUE(TakenFlag());
        EXPECT_EQ(Given(), std::vector<uint32_t>{WarpSquid::kItemWarpSquids});
        ExpectPresenting(p, WarpSquid::kConversation);
        // Drops this round's manager before the next round calls Heroine again.
        manager.reset();
    }
}

TEST_F(ItemPickupTest, ATakenWarpSquidGoesOnItsFirstUpdate) {
    Heroine(kForm_Human, kHerX, kHerY);
    // Built before the flag is set and updated after it, and it stays. The taken flag is therefore
    // read when the item is constructed, not on each update.
    auto& fresh = File(new Boxed<WarpSquid>(&env, &layer, Record(WarpSquid::kType)));
    GameData::Get().SetFlag(kTakenList, kTakenIndex, true);
    auto& taken = File(new Boxed<WarpSquid>(&env, &layer, Record(WarpSquid::kType)));
    EXPECT_EQ(taken.state, Pickup::kState_Owned);
    fresh.Update();
    taken.Update();
    EXPECT_FALSE(Removed(fresh));
    EXPECT_TRUE(Removed(taken));
    // An owned item leaves without being counted a second time.
    EXPECT_EQ(ItemPickups::WarpSquids(), 0);
}

TEST_F(ItemPickupTest, AMagicJamCountsLocksControlAndSendsOneEvent) {
    Heroine(kForm_Human, kHerX, kHerY);
    GameData::Get().SetMagicJams(2);
    auto& p = File(new Boxed<MagicJam>(&env, &layer, Record()));
    EXPECT_STREQ(p.Sequence()->fileName, "magicjam.an4");
    EXPECT_EQ(p.paletteRow, 14);
    Take(p);
    EXPECT_EQ(GameData::Get().MagicJams(), 3);
    EXPECT_FALSE(manager->IsControlEnabled());
    EXPECT_TRUE(GameData::Get().TestFlag(MagicJam::kFlagList, MagicJam::kFlagFound));
    EXPECT_TRUE(GameData::Get().TestList6Bit(MagicJam::kItemBit));
    EXPECT_TRUE(TakenFlag());
    EXPECT_EQ(Given(), std::vector<uint32_t>{MagicJam::kItemMagicJams});
    ExpectPresenting(p, MagicJam::kConversation);
    ASSERT_EQ(Analytics().Count(), 1u);
    // The caller owns the returned buffer and frees it with delete[]. The text is copied into a
    // string first, because the expectation still prints it after the buffer is gone.
    char* hit = Analytics().Take();
    const std::string text = hit;
    delete[] hit;
    // The event carries the count after the take: 2 were set, so it reports 3.
    EXPECT_NE(text.find("ec=Player&ea=MagicJams&ev=3&el=Found"), std::string::npos) << text;
}

TEST_F(ItemPickupTest, AMagicJamFliesDownWhenByte6Bit5IsSetAndItsCountWraps) {
    Heroine(kForm_Human, kHerX, kHerY);
    // Only bit 5 of byte 6 matters: 0x20 has just that bit and flies down, 0xDF has all the others
    // and flies up.
    EXPECT_EQ(MagicJam(&env, &layer, Record(0, 0, 0x20)).velocity.y, 16384);
    EXPECT_EQ(MagicJam(&env, &layer, Record(0, 0, 0xDF)).velocity.y, -16384);
    // The jam count holds at most 31, so 31 + 1 comes back as 0.
    GameData::Get().SetMagicJams(31);
    Take(File(new Boxed<MagicJam>(&env, &layer, Record())));
    EXPECT_EQ(GameData::Get().MagicJams(), 0);
}

// What each of the save-bit items writes when taken.
TEST_F(ItemPickupTest, HalfKeysBeansGrinderAndFormsWriteTheirOwnBits) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and convert
        // to it.
        Pickup* (*make)(EnvBase& env, EntityLayer& layer, const LevelObjectRecord& record);
        uint16_t type;
        uint8_t byte1;
        uint8_t flagList, flag; // list 255: none
        uint8_t itemBit;
        uint32_t item, conversation;
        int16_t frame;
        uint8_t monkey, elephant;
    };
    auto a = [](EnvBase& env, EntityLayer& layer, const LevelObjectRecord& record) -> Pickup* {
        return new Boxed<ItemPickupA>(&env, &layer, record);
    };
    // Beans and grinder are one class; the last constructor argument, 0 or 1, selects which.
    auto beans = [](EnvBase& env, EntityLayer& layer, const LevelObjectRecord& record) -> Pickup* {
        return new Boxed<ItemPickupB>(&env, &layer, record, 0);
    };
    auto grinder = [](EnvBase& env, EntityLayer& layer, const LevelObjectRecord& record) -> Pickup* {
        return new Boxed<ItemPickupB>(&env, &layer, record, 1);
    };
    auto form = [](EnvBase& env, EntityLayer& layer, const LevelObjectRecord& record) -> Pickup* {
        return new Boxed<TransformationPickup>(&env, &layer, record);
    };
    // Read across, half key 2 comes from byte 9, sets flag 28 of list 2 and item bit 38, hands
    // item 38 to the subscreen, starts conversation 10036 and shows frame 25.
    const Case cases[] = {
        {"half key 1", a, 0, 8, 2, 27, 37, 37, 10034, 24, 0, 0},
        {"half key 2", a, 0, 9, 2, 28, 38, 38, 10036, 25, 0, 0},
        {"beans", beans, 0, 0, 5, 4, 29, 29, 10030, 20, 0, 0},
        {"grinder", grinder, 0, 0, 5, 5, 30, 30, 10032, 21, 0, 0},
        {"elephant", form, 140, 0, 255, 0, 35, 35, 10028, 7, 0, 1},
        {"monkey", form, 171, 0, 255, 0, 34, 34, 10026, 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rounds share one slot, so it is cleared; a bit left by the previous item could otherwise
        // make a wrong write look right.
        GameData::Get().ClearSlot(0);
        conversation->conversationsStarted = 0;
        subscreen.calls.clear();
        sounds.Take({ItemPickups::kSoundTaken});
        Heroine(kForm_Human, kHerX, kHerY);
        Pickup& p = File(c.make(env, layer, Record(c.type, c.byte1)));
        ASSERT_NE(p.Sequence(), nullptr);
        EXPECT_STREQ(p.Sequence()->fileName, "you_got_items.anm");
        EXPECT_EQ(p.Sequence()->steps[0].value, c.frame);
        EXPECT_EQ(p.depthBias, 99);
        EXPECT_EQ(p.despawnEnabled, 0);
        Take(p);
        // The two forms have no list flag. For them the transformation levels below are checked
        // instead, and these must stay 0 for the other items.
        if (c.flagList != 255) {
            EXPECT_TRUE(GameData::Get().TestFlag(c.flagList, c.flag));
        }
        EXPECT_TRUE(GameData::Get().TestList6Bit(c.itemBit));
        EXPECT_EQ(GameData::Get().TransformationLevel(GameData::kForm_Monkey), c.monkey);
        EXPECT_EQ(GameData::Get().TransformationLevel(GameData::kForm_Elephant), c.elephant);
        EXPECT_FALSE(TakenFlag()); // these keep their own bits instead
        EXPECT_EQ(Given(), std::vector<uint32_t>{c.item});
        EXPECT_EQ(sounds.Take({ItemPickups::kSoundTaken}).size(), 1u);
        ExpectPresenting(p, c.conversation);
        manager.reset();
    }
}

TEST_F(ItemPickupTest, AnOwnedTransformationGoesOnItsFirstUpdate) {
    struct Case {
        uint16_t type;
        uint8_t ownedBit;
        bool removed;
    };
    // Each form looks only at its own item bit, 35 for type 140 and 34 for type 171; owning the
    // other form does not remove it.
    const Case cases[] = {{140, 35, true}, {140, 34, false}, {171, 34, true}, {171, 35, false}};
    Heroine(kForm_Human, kHerX, kHerY);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " owning " << int(c.ownedBit));
        GameData::Get().ClearSlot(0);
        GameData::Get().SetItemBit(c.ownedBit, true);
        auto& p = File(new Boxed<TransformationPickup>(&env, &layer, Record(c.type)));
        // Far from the heroine, so that a removal can only come from ownership and not from her
        // taking the item.
        p.position = FixedVec2{0, 0};
        p.Update();
        EXPECT_EQ(Removed(p), c.removed);
    }
}

TEST_F(ItemPickupTest, AnUnknownFormOrHalfKeyGivesNothingButThePresentation) {
    Heroine(kForm_Human, kHerX, kHerY);
    const uint16_t word = AbilityWord();
    // Neither type 139 nor half key byte 7 is known, so both items have no sequence. Taking them
    // must still reach the item display state while the ability word and the subscreen stay
    // untouched.
    Pickup& form = File(new Boxed<TransformationPickup>(&env, &layer, Record(139)));
    Pickup& half = File(new Boxed<ItemPickupA>(&env, &layer, Record(0, 7)));
    EXPECT_EQ(form.Sequence(), nullptr);
    EXPECT_EQ(half.Sequence(), nullptr);
    Take(form);
    Take(half);
    EXPECT_EQ(form.state, Pickup::kState_ItemGet);
    EXPECT_EQ(half.state, Pickup::kState_ItemGet);
    EXPECT_EQ(AbilityWord(), word);
    EXPECT_TRUE(subscreen.calls.empty());
}

TEST_F(ItemPickupTest, TheFactoryMakesThePlacedItems) {
    EntityFactory::ClearRegistry();
    ItemPickups::Install();
    struct Case {
        uint16_t type;
        // Each entry brings its own dynamic_cast test, as the class to check for cannot be stored
        // as a value.
        bool (*is)(GameEntity* e);
    };
    const Case cases[] = {
        {158, [](GameEntity* e) { return dynamic_cast<HeartHolder*>(e) != nullptr; }},
        {131, [](GameEntity* e) { return dynamic_cast<WarpSquid*>(e) != nullptr; }},
        {140, [](GameEntity* e) { return dynamic_cast<TransformationPickup*>(e) != nullptr; }},
        {171, [](GameEntity* e) { return dynamic_cast<TransformationPickup*>(e) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LevelObjectRecord record = Record(c.type);
        record.x = 40, record.y = 50;
        GameEntity* e = EntityFactory::CreateAtOnce(record, &env, &layer, kEntityList_Pickups);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(c.is(e));
        EXPECT_EQ(e->objectType, c.type);
    }
    // The items a chest holds are made by name with the chest's record; the beans' variant picks the
    // grinder.
    EntityConstructArgs args;
    args.environment = &env, args.layer = &layer, args.record = Record(90);
    for (const char* name : {"KeyPickup", "MagicJam", "ItemPickupA", "ItemPickupB", "HeartHolder"}) {
        SCOPED_TRACE(name);
        // Found by name rather than by type number, as the record's type 90 belongs to the chest
        // and not to the item inside.
        const EntityConstructor make = EntityFactory::Find(name);
        ASSERT_NE(make, nullptr);
        // Passed to every constructor here, but checked only on ItemPickupB, where 1 becomes the
        // variant.
        args.extra[0] = 1;
        // The constructor is called directly and the entity is put on no list, so the test owns it
        // and frees it at the end of each round.
        std::unique_ptr<GameEntity> e(make(args));
        ASSERT_NE(e, nullptr);
        // The first cast that succeeds decides the name. A class derived from another one in this
        // chain would have to be tested before its base.
        const std::string made = dynamic_cast<KeyPickup*>(e.get())     ? "KeyPickup"
                                 : dynamic_cast<MagicJam*>(e.get())    ? "MagicJam"
                                 : dynamic_cast<ItemPickupA*>(e.get()) ? "ItemPickupA"
                                 : dynamic_cast<ItemPickupB*>(e.get()) ? "ItemPickupB"
                                 : dynamic_cast<HeartHolder*>(e.get()) ? "HeartHolder"
                                                                       : "other";
        EXPECT_EQ(made, name);
        if (auto* beans = dynamic_cast<ItemPickupB*>(e.get())) {
            EXPECT_EQ(beans->variant, 1);
        }
    }
    EntityFactory::ClearRegistry();
}

} // namespace item_pickup_test
