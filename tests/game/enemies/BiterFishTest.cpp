// The biter fish: it homes in on its leader at the distance over 55 px per frame, only drifts within
// 50 px, turns only when moving faster than 0.2 px per frame against its facing, dies from any hit and
// drops by the roll of 100.
#include "game/enemies/BiterFish.h"

#include <gtest/gtest.h>

#include <set>

#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "tests/game/enemies/EnemyTestWorld.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace enemy_test;

constexpr uint16_t kFishSheet = 34; // "biter_fish.anm"

// The sheet number goes into two parameters, low byte first: 34 becomes 34 and 0, 9999 becomes 15
// and 39.
LevelObjectRecord FishRecord(int16_t x, int16_t y, uint16_t asset = kFishSheet) {
    LevelObjectRecord r{};
    r.type = BiterFish::kType;
    r.x = x, r.y = y;
    r.params[12] = uint8_t(asset), r.params[13] = uint8_t(asset >> 8);
    return r;
}

// Fish live in the room's enemy list, and most tests call one step of the fish directly, such as
// Steer, DropItem or Bite, so that no movement blurs the numbers.
class BiterFishTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("biter_fish.anm", BoxedSheet(32));
        MakeRoom();
        // No heroine by default, so only the bite test, which places her itself, has anyone to
        // bite.
        RemoveHeroine();
    }
    // The list owns the fish, so the reference is dead once the list is emptied.
    BiterFish& Fish(int16_t x, int16_t y, bool flip = false) {
        LevelObjectRecord r = FishRecord(x, y);
        r.params[6] = flip ? 0x10 : 0;
        auto* fish = new BiterFish(&env, room.get(), r, nullptr);
        room->lists[kEntityList_Enemies].Append(fish);
        return *fish;
    }
    // The leader dx, dy (Fixed) from the fish, then one steering step from velocity v.
    static void SteerToward(BiterFish& fish, Fixed dx, Fixed dy, FixedVec2 v = {}) {
        // The leader is placed relative to the fish, so the offsets hold wherever the fish is.
        // Steer changes velocity only and leaves the position alone.
        fish.leader->position = FixedVec2{fish.position.x + dx, fish.position.y + dy};
        fish.velocity = v;
        fish.Steer();
    }
    // Dropped items land in the pickups list, in the order they were added.
    std::vector<Entity2D*> Objects() {
        std::vector<Entity2D*> out;
        for (Entity2D* e = room->lists[kEntityList_Pickups].head; e; e = e->next) out.push_back(e);
        return out;
    }
};

TEST_F(BiterFishTest, FarFromItsLeaderItHeadsForItAtTheDistanceOverFiftyFivePixels) {
    // Each axis is its distance divided by 55, in 20.12 and rounded toward zero: 110 px is 450560
    // / 55 = 8192. The point (30, 41) is about 50.8 px away, just far enough to count, and gives
    // 2234 and 3053. At 30000 px the squared distance in fixed point would not fit 32 bits, so the
    // last case guards the range of the arithmetic.
    struct Case {
        const char* what;
        int32_t dx, dy; // px
        FixedVec2 expected;
    } const cases[] = {
        {"110 px behind: 2 px a frame", 110, 0, {8192, 0}},
        {"110 px ahead the other way", -110, 0, {-8192, 0}},
        {"220 px below", 0, 220, {0, 16384}},
        {"55 px up", 0, -55, {0, -4096}},
        {"just past 50 px", 30, 41, {2234, 3053}},
        {"a whole layer away", 30000, -30000, {2234181, -2234181}},
    };
    BiterFish& fish = Fish(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The odd starting velocity must vanish completely: far away the speed is replaced, not
        // added to.
        SteerToward(fish, FixedFromInt(c.dx), FixedFromInt(c.dy), FixedVec2{777, -777});
        EXPECT_EQ(fish.velocity, c.expected);
    }
}

