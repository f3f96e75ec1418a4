/*
 * Follows a gem from its creation by the factory, as a drop or from a script, through flight,
 * friction, water and homing, until it is taken and its worth is added to the count in GameData.
 * Make leaves a gem in the state its constructor chose, while Lying makes it collectable at once,
 * so that one Update next to the heroine takes it. TestGem counts its updates and notes when its
 * sequence is bound, which is how the shine is timed. The heroine, the recorded sounds and the
 * room flags come from the PickupLevel fixture.
 */
#include "game/pickups/Gem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/ScriptEvent.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/pickups/PickupTestSupport.h"
#include "tests/support/LogCapture.h"

namespace gem_test {

using pickup_test::Boxed;
using pickup_test::PickupLevel;

// Goes into params[0] of the scripted gem's record and is the id the events are posted to; the two
// must match for the gem to hear them.
constexpr uint8_t kScriptId = 30;

// Notes the updates in which its sequence is bound again.
class TestGem : public Boxed<Gem> {
public:
    using Boxed<Gem>::Boxed;
    // A bind made while the Gem base is being constructed is not noted, since a virtual call there
    // does not reach this override. The list therefore holds only later binds.
    void BindSpriteAnimation(const AnimSequenceDesc* sequence, bool reset, uint32_t row) override {
        binds.push_back(updates);
        Boxed<Gem>::BindSpriteAnimation(sequence, reset, row);
    }
    void Update() override {
        // Raised before the base class runs, so a bind made during the first update is noted as 1,
        // not 0.
        ++updates;
        Boxed<Gem>::Update();
    }
    std::vector<int> binds;
    int updates = 0;
};

class GemTest : public PickupLevel {
protected:
    void SetUp() override {
        PickupLevel::SetUp();
        // Taking gems up to 999 completes an achievement, and the test reads its record back, so
        // the table is set up anew for each test.
        AchievementTable::Init(nullptr, 0);
    }
    void TearDown() override {
        PickupLevel::TearDown();
        AchievementTable::Shutdown();
    }
    // A record with the art of its size (the factory's types carry their own), so that it animates.
    static LevelObjectRecord Record(uint16_t type, int16_t x, int16_t y, int32_t size = Gem::kSize_Large) {
        const uint16_t assets[] = {Gem::kAssetSmall, Gem::kAssetMedium, Gem::kAssetLarge};
        // Sizes run from 2 to 4 and index the array from 0, so size 3 picks assets[1], the medium
        // art. Another size would read outside the array.
        LevelObjectRecord record = Pickup::RecordWithAsset(assets[size - Gem::kSize_Small]);
        record.type = type, record.x = x, record.y = y;
        return record;
    }
    TestGem& Make(int32_t colour, int32_t size, const LevelObjectRecord& record) {
        return File(new TestGem(&env, &layer, colour, size, record, nullptr));
    }
    // Collectable, lying still at (x, y).
    TestGem& Lying(int32_t colour, int32_t size, int32_t x = 60 + 40, int32_t y = 159) {
        TestGem& g = Make(colour, size, Record(0, int16_t(x), int16_t(y), size));
        Still(g, x, y);
        g.state = Pickup::kState_Collectable;
        g.enteredState = Pickup::kState_Collectable;
        return g;
    }
    // Restarts the gem's sequence and returns the frames it shows, in order. A frame is added when
    // it differs from the last one, or when the countdown stands at 5, so that a new step showing
    // the same frame can still be counted. The limit of 100 ticks ends the loop for a sequence
    // that never finishes.
    static std::vector<int16_t> Frames(Gem& g) {
        std::vector<int16_t> frames;
        g.SetAnimation(g.Sequence(), true);
        for (int tick = 0; tick < 100 && !g.Ended(); ++tick) {
            g.StepAnimation();
            if (frames.empty() || g.ShownFrame() != frames.back() || g.StepCountdown() == 5)
                frames.push_back(g.ShownFrame());
        }
        return frames;
    }
    void Post(const ScriptEvent& e) {
        // ASSERT leaves only this helper, not the calling test. The sweep after posting comes
        // before the gem's next update, which is the one that reacts.
        ASSERT_TRUE(e.PostTo(env.roomFlags, kScriptId));
        env.roomFlags.Sweep();
    }
};

TEST_F(GemTest, TheFactoryTypesGiveColourSizeWorthAndSequence) {
    EntityFactory::ClearRegistry();
    Gem::Install();
    const char* const names[] = {"gem_lg.anm", "gem_med.anm", "gem_sm.anm"};
    // Palette rows by colour: 0 and 3 use row 5, the others row 6.
    const uint32_t rows[] = {5, 6, 6, 5, 6};
    const int32_t worth[] = {10, 5, 1};
    for (uint16_t type = 141; type <= 155; ++type) {
        SCOPED_TRACE(type);
        // Fifteen types make three blocks of five colours, from large to small. Type 148 is 7 past
        // the first: colour 7 % 5 = 2, block 7 / 5 = 1, so size 4 - 1 = 3 and a worth of 5.
        const int colour = (type - 141) % 5, block = (type - 141) / 5;
        GameEntity* e = EntityFactory::CreateAtOnce(Record(type, 100, 100, 4 - (type - 141) / 5), &env,
                                                    &layer, kEntityList_Pickups);
        auto* gem = dynamic_cast<Gem*>(e);
        ASSERT_NE(gem, nullptr);
        EXPECT_EQ(gem->objectType, type);
        EXPECT_EQ(gem->colour, colour);
        EXPECT_EQ(gem->size, 4 - block);
        EXPECT_EQ(gem->value, worth[block]);
        EXPECT_EQ(gem->depthBias, 4);
        EXPECT_EQ(gem->ownerList, &layer.lists[kEntityList_Pickups]);
        ASSERT_NE(gem->Sequence(), nullptr);
        EXPECT_STREQ(gem->Sequence()->fileName, names[block]);
        EXPECT_EQ(gem->paletteRow, rows[colour]);
        // Each colour owns five frames in a row and ends on its first one again: colour 2 shows
        // 10, 11, 12, 13, 14, 10.
        const int16_t b = int16_t(5 * colour);
        EXPECT_EQ(Frames(*gem), (std::vector<int16_t>{b, int16_t(b + 1), int16_t(b + 2), int16_t(b + 3),
                                                      int16_t(b + 4), b}));
    }
    EntityFactory::ClearRegistry();
}

TEST_F(GemTest, Type147IsAMediumBlueGemWorthFive) {
    Gem::Install();
    auto* gem = dynamic_cast<Gem*>(
        EntityFactory::CreateAtOnce(Record(147, 80, 80, Gem::kSize_Medium), &env, &layer, 3));
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->size, Gem::kSize_Medium);
    EXPECT_EQ(gem->colour, 1);
    EXPECT_EQ(gem->value, 5);
    EXPECT_STREQ(gem->Sequence()->fileName, "gem_med.anm");
    EXPECT_EQ(gem->paletteRow, 6);
    EXPECT_EQ(Frames(*gem), (std::vector<int16_t>{5, 6, 7, 8, 9, 5}));
    EntityFactory::ClearRegistry();
}

