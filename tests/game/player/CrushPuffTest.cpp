#include "game/player/CrushPuff.h"

#include <gtest/gtest.h>

#include "game/effects/PopcornExplosion.h"
#include "game/world/Particles2D.h"
#include "tests/game/player/PuffTestSupport.h"

namespace crush_puff_test {

using namespace puff_test;

class CrushPuffTest : public PuffTest {
protected:
    Crush& MakeAt(int32_t px, int32_t py, bool mega) {
        auto* c = new Crush(&env, &layer, mega);
        c->Place(px, py);
        return *c;
    }
};

// Waits, bursts and strikes on every game frame divisible by 6, then goes: 151 + 31 frames, the mega
// puff 181 + 91.
TEST_F(CrushPuffTest, LivesWaitPlusBurstTryingEverySixthFrame) {
    struct Case {
        bool mega;
        int wait, burst;
    } const cases[] = {{false, 151, 31}, {true, 181, 91}};
    PlayerHumanForm& her = MakeHeroine(100, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mega);
        GameTick::Get().frameCounter = 0;
        her.puffCount = 3;
        Crush& p = MakeAt(100, 150, c.mega);
        Target& t = AddTarget(100, 80); // under both bolt boxes
        t.accepts = false;
        int strikingAt = 0, frames = 0;
        while (!Queued(p) && frames < 1000) {
            Tick(p);
            ++frames;
            if (p.striking && !strikingAt) strikingAt = frames;
        }
        EXPECT_EQ(strikingAt, c.wait);
        EXPECT_EQ(frames, c.wait + c.burst);
        std::vector<uint32_t> expected;
        for (uint32_t f = uint32_t(strikingAt) + 1; f <= uint32_t(frames); ++f)
            if (f % 6 == 0) expected.push_back(f);
        EXPECT_EQ(t.tried, expected);
        env.ProcessDeleteQueue();
        EXPECT_EQ(her.puffCount, 2);
        t.Destroy();
        env.ProcessDeleteQueue();
    }
}

// The bolt box hangs 60 to 90 px above the cloud (50 to 100 px and 10 px wider for the mega puff) and
// follows it; the first visible entity in it is hit, the cloud itself never.
TEST_F(CrushPuffTest, TheBoltBoxChoosesTheTarget) {
    struct Case {
        int32_t dx, dy; // the target's feet from the cloud
        bool crushHits, megaHits;
    } const cases[] = {
        {0, -60, true, true},   {0, -44, true, true},   // its body reaches up into the box
        {0, -43, false, true},  {0, -33, false, false}, // the mega box reaches 10 px lower
        {32, -70, true, true},  {33, -70, false, true}, // the sides: 28 px plus the target's 4
        {42, -70, false, true}, {43, -70, false, false}, {0, -90, true, true},
        {0, -100, false, true}, {0, -101, false, false},
    };
    for (const Case& c : cases) {
        for (bool mega : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " mega " << mega);
            Crush& p = MakeAt(100, 150, mega);
            Tick(p); // the box follows the cloud
            p.Place(120, 160);
            Tick(p);
            Target& t = AddTarget(120 + c.dx, 160 + c.dy);
            p.Strike();
            EXPECT_EQ(t.receivedCount, (mega ? c.megaHits : c.crushHits) ? 1 : 0);
            EXPECT_EQ(p.receivedCount, 0);
            p.Destroy();
            t.Destroy();
            env.ProcessDeleteQueue();
        }
    }
}

TEST_F(CrushPuffTest, AStrikeHitsOnlyTheFirstVisibleEntityInTheBox) {
    Crush& p = MakeAt(100, 150, false);
    Tick(p);
    p.body = TileBody{0, 0, 0, 0, -16, 16, -80, 12}; // its own body reaches into the box
    Target& hidden = AddTarget(100, 80);
    hidden.flags |= Entity2D::kFlag_Hidden;
    Target& first = AddTarget(90, 80);
    Target& second = AddTarget(110, 80);
    p.Strike();
    EXPECT_TRUE(hidden.tried.empty());
    EXPECT_TRUE(second.tried.empty());
    ASSERT_EQ(first.receivedCount, 1);
    EXPECT_EQ(first.receivedHead->guardFrames, 1);
    EXPECT_EQ(first.receivedHead->damage, 2);
    EXPECT_EQ(first.receivedHead->knockStrength, 12288);
    EXPECT_EQ(p.receivedCount, 0);
}