TEST_F(BiterFishTest, WithinFiftyPixelsItOnlyDrifts) {
    BiterFish& fish = Fish(100, 100);
    const FixedVec2 start{1000, -1000};
    // Collects the changes seen on both axes, 120 in all, so that the three possible steps can all
    // turn up.
    std::set<Fixed> steps;
    for (int i = 0; i < 60; ++i) {
        // Exactly 50 px away (30, 40) still counts as close.
        SteerToward(fish, FixedFromInt(i % 2 ? 30 : 0), FixedFromInt(i % 2 ? 40 : 3), start);
        for (Fixed d : {fish.velocity.x - start.x, fish.velocity.y - start.y}) {
            // 512 is an eighth of a pixel per frame. Close by, the step is added to the old
            // velocity on each axis separately.
            EXPECT_TRUE(d == -512 || d == 0 || d == 512) << d;
            steps.insert(d);
        }
    }
    EXPECT_EQ(steps.size(), 3u);
}

TEST_F(BiterFishTest, ItTurnsOnlyPastAFifthOfAPixelAgainstItsFacing) {
    // A fifth of a pixel is 819.2, so 819 is still tolerated and 820 is the first speed that turns
    // it. An unflipped fish faces left: 820 to the right turns it, while 8192 to the left is
    // simply swimming forward.
    struct Case {
        bool flip;
        Fixed vx;
        bool turns;
    } const cases[] = {
        {true, -819, false}, {true, -820, true}, {true, 8192, false},
        {false, 819, false}, {false, 820, true}, {false, -8192, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flip << " " << c.vx);
        BiterFish& fish = Fish(100, 100, c.flip);
        // A leader 60 px below and vx x 55 across gives exactly vx.
        SteerToward(fish, c.vx * 55, FixedFromInt(60));
        ASSERT_EQ(fish.velocity.x, c.vx);
        EXPECT_EQ(fish.state, c.turns ? BiterFish::kState_Turn : BiterFish::kState_Swim);
        if (c.turns) {
            EXPECT_EQ(fish.Sequence(), &BiterFish::TurnClip());
            // Discards earlier turn sounds, so the one counted below was made while the turn was
            // running.
            sounds.Take({BiterFish::kSound_Turn});
            int frames = 0;
            while (fish.state == BiterFish::kState_Turn && frames < 60) frames += Frames(fish, 1);
            EXPECT_EQ(fish.state, BiterFish::kState_Swim);
            // The flip flag has changed over by the time the fish swims again.
            EXPECT_EQ((fish.flags & Entity2D::kFlag_FlipX) != 0, !c.flip);
            EXPECT_EQ(fish.Sequence(), &BiterFish::SwimClip());
            EXPECT_EQ(Played({BiterFish::kSound_Turn}).size(), 1u);
        }
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// r is the first roll of 100; for a gem, the third roll of 8 picks its size.
TEST_F(BiterFishTest, TheDropFollowsTheRollOfAHundred) {
    enum Kind { kNothing, kHeart, kSmallGem, kMediumGem };
    // Rolls 0 to 5 give a heart, 6 to 54 a gem and 55 to 99 nothing. The cases sit on both sides
    // of each border.
    struct Case {
        int r;
        bool medium; // the size roll comes out 0
        Kind expected;
    } const cases[] = {
        {0, false, kHeart},     {5, false, kHeart},     {6, false, kSmallGem}, {6, true, kMediumGem},
        {54, false, kSmallGem}, {54, true, kMediumGem}, {55, false, kNothing}, {99, false, kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << (c.medium ? " medium" : ""));
        uint32_t seed = 1;
        // Tries seeds until one gives the wanted rolls, making the same three calls in the same
        // order as the drop. The second result is thrown away but has to be drawn, or the size
        // would be read from the wrong roll.
        for (;; ++seed) {
            GameSrand(seed);
            const int r = GameRand() % 100;
            GameRand();
            const bool medium = GameRand() % 8 == 0;
            // The size roll matters for gems only, so for a heart or nothing any seed with the
            // right first roll will do.
            if (r == c.r && (r < 6 || r >= 55 || medium == c.medium)) break;
        }
        BiterFish& fish = Fish(100, 100);
        // Seeded after the fish is built, so that no roll made during construction can shift the
        // sequence.
        GameSrand(seed);
        fish.DropItem();
        const std::vector<Entity2D*> items = Objects();
        ASSERT_EQ(items.size(), c.expected == kNothing ? 0u : 1u);
        if (c.expected != kNothing) {
            EXPECT_EQ(items[0]->position, fish.position);
            EXPECT_EQ(items[0]->depth, 1u);
        }
        if (c.expected == kHeart) {
            auto* heart = dynamic_cast<HealthPickup*>(items[0]);
            ASSERT_NE(heart, nullptr);
            EXPECT_EQ(heart->size, HealthPickup::kSizeSmall);
        } else if (c.expected != kNothing) {
            auto* gem = dynamic_cast<Gem*>(items[0]);
            ASSERT_NE(gem, nullptr);
            EXPECT_EQ(gem->size, c.expected == kMediumGem ? Gem::kSize_Medium : Gem::kSize_Small);
            EXPECT_LT(gem->colour, 5);
        }
        // Clears the dropped item along with the fish, so the next case counts from an empty list.
        for (EntityList2D& list : room->lists) list.DeleteAll();
    }
}

TEST_F(BiterFishTest, EveryHitKillsWhateverItsDamage) {
    // Zero damage is included: being hit is what kills, not the loss of health.
    for (uint16_t damage : {0, 1, 50}) {
        SCOPED_TRACE(damage);
        BiterFish& fish = Fish(100, 100);
        Frames(fish, 1);
        sounds.Take({BiterFish::kSound_Die});
        ASSERT_TRUE(Hit(fish, damage));
        Frames(fish, 1);
        EXPECT_EQ(fish.state, BiterFish::kState_Dead);
        EXPECT_EQ(fish.Sequence(), &BiterFish::DeathClip());
        EXPECT_EQ(Played({BiterFish::kSound_Die}).size(), 1u);
        // A second hit while dying changes nothing.
        Hit(fish, 1);
        // The fish is already dying, so this hit must neither restart the death nor repeat its
        // sound.
        Frames(fish, 1);
        EXPECT_EQ(Played({BiterFish::kSound_Die}).size(), 0u);
        // Fewer updates than asked for means the fish was gone before the 80 were over.
        EXPECT_LT(Frames(fish, 80), 80);
        EXPECT_TRUE(Gone(fish));
        for (EntityList2D& list : room->lists) list.DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

TEST_F(BiterFishTest, ItBitesHerUpwardAndIsHeardUnlessSheIsBlinking) {
    for (uint8_t blink : {0, 6}) {
        SCOPED_TRACE(int(blink));
        PlaceHeroine(100, 100);
        // Leaves her with no attacks, so the single one counted below comes from this bite.
        heroine.ClearReceivedAttacks();
        heroine.blinkFrames = blink;
        BiterFish& fish = Fish(100, 100);
        sounds.Take({BiterFish::kSound_Bite});
        fish.Bite();
        EXPECT_EQ(Played({BiterFish::kSound_Bite}).size(), blink ? 0u : 1u);
        if (!blink) {
            ASSERT_EQ(heroine.receivedCount, 1);
            const AttackRecord& a = *heroine.receivedHead;
            EXPECT_EQ(a.kind, AttackRecord::kKind_EnemyContact);
            EXPECT_EQ(a.damage, 1);
            // A unit vector pointing straight up, as y grows downward. The strength of 9216 is
            // 2.25 in the same fixed point.
            EXPECT_EQ(a.knockDirection, (FixedVec2{0, -4096}));
            EXPECT_EQ(a.knockStrength, 9216);
            EXPECT_EQ(a.source, fish.position);
        }
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(BiterFishTest, ARecordWithAnUnknownSheetGivesAFishWithoutASprite) {
    // Has to exist before the fish, because the message is logged during construction.
    LogCapture log;
    // Never added to the room's list, so the pointer here is its only owner.
    auto fish = std::make_unique<BiterFish>(&env, room.get(), FishRecord(100, 100, 9999), nullptr);
    EXPECT_FALSE(fish->sprite);
    int lines = 0, panics = 0;
    for (const std::string& line : log.Lines()) {
        lines += line.find("9999") != std::string::npos;
        panics += line.find("outside the asset-name table") != std::string::npos;
    }
    // The bad number is reported exactly once, and the report about the asset-name table must not
    // appear.
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(panics, 0);
    // Updating without a sprite has to work too, and leaves the fish swimming.
    fish->Update();
    EXPECT_EQ(fish->state, BiterFish::kState_Swim);
}

} // namespace
