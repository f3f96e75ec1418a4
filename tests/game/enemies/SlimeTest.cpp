// The slime: its blobs stick where they land and hurt the heroine, each every other frame; it spits
// wherever it is but is heard only on screen; a plan is a patrol or a boil by the roll's parity; one
// hit ends it with the generic drop.
#include "game/enemies/Slime.h"

#include <gtest/gtest.h>

#include "game/enemies/SlimeParticles.h"
#include "game/world/GameTick.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

constexpr int32_t kFloorTop = 160; // px

class SlimeTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("slime.anm", BoxedSheet(36));
        Register("slime_particle.anm", BoxedSheet(2));
        MakeRoom();
        RemoveHeroine();
    }
    void TearDown() override {
        GameTick::Get().frameCounter = 0;
        EnemyWorld::TearDown();
    }
    // A slime as the factory makes it for its type.
    Slime& Make(int16_t x, int16_t y) {
        Slime& slime = Spawn<Slime>(x, y);
        slime.objectType = Slime::kType;
        return slime;
    }
    SlimeParticles& Blobs(int32_t x, int32_t y) {
        auto* blobs = new SlimeParticles(&env, room.get(), 7);
        blobs->SetPosition(FixedVec2{FixedFromInt(x), FixedFromInt(y)});
        return *blobs;
    }
    // One frame of the emitter with the game's frame counter moving on.
    void Tick(SlimeParticles& blobs) {
        blobs.Update();
        ++GameTick::Get().frameCounter;
    }
    int EffectCount() {
        int n = 0;
        for (Entity2D* e = room->lists[kEntityList_Effects].head; e; e = e->next)
            n += e->ownerList != nullptr;
        return n;
    }
};

TEST_F(SlimeTest, BlobsFlyUpFallAndStickWhereTheyLand) {
    SlimeParticles& blobs = Blobs(100, 151);
    EXPECT_EQ(room->lists[kEntityList_Effects].head, &blobs);
    EXPECT_EQ(blobs.hurt, 1);
    EXPECT_EQ(blobs.bounce, 1);
    Particles2D& set = *blobs.particles;
    // Slow, so they land before their lives end.
    set.velocityBox[0] = -kFixedOne / 2, set.velocityBox[2] = kFixedOne / 2;
    set.velocityBox[1] = -kFixedOne, set.velocityBox[3] = -kFixedOne / 2;
    Tick(blobs);
    ASSERT_EQ(set.LiveCount(), SlimeParticles::kCount);
    for (const Particle2D& p : set.particles) EXPECT_LT(p.velocity.y, 0); // on their way up
    // Slow blobs are down within 25 frames, before the shortest life ends.
    for (int i = 0; i < 25; ++i) Tick(blobs);
    ASSERT_EQ(set.LiveCount(), SlimeParticles::kCount);
    std::vector<Fixed> xs;
    for (const Particle2D& p : set.particles) xs.push_back(p.position.x);
    // They stay put (a sliver above the floor) for as long as they live.
    for (int i = 0; i < 10; ++i) {
        Tick(blobs);
        for (size_t k = 0; k < set.particles.size(); ++k) {
            const Particle2D& p = set.particles[k];
            if (p.lifetime == 0) continue;
            EXPECT_EQ(p.position.x, xs[k]);
            EXPECT_GE(p.position.y, FixedFromInt(kFloorTop - 4));
            EXPECT_LT(p.position.y, FixedFromInt(kFloorTop));
        }
    }
}

TEST_F(SlimeTest, ABlobAtAWallTurnsBackWhereItWas) {
    // The wall stands at x 192-207 from y 80 down in this room.
    Tiles tiles = FloorRow();
    for (int r = 5; r < 10; ++r) tiles[size_t(r * 16 + 12)] = kSolid;
    MakeRoom(tiles);
    SlimeParticles& blobs = Blobs(150, 120);
    Tick(blobs);
    Particle2D& p = blobs.particles->particles[0];
    p.position = FixedVec2{FixedFromInt(191), FixedFromInt(120)};
    p.velocity = FixedVec2{kFixedOne, 0};
    blobs.UpdateState();
    EXPECT_EQ(p.velocity.x, -kFixedOne);
    EXPECT_EQ(p.position.x, FixedFromInt(191));
}

TEST_F(SlimeTest, EachBlobHurtsOnAlternateFramesWhileItLives) {
    SlimeParticles& blobs = Blobs(100, 158);
    Tick(blobs);
    Particles2D& set = *blobs.particles;
    // Only blob 1 lives, lying at her feet.
    for (size_t k = 0; k < set.particles.size(); ++k)
        if (k != 1) set.Kill(set.particles[k]);
    set.particles[1].position = FixedVec2{FixedFromInt(100), FixedFromInt(158)};
    set.particles[1].velocity = FixedVec2{};
    PlaceHeroine(100, 159);
    for (uint32_t frame = 10; frame < 14; ++frame) {
        SCOPED_TRACE(frame);
        heroine.ClearReceivedAttacks();
        GameTick::Get().frameCounter = frame;
        blobs.UpdateState();
        EXPECT_EQ(heroine.receivedCount, frame % 2 == 1 ? 1 : 0);
    }
    // Gone, it hurts no more.
    heroine.ClearReceivedAttacks();
    set.Kill(set.particles[1]);
    GameTick::Get().frameCounter = 11;
    blobs.UpdateState();
    EXPECT_EQ(heroine.receivedCount, 0);
}

