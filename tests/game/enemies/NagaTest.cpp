// The naga: it travels away from the side it faces, turns or leaps at drop-offs, dies in a burst of
// bones and is gone on the second frame of its death; and the hit it shares with other enemies.
#include "game/enemies/Naga.h"

#include <gtest/gtest.h>

#include <set>

#include "game/effects/DebrisBurst.h"
#include "game/enemies/EnemyTakeHitWhileAlive.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// Floor on row 10 in the columns given.
Tiles FloorColumns(std::initializer_list<std::pair<int, int>> spans) {
    Tiles t(256, kOpen);
    for (const auto& [from, to] : spans)
        for (int c = from; c <= to; ++c) t[size_t(10 * 16 + c)] = kSolid;
    return t;
}

// A room and where a naga stands in it, facing right (flip set) or left, and the answer expected.
struct RoomCase {
    const char* name;
    Tiles tiles;
    int16_t x;
    bool flip;
    bool expected;
};

class NagaTest : public EnemyWorld {
protected:
    // A naga at (x, 159) walking for a long time from its next update.
    Naga& Walker(int16_t x, bool flip) {
        Naga& naga = Spawn<Naga>(x, 159, flip);
        naga.ai->queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, 1000);
        return naga;
    }
};

TEST_F(NagaTest, FacingSetTravelsTowardIncreasingX) {
    struct Case {
        bool flip;
        int sign;
    } const cases[] = {{true, 1}, {false, -1}};
    MakeRoom();
    RemoveHeroine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flip);
        Naga& naga = Walker(100, c.flip);
        const Fixed x0 = naga.position.x;
        Frames(naga, 30);
        ASSERT_EQ(naga.state, EnemyBase::kState_Walk);
        EXPECT_EQ(int16_t(naga.walkSpeed), naga.fast ? Naga::kFastSpeed : Naga::kSlowSpeed);
        EXPECT_EQ((naga.velocity.x > 0 ? 1 : -1), c.sign);
        EXPECT_EQ((naga.position.x > x0 ? 1 : -1), c.sign);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// Each walk may change the gait, the likelier the longer it has lasted; the tenth walk always does.
