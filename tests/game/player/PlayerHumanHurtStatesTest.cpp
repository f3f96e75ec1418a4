#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "game/core/AttackRecord.h"
#include "game/progress/GameData.h"
#include "tests/game/player/HumanStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace player_human_hurt_states_test {

using namespace human_test;

// Where a hurt state ends depends on where she is when its clip ends: the air, the ground or the water.
// Leaving 9, 35 and 36 restarts a short blink.
TEST_F(HumanStateTest, HurtExitsByPlace) {
    struct Case {
        uint8_t hurt;
        int32_t x, y;
        uint8_t exit;
        bool blinks;
    } const cases[] = {
        {9, 100, 100, 6, true},   {9, 100, 159, 2, true},  {9, 40, 140, 31, true},  {34, 100, 159, 26, false},
        {34, 40, 140, 31, false}, {36, 100, 159, 2, true}, {36, 100, 100, 2, true}, {36, 40, 120, 31, true},
        {35, 100, 159, 25, true}, {35, 40, 140, 31, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.hurt) << " at " << c.x << "," << c.y);
        auto h = Make();
        h->Place(c.x, c.y);
        h->SetFlipX(true); // knocked back to the right, away from the pool
        if (c.y != 159) h->tileContacts = h->previousTileContact = 0;
        // The bounce keeps the clip it finds.
        if (c.hurt == 35) h->PlayAnimation(&h->ClipOf(HumanClip::kLand), true);
        h->state = c.hurt;
        h->forceEnter = 1;
        h->blinkFrames = 0;
        int frames = 0;
        while (h->state == c.hurt && frames < 200) {
            h->Frame(0);
            ++frames;
        }
        EXPECT_EQ(h->state, c.exit) << "after " << frames << " frames";
        EXPECT_EQ(h->blinkFrames, c.blinks ? 45 : 0);
    }
}

// Falling into water faster than 3.5 px per frame plunges at 6.4 px; slower entries sink more gently,
// and moving between the water states keeps the speed.
TEST_F(HumanStateTest, WaterEntrySpeeds) {
    struct Case {
        uint8_t from;
        Fixed vy, entered;
    } const cases[] = {
        {6, 16000, 26214}, {6, 14336, 20480}, {6, 12000, 20480},
        {6, 10240, 10240}, {5, -4000, 10240}, {32, 3000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " " << c.vy);
        auto h = Make(40);
        h->state = 31;
        h->enteredState = c.from;
        h->velocity.y = c.vy;
        h->EnterState();
        EXPECT_EQ(h->velocity.y, c.entered);
        EXPECT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kFloat));
    }
}

// Falling into the pool she floats; a direction swims; out of it she falls again.
TEST_F(HumanStateTest, FallsIntoWaterAndSwimsOut) {
    auto h = Make();
    h->Place(40, 40);
    h->tileContacts = 0;
    h->state = 6;
    EXPECT_GT(h->FramesUntil(31, 0, 60), 0);
    EXPECT_GT(h->FramesUntil(32, kButton_Right, 60), 0);
    EXPECT_FALSE(h->flags & Entity2D::kFlag_FlipX);
    h->Frames(10, kButton_Right);
    EXPECT_GT(h->velocity.x, 0);
    EXPECT_LE(h->velocity.x, 6144);
    h->Place(120, 100);
    // From a dive she surfaces into the swim first.
    EXPECT_GT(h->FramesUntil(6, kButton_Right, 2), 0) << "out of the water";
}

