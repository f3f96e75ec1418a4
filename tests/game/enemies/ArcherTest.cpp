// The archer: it plans volleys only on her playfield, skips her when she is off its level or
// crouching, and its arrows stick in wood, glance off other walls and off her, then fade.
#include "game/enemies/Archer.h"

#include <gtest/gtest.h>

#include <set>

#include "game/player/PlayerHumanForm.h"
#include "tests/game/enemies/EnemyTestWorld.h"
#include "tools/qzTypesetWriter.h"

namespace {

using namespace enemy_test;

constexpr uint8_t kWood = 5; // tile id 37
constexpr int16_t kArcherX = 100, kArcherY = 159;

class ArcherTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("archer.anm", BoxedSheet(56));
        MakeRoom();
    }
    // The usual tiles plus a wood wall at column c.
    void WallAt(int c, uint8_t type) {
        Tiles t = FloorRow();
        for (int r = 0; r < 10; ++r) t[size_t(r * 16 + c)] = type;
        room = std::make_unique<Room>(t);
        qzTypesetWriter writer;
        writer.Add(qzTypesetWriter::Solid(7, 7));
        writer.Add({30, 8 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces, {}});
        writer.Add(qzTypesetWriter::Solid(25, 6));
        writer.Add({9, 0, {}});
        writer.Add(qzTypesetWriter::Solid(ArcherArrow::kStickTileId, 7));
        room->m_types = writer.Write();
        room->collision.Bind(room->m_layer.data(), uint32_t(room->m_layer.size()), room->m_types.data(),
                             uint32_t(room->m_types.size()), "room.lyr");
    }
    Archer& SpawnArcher(uint16_t type, bool facingLeft = false) {
        LevelObjectRecord r{};
        r.type = type;
        r.params[6] = facingLeft ? 0x10 : 0;
        r.x = kArcherX, r.y = kArcherY;
        auto* e = new Archer(&env, room.get(), r, nullptr);
        room->lists[kEntityList_Enemies].Append(e);
        return *e;
    }
    ArcherArrow& Arrow(int32_t x, int32_t y, Fixed vx) {
        auto* arrow = new ArcherArrow(&env, room.get(), &Archer::kHeavyArrow, 16);
        arrow->position = arrow->previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        arrow->velocity.x = vx;
        arrow->SetFlipX(vx < 0);
        room->lists[kEntityList_Projectiles].Append(arrow);
        return *arrow;
    }
    EntityList2D& Shots() { return room->lists[kEntityList_Projectiles]; }
};

