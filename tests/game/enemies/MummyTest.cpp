// The mummy: the heroine close by sets off a wind-up and a lunge that rams; the ram stays on its touch
// until the next stand; it dies standing under a burst that finishes after it has gone.
#include "game/enemies/Mummy.h"

#include <gtest/gtest.h>

#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

class MummyTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        MakeRoom();
    }
    HeldBurst<PopcornExplosion>* Burst() {
        for (Entity2D* e = room->lists[kEntityList_Effects].head; e; e = e->next)
            if (auto* b = dynamic_cast<HeldBurst<PopcornExplosion>*>(e)) return b;
        return nullptr;
    }
};

TEST_F(MummyTest, ConstructionHitsForThreeAndHoldsAnIdleBurst) {
    RemoveHeroine();
    Mummy& mummy = Spawn<Mummy>(100, 159);
    EXPECT_EQ(mummy.health, 4);
    EXPECT_EQ(mummy.flammable, 1);
    EXPECT_EQ(mummy.contactAttack.damage, 3);
    EXPECT_EQ(mummy.contactAttack.kind, AttackRecord::kKind_EnemyContact);
    EXPECT_EQ(mummy.spawnInEffect, nullptr);
    ASSERT_NE(mummy.burst, nullptr);
    EXPECT_EQ(Burst(), mummy.burst);
    EXPECT_EQ(mummy.burst->particles->rate, 0);
    EXPECT_EQ(mummy.burst->particles->capacity, PopcornExplosion::kCount);
    Mummy& scripted = Spawn<Mummy>(60, 159, false, 5);
    EXPECT_NE(scripted.spawnInEffect, nullptr);
}

// She stands close behind a walking mummy: it turns, stands, winds up and lunges; the lunge's touch
// rams (kind 9) and stays so through the walk that follows, until the first frame of the next stand.
TEST_F(MummyTest, TheRamLastsFromTheLungeToTheNextStandsFirstFrame) {
    const std::vector<int32_t> kSounds{Mummy::kSound_WindUp, Mummy::kSound_Lunge};
    PlaceHeroine(90, 159); // 10 px to its left, touching; it faces right
    Mummy& mummy = Spawn<Mummy>(100, 159);
    struct Frame {
        uint8_t state;
        uint32_t inState;
        uint32_t kind;
        uint16_t damage;
    };
    std::vector<Frame> log;
    std::vector<uint8_t> order;
    for (int i = 0; i < 400 && !Gone(mummy); ++i) {
        Frames(mummy, 1);
        log.push_back(
            {mummy.state, mummy.framesInState - 1, mummy.contactAttack.kind, mummy.contactAttack.damage});
        if (order.empty() || order.back() != mummy.state) order.push_back(mummy.state);
    }
    // Turn to her, stand, wind up, lunge, then the patrol's walk meets her again and stands.
    ASSERT_GE(order.size(), 6u);
    const std::vector<uint8_t> expected{EnemyBase::kState_Turn, EnemyBase::kState_Idle,
                                        Mummy::kState_WindUp,   EnemyBase::kState_Attack,
                                        EnemyBase::kState_Walk, EnemyBase::kState_Idle};
    auto first = std::search(order.begin(), order.end(), expected.begin(), expected.end());
    ASSERT_NE(first, order.end());
    // From the lunge's first frame to the next stand's first frame the touch is kind 9.
    bool ramming = false;
    int lunges = 0;
    for (size_t i = 1; i < log.size(); ++i) {
        const Frame& f = log[i];
        if (f.state == EnemyBase::kState_Attack && log[i - 1].state != EnemyBase::kState_Attack) {
            ramming = true;
            ++lunges;
        }
        if (f.state == EnemyBase::kState_Idle && log[i - 1].state != EnemyBase::kState_Idle) ramming = false;
        EXPECT_EQ(f.kind, ramming ? AttackRecord::kKind_Ramming : AttackRecord::kKind_EnemyContact) << i;
        EXPECT_EQ(f.damage, 3);
    }
    EXPECT_GE(lunges, 1);
    const std::vector<int32_t> sounds = Played(kSounds);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), Mummy::kSound_WindUp), lunges);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), Mummy::kSound_Lunge), lunges);
    // She was rammed: the record she holds is the lunge's.
    bool rammed = false;
    for (AttackRecord* r = heroine.receivedHead; r; r = r->next)
        rammed |= r->kind == AttackRecord::kKind_Ramming;
    EXPECT_TRUE(rammed);
}

// Killed, it turns about, howls and drops on its second frame, cannot be hit, and goes after 120
// frames; the burst it held crackles on alone and then deletes itself.
TEST_F(MummyTest, DiesStandingAndItsBurstOutlivesIt) {
    const std::vector<int32_t> kHowl{Mummy::kSound_Howl};
    RemoveHeroine();
    struct CountingMummy : Mummy {
        using Mummy::Mummy;
        void DropItem() override { ++drops; }
        int drops = 0;
    };
    CountingMummy& mummy = Spawn<CountingMummy>(100, 159);
    Frames(mummy, 3);
    const uint32_t facing = mummy.flags & Entity2D::kFlag_FlipX;
    ASSERT_TRUE(Hit(mummy, 4));
    Frames(mummy, 1);
    EXPECT_EQ(mummy.state, Mummy::kState_Dying);
    EXPECT_NE(mummy.flags & Entity2D::kFlag_FlipX, facing);
    EXPECT_EQ(mummy.ai->stateTimer, 600);
    EXPECT_FALSE(Hit(mummy, 1)) << "no hits while dying";
    HeldBurst<PopcornExplosion>* burst = mummy.burst;
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->particles->rate, Mummy::kBurstRate);
    Frames(mummy, 1);
    EXPECT_EQ(Played(kHowl).size(), 1u);
    EXPECT_EQ(mummy.drops, 1);
    mummy.position.x += FixedFromInt(3);
    const int ran = Frames(mummy, 200);
    EXPECT_EQ(ran, 119) << "gone on the frame 120 frames into its death";
    EXPECT_EQ(burst->position, mummy.position);
    EXPECT_EQ(mummy.drops, 1);
    for (int i = 0; i < 10; ++i) burst->Update();
    ASSERT_GT(burst->particles->LiveCount(), 0u);
    env.deleteQueue.DeleteAll(); // the mummy is deleted
    ASSERT_EQ(Burst(), burst);
    EXPECT_EQ(burst->particles->rate, 0);
    EXPECT_EQ(burst->selfDelete, 1);
    EXPECT_GT(burst->particles->LiveCount(), 0u) << "its puffs are still in the air";
    int frames = 0;
    while (burst->ownerList == &room->lists[kEntityList_Effects] && frames < 600) {
        burst->Update();
        ++frames;
    }
    EXPECT_LT(frames, 600);
    EXPECT_TRUE(Gone(*burst)) << "it deletes itself once its puffs are gone";
}

} // namespace
