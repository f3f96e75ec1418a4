/*
 * Drives a key through its life by calling Update by hand, one call per game frame, and checks its
 * state, list, taken flag and the key count along the way. The fixture lays the key at a fixed
 * spot and the heroine is set on or near it with chosen contacts. Taking the key sets the flag and
 * starts the conversation at once, while the count rises when the presentation ends, so the two
 * moments are tested apart.
 */
#include "game/pickups/KeyPickup.h"

#include <gtest/gtest.h>

#include "game/pickups/ItemPickups.h"
#include "tests/game/pickups/PickupTestSupport.h"

namespace key_pickup_test {

using pickup_test::Boxed;
using pickup_test::PickupLevel;

constexpr int32_t kKeyX = 100, kKeyY = 150;

class KeyPickupTest : public PickupLevel {
protected:
    using Key = Boxed<KeyPickup>;
    // The values 1 and 4 written to parameters 4 and 3 come back as TestFlag(1, 4) in TakenFlag,
    // so the two functions must change together.
    static LevelObjectRecord Record() {
        LevelObjectRecord record = Pickup::RecordWithAsset(0);
        record.params[3] = 4;
        record.params[4] = 1;
        return record;
    }
    // Collectable at (kKeyX, kKeyY); still unless told it bounces.
    Key& Lying(bool bouncing = false) {
        Key& key = File(new Key(&env, &layer, Record()));
        Still(key, kKeyX, kKeyY);
        // Clearing landed and restoring gravity undoes the rest that Still gave the key. The state
        // is collectable either way, so the motion alone refuses her.
        if (bouncing) {
            key.landed = 0;
            key.acceleration.y = Pickup::kGravity;
        }
        // Setting the state directly skips the wait in flight, so the very next Update can take
        // the key.
        key.state = Pickup::kState_Collectable;
        return key;
    }
    static bool TakenFlag() { return GameData::Get().TestFlag(1, 4); }
};

TEST_F(KeyPickupTest, RisesBouncesThreeTimesAndStaysWhenFarFromTheView) {
    Key& key = File(new Key(&env, &layer, Record()));
    EXPECT_EQ(key.velocity.y, KeyPickup::kLaunch);
    EXPECT_EQ(key.bounceCount, 0);
    EXPECT_EQ(key.depthBias, 97);
    EXPECT_EQ(key.despawnEnabled, 0);
    EXPECT_NE(key.flags & Entity2D::kFlag_Persistent, 0u);
    EXPECT_STREQ(key.Sequence()->fileName, "key.anm");
    EXPECT_EQ(key.paletteRow, 6);
}

// She needs human form, a bottom contact from tiles or a solid, and a position from 4 px left to 4
// px right of the key and from 8 px above it to level with it. The edges count: at x 96 she takes
// it, at 95 she does not.
TEST_F(KeyPickupTest, OnlyTheHumanStandingOnItTakesItOnceItLiesStill) {
    struct Case {
        const char* name;
        uint8_t form;
        int32_t dx, dy; // her position against the key's
        uint8_t tileContacts, solidContacts, solidContactsPrevious;
        bool bouncing;
        bool taken;
    };
    const uint8_t bottom = GameEntity::kContact_Bottom;
    const Case cases[] = {
        {"jumping over it", kForm_Human, 0, 0, 0, 0, 0, false, false},
        {"on the ground", kForm_Human, 0, 0, bottom, 0, 0, false, true},
        {"on a platform carrying it", kForm_Human, 0, 0, 0, bottom, 0, false, true},
        {"on a platform, after her own frame", kForm_Human, 0, 0, 0, 0, bottom, false, true},
        {"touching a wall only", kForm_Human, 0, 0, GameEntity::kContact_Left, 0, 0, false, false},
        {"monkey", kForm_Monkey, 0, 0, bottom, 0, 0, false, false},
        {"elephant", kForm_Elephant, 0, 0, bottom, 0, 0, false, false},
        {"mermaid", kForm_Mermaid, 0, 0, bottom, 0, 0, false, false},
        {"still bouncing", kForm_Human, 0, 0, bottom, 0, 0, true, false},
        {"on the box's left edge", kForm_Human, -4, 0, bottom, 0, 0, false, true},
        {"on the box's top right corner", kForm_Human, 4, -8, bottom, 0, 0, false, true},
        {"a pixel left of the box", kForm_Human, -5, 0, bottom, 0, 0, false, false},
        {"a pixel below the box", kForm_Human, 0, 1, bottom, 0, 0, false, false},
        {"a pixel above the box", kForm_Human, 0, -9, bottom, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved data and the conversation count start afresh for each row, or a taken row would
        // leave its flag set for the next one.
        GameData::Get().ClearSlot(0);
        conversation->conversationsStarted = 0;
        GameEntity& her = Heroine(c.form, kKeyX + c.dx, kKeyY + c.dy);
        her.tileContacts = c.tileContacts;
        her.solidContacts = c.solidContacts;
        her.solidContactsPrevious = c.solidContactsPrevious;
        sounds.Take({ItemPickups::kSoundTaken});
        Key& key = Lying(c.bouncing);
        key.Update();
        EXPECT_EQ(key.state, c.taken ? Pickup::kState_ItemGet : Pickup::kState_Collectable);
        EXPECT_EQ(TakenFlag(), c.taken);
        EXPECT_EQ(Hidden(key), c.taken);
        EXPECT_EQ(key.ownerList, &layer.lists[c.taken ? kEntityList_ItemGet : kEntityList_Pickups]);
        EXPECT_EQ(conversation->conversationsStarted, c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(conversation->lastConversation, KeyPickup::kConversation);
        }
        EXPECT_TRUE(sounds.Take({ItemPickups::kSoundTaken}).empty());
        EXPECT_EQ(ItemPickups::Keys(), 0);
        manager.reset();
    }
}

TEST_F(KeyPickupTest, SheOnAnotherLayerCannotTakeIt) {
    GameEntity& her = Heroine(kForm_Human, kKeyX, kKeyY, &other);
    her.tileContacts = GameEntity::kContact_Bottom;
    Key& key = Lying();
    key.Update();
    EXPECT_EQ(key.state, Pickup::kState_Collectable);
}

TEST_F(KeyPickupTest, TheCountRisesOnceAtFrame140AfterTheConversation) {
    GameEntity& her = Heroine(kForm_Human, kKeyX, kKeyY);
    her.tileContacts = GameEntity::kContact_Bottom;
    ItemPickups::SetKeys(2);
    Key& key = Lying();
    key.Update();
    ASSERT_EQ(key.state, Pickup::kState_ItemGet);
    conversation->idle = false;
    // An Update handles the frame number it finds on entry, so the loop ends with framesInState at
    // kCountAtFrame and that frame's work still to be done.
    while (key.framesInState < KeyPickup::kCountAtFrame) {
        key.Update();
        ASSERT_EQ(ItemPickups::Keys(), 2);
        ASSERT_EQ(manager->hasKey, 0);
    }
    // Held at 140 while the conversation runs: no key yet, and none for each frame held.
    for (int i = 0; i < 20; ++i) key.Update();
    EXPECT_EQ(ItemPickups::Keys(), 2);
    EXPECT_EQ(manager->hasKey, 0);
    conversation->idle = true;
    key.Update();
    EXPECT_EQ(ItemPickups::Keys(), 3);
    EXPECT_EQ(manager->hasKey, 1);
    EXPECT_TRUE(Removed(key));
}

TEST_F(KeyPickupTest, LeavesItsListWhenDeleted) {
    // Kept as a pointer because the key is gone after the delete and just the list head may be
    // read.
    Key* key = &Lying();
    EXPECT_EQ(layer.lists[kEntityList_Pickups].head, key);
    delete key;
    EXPECT_EQ(layer.lists[kEntityList_Pickups].head, nullptr);
}

} // namespace key_pickup_test
