/*
 * Tests a row of inventory entries kept as a doubly linked list sorted by item id, where inserting
 * an id already present raises its count. Counts, and the digit sprites that show them, start from
 * the save for hearts and jams, so the save must be set up before entries are made. A button press
 * starts a scroll; the per-frame calls then slow the row and snap it once an entry is close to the
 * centre. The current entry also decides the name key.
 */
#include "game/ui/ItemCarousel.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/progress/GameData.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/ui/HudTestSupport.h"

namespace {

using hud_test::Px;

class ItemCarouselTest : public ::testing::Test {
protected:
    // Entries read the save as they are constructed, so a fresh one has to be in place before a
    // test adds any.
    void SetUp() override { hud_test::FreshSave(); }

    void Add(std::initializer_list<uint8_t> ids) {
        // Each entry is handed to the carousel, and the tests do not delete it. An id already in
        // the row ends up as a higher count on the existing entry.
        for (uint8_t id : ids) carousel.Insert(new ItemCarouselEntry(nullptr, id));
    }
    std::vector<uint8_t> Ids() const {
        std::vector<uint8_t> ids;
        const ItemCarouselEntry* last = nullptr;
        for (const ItemCarouselEntry* e = carousel.first; e; e = e->next) {
            // Both links agree.
            EXPECT_EQ(e->prev, last);
            ids.push_back(e->itemId);
            last = e;
        }
        return ids;
    }
    // The panel's frame in mode 0.
    void Frame(uint16_t pressed = 0) {
        // Input comes first, so a press is already part of the motion that Settle slows in the
        // same frame.
        carousel.HandleInput(true, pressed);
        carousel.Settle();
        carousel.Wrap();
    }
    // Frames until the row rests (velocity 0 with the current entry at the centre), with a bound.
    int Rest() {
        int frames = 0;
        // At least one frame always runs, so a row at rest returns 1. Reaching 300 means it never
        // settled, which callers catch by expecting less.
        do {
            Frame();
            ++frames;
        } while ((carousel.velocity != 0 || carousel.current->position.x != ItemCarousel::kCentreX) &&
                 frames < 300);
        return frames;
    }
    // The frame a digit shows (its value + 1); 0 when it is not there.
    static int Digit(const std::unique_ptr<HudSprite>& digit) { return digit ? digit->frame : 0; }