// Off her playfield the plan is only a turn toward her and a wait; on it, volleys of the type's arrows.
TEST_F(ArcherTest, ShootsOnlyOnHerPlayfieldWithTheTypesDamage) {
    struct Case {
        uint16_t type;
        bool playfield;
        uint16_t damage;
    } const cases[] = {{19, true, 3}, {20, true, 1}, {19, false, 0}, {20, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.playfield);
        PlaceHeroine(kArcherX + 60, kArcherY);
        env.current = c.playfield ? room.get() : nullptr;
        Archer& archer = SpawnArcher(c.type, true);
        std::set<uint8_t> states;
        uint16_t damage = 0;
        for (int i = 0; i < 900; ++i) {
            Frames(archer, 1);
            states.insert(archer.state);
            for (Entity2D* e = Shots().head; e; e = e->next)
                damage = static_cast<ArcherArrow*>(e)->attack->damage;
            Shots().DeleteAll();
        }
        EXPECT_EQ(damage, c.damage);
        if (!c.playfield) {
            EXPECT_EQ(states, (std::set<uint8_t>{EnemyBase::kState_Idle, EnemyBase::kState_Turn}));
        } else {
            EXPECT_TRUE(states.count(Archer::kState_Draw));
            EXPECT_EQ(states.count(Archer::kState_QuickShoot), c.type == 20 ? 1u : 0u);
        }
        EXPECT_EQ(archer.flags & Entity2D::kFlag_FlipX, 0u) << "turned to her on the right";
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// The level check: more than 24 px above or below sends it waiting twice the parameter, a crouching
// heroine the parameter; level and standing, the volley goes on.
TEST_F(ArcherTest, LevelCheckSparesHerOffItsHeightOrCrouching) {
    struct Case {
        int dy;
        bool crouching;
        uint8_t state;
        uint16_t timer;
    } const cases[] = {{0, false, 0, 0},    {24, false, 0, 0}, {-24, false, 0, 0}, {25, false, 2, 40},
                       {-60, false, 2, 40}, {0, true, 2, 20},  {30, true, 2, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dy << " " << c.crouching);
        PlayerHumanForm her(&env, room.get(), PlayerHumanSetup{});
        her.position = FixedVec2{FixedFromInt(kArcherX + 40), FixedFromInt(kArcherY + c.dy)};
        her.state = c.crouching ? 22 : 2;
        env.heroine = &her;
        env.hasPlayer = true;
        Archer& archer = SpawnArcher(19);
        archer.ai->stateTimer = 7;
        EXPECT_EQ(archer.ai->EvaluateCondition(ArcherAi::kCondition_Level, 20), c.state);
        EXPECT_EQ(archer.ai->stateTimer, c.state ? c.timer : 7);
        room->lists[kEntityList_Enemies].DeleteAll();
        env.heroine = nullptr;
    }
}

TEST(ArcherArrowTest, BounceComesBackAtAQuarterOfItsWholePixelSpeed) {
    struct Case {
        Fixed vx, back;
    } const cases[] = {{16384, -4096}, {-16384, 4096}, {8192, -2048}, {20480, -5120},
                       {18000, -4096}, {4095, 0},      {4096, -1024}};
    for (const Case& c : cases) EXPECT_EQ(ArcherArrow::BounceSpeedX(c.vx), c.back) << c.vx;
}

// Into a wood wall it sticks and stays there; into any other wall it bounces back, spins and fades
// out within 120 frames.
TEST_F(ArcherTest, ArrowSticksInWoodAndBouncesOffOtherWalls) {
    struct Case {
        uint8_t wall;
        bool facingLeft;
        bool sticks;
    } const cases[] = {
        {kWood, false, true}, {kWood, true, true}, {kSolid, false, false}, {kSolid, true, false}};
    RemoveHeroine();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.wall) << " " << c.facingLeft);
        WallAt(c.facingLeft ? 4 : 11, c.wall);
        ArcherArrow& arrow = Arrow(120, 120, c.facingLeft ? -Archer::kArrowSpeed : Archer::kArrowSpeed);
        int frames = 0;
        bool bounced = false;
        while (!Gone(arrow) && frames < 300) {
            frames += Frames(arrow, 1);
            if (arrow.fadeCount != 0) bounced = true;
        }
        EXPECT_EQ(arrow.stuck, c.sticks ? 1 : 0);
        EXPECT_EQ(bounced, !c.sticks);
        EXPECT_EQ(Played({ArcherArrow::kSound_Reflect}).size(), c.sticks ? 0u : 1u);
        if (c.sticks) {
            EXPECT_FALSE(Gone(arrow)) << "stays in the wall while in view";
            const int32_t x = FixedToInt(arrow.position.x);
            EXPECT_TRUE(c.facingLeft ? x >= 80 && x < 90 : x > 165 && x < 176) << x;
            // Whatever the probe finds later, a stuck arrow never bounces.
            arrow.position.x += FixedFromInt(c.facingLeft ? 4 : -4);
            Frames(arrow, 20);
            EXPECT_EQ(arrow.fadeCount, 0);
        } else {
            EXPECT_TRUE(Gone(arrow));
            EXPECT_LT(frames, 100 + 121);
            EXPECT_EQ(arrow.alpha, 0);
        }
        for (EntityList2D& list : room->lists) list.DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

// On her it strikes once with its damage, then glances back at -1 px per frame.
TEST_F(ArcherTest, ArrowGlancesOffHer) {
    PlaceHeroine(150, 140);
    ArcherArrow& arrow = Arrow(120, 135, Archer::kArrowSpeed);
    arrow.attack->damage = 3;
    int frames = Frames(arrow, 12);
    EXPECT_EQ(frames, 12);
    ASSERT_NE(heroine.receivedHead, nullptr);
    EXPECT_EQ(heroine.receivedHead->damage, 3);
    EXPECT_EQ(arrow.fadeCount > 0, true);
    EXPECT_EQ(arrow.velocity.x < 0, true);
    EXPECT_EQ(arrow.acceleration.y, ArcherArrow::kBounceGravity);
}

} // namespace