TEST_F(GemTest, ColourFiveShowsAsColourThreeOnlyWhenLarge) {
    EXPECT_EQ(Gem::SequenceOf(5, Gem::kSize_Large), Gem::SequenceOf(3, Gem::kSize_Large));
    EXPECT_EQ(Gem::SequenceOf(5, Gem::kSize_Medium), nullptr);
    EXPECT_EQ(Gem::SequenceOf(5, Gem::kSize_Small), nullptr);
    // A size outside the known ones gives null as well, rather than some other gem's art.
    EXPECT_EQ(Gem::SequenceOf(0, 5), nullptr);
    // A gem without a sequence can still be built, and its worth depends on the size alone.
    TestGem& medium = Make(5, Gem::kSize_Medium, Record(0, 100, 100, Gem::kSize_Medium));
    EXPECT_EQ(medium.Sequence(), nullptr);
    EXPECT_EQ(medium.value, 5);
}

TEST_F(GemTest, DropsAreGemTypedAndSizedByTheirAsset) {
    for (int size : {Gem::kSize_Small, Gem::kSize_Medium}) {
        SCOPED_TRACE(size);
        Gem* gem = Gem::CreateDrop(&env, &layer, 2, size);
        ASSERT_NE(gem, nullptr);
        EXPECT_EQ(gem->objectType, Gem::kDropType);
        EXPECT_EQ(gem->colour, 2);
        EXPECT_EQ(gem->size, size);
        EXPECT_EQ(gem->value, Gem::ValueOf(size));
        EXPECT_EQ(gem->ownerList, nullptr);
        EXPECT_STREQ(gem->Sequence()->fileName, size == Gem::kSize_Small ? "gem_sm.anm" : "gem_med.anm");
        // A drop comes back on no list, with a null ownerList, so the caller owns it and must
        // delete it here.
        delete gem;
    }
}