    ItemCarousel carousel{nullptr};
};

TEST_F(ItemCarouselTest, EntriesStaySortedByIdWhateverTheOrderTheyCome) {
    // The second list is the row from first to last. Inserting 24, 20, 15 puts each new entry in
    // front, yet 24 stays current although it ends up last.
    const struct {
        std::vector<uint8_t> inserted, sorted;
    } cases[] = {
        {{15, 24, 20}, {15, 20, 24}}, // between two
        {{24, 20, 15}, {15, 20, 24}}, // a new first
        {{15, 20, 39}, {15, 20, 39}}, // a new last
        {{30, 14, 30, 14}, {14, 30}}, // repeats raise counts
    };
    for (const auto& c : cases) {
        carousel.Clear();
        for (uint8_t id : c.inserted) carousel.Insert(new ItemCarouselEntry(nullptr, id));
        EXPECT_EQ(Ids(), c.sorted);
        // The first entry made stays current.
        EXPECT_EQ(carousel.current->itemId, c.inserted[0]);
    }
    carousel.Clear();
    EXPECT_EQ(carousel.first, nullptr);
    EXPECT_EQ(carousel.current, nullptr);
}

TEST_F(ItemCarouselTest, CountsShowTheirDigitsBesideTheEntry) {
    Add({24});
    ItemCarouselEntry* puppy = carousel.Find(24);
    // A single item shows no number.
    EXPECT_EQ(puppy->units, nullptr);
    // The second 24 only raises the count, so the pointer found above stays valid. The units digit
    // now shows 2 with frame 3.
    Add({24});
    EXPECT_EQ(puppy->count, 2);
    ASSERT_NE(puppy->units, nullptr);
    EXPECT_EQ(puppy->units->frame, 3);
    EXPECT_EQ(puppy->units->position.x, puppy->position.x + Px(4));
    EXPECT_EQ(puppy->units->position.y, puppy->position.y);
    EXPECT_EQ(puppy->tens, nullptr);
    // Eight more take the count from 2 to 10, where the tens digit appears: 1 shows as frame 2 and
    // 0 as frame 1.
    for (int i = 0; i < 8; ++i) puppy->IncrementCount();
    ASSERT_EQ(puppy->count, 10);
    EXPECT_EQ(Digit(puppy->tens), 2);
    EXPECT_EQ(Digit(puppy->units), 1);
    EXPECT_EQ(puppy->tens->position.x, puppy->position.x - Px(2));
    // 10 to 9 drops the tens.
    puppy->DecrementCount();
    EXPECT_EQ(puppy->tens, nullptr);
    EXPECT_EQ(Digit(puppy->units), 10);
    // Counts stop at 99.
    for (int i = 0; i < 120; ++i) puppy->IncrementCount();
    // 9 plus 120 would be 129; the count stops at 99 so that two digits are always enough.
    EXPECT_EQ(puppy->count, 99);
    EXPECT_EQ(Digit(puppy->tens), 10);
    EXPECT_EQ(Digit(puppy->units), 10);
    // Down to 1 the number goes.
    while (puppy->count > 1) puppy->DecrementCount();
    EXPECT_EQ(puppy->units, nullptr);
    EXPECT_EQ(puppy->tens, nullptr);
}

TEST_F(ItemCarouselTest, HeartsAndJamsStartFromTheSave) {
    const struct {
        uint8_t holders, jams;
        uint8_t hearts, jamCount;
    } cases[] = {{3, 0, 0, 0}, {5, 12, 2, 12}, {2, 1, 0, 1}, {7, 99, 4, 99}};
    // Hearts are the holders beyond the first three, and never below 0: 5 holders give 2, 7 give
    // 4, and 2 give 0.
    for (const auto& c : cases) {
        hud_test::FreshSave();
        hud_test::SetHolders(c.holders);
        GameData::Get().SetMagicJams(c.jams);
        // Built only after the holders and jams are written, since the counts are taken at
        // construction.
        const ItemCarouselEntry hearts(nullptr, 14), jams(nullptr, 15);
        EXPECT_EQ(hearts.count, c.hearts) << int(c.holders);
        EXPECT_EQ(jams.count, GameData::Get().MagicJams()) << int(c.jams);
        // Both show a number from the start, even 0.
        EXPECT_EQ(Digit(hearts.units), c.hearts % 10 + 1);
        EXPECT_EQ(Digit(jams.units), GameData::Get().MagicJams() % 10 + 1);
    }
}

TEST_F(ItemCarouselTest, RemovingCountsDownDeletesAtZeroAndKeepsJams) {
    GameData::Get().SetMagicJams(1);
    GameData::Get().SetItemBit(24, true);
    Add({15, 20, 24, 24});
    // Set by hand because 15, the first inserted, would otherwise be current, and the test needs
    // the entry being deleted to be both current and target.
    carousel.current = carousel.target = carousel.Find(24);
    EXPECT_FALSE(carousel.Remove(24)); // 2 to 1
    EXPECT_EQ(carousel.Find(24)->count, 1);
    // Remove returns true only when the entry itself is deleted, not when its count merely drops.
    // The pointer from an earlier Find must not be used after that.
    EXPECT_TRUE(carousel.Remove(24));
    EXPECT_EQ(Ids(), (std::vector<uint8_t>{15, 20}));
    // The last entry went: current and target move to the one before.
    EXPECT_EQ(carousel.current->itemId, 20);
    EXPECT_EQ(carousel.target, carousel.current);
    EXPECT_STREQ(carousel.nameKey, "attractmagic");
    // Deleting the last of an item also clears its bit in the save, which was set at the top of
    // this test.
    EXPECT_FALSE(GameData::Get().TestList6Bit(24));
    // A jam at 1 goes to 0 and stays, showing 0; again it stays at 0.
    for (int i = 0; i < 2; ++i) {
        // The first pass takes the jam count from 1 to 0 and the second finds it at 0 already.
        // Neither deletes the entry, so both return false.
        EXPECT_FALSE(carousel.Remove(15));
        ASSERT_NE(carousel.Find(15), nullptr);
        EXPECT_EQ(carousel.Find(15)->count, 0);
        EXPECT_EQ(Digit(carousel.Find(15)->units), 1);
    }
    // The first entry deleted: first moves on.
    EXPECT_FALSE(carousel.Remove(33));
    // Removing 33, which is not in the row, returned false and changed nothing. The count is then
    // set to 1 by hand, so a single removal deletes the hearts whatever the save gave them.
    carousel.Insert(new ItemCarouselEntry(nullptr, 14));
    carousel.Find(14)->count = 1;
    EXPECT_TRUE(carousel.Remove(14));
    EXPECT_EQ(carousel.first->itemId, 15);
}

TEST_F(ItemCarouselTest, NameKeysFollowTheCurrentEntry) {
    const struct {
        uint8_t id;
        const char* key;
    } cases[] = {{0, "noneitem"}, {14, "hearts"},    {19, "mermaidform"}, {23, "supersilkycreme"},
                 {26, "egg"},     {32, "forestkey"}, {38, "halfkey2"},    {39, "magicseal"}};
    for (const auto& c : cases) {
        // Clearing makes the next insert the first entry, which becomes current and sets the name
        // key.
        carousel.Clear();
        Add({c.id});
        EXPECT_STREQ(carousel.nameKey, c.key) << int(c.id);
    }
    // An id without a name leaves the key.
    carousel.Clear();
    Add({40});
    // This is the key left by 39, the last case in the table, so neither clearing the row nor an
    // entry without a name resets it.
    EXPECT_STREQ(carousel.nameKey, "magicseal");
    EXPECT_EQ(ItemCarouselEntry::IconFrame(40), -1);
    EXPECT_EQ(ItemCarouselEntry::IconFrame(16), 26);
}

TEST_F(ItemCarouselTest, RightAtTheLastEntryIsRefusedWithItsSound) {
    effects_test::SoundRecorder sounds;
    Add({15, 20});
    carousel.current = carousel.Find(20);
    // Placed at the centre by hand, so any movement caused by the refused press would show in the
    // position.
    carousel.current->position.x = ItemCarousel::kCentreX;
    for (int i = 0; i < 5; ++i) Frame(i == 0 ? ItemCarousel::kButtonRight : 0);
    // Both sounds are asked for, so a scroll that started by mistake would appear in the list as
    // well.
    EXPECT_EQ(sounds.Take({ItemCarousel::kSoundBlocked, ItemCarousel::kSoundScroll}),
              (std::vector<int32_t>{ItemCarousel::kSoundBlocked}));
    EXPECT_EQ(carousel.current->itemId, 20);
    EXPECT_EQ(carousel.current->position.x, ItemCarousel::kCentreX);
    EXPECT_EQ(carousel.velocity, 0);
    // With the keys off nothing is heard.
    carousel.HandleInput(false, ItemCarousel::kButtonLeft);
    // Left from 20 would be a valid move to 15, so the silence comes from the disabled keys and
    // not from the end of the row.
    EXPECT_TRUE(sounds.Take({ItemCarousel::kSoundBlocked, ItemCarousel::kSoundScroll}).empty());
}

TEST_F(ItemCarouselTest, AScrollMovesOneEntryAndRestsAtTheCentre) {
    effects_test::SoundRecorder sounds;
    Add({15, 20, 24});
    const struct {
        uint16_t button;
        uint8_t current;
        const char* key;
    } steps[] = {{ItemCarousel::kButtonRight, 20, "attractmagic"},
                 {ItemCarousel::kButtonRight, 24, "puppy"},
                 {ItemCarousel::kButtonLeft, 20, "attractmagic"}};
    for (const auto& s : steps) {
        // The press lasts this one frame; the frames inside Rest carry the row on without input.
        Frame(s.button);
        EXPECT_EQ(sounds.Take({ItemCarousel::kSoundScroll}).size(), 1u);
        EXPECT_LT(Rest(), 300);
        EXPECT_EQ(carousel.current->itemId, s.current);
        EXPECT_EQ(carousel.current->position.x, Px(128));
        EXPECT_STREQ(carousel.nameKey, s.key);
        // The neighbours stand 50 px away.
        if (ItemCarouselEntry* before = carousel.current->prev) {
            EXPECT_EQ(before->position.x, Px(78));
        }
        if (ItemCarouselEntry* after = carousel.current->next) {
            EXPECT_EQ(after->position.x, Px(178));
        }
    }
}

TEST_F(ItemCarouselTest, SettleSlowsByAboutEightPercentAndNudgesTowardTheCentre) {
    Add({20});
    // Speeds are in 4096ths of a pixel. 0x4000 loses 16384 / 12.5, about 1311, and is not snapped
    // even at the centre because it is still fast. A slow row gets a fixed push toward the centre
    // instead: 8151, just under 2 px a frame, both at 12 px and at 28 px away.
    const struct {
        Fixed velocity, x;
        Fixed expected;
    } cases[] = {
        {0x4000, Px(128), 0x4000 - 1311}, // 4 px: 4 / 12.5 px off
        {-0x4000, Px(128), -0x4000 + 1311},
        {0x2000, Px(140), -8151}, // slow and right of the centre: back left
        {0x1000, Px(100), 8151},
        {0x1000, Px(129), 0}, // within two pixels: snapped
    };
    for (const auto& c : cases) {
        carousel.velocity = c.velocity;
        carousel.current->position.x = c.x;
        carousel.Settle();
        EXPECT_EQ(carousel.velocity, c.expected) << c.velocity << " at " << c.x;
        // The entry carries the same speed as the row, so both change together.
        EXPECT_EQ(carousel.current->velocity.x, c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(carousel.current->position.x, Px(128));
        }
    }
}

} // namespace