TEST_F(NagaTest, AGaitLastsAtMostTenWalks) {
    MakeRoom();
    RemoveHeroine();
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        GameSrand(seed);
        Naga& naga = Spawn<Naga>(100, 159);
        int longest = 0, run = 0;
        for (int walk = 0; walk < 40; ++walk) {
            const uint8_t before = naga.fast;
            naga.state = EnemyBase::kState_Walk;
            naga.forceEnter = 1;
            naga.ai->stateTimer = 1000;
            Frames(naga, 1);
            run = naga.fast == before ? run + 1 : 0;
            EXPECT_EQ(naga.gaitWalks, run);
            EXPECT_EQ(int16_t(naga.walkSpeed), naga.fast ? Naga::kFastSpeed : Naga::kSlowSpeed);
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, Naga::kMaxGaitWalks);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// The wall at x 192-207 stops a naga coming from the left only when it travels that way.
TEST_F(NagaTest, TheWallTestLooksWhereItTravels) {
    struct Case {
        bool flip;
        bool turns;
    } const cases[] = {{true, true}, {false, false}};
    Tiles tiles = FloorRow();
    for (int r = 5; r < 10; ++r) tiles[size_t(r * 16 + 12)] = kSolid;
    MakeRoom(tiles);
    RemoveHeroine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flip);
        Naga& naga = Walker(180, c.flip);
        int frames = 0;
        while (naga.state != EnemyBase::kState_Turn && frames < 60) frames += Frames(naga, 1);
        EXPECT_EQ(naga.state == EnemyBase::kState_Turn, c.turns);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

TEST_F(NagaTest, LeapIsBlockedWithoutGroundOrHeadroomAlongItsWay) {
    Tiles roofed = FloorColumns({{0, 7}, {10, 15}});
    roofed[size_t(9 * 16 + 9)] = kSolid; // x 144-159, y 144-159: 32 px on, 8 px up
    Tiles walled = FloorColumns({{0, 7}, {10, 15}});
    walled[size_t(9 * 16 + 11)] = kSolid; // where it would land, 4 px up
    const RoomCase cases[] = {
        {"ground 64 px on", FloorColumns({{0, 7}, {10, 15}}), 112, true, false},
        {"no ground 64 px on", FloorColumns({{0, 7}}), 112, true, true},
        {"no headroom on the way", roofed, 112, true, true},
        {"no room where it lands", walled, 112, true, true},
        {"facing clear: the other way", FloorColumns({{0, 6}, {9, 15}}), 160, false, false},
        {"facing clear, nothing there", FloorColumns({{9, 15}}), 160, false, true},
    };
    RemoveHeroine();
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        room = std::make_unique<Room>(c.tiles);
        Naga& naga = Spawn<Naga>(c.x, 159, c.flip);
        EXPECT_EQ(naga.IsLeapBlocked(), c.expected);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// At a drop-off without ground 64 px on it turns, whatever the dice say; with ground there it coils
// and leaps about half the time, then lands and walks on.
TEST_F(NagaTest, AtADropOffWithoutGroundAheadItAlwaysTurns) {
    // Expected: it can leap.
    const RoomCase cases[] = {{"nothing on", FloorColumns({{0, 7}}), 80, true, false},
                              {"ground 64 px on", FloorColumns({{0, 7}, {10, 15}}), 80, true, true}};
    RemoveHeroine();
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        room = std::make_unique<Room>(c.tiles);
        std::multiset<uint8_t> choices;
        bool leapedAndLanded = false;
        for (uint32_t seed = 1; seed <= 16; ++seed) {
            GameSrand(seed);
            Naga& naga = Walker(c.x, c.flip);
            int frames = 0;
            while (naga.state != EnemyBase::kState_Turn && naga.state != Naga::kState_Coil && frames < 200)
                frames += Frames(naga, 1);
            choices.insert(naga.state);
            EXPECT_LT(FixedToInt(naga.position.x), 128) << "stopped at the edge, seed " << seed;
            if (naga.state == Naga::kState_Coil) {
                std::vector<uint8_t> order{naga.state};
                for (int i = 0; i < 200 && !Gone(naga); ++i) {
                    Frames(naga, 1);
                    if (order.back() != naga.state) order.push_back(naga.state);
                }
                const std::vector<uint8_t> leap{Naga::kState_Coil, Naga::kState_Leap, Naga::kState_Land,
                                                EnemyBase::kState_Walk};
                leapedAndLanded |= std::equal(leap.begin(), leap.end(), order.begin(),
                                              order.begin() + std::min(order.size(), leap.size())) &&
                                   order.size() >= leap.size();
                EXPECT_GE(FixedToInt(naga.position.x), 160) << "landed across, seed " << seed;
            }
            room->lists[kEntityList_Enemies].DeleteAll();
        }
        EXPECT_EQ(choices.size(), 16u);
        if (c.expected) {
            EXPECT_GT(choices.count(Naga::kState_Coil), 0u);
            EXPECT_GT(choices.count(EnemyBase::kState_Turn), 0u);
            EXPECT_TRUE(leapedAndLanded);
        } else {
            EXPECT_EQ(choices.count(EnemyBase::kState_Turn), 16u);
        }
    }
}

// Killed: bones fly from 8 px above it at its depth, it is gone on the second frame of its death and
// takes no more hits.
TEST_F(NagaTest, DiesInBonesAndIsGoneOnTheSecondFrame) {
    const std::vector<int32_t> kBones{Naga::kSound_Bones};
    MakeRoom();
    RemoveHeroine();
    Naga& naga = Spawn<Naga>(100, 159);
    Frames(naga, 3);
    ASSERT_TRUE(Hit(naga, 2));
    Frames(naga, 1);
    ASSERT_EQ(naga.state, EnemyBase::kState_Dead);
    EXPECT_FALSE(Gone(naga));
    EXPECT_FALSE(Hit(naga, 1));
    DebrisBurst* bones = nullptr;
    for (Entity2D* e = room->lists[kEntityList_Effects].head; e; e = e->next)
        if (auto* b = dynamic_cast<DebrisBurst*>(e)) bones = b;
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->pieceCount, Naga::kBonesCount);
    EXPECT_EQ(bones->position, (FixedVec2{naga.position.x, naga.position.y - FixedFromInt(8)}));
    EXPECT_EQ(bones->depth, naga.depth);
    EXPECT_EQ(Frames(naga, 5), 1);
    EXPECT_TRUE(Gone(naga));
    EXPECT_EQ(naga.deathFrames, 2);
    EXPECT_EQ(Played(kBones).size(), 2u) << "once a frame of its death";
}

// The hit of enemies that die by their own state: damage and the cry while alive, nothing at 0 health.
TEST_F(NagaTest, TheSharedHitCountsOnlyWhileAlive) {
    const std::vector<int32_t> kCries{212, 213};
    struct Case {
        uint16_t health;
        uint16_t healthAfter;
        size_t cries;
    } const cases[] = {{2, 1, 1}, {1, 0, 1}, {0, 0, 0}};
    MakeRoom();
    RemoveHeroine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Naga& naga = Spawn<Naga>(100, 159);
        naga.health = c.health;
        AttackRecord hit(AttackRecord::kKind_PikeBall, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1);
        EnemyTakeHitWhileAlive(naga, hit);
        EXPECT_EQ(naga.health, c.healthAfter);
        EXPECT_EQ(Played(kCries).size(), c.cries);
        EXPECT_EQ(naga.blendFrames > 0, c.cries > 0);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

} // namespace
