/*
 * Tests hearts, magic refills and time bonuses, together with the digits a time bonus shows. The
 * fixture builds a real level environment, one layer with a floor and a form manager whose heroine
 * stands at x 40. Place files a pickup in the layer's list; a test then either calls OnCollect
 * directly to check the reward, or calls Update frame by frame to check motion and touch. Effects
 * are looked up in the layer's lists and sounds in a recorder. Loops that reuse the level empty
 * the lists and the delete queue after each case, so that the next lookup finds its own objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/PlayerGlobals.h"
#include "game/effects/PickupSparkle.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/MagicRefill.h"
#include "game/pickups/TimeBonusDigits.h"
#include "game/pickups/TimeBonusPickup.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/pickups/PickupTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzTestHeroine.h"

namespace consumable_pickup_test {

using pickup_test::Boxed;
using pickup_test::EffectLayer;

constexpr int32_t kFloorY = 160; // the test layer's floor

class ConsumablePickupTest : public ::testing::Test {
protected:
    // Declared first, so the test forms are in place before the manager is built and remain until
    // it is gone.
    TestHeroineScope testForms; // the manager's heroine
    void SetUp() override {
        // A fixed seed makes whatever is drawn at random the same on each run.
        GameSrand(41);
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 12;
        GameData::Get().ClearSlot(0);
        manager =
            std::make_unique<PlayerFormManager>(&level, &layer, FixedFromInt(40), FixedFromInt(kFloorY));
        // The level does not learn of the manager's heroine by itself here, and the pickups look
        // for her through the level.
        level.playerEntity = manager->form;
        // The result is dropped on purpose: the call clears these sounds from the recorder, so a
        // test sees just its own.
        sounds.Take({MagicRefill::kSoundTaken, HealthPickup::kSoundHeart});
    }
    // Frees the removed entities while the layer and level they refer to still exist.
    void TearDown() override { level.ProcessDeleteQueue(); }

    GameEntity& Heroine() { return *manager->form; }
    bool Removed(const Entity2D& e) const { return e.ownerList == &level.deleteQueue; }
    EntityList2D& Effects() { return layer.lists[kEntityList_Effects]; }
    EntityList2D& Objects() { return layer.lists[kEntityList_Pickups]; }
    EntityList2D& Ambient() { return layer.lists[kEntityList_Background]; }
    // Returns the first entity in list order that is a T or derived from it, or null when there is
    // none.
    template <class T> T* FirstIn(EntityList2D& list) {
        for (Entity2D* e = list.head; e; e = e->next)
            if (auto* found = dynamic_cast<T*>(e)) return found;
        return nullptr;
    }
    template <class T> T* FirstEffect() { return FirstIn<T>(Effects()); }
    // A pickup of type T at (x, y), held by the pickups list.
    template <class T, class... Args> T& Place(int32_t x, int32_t y, Args... args) {
        auto* pickup = new T(&level, &layer, args...);
        // Both positions are set, so the first update does not see a move from the origin to this
        // place.
        pickup->position = pickup->previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        Objects().Append(pickup);
        return *pickup;
    }
    // byte1 goes into params[1], where a time bonus reads whether it is large; the other pickups
    // are placed with 0.
    static LevelObjectRecord Record(uint16_t asset, uint8_t byte1 = 0) {
        LevelObjectRecord record = Pickup::RecordWithAsset(asset);
        record.params[1] = byte1;
        return record;
    }

    effects_test::SoundRecorder sounds;
    LevelWorldFlags flags;
    EnvBase level{&flags};
    EffectLayer layer;
    std::unique_ptr<PlayerFormManager> manager;
};

using Heart = Boxed<HealthPickup>;

TEST_F(ConsumablePickupTest, HeartSizeComesFromTheConstructorArgument) {
    struct Case {
        // Only 0 and 2 give the small heart. Other arguments, even odd or negative ones, give the
        // large one.
        int32_t argument, size;
    } const cases[] = {{0, 2}, {2, 2}, {1, 4}, {3, 4}, {4, 4}, {-1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        HealthPickup& heart =
            Place<HealthPickup>(100, 100, c.argument, Record(HealthPickup::kAnimationAsset), nullptr);
        EXPECT_EQ(heart.size, c.size);
        EXPECT_EQ(heart.depthBias, HealthPickup::kDepthBias);
        // 4096 is one pixel, so a heart starts by rising at 4 pixels a frame.
        EXPECT_EQ(heart.velocity.y, -16384);
        EXPECT_EQ(heart.swayCounter, 0);
        EXPECT_EQ(heart.Sequence(), &HealthPickup::SequenceOf(c.size));
        EXPECT_EQ(heart.paletteRow, HealthPickup::kPaletteRow);
        // Small: frames 8-11 for 6 ticks; large: frames 0-7 for 4 ticks; both loop.
        const int16_t first = c.size == 2 ? 8 : 0, count = c.size == 2 ? 4 : 8, ticks = c.size == 2 ? 6 : 4;
        EXPECT_EQ(heart.ShownFrame(), first);
        for (int i = 0; i < ticks; ++i) heart.StepAnimation();
        EXPECT_EQ(heart.ShownFrame(), first + 1);
        // Together with the steps above this makes one full loop: 6 + 18 = 24 ticks for the small
        // heart's 4 frames, 4 + 28 = 32 for the large heart's 8.
        for (int i = 0; i < ticks * (count - 1); ++i) heart.StepAnimation();
        EXPECT_EQ(heart.ShownFrame(), first);
    }
}

TEST_F(ConsumablePickupTest, HeartsRestoreHealthUpToTheMaximum) {
    struct Case {
        // A small heart gives 4, so 5 becomes 9 and 10 stops at the maximum of 12. A large one
        // fills her up whatever is lacking, as from 3 to 20. At full health a heart is still used
        // up, with its sounds and sparkles.
        int32_t size;
        uint16_t health, maxHealth, after;
        uint16_t sparkles;
    } const cases[] = {
        {2, 10, 12, 12, 2}, // 14 capped
        {2, 5, 12, 9, 2},   {2, 12, 12, 12, 2}, {4, 1, 12, 12, 4}, {4, 12, 12, 12, 4}, {4, 3, 20, 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " at " + std::to_string(c.health));
        Heroine().health = c.health;
        Heroine().maxHealth = c.maxHealth;
        HealthPickup& heart =
            Place<HealthPickup>(40, 100, c.size, Record(HealthPickup::kAnimationAsset), nullptr);
        // Called directly, so neither touch nor the waiting time of a new pickup plays a part.
        heart.OnCollect();
        EXPECT_EQ(Heroine().health, c.after);
        EXPECT_TRUE(Removed(heart));
        EXPECT_EQ(sounds.Take({HealthPickup::kSoundTaken, HealthPickup::kSoundHeart}),
                  (std::vector<int32_t>{HealthPickup::kSoundTaken, HealthPickup::kSoundHeart}));
        auto* sparkle = FirstEffect<PickupSparkle>();
        ASSERT_NE(sparkle, nullptr);
        EXPECT_EQ(sparkle->particles->capacity, c.sparkles);
        EXPECT_EQ(sparkle->particles->animationMode, uint32_t(Particles2D::kAnim_Fixed));
        EXPECT_EQ(sparkle->particles->fixedFrame, HealthPickup::kSparkleFrame);
        EXPECT_EQ(sparkle->particles->paletteRow, HealthPickup::kPaletteRow);
        // Without this the search for the sparkle in the next case would find the one left by this
        // case.
        Effects().DeleteAll();
        level.ProcessDeleteQueue();
    }
}

TEST_F(ConsumablePickupTest, SwaySpeedIsTheCosineTruncatedTowardZero) {
    struct Case {
        int32_t counter;
        Fixed speed;
    } const cases[] = {{0, 4096}, {1, 4088}, {25, 33}, {26, -221}, {50, -4095}, {100, 4093}};
    // The values follow 4096 * cos(counter / 16), so the swing is at most one pixel a frame.
    // Counter 26 tells truncation from rounding down: the product is about -221.9, which must give
    // -221 and not -222.
    for (const Case& c : cases) EXPECT_EQ(HealthPickup::SwaySpeed(c.counter), c.speed) << c.counter;
}

TEST_F(ConsumablePickupTest, SmallHeartSwaysDownAndStopsDeadOnTheFloor) {
    Heart& heart = Place<Heart>(100, 120, 2, Record(HealthPickup::kAnimationAsset), nullptr);
    int swayFrames = 0;
    for (int frame = 0; frame < 400 && !(heart.tileContacts & GameEntity::kContact_Bottom); ++frame) {
        const int32_t counter = heart.swayCounter;
        heart.Update();
        // Landing clears the velocity within the same update, so the sway checks below would not
        // hold on that frame.
        if (heart.tileContacts & GameEntity::kContact_Bottom) break;
        // The counter stays at 0 until the heart begins to sink, which tells the rise from the
        // sway.
        if (heart.swayCounter == 0) {
            // Rising: straight up under gravity.
            EXPECT_EQ(heart.velocity.x, 0);
            EXPECT_LE(heart.velocity.y, 0);
            continue;
        }
        ASSERT_EQ(heart.swayCounter, counter + 1);
        EXPECT_EQ(heart.velocity.y, 1024);
        EXPECT_EQ(heart.acceleration.y, 0);
        // The speed comes from the counter as it was before this frame's step, so the first
        // swaying frame uses counter 0 and moves at full speed.
        EXPECT_EQ(heart.velocity.x, HealthPickup::SwaySpeed(counter));
        ++swayFrames;
    }
    ASSERT_TRUE(heart.tileContacts & GameEntity::kContact_Bottom);
    // Even without the rise, the 39 pixels from 120 down to 159 take about 156 frames at this
    // speed.
    EXPECT_GT(swayFrames, 100); // floated down at a quarter pixel a frame
    EXPECT_EQ(heart.velocity, FixedVec2{});
    EXPECT_EQ(FixedToInt(heart.position.y), kFloorY - 1);
    const FixedVec2 rest = heart.position;
    // The counter must stand still as well once the heart has landed; if it ran on, the sway could
    // pull the heart along the floor.
    const int32_t counter = heart.swayCounter;
    for (int i = 0; i < 20; ++i) heart.Update();
    EXPECT_EQ(heart.position, rest);
    EXPECT_EQ(heart.velocity, FixedVec2{});
    EXPECT_EQ(heart.swayCounter, counter);
}

TEST_F(ConsumablePickupTest, LargeHeartFallsStraight) {
    // The same drop with size 4: the counter never starts, so x must not change by even a fraction
    // of a pixel.
    Heart& heart = Place<Heart>(100, 120, 4, Record(HealthPickup::kAnimationAsset), nullptr);
    for (int frame = 0; frame < 200; ++frame) {
        heart.Update();
        EXPECT_EQ(heart.position.x, FixedFromInt(100));
        EXPECT_EQ(heart.velocity.x, 0);
    }
    EXPECT_EQ(heart.swayCounter, 0);
    EXPECT_EQ(FixedToInt(heart.position.y), kFloorY - 1);
    EXPECT_EQ(heart.velocity, FixedVec2{});
}

TEST_F(ConsumablePickupTest, HeartIsTakenByTouchFromItsThirtiethFrame) {
    // Lying on the floor where she stands, already landed.
    Heroine().health = 6;
    Heroine().maxHealth = 12;
    Heart& heart = Place<Heart>(40, kFloorY - 1, 2, Record(HealthPickup::kAnimationAsset), nullptr);
    // The constructor gives an upward speed, which would lift the heart off the floor and away
    // from her.
    heart.velocity = FixedVec2{};
    int taken = -1;
    // The limit ends the loop if the heart is never taken; taken then stays -1 and the check below
    // fails.
    for (int frame = 0; frame < 40 && taken < 0; ++frame) {
        heart.Update();
        if (Removed(heart)) taken = frame;
    }
    // Frames 0-30 in state 0 (state 1 set at the end of frame 30), taken on the next.
    EXPECT_EQ(taken, 31);
    EXPECT_EQ(Heroine().health, 10);
}

// Size 4 gives 50 and size 2 gives 20, capped at 100: 70 + 50 stops at 100. Size 3 gives nothing,
// yet the refill is still removed with its sound and sparkles.
TEST_F(ConsumablePickupTest, MagicRefillRestoresItsAmountUpTo100) {
    struct Case {
        int32_t size, amount;
        uint16_t magic, after;
    } const cases[] = {
        {4, 50, 70, 100}, {4, 50, 0, 50}, {2, 20, 70, 90}, {2, 20, 90, 100}, {3, 0, 70, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " at " + std::to_string(c.magic));
        // Magic is kept by the form manager, while the health that hearts restore is kept by the
        // heroine entity.
        manager->magic = c.magic;
        MagicRefill& refill = Place<MagicRefill>(40, 100, c.size, Record(MagicRefill::kAnimationAsset));
        EXPECT_EQ(refill.amount, c.amount);
        EXPECT_EQ(refill.depthBias, 3);
        EXPECT_EQ(refill.Sequence(), MagicRefill::SequenceOf(c.size));
        refill.OnCollect();
        EXPECT_EQ(manager->magic, c.after);
        EXPECT_TRUE(Removed(refill));
        EXPECT_EQ(sounds.Take({MagicRefill::kSoundTaken, HealthPickup::kSoundHeart}),
                  std::vector<int32_t>{MagicRefill::kSoundTaken});
        auto* sparkle = FirstEffect<PickupSparkle>();
        ASSERT_NE(sparkle, nullptr);
        EXPECT_EQ(sparkle->particles->capacity, MagicRefill::kSparkles);
        EXPECT_EQ(sparkle->particles->paletteRow, MagicRefill::kSparkleRow);
        Effects().DeleteAll();
        level.ProcessDeleteQueue();
    }
}

TEST_F(ConsumablePickupTest, MagicRefillDropsStraightAndNoFasterThanFourAndAHalfPixels) {
    Boxed<MagicRefill>& refill = Place<Boxed<MagicRefill>>(100, 40, 2, Record(MagicRefill::kAnimationAsset));
    // A sideways push that the first update must cancel.
    refill.velocity.x = 5000;
    Fixed fastest = 0;
    for (int frame = 0; frame < 60; ++frame) {
        refill.Update();
        EXPECT_EQ(refill.velocity.x, 0);
        fastest = std::max(fastest, refill.velocity.y);
    }
    // 18432 / 4096 = 4.5 pixels a frame. Taking the highest speed over the whole fall shows that
    // the limit is reached and never passed.
    EXPECT_EQ(fastest, 18432);
    // The first update still moves by the old speed before clearing it, so the push counts for
    // exactly one frame.
    EXPECT_EQ(refill.position.x, FixedFromInt(100) + 5000);
}

TEST_F(ConsumablePickupTest, EveryKindHomesInWithTheAttractItem) {
    GameData::Get().SetFlag(6, Pickup::kAttractItem, true);
    // The pickups lie 20 pixels across and 40 down from her, about 45 pixels away and so just
    // inside the 48 of the pull.
    Heroine().position = FixedVec2{FixedFromInt(40), FixedFromInt(100)};
    const LevelObjectRecord heart = Record(HealthPickup::kAnimationAsset);
    Pickup* const pickups[] = {
        &Place<Boxed<HealthPickup>>(60, 140, 2, heart, nullptr),
        &Place<Boxed<HealthPickup>>(60, 140, 4, heart, nullptr),
        &Place<Boxed<MagicRefill>>(60, 140, 2, Record(MagicRefill::kAnimationAsset)),
        &Place<Boxed<TimeBonusPickup>>(60, 140, Record(TimeBonusPickup::kAnimationAssetSmall)),
    };
    for (Pickup* pickup : pickups) {
        SCOPED_TRACE(pickup->objectType);
        for (int frame = 0; frame < 16; ++frame) pickup->Update();
        EXPECT_EQ(pickup->attracted, 0);
        pickup->Update(); // 16 frames in its state: the pull takes hold within 48 px of her
        EXPECT_EQ(pickup->attracted, 1);
        EXPECT_NE(pickup->acceleration, FixedVec2{});
        // While it homes, a heart neither sways nor lands.
        auto* asHeart = dynamic_cast<HealthPickup*>(pickup);
        const int32_t swayed = asHeart ? asHeart->swayCounter : 0;
        for (int frame = 0; frame < 30; ++frame) pickup->Update();
        if (asHeart) {
            EXPECT_EQ(asHeart->swayCounter, swayed);
        }
        // Still moving after 30 more frames: the pull keeps acting in place of each kind's own
        // fall and landing.
        EXPECT_NE(pickup->velocity, FixedVec2{});
    }
}

// The level has no countdown unless a test makes one, so there is nothing to add to. The bonus
// must still be removed, but without sound, effect or digits.
TEST_F(ConsumablePickupTest, TimeBonusWithoutACountdownVanishesSilently) {
    for (uint8_t large : {0, 1}) {
        // Subtracting large picks the neighbouring asset number for the large bonus, and the same
        // value goes into the record's byte.
        TimeBonusPickup& bonus =
            Place<TimeBonusPickup>(40, 100, Record(TimeBonusPickup::kAnimationAssetSmall - large, large));
        bonus.OnCollect();
        EXPECT_TRUE(Removed(bonus));
        EXPECT_TRUE(sounds.Take({TimeBonusPickup::kSoundTaken, MagicRefill::kSoundTaken}).empty());
        EXPECT_EQ(Effects().count, 0);
        EXPECT_EQ(Ambient().count, 0);
        level.ProcessDeleteQueue();
    }
}

TEST_F(ConsumablePickupTest, TimeBonusAddsItsFramesAndShowsItsDigitsAboveHer) {
    struct Case {
        // Any value but 0 means large, which 7 is there to show. The large bonus adds 1200 frames
        // and the small one 600.
        uint8_t byte1;
        uint16_t asset;
        int32_t frames;
        int16_t digitFrame;
    } const cases[] = {
        {1, TimeBonusPickup::kAnimationAssetLarge, 1200, 0},
        {7, TimeBonusPickup::kAnimationAssetLarge, 1200, 0},
        {0, TimeBonusPickup::kAnimationAssetSmall, 600, 1},
    };
    Heroine().position = FixedVec2{FixedFromInt(60), FixedFromInt(150)};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte1));
        // A new timer for each case, so the sums start from 1000 again: 2200 for a large bonus,
        // 1600 for the small one.
        level.countdown = std::make_unique<CountdownTimer>(&level, 1000, 0, 0);
        TimeBonusPickup& bonus = Place<TimeBonusPickup>(40, 100, Record(c.asset, c.byte1));
        EXPECT_EQ(bonus.bonusFrames, c.frames);
        EXPECT_EQ(bonus.velocity.y, -16384);
        EXPECT_EQ(bonus.depthBias, 97);
        EXPECT_EQ(bonus.paletteRow, 15);
        EXPECT_EQ(bonus.flags & Entity2D::kFlag_Persistent, 0u);
        EXPECT_EQ(bonus.despawnEnabled, 1);
        // Whatever pushed it, it rises and falls straight.
        bonus.velocity.x = 3000;
        // Cleared so that the check below proves Update sets the gravity itself.
        bonus.acceleration.y = 0;
        bonus.Update();
        EXPECT_EQ(bonus.velocity.x, 0);
        EXPECT_EQ(bonus.acceleration.y, 1024);
        EXPECT_EQ(bonus.velocity.y, -16384); // the gravity acts from the next frame
        bonus.OnCollect();
        EXPECT_TRUE(Removed(bonus));
        EXPECT_EQ(level.countdown->framesLeft, uint32_t(1000 + c.frames));
        EXPECT_EQ(sounds.Take({TimeBonusPickup::kSoundTaken, MagicRefill::kSoundTaken}),
                  std::vector<int32_t>{TimeBonusPickup::kSoundTaken});
        // The digits go to the layer's ambient list, nowhere else.
        auto* digits = FirstIn<TimeBonusDigits>(Ambient());
        ASSERT_NE(digits, nullptr);
        EXPECT_EQ(Ambient().count, 1);
        EXPECT_EQ(Effects().count, 0);
        EXPECT_EQ(digits->ShownFrame(), c.digitFrame);
        EXPECT_EQ(digits->paletteRow, 15);
        // The digits appear 42 pixels above the heroine at (60, 150), not at the pickup, which
        // lies at (40, 100).
        EXPECT_EQ(digits->position, (FixedVec2{FixedFromInt(60), FixedFromInt(150 - 42)}));
        Ambient().DeleteAll();
        level.ProcessDeleteQueue();
    }
}

TEST_F(ConsumablePickupTest, DigitsRiseStopAndFadeFrom61AndAreGoneAt91) {
    auto* digits = new TimeBonusDigits(&level, &layer, true);
    // The layer takes the digits over, so the test never deletes them.
    layer.AppendEffect(digits);
    EXPECT_EQ(digits->state, TimeBonusDigits::kStateShown);
    EXPECT_EQ(digits->ignoreShade, 1);
    EXPECT_EQ(digits->depthBias, 104);
    digits->flags |= Entity2D::kFlag_Hidden; // shown again on entering its state
    // No position was given, so they start at y 0 and rising makes this negative.
    Fixed highest = digits->position.y;
    for (uint32_t frame = 0; frame <= 90; ++frame) {
        SCOPED_TRACE(frame);
        // Read before Update, so the checks below speak of the update that begins with this count.
        ASSERT_EQ(digits->framesInState, frame);
        digits->Update();
        EXPECT_EQ(digits->flags & Entity2D::kFlag_Hidden, 0u);
        EXPECT_FALSE(Removed(*digits));
        // Full at 31 through frame 60, then one step less each frame: 30 at 61 and 1 at 90. At 91
        // it would be 0, and that is the update that removes them.
        EXPECT_EQ(digits->alpha, frame <= 60 ? 31 : 91 - frame);
        EXPECT_EQ(digits->depth, 30u);
        EXPECT_LE(digits->velocity.y, 0);
        highest = std::min(highest, digits->position.y);
    }
    // Rose, then stopped.
    EXPECT_LT(highest, 0);
    EXPECT_EQ(digits->velocity.y, 0);
    EXPECT_EQ(digits->acceleration.y, 0);
    // Allows the digits to end lower than their highest point by no more than one slowing step.
    EXPECT_LE(digits->position.y - highest, TimeBonusDigits::kSlowing);
    // Begins with the count at 91: the digits are hidden and queued for deletion, but stay
    // readable until the queue is processed in TearDown.
    digits->Update();
    EXPECT_NE(digits->flags & Entity2D::kFlag_Hidden, 0u);
    EXPECT_TRUE(Removed(*digits));
}

} // namespace consumable_pickup_test
