// The druid: its spell stays where it was cast for its whole clip, the cast cooldown counts the
// current state only, the late-night achievement is checked once per death against the clock; and
// its planning.
#include "game/enemies/Druid.h"

#include <gtest/gtest.h>

#include "game/pickups/MagicRefill.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// The hour TestHour reports. SetUp leaves it as the last test set it, so a test that depends on
// the hour has to set it itself.
int s_hour = 12;
// Counts the calls of TestHour, which tells a check that found the wrong hour (one read) from a
// check that was never made (none).
int s_clockReads = 0;
int TestHour() {
    ++s_clockReads;
    return s_hour;
}

class DruidTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("druid.anm", BoxedSheet(73));
        Register("magic.anm", BoxedSheet(4));
        MakeRoom();
        AchievementTable::Init(nullptr, 0);
        LocalClock::SetSource(&TestHour);
        s_clockReads = 0;
    }
    void TearDown() override {
        // Takes TestHour out again, so that later tests do not read its fixed hour.
        LocalClock::SetSource(nullptr);
        AchievementTable::Shutdown();
        EnemyWorld::TearDown();
    }
    // Holds the druid in a state for good.
    static void Hold(Druid& druid, uint8_t state) {
        druid.state = state;
        // Far more than the 400 frames or so that a test runs, so the timer never ends a held
        // state; whatever ends it is the druid's own doing.
        druid.ai->stateTimer = 60000;
    }
    EntityList2D& Projectiles() { return room->lists[kEntityList_Projectiles]; }
    // Places her relative to where the druid is now. A walking druid moves, so the cooldown test
    // calls this before each update to keep the distance the same.
    void HeroineBy(const Druid& druid, int32_t dx, int32_t dy) {
        PlaceHeroine(FixedToInt(druid.position.x) + dx, FixedToInt(druid.position.y) + dy);
    }
};

