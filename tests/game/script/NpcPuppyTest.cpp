/*
 * Checks how an NpcPuppy walks, turns, barks and is knocked away by the whip. A strike is handed
 * to ReceiveAttack and takes effect in the puppy's next Update; its results are then read from the
 * puppy's state, the gems on the layer's object list, a bit of save list 3 and the achievement
 * log. The heroine's x decides whether the puppy faces her or walks away from her, so tests set it
 * before they update. Gems, save bits and achievement records outlast a single case, and tests
 * that loop over cases reset them between rounds.
 */
#include "game/script/NpcPuppy.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/gfx/EntityList2D.h"
#include "game/pickups/Gem.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/script/StoryNpcTestSupport.h"
#include "tests/support/LogCapture.h"

namespace npc_puppy_test {

using story_test::Bodied;
using story_test::Record;

// Make builds an NpcPuppy from a record of this type, which the first test confirms with a cast.
constexpr uint16_t kType = 61;
using Puppy = Bodied<NpcPuppy>;

class NpcPuppyTest : public story_test::StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        AchievementTable::Init(nullptr, 0);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, so the table goes while the base fixture still
        // stands.
        AchievementTable::Shutdown();
        StoryTest::TearDown();
    }
    // A walking puppy at x px facing right (or left), on the enemy list.
    Puppy& Walking(int16_t x, bool left = false) {
        auto* p = new Puppy(&env, &layer, Record(kType, 0, 0, x), nullptr);
        layer.lists[kEntityList_Enemies].Append(p);
        p->SetFlipX(left);
        // Written over the start state, so walking does not depend on the record or the save bits.
        p->state = NpcPuppy::kState_Walk;
        return *p;
    }
    // One stroke of an attack of kind, taken in the puppy's next update.
    static void Strike(NpcPuppy& p, uint32_t kind = AttackRecord::kKind_HairWhip) {
        // Aimed at the puppy's position at the time of the call. The record lives until after the
        // Update that reads it.
        const AttackRecord attack(kind, 1, p.position.x, p.position.y, 0, 0, 0, 0, 0, 0, 0);
        p.ReceiveAttack(attack);
        p.Update();
    }
    std::vector<Gem*> Gems() {
        // A separate vector lets callers destroy each gem without disturbing a walk along the
        // linked list. The pointers go stale once the delete queue has been processed.
        std::vector<Gem*> out;
        for (Entity2D* e = layer.objects.head; e; e = e->next)
            if (auto* gem = dynamic_cast<Gem*>(e)) out.push_back(gem);
        return out;
    }
    int Awards(const LogCapture& log) {
        int n = 0;
        for (const std::string& line : log.Lines())
            n += line.find("Acquired Achievement") != std::string::npos;
        return n;
    }
};

// With a third byte of 1 the puppy is shown, in state 3, just when bit 4 of list 3 is set and bit
// 5 is clear; otherwise it is hidden in state 2. A third byte of 0 ignores the bits and shows it
// in state 2.
TEST_F(NpcPuppyTest, ShownWalkingOnlyWhileListThreeSaysSo) {
    struct Case {
        uint8_t byte3;
        story_test::Bits bits;
        bool hidden;
        uint8_t state;
    } const cases[] = {
        {1, {}, true, 2},       {1, {{3, 4}}, false, 3}, {1, {{3, 4}, {3, 5}}, true, 2},
        {1, {{3, 5}}, true, 2}, {0, {}, false, 2},       {0, {{3, 5}}, false, 2},
    };
    for (const Case& c : cases) {
        SetBits(c.bits);
        GameEntity* p = Make(Record(kType, 0, c.byte3));
        ASSERT_NE(dynamic_cast<NpcPuppy*>(p), nullptr);
        EXPECT_EQ(p->ownerList, &layer.lists[kEntityList_Enemies]) << "the whip searches the enemies";
        EXPECT_EQ(Hidden(*p), c.hidden) << int(c.byte3) << " " << c.bits.size();
        EXPECT_EQ(p->state, c.state);
        EXPECT_EQ(p->depthBias, NpcPuppy::kDepthBias);
    }
}