TEST_F(GemTest, TakingGemsAddsTheirWorthWithTheSoundOfTheirSize) {
    Heroine(kForm_Human, 100, 159);
    struct Case {
        int32_t size;
        uint16_t gems;
        int32_t sound;
    } const cases[] = {{2, 1, 153}, {3, 6, 152}, {4, 16, 151}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TestGem& g = Lying(0, c.size, 100, 159);
        g.Update();
        EXPECT_EQ(GameData::Get().Gems(), c.gems);
        EXPECT_TRUE(Removed(g));
        EXPECT_EQ(g.state, Pickup::kState_Removed);
        // Asking for all four ids shows that the sound of this size came once and none of the
        // others came with it.
        EXPECT_EQ(sounds.Take({150, 151, 152, 153}), std::vector<int32_t>{c.sound});
    }
}

TEST_F(GemTest, TheCountStopsAt999AndTheAwardComesOnce) {
    Heroine(kForm_Human, 100, 159);
    // A large gem is worth 10, so 990 + 10 would be 1000; the count stops at 999 instead.
    GameData::Get().SetGems(990);
    LogCapture log;
    Lying(1, Gem::kSize_Large).Update();
    EXPECT_EQ(GameData::Get().Gems(), 999);
    // At the limit a gem of each size is still removed, though it adds nothing, and must not bring
    // the award again.
    for (int size : {2, 3, 4}) {
        TestGem& g = Lying(1, size);
        g.Update();
        EXPECT_TRUE(Removed(g));
        EXPECT_EQ(GameData::Get().Gems(), 999);
    }
    const auto lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("Acquired Achievement OldMoneybags!") != std::string::npos;
                            }),
              1);
    ASSERT_NE(GetAchievementRecord(4), nullptr);
    EXPECT_EQ(GetAchievementRecord(4)->flags & AchievementRecord::kFlag_Completed, 1u);
}

// A speed under 512 in either direction becomes 0 at once. Otherwise a 32nd, rounded down, and a
// further 32 towards zero come off: 600 loses 18 and 32 and leaves 550. For -600 the 32nd rounds
// down to -19, so the result is -600 + 19 + 32 = -549. The limit is tested on the speed before
// friction, which is why 512 gives 464 and not 0.
TEST_F(GemTest, FrictionTakesAThirtySecondAnd32AndStopsBelowAnEighthPixel) {
    struct Case {
        Fixed before, after;
    } const cases[] = {
        {600, 550}, {-600, -549}, {511, 0}, {-511, 0}, {512, 464}, {-512, -464}, {40960, 39648},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        TestGem& g = Lying(0, Gem::kSize_Small, 100, 159);
        g.velocity.x = c.before;
        g.Update();
        EXPECT_EQ(g.velocity.x, c.after);
    }
}

TEST_F(GemTest, WithTheAttractItemItHomesFromWithin48PixelsAndIsTaken) {
    GameData::Get().SetFlag(6, Pickup::kAttractItem, true);
    Heroine(kForm_Human, 100, 159);
    TestGem& g = Make(2, Gem::kSize_Small, Record(0, 140, 130, Gem::kSize_Small));
    Still(g, 140, 130); // 40 px right of her, 29 px up
    // Keeps the number of the first update after which the gem is attracted; -1 would mean it
    // never was.
    int homing = -1;
    for (int i = 1; i <= 120 && !Removed(g); ++i) {
        g.Update();
        if (homing < 0 && g.attracted) homing = i;
        if (g.attracted) {
            // Pulled, not slowed: friction belongs to the free flight.
            ASSERT_LE(std::abs(g.velocity.x), Pickup::kAttractMaxSpeed);
            ASSERT_LE(std::abs(g.velocity.y), Pickup::kAttractMaxSpeed);
        }
    }
    EXPECT_EQ(homing, 17); // more than 15 frames in its state
    EXPECT_TRUE(Removed(g));
    EXPECT_EQ(GameData::Get().Gems(), 1);
}