TEST_F(DruidTest, SpellStaysWhereCastForItsClipWhetherOrNotItHits) {
    struct Case {
        const char* name;
        int32_t heroineYAfterCast; // she stands at y 159 when the spell is cast
        bool hits;
    } const cases[] = {{"she walks off", 40, false}, {"she stays under it", 140, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Druid& druid = Spawn<Druid>(60, 159);
        PlaceHeroine(120, 159);
        // Casts directly, without going through the conjure and cast states; the druid itself is
        // never updated in this test, only its spell.
        Projectile* spell = druid.CastSpell();
        ASSERT_NE(spell, nullptr);
        EXPECT_EQ(spell->ownerList, &room->lists[kEntityList_Projectiles]);
        // Worked out from her place at the moment of casting. She is moved only afterwards, so a
        // spell that followed her would fail the position check below.
        const FixedVec2 cast{FixedFromInt(120), FixedFromInt(159) - Druid::kSpellAbove};
        EXPECT_EQ(spell->position, cast);
        EXPECT_EQ(spell->depth, druid.depth - 1);
        EXPECT_EQ(spell->attack->damage, 2);
        PlaceHeroine(120, c.heroineYAfterCast);
        auto* own = dynamic_cast<DruidSpell*>(spell);
        ASSERT_NE(own, nullptr);
        // The limit of 100 is well above the expected 52, so the spell has to end by itself, and
        // after the same time in both cases: a hit does not cut it short.
        const int lived = Frames(*spell, 100);
        EXPECT_EQ(lived, 52);
        EXPECT_EQ(spell->position, cast) << "it never moves";
        // The burst belongs to the spell from the start and stays hidden until the spell hits her.
        EXPECT_EQ((own->burst->flags & Entity2D::kFlag_Hidden) == 0, c.hits);
        if (c.hits) {
            EXPECT_EQ(own->burst->Sequence(), &DruidSpell::kBurstClip);
            // The burst is placed by her height when hit, 140, and not by the 159 at which the
            // spell was cast.
            EXPECT_EQ(own->burst->position.y, FixedFromInt(140) - DruidSpell::kBurstAbove);
        }
        // The strike sound goes with the cast and not with the hit, so it is heard once in either
        // case.
        EXPECT_EQ(Played({DruidSpell::kSound_Strike}).size(), 1u);
        room->lists[kEntityList_Enemies].DeleteAll();
        // The checks above still read the spell after its life has ended, so the queue is emptied
        // only once they are done.
        env.deleteQueue.DeleteAll();
    }
}

// She comes near after 100 frames far off; a new state entered then starts the count again.
TEST_F(DruidTest, CooldownCountsFramesOfTheCurrentStateOnly) {
    struct Case {
        const char* name;
        uint8_t first, second; // the state far off, the state once she is near
        // Frame 121 of the state is the first past the cooldown; conjuring starts on the next.
        int framesNearBeforeConjuring;
    } const cases[] = {
        {"walking on", EnemyBase::kState_Walk, EnemyBase::kState_Walk, 23},
        {"idle on", EnemyBase::kState_Idle, EnemyBase::kState_Idle, 23},
        {"walk then idle", EnemyBase::kState_Walk, EnemyBase::kState_Idle, 123},
        {"idle then walk", EnemyBase::kState_Idle, EnemyBase::kState_Walk, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Druid& druid = Spawn<Druid>(60, 159);
        Hold(druid, c.first);
        // These 100 frames already count towards the cooldown, although she is too far above to be
        // attacked. Staying in the state then takes 23 more, 123 in all; a new state needs the
        // full 123 by itself.
        for (int i = 0; i < 100; ++i) {
            HeroineBy(druid, 30, -100);
            druid.Update();
        }
        ASSERT_EQ(druid.state, c.first);
        // Skipped when the state stays the same, so that its count runs on. Otherwise the state is
        // simply overwritten, and the druid must see the change and start counting again.
        if (c.second != c.first) Hold(druid, c.second);
        int near = 0;
        // The limit of 300 ends the loop if conjuring never starts. The update that switches to
        // conjuring is counted in near as well.
        while (near < 300 && (druid.state == c.first || druid.state == c.second)) {
            HeroineBy(druid, 30, 0);
            druid.Update();
            ++near;
        }
        EXPECT_EQ(near, c.framesNearBeforeConjuring);
        EXPECT_EQ(druid.state, Druid::kState_Conjure);
        EXPECT_EQ(druid.ai->mode, DruidAi::kMode_Casting);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(DruidTest, CastOnFrame14ThenPatrolWithANewCooldown) {
    Druid& druid = Spawn<Druid>(60, 159);
    PlaceHeroine(100, 159);
    druid.ai->SetMode(DruidAi::kMode_Casting);
    // With the timer held at 60000, it cannot be the timer that ends the cast further down.
    Hold(druid, Druid::kState_Cast);
    druid.Update(); // frame 0
    for (int f = 1; f < 14; ++f) druid.Update();
    EXPECT_EQ(Projectiles().count, 0u);
    druid.Update(); // frame 14
    EXPECT_EQ(Projectiles().count, 1u);
    // Draws the cooldown in advance, then seeds again so that the druid gets the same number. This
    // works only while the cooldown is the first number drawn after this point. It lies between 60
    // and 179 and so fits a byte.
    GameSrand(77);
    const uint8_t cooldown = uint8_t(GameRand() % 120 + 60);
    GameSrand(77);
    // Frames 0 to 14 have run, which makes 15 updates. The count is therefore one ahead of the
    // frame number: a next state that begins on frame 62 gives 63.
    int frames = 15;
    while (frames < 200 && druid.state == Druid::kState_Cast) {
        druid.Update();
        ++frames;
    }
    // The clip's 60 ticks run out on frame 61; the next state begins on the frame after.
    EXPECT_EQ(frames, 63) << "the cast ends with its clip";
    EXPECT_EQ(druid.castCooldown, cooldown);
    EXPECT_EQ(druid.ai->mode, DruidAi::kMode_Patrol);
    EXPECT_EQ(druid.state, EnemyBase::kState_Walk);
    EXPECT_EQ(Projectiles().count, 1u) << "one spell per cast";
}

TEST_F(DruidTest, DeathAt5DropsARefillAndChecksTheHourOnce) {
    struct Case {
        int hour;
        bool alreadyDone;
        bool completed;
        // Zero for an achievement already completed: that is looked at first, and the clock is
        // then not asked at all.
        int clockReads;
    } const cases[] = {{0, false, true, 1}, {1, false, false, 1}, {23, false, false, 1}, {0, true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        // A new table for each case, or the award of the first would still stand in the second.
        // The record is fetched again after it for the same reason.
        AchievementTable::Init(nullptr, 0);
        AchievementRecord* record = GetAchievementRecord(Druid::kLateNightAchievement);
        ASSERT_NE(record, nullptr);
        if (c.alreadyDone) {
            record->flags = AchievementRecord::kFlag_Completed;
            // Set along with the flag because the check at the end expects 100 percent of every
            // completed record, including one completed beforehand.
            record->percent = 100.0f;
        }
        s_hour = c.hour;
        s_clockReads = 0;
        RemoveHeroine();
        Druid& druid = Spawn<Druid>(60, 159);
        druid.Update();
        ASSERT_TRUE(Hit(druid, Druid::kHealth));
        int frames = 0;
        while (frames < 400 && !Gone(druid)) {
            druid.Update();
            ++frames;
            // Looks at each of the first frames of the death; the totals after the loop then show
            // that the check and the drop each happened exactly once, from frame 5 on.
            if (druid.state == EnemyBase::kState_Dead && druid.framesInState <= 4) {
                EXPECT_EQ(s_clockReads, 0) << "not before frame 5";
                EXPECT_EQ(room->GetObjectList()->count, 0u);
            }
        }
        EXPECT_TRUE(Gone(druid));
        EXPECT_EQ(s_clockReads, c.clockReads);
        EXPECT_EQ((record->flags & AchievementRecord::kFlag_Completed) != 0, c.completed);
        if (c.completed) {
            EXPECT_EQ(record->percent, 100.0f);
        }
        ASSERT_EQ(room->GetObjectList()->count, 1u);
        auto* refill = dynamic_cast<MagicRefill*>(room->GetObjectList()->head);
        ASSERT_NE(refill, nullptr);
        // The seed is not fixed here, so either size may come; the next test checks the odds.
        EXPECT_TRUE(refill->size == MagicRefill::kSizeSmall || refill->size == MagicRefill::kSizeLarge);
        EXPECT_EQ(refill->depthBias, Druid::kRefillDepthBias);
        EXPECT_EQ(Played({Druid::kSound_Die}).size(), 1u);
        // The next case expects an empty list until frame 5 and exactly one refill at the end, so
        // this one has to go.
        room->GetObjectList()->DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

TEST_F(DruidTest, RefillIsLargeOneTimeIn25) {
    Druid& druid = Spawn<Druid>(60, 159);
    int large = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // The same seed is used twice: first to foresee the draw, then to let DropItem make it.
        // DropItem must draw the size before any other random number.
        GameSrand(seed);
        const bool wantLarge = GameRand() % 25 == 0;
        GameSrand(seed);
        druid.DropItem();
        // The refills pile up over the 200 seeds, so the newest is taken from the tail.
        auto* refill = dynamic_cast<MagicRefill*>(room->GetObjectList()->tail);
        ASSERT_NE(refill, nullptr);
        EXPECT_EQ(refill->size, wantLarge ? MagicRefill::kSizeLarge : MagicRefill::kSizeSmall);
        EXPECT_EQ(refill->position, druid.position);
        large += wantLarge;
    }
    // On average 8 of the 200 are large. The bounds are loose and mainly make sure that both sizes
    // came up, without which the check for each seed would prove little.
    EXPECT_GT(large, 0);
    EXPECT_LT(large, 40);
}

TEST_F(DruidTest, BehaviourAnswersEventsByMode) {
    struct Case {
        const char* name;
        uint8_t mode;
        uint32_t events;
        bool answer;
        uint8_t modeAfter;
        std::vector<uint16_t> ring; // kinds and values, in pairs
    } const cases[] = {
        {"killed", 0, 0x40, false, 0, {}},
        {"cast done", 1, 0x200, true, 0, {}},
        {"casting ignores walls", 1, 0x04, true, 1, {1, 99}},
        {"drop-off", 0, 0x02, true, 0, {1, 2, 1, 15}},
        {"wall", 0, 0x04, false, 0, {1, 2, 1, 15}},
        {"near", 0, 0x08, true, 0, {3, 0, 2, 1}},
        {"nothing", 0, 0, true, 0, {1, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Druid& druid = Spawn<Druid>(60, 159);
        DruidAi& ai = static_cast<DruidAi&>(*druid.ai);
        ai.SetMode(c.mode);
        // A marker: if 99 is still in the ring afterwards, the event left the queue alone; if it
        // is missing, the queue was cleared, with or without new commands put in.
        ai.queue.Push(AiCommand::kRunState, 99, 5);
        ai.stateTimer = 77;
        // Drop-off and wall queue the same commands and differ only in the answer, so both the
        // answer and the ring have to be compared.
        EXPECT_EQ(ai.HandleEvent(c.events), c.answer);
        EXPECT_EQ(ai.mode, c.modeAfter);
        std::vector<uint16_t> ring;
        while (!ai.queue.Empty()) {
            const AiCommand command = ai.queue.Pop();
            ring.push_back(command.kind);
            ring.push_back(command.value);
        }
        EXPECT_EQ(ring, c.ring);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(DruidTest, PlansByModeThroughTheSharedPlanner) {
    Druid& druid = Spawn<Druid>(60, 159);
    AiBehavior& ai = *druid.ai;
    GameSrand(9);
    // The walk length, 300 to 499 frames, foreseen by seeding twice. The case of mode 0 must stay
    // first, as its plan has to take the first number after the second seeding.
    const uint16_t walk = uint16_t(GameRand() % 200 + 300);
    GameSrand(9);
    struct Case {
        uint8_t mode;
        std::vector<AiCommand> ring;
    } const cases[] = {
        {0, {{1, 3, walk}, {1, 2, 60}, {1, 15, 120}}},
        {1, {{1, 20, 180}, {1, 21, 120}}},
        {2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // This command must be gone after planning in modes 0 and 1, where the ring holds exactly
        // the plan, and must be the one left in mode 2.
        ai.queue.Push(AiCommand::kRunState, 99, 1);
        ai.SetMode(c.mode);
        ai.PlanCommands();
        if (c.mode > 1) {
            EXPECT_EQ(ai.queue.Count(), 1u) << "other modes leave the ring alone";
            ai.queue.Clear();
            continue;
        }
        ASSERT_EQ(ai.queue.Count(), c.ring.size());
        for (const AiCommand& want : c.ring) {
            // Popping checks the order of the plan and also leaves the ring empty for the next
            // case.
            const AiCommand got = ai.queue.Pop();
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.value, want.value);
            EXPECT_EQ(got.frames, want.frames);
        }
    }
}

} // namespace
