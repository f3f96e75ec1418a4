// The scarecrow: its three plans and the guard, the shooter's row, the shooter firing only near the
// view while the lobber always throws, the bolt passing over tiles of id 37, the bomb's arc, burst and
// burn window, and the drop at the killing hit.
#include "game/enemies/Scarecrow.h"

#include <gtest/gtest.h>

#include "game/effects/PopcornExplosion.h"
#include "tests/game/enemies/FlierTestWorld.h"

namespace {

using namespace enemy_test;

// Counts its drops and notes the state it dropped in.
class CountingScarecrow : public Scarecrow {
public:
    using Scarecrow::Scarecrow;
    // The latest call overwrites dropClipEnded, so the flag tells a drop made during the hit from
    // one made once the death clip has run out. The base DropItem is not called, so nothing is
    // really dropped.
    void DropItem() override {
        ++drops;
        dropClipEnded = Sequence() == &kDeath && Ended();
    }
    int drops = 0;
    bool dropClipEnded = false;
};

class ScarecrowTest : public FlierWorld {
protected:
    // The base world has to be set up before its room is built. The heroine is taken out so that
    // she cannot steer a scarecrow or soak up a shot unless a test places her on purpose.
    void SetUp() override {
        FlierWorld::SetUp();
        MakeFlierRoom();
        RemoveHeroine();
    }
    // T lets a test spawn a subclass such as CountingScarecrow through the same path. The fixed
    // false is the facing-left argument, so a scarecrow made here starts out facing right.
    template <class T = Scarecrow>
    T& Make(uint16_t type, int16_t x = 100, int16_t y = 159, uint8_t byte3 = 0) {
        return SpawnTyped<T>(type, x, y, false, byte3);
    }
    EntityList2D& Shots() { return room->lists[kEntityList_Projectiles]; }
    // A bomb that burst at (x, y) px, its flames showing.
    ScarecrowBomb& BurstBomb(int32_t x, int32_t y) {
        // Calling Expire directly skips the flight, so the impact point is exactly the one asked
        // for. Both positions are set alike so that no leftover movement from the origin is seen
        // in the first frame. The bomb joins the projectile list, and clearing that list cleans it
        // up.
        auto* bomb = new ScarecrowBomb(&env, room.get(), AnimatedEntity2D::kRowFromSequence);
        bomb->position = bomb->previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        Shots().Append(bomb);
        bomb->Expire();
        return *bomb;
    }
};

TEST_F(ScarecrowTest, EachKindPlansItsOwnCycle) {
    struct Case {
        uint16_t type;
        uint8_t byte3;
        std::vector<uint8_t> states; // the first states, facing her already
    } const cases[] = {
        {Scarecrow::kType_Walker, 0, {EnemyBase::kState_Turn, EnemyBase::kState_Walk}},
        {Scarecrow::kType_Lobber,
         0,
         {Scarecrow::kState_WindUp, Scarecrow::kState_Hold, Scarecrow::kState_Throw}},
        {Scarecrow::kType_Shooter,
         0,
         {Scarecrow::kState_Rise, Scarecrow::kState_Aim, Scarecrow::kState_Fire}},
        {Scarecrow::kType_Shooter, 1, {Scarecrow::kState_Guard}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << int(c.byte3));
        Scarecrow& s = Make(c.type, 100, 159, c.byte3);
        // She stands 60 px to the right, the side a new scarecrow faces.
        PlaceHeroine(160, 159); // in front of it: no turns to face her
        EXPECT_EQ(s.health, c.byte3 ? 1 : Scarecrow::kHealth);
        std::vector<uint8_t> seen;
        // Running frame by frame and noting a state when it differs from the last one records the
        // order of the plan and ignores how long each state lasts. The loop stops once enough
        // states are seen; a scarecrow that gets stuck runs into the 400 frame cap and fails on
        // the shorter list.
        for (int i = 0; i < 400 && seen.size() < c.states.size(); ++i) {
            Frames(s, 1);
            if (seen.empty() || seen.back() != s.state) seen.push_back(s.state);
        }
        EXPECT_EQ(seen, c.states);
        room->lists[kEntityList_Enemies].DeleteAll();
        Shots().DeleteAll();
    }
}

TEST_F(ScarecrowTest, OnlyTheShooterDrawsInRowTwo) {
    struct Case {
        uint16_t type;
        uint8_t row;
    } const cases[] = {{Scarecrow::kType_Lobber, 1},
                       {Scarecrow::kType_Shooter, Scarecrow::kShooterRow},
                       {Scarecrow::kType_Walker, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Scarecrow& s = Make(c.type);
        // The row is read after two updates, so it is the one the running behaviour leaves in
        // place and not just the one set at construction.
        Frames(s, 2);
        EXPECT_EQ(s.paletteRow, c.row);
        room->lists[kEntityList_Enemies].DeleteAll();
    }
}

// Box 0 spans x -6..6 about the position; the view is x 0-255.
TEST_F(ScarecrowTest, TheShooterFiresOnlyNearTheViewTheLobberAlways) {
    // The margin is 100 px on both sides, measured from the near edge of the box. At x 362 the box
    // starts at 356, 100 px past the view's end at 256, and the shooter fires; at 363 it does not.
    // On the left, x -106 puts the box's right edge at -100 and still fires, while -107 does not.
    // The lobber at 600 is far beyond either limit and throws all the same.
    struct Case {
        uint16_t type;
        uint8_t state;
        int16_t x;
        int shots;
    } const cases[] = {
        {Scarecrow::kType_Shooter, Scarecrow::kState_Fire, 100, 1},
        {Scarecrow::kType_Shooter, Scarecrow::kState_Fire, 356 + 6, 1},
        {Scarecrow::kType_Shooter, Scarecrow::kState_Fire, 357 + 6, 0},
        {Scarecrow::kType_Shooter, Scarecrow::kState_Fire, -100 - 6, 1},
        {Scarecrow::kType_Shooter, Scarecrow::kState_Fire, -101 - 6, 0},
        {Scarecrow::kType_Lobber, Scarecrow::kState_Throw, 100, 1},
        {Scarecrow::kType_Lobber, Scarecrow::kState_Throw, 600, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.x);
        Scarecrow& s = Make(c.type, c.x, 159);
        Put(s, c.state);
        // Reading the played sounds also clears them, so this discarded call keeps earlier bolts
        // out of the count made below.
        Played({Scarecrow::kSound_Bolt});
        const uint32_t shotFrame =
            c.state == Scarecrow::kState_Fire ? Scarecrow::kFireFrame : Scarecrow::kThrowFrame;
        // Frames of the state count from 0: after shotFrame updates the shot's frame has not run
        // yet, and the single update that follows runs it.
        Frames(s, int(shotFrame));
        EXPECT_EQ(Shots().count, 0u) << "not before its frame";
        Frames(s, 1);
        EXPECT_EQ(int(Shots().count), c.shots);
        if (c.state == Scarecrow::kState_Fire) {
            EXPECT_EQ(Played({Scarecrow::kSound_Bolt}).size(), size_t(c.shots));
            EXPECT_EQ(CountOf<ScarecrowBolt>(Shots()), c.shots);
        } else {
            // Both lobber rows expect a throw, so the count is fixed at one here.
            EXPECT_EQ(CountOf<ScarecrowBomb>(Shots()), 1);
        }
        // Another 30 frames pass the shot frame by, which would expose a shot repeated on each
        // later frame.
        Frames(s, 30);
        EXPECT_EQ(int(Shots().count), c.shots) << "one shot per state";
        room->lists[kEntityList_Enemies].DeleteAll();
        Shots().DeleteAll();
    }
}

TEST_F(ScarecrowTest, AShotLeavesFromItsHandInItsFacing) {
    struct Case {
        uint8_t state;
        bool facingLeft;
        int32_t ahead, above;
    } const cases[] = {{Scarecrow::kState_Fire, false, 22, 22},
                       {Scarecrow::kState_Fire, true, 22, 22},
                       {Scarecrow::kState_Throw, false, 12, 27},
                       {Scarecrow::kState_Throw, true, 12, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " " << c.facingLeft);
        // All four rows use the shooter type and change just the state, because Shoot picks bolt
        // or bomb by state. Calling it directly leaves clip timing and the distance to the view
        // out of this test.
        Scarecrow& s = SpawnTyped<Scarecrow>(Scarecrow::kType_Shooter, 100, 159, c.facingLeft);
        s.state = c.state;
        const int32_t side = c.facingLeft ? -1 : 1;
        Projectile* shot = s.Shoot();
        ASSERT_NE(shot, nullptr);
        // The offset ahead is mirrored by the facing, the height is not. A bolt starts at (122,
        // 137) when facing right and (78, 137) when facing left; a bomb starts at (112, 132) or
        // (88, 132).
        EXPECT_EQ(shot->position,
                  (FixedVec2{FixedFromInt(100 + side * c.ahead), FixedFromInt(159 - c.above)}));
        EXPECT_EQ((shot->flags & Entity2D::kFlag_FlipX) != 0, c.facingLeft);
        EXPECT_EQ(shot->depth, s.depth - 1);
        EXPECT_EQ(shot->attack->damage, 2);
        EXPECT_EQ(shot->velocity.x > 0 ? 1 : -1, side);
        if (c.state == Scarecrow::kState_Fire) {
            EXPECT_EQ(shot->velocity, (FixedVec2{side * ScarecrowBolt::kSpeed, 0}));
            EXPECT_EQ(shot->attack->kind, AttackRecord::kKind_EnemyContact);
            EXPECT_NE(shot->trail, nullptr);
        } else {
            // 0.4 px and 2 px, each with up to 9 or 14 twentieths more.
            EXPECT_GE(std::abs(shot->velocity.x), 1638);
            // A pixel is 4096 units, so the sideways speed runs from 8 to 17 twentieths of a
            // pixel, 1638 to 3481 units. The upward speed runs from 40 to 54 twentieths, 8192 to
            // 11059 units, and is negative because y grows downwards. The values are random, hence
            // ranges and not equality.
            EXPECT_LE(std::abs(shot->velocity.x), 17 * 4096 / 20);
            EXPECT_LE(shot->velocity.y, -8192);
            EXPECT_GE(shot->velocity.y, -(54 * 4096 / 20));
            EXPECT_EQ(shot->acceleration.y, ScarecrowBomb::kFall);
            EXPECT_EQ(shot->attack->kind, AttackRecord::kKind_Fire);
        }
        room->lists[kEntityList_Enemies].DeleteAll();
        Shots().DeleteAll();
    }
}

TEST_F(ScarecrowTest, ABoltPassesOverTilesOfId37AndEndsOnOthers) {
    struct Case {
        const char* name;
        uint8_t floor;
        bool survives;
    } const cases[] = {{"id 37", kSolid37, true}, {"plain solid", kSolid, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The room is rebuilt with the floor under test, so the bolt must be created after this
        // line to belong to the new room.
        MakeFlierRoom(FloorRow(c.floor));
        auto* bolt = new ScarecrowBolt(&env, room.get(), Scarecrow::kShooterRow);
        // Skimming the floor: its body dips 3 px into the tiles, a contact every frame.
        bolt->position = bolt->previousPosition = FixedVec2{FixedFromInt(100), FixedFromInt(163)};
        bolt->velocity = FixedVec2{ScarecrowBolt::kSpeed, 0};
        Shots().Append(bolt);
        // Frames returns how many updates really ran, which is fewer than asked when the bolt ends
        // early. A full 30 therefore means that it survived.
        const int frames = Frames(*bolt, 30);
        EXPECT_EQ(frames == 30, c.survives);
        // Checked for both floors: without a contact, the surviving bolt would prove nothing about
        // the tiles it passed over.
        EXPECT_NE(bolt->tileContacts, 0);
        if (c.survives) {
            EXPECT_GT(bolt->position.x, FixedFromInt(110)) << "it flies on";
            EXPECT_EQ(bolt->Sequence(), &ScarecrowBolt::kFlight) << "the flight clip after the first";
        }
        Shots().DeleteAll();
    }
}

TEST_F(ScarecrowTest, TheBombBurstsIntoFlamesWhereItLands) {
    Scarecrow& s = Make(Scarecrow::kType_Lobber, 100, 159);
    s.state = Scarecrow::kState_Throw;
    // The cast doubles as a check that the throw state yields a bomb; any other projectile gives
    // null and stops the test.
    auto* bomb = dynamic_cast<ScarecrowBomb*>(s.Shoot());
    ASSERT_NE(bomb, nullptr);
    Played({ScarecrowBomb::kSound_Burst});
    int frames = 0;
    while (bomb->burnAge == 0 && frames < 200) frames += Frames(*bomb, 1);
    ASSERT_LT(frames, 200);
    EXPECT_EQ(bomb->Sequence(), &ScarecrowBomb::kFlames);
    EXPECT_EQ(bomb->velocity.x, 0);
    EXPECT_GT(bomb->impact.x, s.position.x) << "lobbed forward";
    EXPECT_GE(FixedToInt(bomb->impact.y), 159) << "on the floor";
    EXPECT_LT(FixedToInt(bomb->impact.y), 168);
    EXPECT_EQ(Played({ScarecrowBomb::kSound_Burst}).size(), 1u);
    ASSERT_EQ(CountOf<PopcornExplosion>(room->lists[kEntityList_Effects]), 1);
    auto* burst = dynamic_cast<PopcornExplosion*>(room->lists[kEntityList_Effects].tail);
    EXPECT_EQ(burst->particles->rate, ScarecrowBomb::kBurstRate);
    EXPECT_EQ(burst->particles->emissionMode, uint32_t(Particles2D::kEmit_Frames));
    EXPECT_EQ(burst->particles->emissionCount, ScarecrowBomb::kBurstFrames);
    EXPECT_EQ(burst->particles->velocityBox[1], -20480);
    EXPECT_EQ(burst->selfDelete, 1);
    // A second Expire on a bomb that is already burning must add neither a sound nor an explosion.
    // The sound count is 0 here because the earlier read took the first burst's sound.
    bomb->Expire();
    EXPECT_EQ(Played({ScarecrowBomb::kSound_Burst}).size(), 0u) << "it bursts once";
    EXPECT_EQ(CountOf<PopcornExplosion>(room->lists[kEntityList_Effects]), 1);
}

TEST_F(ScarecrowTest, TheFlamesBurnHerFromTheirSixteenthFrameToTheirFortyFifthCloseAboveTheImpact) {
    // The burning zone is 15 px to either side of the impact and reaches from the impact's own
    // height to 79 px above it. Each limit is paired with the first pixel outside it, and the last
    // row tests a corner, where both limits apply together.
    struct Case {
        int32_t dx, dy; // her feet from the impact, px (dy < 0: above)
        bool reached;
    } const cases[] = {{0, 0, true},   {15, 0, true},   {-15, 0, true}, {16, 0, false}, {-16, 0, false},
                       {0, -79, true}, {0, -80, false}, {0, 1, false},  {15, -79, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        ScarecrowBomb& bomb = BurstBomb(100, 100);
        Witness& her = PlaceWitness(100 + c.dx, 100 + c.dy);
        std::vector<int> burnedAt;
        for (int i = 0; i < 60 && !Gone(bomb); ++i) {
            // Comparing the size of her log before and after a single frame ties each attack to
            // the burn age at which it was offered.
            const size_t before = her.offered.size();
            Frames(bomb, 1);
            if (her.offered.size() > before) {
                burnedAt.push_back(bomb.burnAge);
                EXPECT_EQ(her.offered.back().kind, AttackRecord::kKind_Fire);
            }
        }
        EXPECT_TRUE(Gone(bomb));
        // The whole list of ages is compared, so a late start, a gap or one frame too many all
        // fail. Both end ages belong to the window, and the list stays empty for a spot out of
        // reach.
        std::vector<int> expected;
        if (c.reached)
            for (int age = ScarecrowBomb::kBurnFrom; age <= ScarecrowBomb::kBurnUntil; ++age)
                expected.push_back(age);
        EXPECT_EQ(burnedAt, expected);
        her.offered.clear();
        Shots().DeleteAll();
        RemoveHeroine();
    }
}

TEST_F(ScarecrowTest, TheFlamesHideWhenTheirClipEnds) {
    ScarecrowBomb& bomb = BurstBomb(100, 100);
    int frames = 0;
    while (!bomb.Ended() && frames < 60) frames += Frames(bomb, 1);
    // The flames' clip is shorter than the bomb's life. Hiding it keeps the last picture from
    // lingering while the entity lives on to finish its burn window.
    EXPECT_NE(bomb.flags & Entity2D::kFlag_Hidden, 0u);
    EXPECT_FALSE(Gone(bomb)) << "still burning";
}

TEST_F(ScarecrowTest, TheDropComesAtTheKillingHitBeforeTheDeathClip) {
    auto& s = Make<CountingScarecrow>(Scarecrow::kType_Walker, 100, 159);
    Frames(s, 1);
    ASSERT_TRUE(Hit(s, 1));
    // The hit is acted on in the following update, so each one is given a frame before the results
    // are read.
    Frames(s, 1);
    EXPECT_EQ(s.drops, 0);
    ASSERT_TRUE(Hit(s, 1));
    Frames(s, 1);
    EXPECT_EQ(s.state, EnemyBase::kState_Dead);
    EXPECT_EQ(s.drops, 1);
    EXPECT_FALSE(s.dropClipEnded);
    // Long enough for the death clip to finish and the scarecrow to go, so a second drop at the
    // end of the clip would show up in the count.
    Frames(s, 200);
    EXPECT_TRUE(Gone(s));
    EXPECT_EQ(s.drops, 1) << "never again";
}

} // namespace