TEST_F(GemTest, AGemStartingInWaterRisesThenSinksSlowlyWithoutBouncing) {
    TestGem& g = Make(0, Gem::kSize_Large, Record(0, 48, 130));
    // The bounce count starts at 4 instead of 0, so the first touch of the floor makes it 5 and
    // the gem settles without a bounce or its sound.
    EXPECT_EQ(g.bounceCount, 4);
    EXPECT_EQ(g.velocity.y, Gem::kWaterRise);
    EXPECT_EQ(g.acceleration.y, Gem::kWaterSink);
    const Fixed start = g.position.y;
    Fixed highest = start;
    for (int i = 1; i <= 100; ++i) {
        g.Update();
        // In water the speed changes by the same step on every update, with no cap during these
        // 100: after update i it is the rise plus i times the sink.
        ASSERT_EQ(g.velocity.y, Gem::kWaterRise + Gem::kWaterSink * i) << i;
        // y grows downwards, so the smallest y is the highest point.
        highest = std::min(highest, g.position.y);
    }
    EXPECT_LT(highest, start - FixedFromInt(7));
    // After 100 updates the gem is below its highest point again, so it has turned and is sinking.
    EXPECT_GT(g.position.y, highest);
    // It settles on the pool's floor at once.
    for (int i = 0; i < 300 && !g.landed; ++i) g.Update();
    EXPECT_TRUE(g.landed);
    EXPECT_EQ(g.bounceCount, 5);
    EXPECT_TRUE(sounds.Take({Pickup::kSoundGemBounce}).empty());
    // A gem in the air falls at the usual 0.25 px per frame per frame.
    TestGem& dry = Make(0, Gem::kSize_Large, Record(0, 100, 100));
    EXPECT_EQ(dry.acceleration.y, Pickup::kGravity);
    EXPECT_EQ(dry.bounceCount, 0);
}

TEST_F(GemTest, AFlippedRecordStartsItLowerFallingAtUpToTwoPixels) {
    for (uint32_t seed : {1u, 2u, 3u, 7u, 11u}) {
        SCOPED_TRACE(seed);
        GameSrand(seed);
        // The constructor draws two numbers, the launch first and the falling speed second. The
        // test draws the same two in advance, then sets the seed again so that the gem gets them
        // too. The second gives 0, 1 or 2 pixels per frame.
        GameRand(); // the launch
        const Fixed speed = (GameRand() % 3) * kFixedOne;
        GameSrand(seed);
        LevelObjectRecord record = Record(151, 100, 50, Gem::kSize_Small);
        // Bit 5 of this byte marks the record as flipped; the gem then starts 15 pixels lower, at
        // 65 instead of 50, with x unchanged.
        record.params[6] = 0x20;
        TestGem& g = Make(0, Gem::kSize_Small, record);
        EXPECT_EQ(g.velocity.y, speed);
        EXPECT_EQ(g.position.y, FixedFromInt(65));
        EXPECT_EQ(g.position.x, FixedFromInt(100));
    }
}

TEST_F(GemTest, ItShinesOnItsSecondFrameThenAgain60To179FramesAfterEachShine) {
    for (int colour : {0, 4}) {
        for (int size : {2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "colour " << colour << " size " << size);
            TestGem& g = Lying(colour, size, 100, 120);
            // The gem has to outlast 900 updates to shine several times, so it must not despawn.
            g.despawnEnabled = 0;
            std::vector<int> ends;
            bool ended = false;
            for (int i = 0; i < 900; ++i) {
                g.Update();
                // Only the update on which the animation changes to ended is noted, not those
                // during which it stays ended.
                if (g.Ended() && !ended) ends.push_back(g.updates);
                ended = g.Ended();
            }
            ASSERT_GE(g.binds.size(), 4u);
            EXPECT_EQ(g.binds[0], 2);
            std::vector<int> gaps;
            for (size_t k = 1; k < g.binds.size(); ++k) {
                // Finds the first end after the previous bind, so the gap measures the pause alone
                // and not the shine itself. If a shine ended at update 40 and the next bind came
                // at 101, the gap would be 61, the shortest allowed.
                const auto end = std::upper_bound(ends.begin(), ends.end(), g.binds[k - 1]);
                ASSERT_NE(end, ends.end());
                const int gap = g.binds[k] - *end;
                EXPECT_GE(gap, 61);
                EXPECT_LE(gap, 180);
                gaps.push_back(gap);
            }
            // Looks for two neighbouring gaps that differ, which shows that the wait is not one
            // fixed number.
            EXPECT_NE(std::adjacent_find(gaps.begin(), gaps.end(), std::not_equal_to<>()), gaps.end());
        }
    }
    // The scripted gem keeps its sequence as it is.
    TestGem& scripted = Lying(Gem::kColourScripted, Gem::kSize_Large, 100, 120);
    // 400 updates are well over the longest gap of 180, so a gem that did shine would have bound
    // its sequence by then.
    for (int i = 0; i < 400; ++i) scripted.Update();
    EXPECT_TRUE(scripted.binds.empty());
}