// A jump out of the water: from floating in still water she leaves at walking speed, from a swim at
// swimming speed; held right, she reaches that speed in the air and no more.
TEST_F(HumanStateTest, JumpsOutOfTheWaterAtTheSpeedOfHowSheWasMoving) {
    struct Case {
        const char* what;
        uint8_t from;
        Fixed airSpeed;
    } const cases[] = {
        {"floating", 31, 4096},
        {"swimming", 32, 6144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = Make();
        h->Place(24, 40);
        h->tileContacts = 0;
        h->state = 6;
        // She plunges, dives and comes up to float, the water holding her up.
        int frames = 0;
        while (!(h->state == 31 && std::abs(h->velocity.y) < kFixedOne) && frames < 300)
            h->Frame(0), ++frames;
        ASSERT_EQ(h->state, 31) << "after " << frames << " frames";
        ASSERT_LT(std::abs(h->velocity.y), kFixedOne);
        if (c.from == 32) {
            ASSERT_GT(h->FramesUntil(32, kButton_Right, 2), 0);
            ASSERT_LT(std::abs(h->velocity.y), kFixedOne);
        }
        ASSERT_EQ(h->state, c.from);
        h->Frame(kButton_Right | kButton_Jump);
        ASSERT_EQ(h->state, 5);
        EXPECT_EQ(h->airSpeed, c.airSpeed);
        Fixed fastest = 0;
        for (int i = 0; i < 40 && (h->state == 5 || h->state == 6); ++i) {
            h->Frame(kButton_Right | kButton_Jump);
            fastest = std::max(fastest, h->velocity.x);
        }
        EXPECT_EQ(fastest, c.airSpeed);
    }
}

// Death runs its entry once: the manager is told once, the world freezes, health is 0 everywhere.
TEST_F(HumanStateTest, DeathEntersOnce) {
    auto h = Make();
    PlayerSharedHealth = 12;
    h->state = 11;
    h->velocity = FixedVec2{12000, -9000};
    h->Frames(30, 0);
    EXPECT_EQ(host.deaths, std::vector<bool>{false});
    EXPECT_TRUE(host.frozen);
    EXPECT_EQ(h->health, 0);
    EXPECT_EQ(PlayerSharedHealth, 0);
    EXPECT_EQ(h->velocity.x, 0);
    EXPECT_EQ(h->state, 11);
}

// The dance: released early it only stops; later the window of the clip it was released in chooses a
// form she owns the item of; the elephant needs room on one side at least.
TEST_F(HumanStateTest, DanceReleaseWindows) {
    constexpr uint64_t kAll = 7ull << 17;
    struct Case {
        int heldFrames;
        uint64_t items;
        int32_t x;
        int form; // -1 none
        bool noRoomSound;
    } const cases[] = {
        {10, kAll, 100, -1, false}, {30, kAll, 100, 1, false},         {30, 0, 100, -1, false},
        {100, kAll, 100, 2, false}, {100, kAll, 216, -1, true},        {100, 1ull << 17, 100, -1, false},
        {150, kAll, 100, 3, false}, {150, 3ull << 17, 100, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.heldFrames << " frames, items " << (c.items >> 17) << " x " << c.x);
        host.transformations.clear();
        host.sounds.clear();
        auto h = Make(c.x, 0, 12, c.items);
        h->Frames(c.heldFrames, kButton_Dance);
        ASSERT_EQ(h->state, 38);
        EXPECT_TRUE(host.frozen);
        h->Frame(0);
        if (c.form < 0) {
            EXPECT_EQ(h->state, 2);
            EXPECT_TRUE(host.transformations.empty());
        } else {
            EXPECT_EQ(host.transformations, std::vector<uint8_t>{uint8_t(c.form)});
        }
        EXPECT_EQ(host.sounds == std::vector<int32_t>{115}, c.noRoomSound);
    }
}

// The dance reads the slot when it is released: a form's item given after she was built (a chest, a
// script, the shop) counts, and one taken away no longer does.
TEST_F(HumanStateTest, TheDanceReadsTheSlotsItemsOnRelease) {
    auto h = Make(100);
    h->Frames(30, kButton_Dance);
    ASSERT_EQ(h->state, 38);
    SetSlotItems(1ull << 17);
    h->Frame(0);
    EXPECT_EQ(host.transformations, std::vector<uint8_t>{1}) << "the monkey, given mid-level";

    host.transformations.clear();
    auto taken = Make(100, 0, 12, 1ull << 17);
    taken->Frames(30, kButton_Dance);
    ASSERT_EQ(taken->state, 38);
    SetSlotItems(0);
    taken->Frame(0);
    EXPECT_TRUE(host.transformations.empty());
    EXPECT_EQ(taken->state, 2);
}

} // namespace player_human_hurt_states_test

namespace player_human_hurt_states_test {

using namespace human_test;

// Her health goes into the save slot every frame, where the form manager's pit test and her next form
// read it: a spike's hit lowers the slot's byte too.
TEST_F(HumanStateTest, AHitLowersTheSlotsHealth) {
    auto h = Make();
    GameData& data = GameData::Get();
    h->Frame(0);
    EXPECT_EQ(data.Health(), h->health);
    const uint16_t before = h->health;
    ASSERT_GT(before, 3);
    const AttackRecord spikes(kAttack_TileHazard, 3, h->position.x, h->position.y, 0, 0, 0, 1, 0, 0, 1);
    ASSERT_TRUE(h->ReceiveAttack(spikes));
    h->Frames(2, 0);
    EXPECT_EQ(h->health, before - 3);
    EXPECT_EQ(data.Health(), before - 3);
}

} // namespace player_human_hurt_states_test