// The popcorn waits over the bolt box, bursts around the cloud while it strikes, and is handed over when
// the cloud goes: no more puffs, and it deletes itself once its last one has gone.
TEST_F(CrushPuffTest, TheBurstFollowsTheCloudAndIsHandedOver) {
    Crush& p = MakeAt(100, 150, true);
    ASSERT_NE(p.popcorn, nullptr);
    PopcornExplosion& burst = *p.popcorn;
    Particles2D& set = *burst.particles;
    const Fixed spawn[4] = {FixedFromInt(-38), FixedFromInt(-100), FixedFromInt(38), FixedFromInt(-50)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set.spawnBox[i], spawn[i]) << i;
    const Fixed speeds[4] = {-4096, 0, 4096, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set.velocityBox[i], speeds[i]) << i;
    for (int i = 0; i < CrushPuff::kMegaWaitFrames; ++i) Tick(p);
    EXPECT_EQ(set.rate, 0) << "idle while it waits";
    Tick(p);
    ASSERT_EQ(p.striking, 1);
    Tick(p);
    EXPECT_EQ(set.rate, CrushPuff::kBurstRate);
    EXPECT_EQ(burst.position, p.position);
    EXPECT_EQ(burst.selfDelete, 0);
    p.Destroy();
    env.ProcessDeleteQueue();
    EXPECT_EQ(set.rate, 0);
    EXPECT_EQ(set.emissionMode, uint32_t(Particles2D::kEmit_Count));
    EXPECT_EQ(set.emissionCount, 0);
    EXPECT_EQ(burst.selfDelete, 1);
    EXPECT_EQ(layer.objects.head, &burst) << "it stays until its puffs are gone";
}

// The layer's effects may be deleted before its enemies: the cloud then has no burst to hand over.
TEST_F(CrushPuffTest, ABurstDeletedFirstIsForgotten) {
    PlayerHumanForm& her = MakeHeroine(100, 60);
    her.puffCount = 1;
    Crush& p = MakeAt(100, 150, false);
    ASSERT_NE(p.popcorn, nullptr);
    const uint16_t effects = layer.objects.count; // her spells share the list
    delete p.popcorn;
    EXPECT_EQ(p.popcorn, nullptr);
    EXPECT_EQ(layer.objects.count, effects - 1);
    for (int i = 0; i < 160; ++i) Tick(p);
    EXPECT_EQ(p.striking, 1) << "it strikes on without its burst";
    p.Destroy();
    env.ProcessDeleteQueue();
    EXPECT_EQ(her.puffCount, 0);
}

// The crush puff tests the wall beside it one pixel inside its box's top and bottom rows.
TEST_F(CrushPuffTest, PushedAtFourPixelsAndStoppedByAWall) {
    struct Case {
        int32_t x, y;
        Fixed knockX;
        bool stopsAtOnce;
    } const cases[] = {
        {175, 120, kFixedOne, true},
        {175, 120, -kFixedOne, true}, // a wall on either side holds it
        {100, 120, kFixedOne, false},
        {175, 68, kFixedOne, false}, // its bottom row on the wall's top row: the inset misses it
        {175, 69, kFixedOne, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.knockX);
        Crush& p = MakeAt(c.x, c.y, false);
        AttackRecord whip(AttackRecord::kKind_HairWhip, 1, 0, 0, c.knockX, 0, 12288, 0, 0, 0, 0);
        ASSERT_TRUE(p.ReceiveAttack(whip));
        Tick(p);
        if (c.stopsAtOnce) {
            EXPECT_EQ(p.velocity, FixedVec2{});
            EXPECT_EQ(p.position.x, FixedFromInt(c.x));
        } else {
            const int32_t direction = c.knockX > 0 ? 1 : -1;
            EXPECT_EQ(p.velocity.x, direction * (16384 - 409));
            EXPECT_EQ(p.position.x, FixedFromInt(c.x + 4 * direction));
        }
        p.Destroy();
        env.ProcessDeleteQueue();
    }
}

} // namespace crush_puff_test
