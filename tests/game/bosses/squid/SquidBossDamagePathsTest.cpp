// The squid's damaging paths: its walking and charging speeds, a charge that meets a wall, what its
// leap, landing, charge and idle touch deals, and the defeat from the leap off to the sink.
#include "game/bosses/squid/SquidBoss.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/RoomFlagTable.h"
#include "game/effects/HeldBurst.h"
#include "game/effects/PopcornExplosion.h"
#include "game/progress/AchievementTable.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;
using Q = SquidBoss::SquidState;

constexpr Fixed kPx = kFixedOne;

// A heroine that keeps every attack offered to her.
class Target : public entity_test::BoxEntity {
public:
    using BoxEntity::BoxEntity;
    bool CanBeHit(const AttackRecord& record) override {
        offered.push_back(record);
        return true;
    }
    std::vector<AttackRecord> offered;
};

class SquidBossDamagePathsTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("boss_squid.anm", BoxedSheet(60));
        Register("tastymeal.an4", BoxedSheet(9));
        RegisterScene("master_boss_palette_2.scn");
        AchievementTable::Init(nullptr, 0);
    }
    void TearDown() override {
        if (room)
            for (EntityList2D& list : room->lists) list.DeleteAll();
        env.ProcessDeleteQueue();
        EnemyWorld::TearDown();
        AchievementTable::Shutdown();
    }
    // The boss runs the states in order from its next frame.
    static void Queue(SquidBoss& boss, std::initializer_list<std::pair<uint8_t, uint16_t>> states) {
        boss.ai->queue.Clear();
        for (const auto& [s, frames] : states) boss.ai->queue.Push(AiCommand::kRunState, s, frames);
        boss.ai->stateTimer = 0;
    }
    void Step(SquidBoss& boss) {
        boss.Update();
        env.flags.Sweep();
    }
    // She stands where the boss is.
    void Touch(const SquidBoss& boss) {
        target.layer = room.get();
        target.Place(FixedToInt(boss.position.x), FixedToInt(boss.position.y));
        env.heroine = &target;
    }

    Target target{nullptr, nullptr};
};