TEST_F(GemTest, TheHiddenGemWaitsForItsScriptAndIsTakenOnlyStanding) {
    GameEntity& her = Heroine(kForm_Human, 100, 159);
    LevelObjectRecord record = Record(141, 100, 159);
    record.params[0] = kScriptId;
    // The marker in params[1] overrides the colour asked for: 0 is passed in, but the gem takes
    // the scripted colour, shown with the art of large colour 3.
    record.params[1] = Gem::kScriptedMarker;
    TestGem& g = Make(0, Gem::kSize_Large, record);
    EXPECT_EQ(g.colour, Gem::kColourScripted);
    EXPECT_EQ(g.scriptObjectId, kScriptId);
    EXPECT_EQ(g.state, Pickup::kState_HiddenScripted);
    EXPECT_EQ(g.despawnEnabled, 0);
    EXPECT_EQ(g.Sequence(), Gem::SequenceOf(3, Gem::kSize_Large));
    EXPECT_EQ(g.value, 10);
    const FixedVec2 at = g.position;
    // She stands right where the gem is, so only its hidden state keeps it from being taken during
    // the 800 updates.
    her.tileContacts = GameEntity::kContact_Bottom;
    for (int i = 0; i < 800; ++i) g.Update();
    EXPECT_TRUE(Hidden(g));
    EXPECT_EQ(g.position, at);
    EXPECT_EQ(g.velocity, FixedVec2{});
    EXPECT_FALSE(Removed(g));
    EXPECT_EQ(g.age, 0);

    ScriptEvent show;
    // Showing and waking are separate events: this one only makes the gem visible, and the state
    // event below sets it going.
    show.type = kScriptEvent_Show, show.show = 1;
    Post(show);
    g.Update();
    EXPECT_FALSE(Hidden(g));
    env.roomFlags.Sweep();
    // Woken while she jumps: it has waited long enough to be collectable at once.
    her.tileContacts = 0;
    ScriptEvent wake;
    wake.type = kScriptEvent_SetState, wake.state = 0;
    Post(wake);
    g.Update();
    env.roomFlags.Sweep();
    EXPECT_EQ(g.state, Pickup::kState_Collectable);
    // Put back at her feet, so that for the next 40 updates only her being in the air can keep her
    // from taking it.
    Still(g, 100, 159);
    for (int i = 0; i < 40; ++i) {
        her.tileContacts = 0;
        g.Update();
    }
    EXPECT_EQ(g.state, Pickup::kState_Collectable);
    EXPECT_FALSE(Removed(g));
    EXPECT_EQ(GameData::Get().Gems(), 0);
    EXPECT_TRUE(manager->IsControlEnabled());

    her.tileContacts = GameEntity::kContact_Bottom;
    // An arbitrary state that differs from the 2 expected below, so the check proves that taking
    // the gem changed it.
    her.state = 5;
    g.Update();
    EXPECT_TRUE(Removed(g));
    EXPECT_EQ(GameData::Get().Gems(), 10);
    EXPECT_EQ(her.state, 2);
    EXPECT_FALSE(manager->IsControlEnabled());
    // The scripted gem plays 150, although it has the size and worth of the large gem that plays
    // 151.
    EXPECT_EQ(sounds.Take({150, 151, 152, 153}), std::vector<int32_t>{150});
}

} // namespace gem_test