TEST_F(NpcPuppyTest, OnlyTheWhipWhileWalkingKnocksItAway) {
    struct Case {
        uint8_t state;
        uint32_t kind;
        bool knocked;
    } const cases[] = {
        {3, AttackRecord::kKind_HairWhip, true},   {2, AttackRecord::kKind_HairWhip, false},
        {15, AttackRecord::kKind_HairWhip, false}, {3, AttackRecord::kKind_Fire, false},
        {3, AttackRecord::kKind_PikeBall, false},  {3, AttackRecord::kKind_Elephant, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " kind " << c.kind);
        // A knocked puppy sets kGoneBit in the save, which would make the next case fail if it
        // stayed set.
        GameData::Get().ClearSlot(0);
        Puppy& p = Walking(100);
        p.state = c.state;
        p.Update();
        Strike(p, c.kind);
        EXPECT_EQ(p.state == NpcPuppy::kState_Knocked, c.knocked);
        EXPECT_EQ(Gems().size(), c.knocked ? 10u : 0u);
        EXPECT_EQ(GameData::Get().TestList3Bit(NpcPuppy::kGoneBit), c.knocked);
        // Puppy and gems are both freed before the next case, whose gem count has to start from
        // none.
        p.Destroy();
        env.ProcessDeleteQueue();
        for (Gem* gem : Gems()) gem->Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(NpcPuppyTest, KnockedAwayFromHerWithTenLargeGemsInTheirSpeedRanges) {
    // The puppy walks near x 100, so 40 puts her on its left and 160 on its right; the knock must
    // go the other way each time.
    for (const int32_t herX : {40, 160}) {
        SetHeroine(herX);
        for (Gem* gem : Gems()) gem->Destroy();
        env.ProcessDeleteQueue();
        Puppy& p = Walking(100);
        p.Update();
        // Read just before the strike, because the Update inside Strike moves the puppy on while
        // the gems start from where it was hit.
        const FixedVec2 struckAt = p.position;
        Strike(p);
        EXPECT_EQ(p.velocity.x, herX > 100 ? -NpcPuppy::kKnockX : NpcPuppy::kKnockX) << herX;
        EXPECT_LT(p.velocity.y, 0);
        const std::vector<Gem*> gems = Gems();
        ASSERT_EQ(gems.size(), 10u);
        int32_t worth = 0;
        bool sawEachSide = false, sawStill = false;
        for (Gem* gem : gems) {
            worth += Gem::ValueOf(gem->size);
            EXPECT_EQ(gem->size, Gem::kSize_Large);
            EXPECT_GE(gem->colour, 0);
            EXPECT_LE(gem->colour, 4);
            // Whole units from -2 to 2 leave five possible sideways speeds, with 0 among them.
            EXPECT_EQ(gem->velocity.x % kFixedOne, 0);
            EXPECT_LE(std::abs(gem->velocity.x), 2 * kFixedOne);
            EXPECT_LE(gem->velocity.y, -20480);
            // The range is half open: -20480 can occur, -40960 cannot. Both ends are negative, so
            // each gem starts upward.
            EXPECT_GT(gem->velocity.y, -40960);
            EXPECT_EQ(gem->position, struckAt) << "where the whip met it";
            EXPECT_EQ(gem->depth, 1u);
            sawEachSide |= gem->velocity.x < 0;
            sawStill |= gem->velocity.x == 0;
        }
        EXPECT_EQ(worth, 100);
        EXPECT_TRUE(sawEachSide || sawStill);
        p.Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(NpcPuppyTest, TumblesOffTheScreenAwardingPlayDeadOnce) {
    for (const bool unlockedBefore : {false, true}) {
        SCOPED_TRACE(unlockedBefore);
        // Fresh records in each round keep the award of the first from counting as unlocked in the
        // second.
        AchievementTable::Init(nullptr, 0);
        if (unlockedBefore) GetAchievementRecord(NpcPuppy::kAchievementPlayDead)->flags = 1;
        Puppy& p = Walking(100);
        p.Update();
        // Opened before the strike, so an award is caught at whatever point of the tumble it
        // comes.
        LogCapture log;
        Strike(p);
        // Starts at 1 because Strike has already run one update.
        int frames = 1;
        uint16_t angle = p.angle;
        for (; frames < 400 && !Queued(p); ++frames) {
            p.Update();
            if (Queued(p)) break;
            // Angles wrap at 65536. Without the cast the sum would be an int, and 65535 + 1 would
            // give 65536 where the puppy holds 0.
            EXPECT_EQ(p.angle, uint16_t(angle + NpcPuppy::kTumbleSpin));
            EXPECT_LE(p.velocity.y, NpcPuppy::kMaxTumbleFall);
            angle = p.angle;
        }
        ASSERT_TRUE(Queued(p)) << "it ends itself once off the screen";
        EXPECT_GT(p.position.y, FixedFromInt(192));
        EXPECT_EQ(Awards(log), unlockedBefore ? 0 : 1);
        const AchievementRecord* record = GetAchievementRecord(NpcPuppy::kAchievementPlayDead);
        EXPECT_EQ(record->flags & AchievementRecord::kFlag_Completed, 1u);
        if (!unlockedBefore) {
            EXPECT_EQ(record->percent, 100.0f);
        }
        env.ProcessDeleteQueue();
        AchievementTable::Shutdown();
    }
}

TEST_F(NpcPuppyTest, WalkingAwayItTurnsOnTheTwentySecondAwayFrame) {
    // She is on the left of a puppy that faces right, so each update after settling counts as an
    // away frame.
    SetHeroine(20);
    Puppy& p = Walking(100);
    int updates = 0;
    while (p.state == NpcPuppy::kState_Walk && updates < 60) {
        p.Update();
        ++updates;
    }
    // Four frames to settle, 21 counted away frames, then the turn.
    EXPECT_EQ(updates, 4 + 21 + 1);
    EXPECT_EQ(p.state, NpcPuppy::kState_Turn);
    EXPECT_EQ(p.awayFrames, 0u);
    EXPECT_EQ(p.velocity.x, -NpcPuppy::kWalkSpeed) << "toward her";

    int turning = 0;
    while (p.state != NpcPuppy::kState_Walk && turning < 40) {
        p.Update();
        ++turning;
        // The last update of the loop already returns it to walking with its speed back, so
        // standing still is required just while the turn lasts.
        if (p.state == NpcPuppy::kState_Turn) {
            EXPECT_EQ(p.velocity.x, 0);
        }
    }
    EXPECT_GE(turning, 15) << "the turn clip runs out first";
    EXPECT_EQ(p.state, NpcPuppy::kState_Walk);
    EXPECT_TRUE(FacesLeft(p));
    // More than the 26 updates that led to the turn above, so away frames counted by mistake would
    // show as a second turn.
    for (int i = 0; i < 40; ++i) p.Update();
    EXPECT_EQ(p.state, NpcPuppy::kState_Walk) << "facing her it walks on";
    EXPECT_EQ(p.velocity.x, -NpcPuppy::kWalkSpeed);
}

TEST_F(NpcPuppyTest, FacingHerItNeverTurnsAndAwayFramesAddUp) {
    SetHeroine(180);
    Puppy& p = Walking(100);
    for (int i = 0; i < 40; ++i) p.Update();
    EXPECT_EQ(p.state, NpcPuppy::kState_Walk);
    EXPECT_EQ(p.awayFrames, 0u);
    SetHeroine(20);
    // The settling frames were used up in the first 40 updates, so each of these ten counts.
    for (int i = 0; i < 10; ++i) p.Update();
    EXPECT_EQ(p.awayFrames, 10u);
    SetHeroine(180);
    for (int i = 0; i < 5; ++i) p.Update();
    EXPECT_EQ(p.awayFrames, 10u) << "kept while it faces her";
    SetHeroine(20);
    // 10 kept + 11 new = 21, still one short of a turn; the single update after it is the 22nd.
    // Had facing her reset the count, it would stand at 11 here.
    for (int i = 0; i < 11; ++i) p.Update();
    EXPECT_EQ(p.state, NpcPuppy::kState_Walk);
    EXPECT_EQ(p.awayFrames, 21u);
    p.Update();
    EXPECT_EQ(p.state, NpcPuppy::kState_Turn);
}

// In each case she is ahead of the puppy, so away frames cannot cause the turn and the wall or
// ledge must do it.
TEST_F(NpcPuppyTest, AWallOrALedgeAheadTurnsItAtOnce) {
    struct Case {
        const char* name;
        int16_t x;
        bool left;
        int32_t herX;
    } const cases[] = {
        {"wall", 186, false, 250},
        {"ledge at the right end", 246, false, 250},
        {"ledge at the left end", 9, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHeroine(c.herX);
        Puppy& p = Walking(c.x, c.left);
        int updates = 0;
        while (p.state == NpcPuppy::kState_Walk && updates < 10) {
            p.Update();
            ++updates;
        }
        EXPECT_EQ(p.state, NpcPuppy::kState_Turn);
        EXPECT_LE(updates, 4) << "before it has settled, and without away frames";
        EXPECT_EQ(p.awayFrames, 0u);
        p.Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(NpcPuppyTest, BarksNowAndThenWhileWalking) {
    SetHeroine(180);
    Puppy& p = Walking(60);
    size_t barks = 0;
    for (int i = 0; i < 900 && p.state == NpcPuppy::kState_Walk; ++i) {
        p.Update();
        barks += sounds.Take({NpcPuppy::kSoundBark}).size();
        p.position.x = FixedFromInt(60); // keep it clear of the wall
    }
    EXPECT_GT(barks, 2u);
    EXPECT_LT(barks, 30u);
    // The first puppy gets no more updates and its barks were taken as they came, so a bark
    // counted below could come from this one alone.
    Puppy& idle = Walking(60);
    idle.state = NpcPuppy::kState_Idle;
    for (int i = 0; i < 900; ++i) idle.Update();
    EXPECT_EQ(sounds.Take({NpcPuppy::kSoundBark}).size(), 0u) << "standing it is quiet";
}

} // namespace npc_puppy_test