// Where the camera stands against the slime at x 100, and the state it is in.
TEST_F(SlimeTest, ItSpitsWhereverItIsButIsHeardOnlyOnScreen) {
    struct Case {
        const char* what;
        uint8_t state;
        bool onScreen;
        size_t boils, walks;
        int spits;
    } const cases[] = {
        {"boiling on screen", Slime::kState_Boil, true, 2, 0, 1},
        {"boiling off screen", Slime::kState_Boil, false, 0, 0, 1},
        {"walking on screen", EnemyBase::kState_Walk, true, 0, 1, 0},
        {"walking off screen", EnemyBase::kState_Walk, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.camera.position = FixedVec2{c.onScreen ? 0 : FixedFromInt(1000), 0};
        Slime& slime = Make(100, 159);
        slime.state = c.state;
        slime.forceEnter = 1;
        slime.ai->stateTimer = 1000;
        sounds.Take({Slime::kSound_Boil, Slime::kSound_Walk, Slime::kSound_Die});
        Frames(slime, 21);
        EXPECT_EQ(Played({Slime::kSound_Boil}).size(), c.boils);
        EXPECT_EQ(sounds.Take({Slime::kSound_Walk}).size(), c.walks);
        EXPECT_EQ(EffectCount(), c.spits);
        if (c.spits) {
            auto* blobs = dynamic_cast<SlimeParticles*>(room->lists[kEntityList_Effects].head);
            ASSERT_NE(blobs, nullptr);
            EXPECT_EQ(blobs->particles->depthKeyMin, uint8_t(slime.depth));
        }
        for (EntityList2D& list : room->lists) list.DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

TEST_F(SlimeTest, APlanIsAPatrolOrABoilByTheParityOfTheRoll) {
    Slime& slime = Make(100, 159);
    int boils = 0, patrols = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // The patrol's three rolls come first, then the one whose parity decides.
        GameSrand(seed);
        for (int i = 0; i < 3; ++i) GameRand();
        const bool boil = (GameRand() & 1) != 0;
        GameSrand(seed);
        slime.ai->queue.Clear();
        slime.ai->PlanCommands();
        AiCommandQueue& q = slime.ai->queue;
        if (boil) {
            ++boils;
            ASSERT_EQ(q.Count(), 2);
            const AiCommand test = q.Pop(), run = q.Pop();
            EXPECT_EQ(test.kind, AiCommand::kTestCondition);
            EXPECT_EQ(test.value, 0);
            EXPECT_EQ(run.value, Slime::kState_Boil);
            EXPECT_EQ(run.frames, SlimeAi::kBoilFrames);
        } else {
            ++patrols;
            ASSERT_EQ(q.Count(), 4);
            const AiCommand idle = q.Pop(), turn = q.Pop(), walk = q.Pop(), rest = q.Pop();
            EXPECT_EQ(idle.value, EnemyBase::kState_Idle);
            EXPECT_GE(idle.frames, 20);
            EXPECT_LE(idle.frames, 34);
            EXPECT_EQ(turn.value, EnemyBase::kState_Turn);
            EXPECT_EQ(turn.frames, 120);
            EXPECT_EQ(walk.value, EnemyBase::kState_Walk);
            EXPECT_GE(walk.frames, 150);
            EXPECT_LE(walk.frames, 164);
            EXPECT_EQ(rest.value, EnemyBase::kState_Idle);
            EXPECT_GE(rest.frames, 20);
            EXPECT_LE(rest.frames, 29);
        }
    }
    EXPECT_GT(boils, 0);
    EXPECT_GT(patrols, 0);
    // Another mode, or another type, plans nothing.
    slime.ai->queue.Clear();
    slime.ai->mode = 1;
    slime.ai->PlanCommands();
    EXPECT_TRUE(slime.ai->queue.Empty());
    slime.ai->mode = 0;
    slime.objectType = 38;
    slime.ai->PlanCommands();
    EXPECT_TRUE(slime.ai->queue.Empty());
}

TEST_F(SlimeTest, OneHitEndsItWithItsCryAndTheDeathClip) {
    Slime& slime = Make(100, 159);
    Frames(slime, 2);
    ASSERT_TRUE(Hit(slime, 1));
    sounds.Take({Slime::kSound_Boil, Slime::kSound_Walk, Slime::kSound_Die});
    Frames(slime, 2);
    EXPECT_EQ(slime.state, EnemyBase::kState_Dead);
    EXPECT_EQ(Played({Slime::kSound_Die}).size(), 1u);
    EXPECT_EQ(slime.Sequence(), &Slime::ClipOf(EnemyBase::kState_Dead));
    // Sixteen frames of four ticks, then removal.
    EXPECT_LT(Frames(slime, 100), 100);
    EXPECT_TRUE(Gone(slime));
}

TEST_F(SlimeTest, ItsLedgeProbeLooksEightPixelsBelow) {
    struct Case {
        const char* what;
        int32_t y; // of the probe point, px; the floor's top is at 160
        bool ledge;
    } const cases[] = {
        {"8 px above the floor: the floor is met", 152, true},
        {"9 px above it: nothing below", 151, false},
    };
    Tiles tiles(256, kOpen);
    for (int c = 0; c < 7; ++c) tiles[size_t(10 * 16 + c)] = kSolid; // the floor ends at x 111
    MakeRoom(tiles);
    Slime& slime = Make(100, 159);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(slime.IsLedgeAt(FixedFromInt(106), FixedFromInt(c.y), 0, false), c.ledge);
    }
}

} // namespace