TEST_F(SquidBossDamagePathsTest, ItWalksAtItsPaceAndChargesAtElevenPixels) {
    MakeRoom();
    struct Case {
        uint8_t state;
        bool facingLeft;
        Fixed speed;
    } const cases[] = {
        // 2 px toward its facing, then the walking's own 0.1875 px back toward 0.5 px.
        {EnemyBase::kState_Walk, false, 7424},
        {EnemyBase::kState_Walk, true, -7424},
        {Q::kState_Charge, false, 11 * kPx},
        {Q::kState_Charge, true, -11 * kPx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state) * 10 + c.facingLeft);
        SquidBoss& boss = Spawn<SquidBoss>(128, 159, c.facingLeft);
        boss.squidAi->mode = SquidBossAi::kMode_Fight;
        Step(boss);
        Queue(boss, {{c.state, 1000}, {EnemyBase::kState_Idle, 1000}});
        for (int f = 0; f < 3; ++f) {
            const Fixed x = boss.position.x;
            Step(boss);
            ASSERT_EQ(boss.state, c.state);
            EXPECT_EQ(boss.velocity.x, c.speed) << "frame " << f;
            if (f > 0) {
                EXPECT_EQ(boss.position.x - x, c.speed) << "frame " << f;
            }
        }
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(SquidBossDamagePathsTest, AChargeIntoAWallEndsWithTheStompUnlessTheBossIsBeaten) {
    // A wall at x 192-207 on the floor.
    Tiles tiles = FloorRow();
    for (int row = 0; row < 10; ++row) tiles[size_t(row * 16 + 12)] = kSolid;
    MakeRoom(tiles);
    struct Case {
        uint8_t mode;
        bool ends;
    } const cases[] = {{SquidBossAi::kMode_Fight, true}, {SquidBossAi::kMode_Beaten, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        SquidBoss& boss = Spawn<SquidBoss>(100, 159);
        Step(boss);
        Queue(boss, {{Q::kState_Charge, 10000}, {EnemyBase::kState_Turn, 120}});
        boss.squidAi->mode = c.mode;
        Played({SquidBoss::kSound_Stomp});
        // It meets the wall after about 90 px at 11 px a frame.
        int frames = 0;
        while (boss.state != EnemyBase::kState_Turn && frames < 12) {
            Step(boss);
            ++frames;
        }
        if (c.ends) {
            EXPECT_LT(FixedToInt(boss.position.x), 192) << "the wall holds it";
            EXPECT_EQ(boss.state, EnemyBase::kState_Turn);
            EXPECT_EQ(Played({SquidBoss::kSound_Stomp}).size(), 1u);
        } else {
            EXPECT_EQ(boss.state, Q::kState_Charge) << "still pressing on";
            EXPECT_TRUE(Played({SquidBoss::kSound_Stomp}).empty());
        }
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(SquidBossDamagePathsTest, ItsTouchHurtsByWhatItIsDoing) {
    MakeRoom();
    // The states run in order on one boss, a frame each; the touch of the last is checked. The leap's
    // knock-back kind stays until the landing takes it back; the plain touch keeps the enemy kind.
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, int32_t>> states; // state, y in px
        uint32_t kind;
        uint16_t damage;
    } const cases[] = {
        {"idle", {{EnemyBase::kState_Idle, 159}}, AttackRecord::kKind_EnemyContact, 1},
        {"charge", {{Q::kState_Charge, 159}}, AttackRecord::kKind_EnemyContact, 2},
        {"leap", {{Q::kState_Leap, 60}}, AttackRecord::kKind_Ramming, 2},
        {"leap, land", {{Q::kState_Leap, 60}, {Q::kState_Land, 159}}, AttackRecord::kKind_HairWhip, 1},
        {"leap, land, idle",
         {{Q::kState_Leap, 60}, {Q::kState_Land, 159}, {EnemyBase::kState_Idle, 159}},
         AttackRecord::kKind_HairWhip,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SquidBoss& boss = Spawn<SquidBoss>(128, 159);
        Step(boss);
        for (const auto& [s, y] : c.states) {
            boss.position = boss.previousPosition = FixedVec2{128 * kPx, y * kPx};
            boss.velocity = FixedVec2{};
            Queue(boss, {{s, 1000}});
            // A touch of the plain kind holds the boss still for 4 frames after it lands.
            for (int i = 0; i < 6 && boss.state != s; ++i) Step(boss);
            ASSERT_EQ(boss.state, s);
            boss.position = boss.previousPosition = FixedVec2{128 * kPx, y * kPx};
            Touch(boss);
            target.offered.clear();
            target.ClearReceivedAttacks();
            Step(boss);
            ASSERT_EQ(boss.state, s);
        }
        ASSERT_FALSE(target.offered.empty()) << "she stands in its touch";
        const AttackRecord& r = target.offered.back();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.damage, c.damage);
        EXPECT_EQ(r.source, boss.position);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(SquidBossDamagePathsTest, TheDefeatLeapsOffFallsBackQuakesBurstsAndSinks) {
    MakeRoom();
    SquidBoss& boss = Spawn<SquidBoss>(128, 159, false, 5);
    Step(boss);
    boss.squidAi->mode = SquidBossAi::kMode_Fight;
    Queue(boss, {{EnemyBase::kState_Idle, 1000}});
    Step(boss);
    ASSERT_TRUE(Hit(boss, 200, AttackRecord::kKind_Lightning));
    Step(boss); // the blow: mode 4, pattern 6 queued
    EXPECT_EQ(boss.health, 0);
    EXPECT_EQ(boss.squidAi->mode, SquidBossAi::kMode_Beaten);
    if (boss.state != Q::kState_LeapOff) Step(boss);
    ASSERT_EQ(boss.state, Q::kState_LeapOff);

    // 28: up at 13 px a frame through everything; on frame 1 the parts hide and the landing point goes out.
    Played({SquidBoss::kSound_DeepBoom, SquidBoss::kSound_ScreenClear});
    bool hid = false, posted = false;
    for (int f = 0; f < 6; ++f) {
        const Fixed y = boss.position.y;
        Step(boss);
        hid = hid || env.flags.GetVisible(SquidBoss::kBank_Points, SquidBoss::kEntry_HideParts);
        posted = posted || env.flags.GetVisible(SquidBoss::kBank_Points, SquidBoss::kEntry_Landed);
        EXPECT_EQ(boss.state, Q::kState_LeapOff);
        EXPECT_EQ(boss.gravity, 0);
        EXPECT_EQ(boss.velocity.y, -13 * kPx);
        EXPECT_EQ(boss.tileProbe.filter.value, 0u);
        if (f > 0) {
            EXPECT_EQ(boss.position.y - y, -13 * kPx);
        }
    }
    EXPECT_TRUE(hid);
    EXPECT_TRUE(posted);
    // The script (or its long time limit) ends the leap off.
    boss.ai->stateTimer = 0;
    Step(boss);
    ASSERT_EQ(boss.state, Q::kState_FallBack);
    // 29: gravity back, straight down to the floor, then it ends.
    int fall = 0;
    while (boss.state == Q::kState_FallBack && fall < 200) {
        EXPECT_EQ(boss.gravity, 8192);
        EXPECT_EQ(boss.airWalkGravity, 2048);
        EXPECT_EQ(boss.velocity.x, 0);
        EXPECT_EQ(boss.tileProbe.filter.value, SquidBoss::kTileClasses);
        Step(boss);
        ++fall;
    }
    ASSERT_EQ(boss.state, Q::kState_Quake);
    EXPECT_EQ(FixedToInt(boss.position.x), 128);
    EXPECT_EQ(FixedToInt(boss.position.y), 159) << "back on the floor";
    // 30: a boom on its first frame, 60 frames in all; 31: the burst runs for 240 under the boss. A
    // frame of a state is a step that ends in it (the next state is taken at the start of a step).
    uint32_t quake = 0, burst = 0; // the frame counts each state reached
    for (int i = 0; i < 400; ++i) {
        if (boss.state == Q::kState_Quake) quake = boss.framesInState;
        if (boss.state == Q::kState_Burst) burst = boss.framesInState;
        Step(boss);
        if (boss.state == Q::kState_Quake) {
        } else if (boss.state == Q::kState_Burst) {
            ASSERT_NE(boss.burst, nullptr);
            EXPECT_EQ(boss.burst->particles->rate, SquidBoss::kBurstRate);
            // Placed during the run, before the floor pushes back the frame's 2 px of gravity.
            EXPECT_EQ(boss.burst->position.x, boss.position.x);
            EXPECT_NEAR(boss.burst->position.y, boss.position.y + 5 * kPx, 2 * kPx);
        } else {
            break;
        }
    }
    EXPECT_EQ(quake, 60u) << "its limit";
    EXPECT_EQ(burst, 240u) << "its limit";
    EXPECT_EQ(Played({SquidBoss::kSound_DeepBoom}).size(), 1u);
    // 35: the burst stops, the screen-clear sound, up at 6 px a frame slowing by 0.5, gone on frame 180.
    ASSERT_EQ(boss.state, Q::kState_Sink);
    EXPECT_EQ(boss.burst->particles->rate, 0);
    EXPECT_EQ(Played({SquidBoss::kSound_ScreenClear}).size(), 1u);
    EXPECT_EQ(boss.tileProbe.filter.value, 0u);
    EXPECT_EQ(boss.gravity, 2048);
    EXPECT_EQ(boss.airWalkGravity, 2048);
    uint32_t sank = 0;
    for (int i = 0; i < 400 && !Gone(boss); ++i) {
        sank = boss.framesInState;
        boss.Update();
    }
    EXPECT_TRUE(Gone(boss));
    EXPECT_EQ(sank, 180u) << "its frame 180 removes it";
}

} // namespace
