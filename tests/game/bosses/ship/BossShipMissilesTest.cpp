// What the walking ship throws and leaves behind: cannonballs (growth, the blast, grimlets and shell
// halves, the grey behind the playfield), the bouncing barrel, footfall shocks, debris chunks and the
// grimlets themselves.
#include "game/bosses/ship/BossShipCannonball.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/bosses/ship/BossShipBarrel.h"
#include "game/enemies/CannonballGrimlet.h"
#include "game/bosses/ship/DebrisChunk.h"
#include "game/bosses/ship/FootfallShock.h"
#include "game/gfx/Camera2D.h"
#include "tests/game/bosses/ship/ShipTestSupport.h"

namespace {

using namespace ship_test;

class CountingGrimlet : public CannonballGrimlet {
public:
    using CannonballGrimlet::CannonballGrimlet;
    // The base method is not called, so nothing is dropped. The frame of the state is noted
    // instead, which shows both how often and when a drop is asked for.
    void DropItem() override { drops.push_back(framesInState); }
    std::vector<uint32_t> drops;
};

class BossShipMissilesTest : public ShipWorld {
protected:
    // Updates e until it is gone or n frames have run; the frames run.
    int Run(Entity2D& e, int n) {
        // The update in which e goes is counted too, as Gone is tested before each update. Nothing
        // but e is updated, so owner, heroine and other entities stand still. Callers read e
        // afterwards, so it must outlive the update that ends it.
        int i = 0;
        while (i < n && !Gone(e)) {
            e.Update();
            ++i;
        }
        return i;
    }
    BossShipCannonball& Ball(BossShip* owner, bool grimlets, bool fired, int32_t x, int32_t y,
                             int32_t floor) {
        // The constructor takes the floor height between the two flags, while this helper takes
        // both flags first. Swapped flags would compile without complaint.
        auto* ball = new BossShipCannonball(&env, &layer, owner, grimlets, floor * kPx, fired);
        ball->position = ball->previousPosition = FixedVec2{x * kPx, y * kPx};
        Projectiles().Append(ball);
        return *ball;
    }
    int Blows(int kind) const {
        int n = 0;
        // The records are those gathered since offered was last cleared, so a test with several
        // cases has to clear it between them.
        for (const AttackRecord& r : heroine.offered) n += int(r.kind) == kind;
        return n;
    }
};

TEST_F(BossShipMissilesTest, AGrimletBallLetsOutTwoGrimletsAndTwoHalvesAPlainOneNothing) {
    struct Case {
        bool grimlets;
        int32_t sound;
        int made;
    } const cases[] = {{true, BossShipCannonball::kSoundRocks, 2},
                       {false, BossShipCannonball::kSoundBrief, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grimlets);
        BossShip& ship = MakeShip(0);
        BossShipCannonball& ball = Ball(&ship, c.grimlets, false, 120, 149, 150);
        // From 149 a step of 2 px would end below the floor at 150, so the checks below also show
        // that the ball is set back to exactly that height and stopped.
        ball.velocity = FixedVec2{0, 2 * kPx}; // reaches the floor height this frame
        Run(ball, 1);
        EXPECT_EQ(ball.landed, 1);
        EXPECT_EQ(ball.position.y, 150 * kPx);
        EXPECT_EQ(ball.velocity, FixedVec2{});
        EXPECT_EQ(ball.depthBias, BossShipCannonball::kLandedDepthBias);
        // The landed ball takes its scene palette from its owner, which is why this test needs a
        // real ship while others pass nullptr.
        EXPECT_EQ(static_cast<SpriteGraphic*>(ball.sprite.get())->scenePalette, ship.scenePalette);
        EXPECT_EQ(sounds.Take({c.sound}).size(), 1u);
        const auto grimlets = All<CannonballGrimlet>(Enemies());
        // This must stop the test on a mismatch, because the two grimlets are indexed below.
        ASSERT_EQ(int(grimlets.size()), c.made);
        if (c.made == 2) {
            EXPECT_TRUE(grimlets[0]->flags & Entity2D::kFlag_FlipX) << "the first one is mirrored";
            EXPECT_FALSE(grimlets[1]->flags & Entity2D::kFlag_FlipX);
            // Both come out at the same spot, 5 px below the floor height at which the ball rests.
            for (CannonballGrimlet* g : grimlets) EXPECT_EQ(g->position, (FixedVec2{120 * kPx, 155 * kPx}));
        }
        // With two grimlets made, 2 / 2 asks for one half of each side; with none made, for no
        // halves.
        EXPECT_EQ(Count<CannonballShellRight>(Effects()), c.made / 2);
        EXPECT_EQ(Count<CannonballShellLeft>(Effects()), c.made / 2);
        for (CannonballShell* half : All<CannonballShell>(Effects()))
            EXPECT_EQ(half->position, ball.position);
        // The next case counts grimlets and halves in the same lists, so those of this one are
        // destroyed and the delete queue is run before it starts.
        for (CannonballGrimlet* g : grimlets) g->Destroy();
        for (CannonballShell* half : All<CannonballShell>(Effects())) half->Destroy();
        ball.Destroy();
        ship.Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(BossShipMissilesTest, TheBlastHurtsFromItsLandingFrameForThirtyNineFramesWithFreshIds) {
    PlaceHeroine(100, 150);
    BossShipCannonball& ball = Ball(nullptr, false, false, 100, 140, 150);
    ball.velocity = FixedVec2{0, 2 * kPx};
    int flying = 0;
    // The limit of 10 keeps the test from hanging if the ball never lands; 10 px at 2 px a frame
    // needs only about five updates.
    while (!ball.landed && flying < 10) {
        ball.Update();
        ++flying;
    }
    // Exactly one blow at this point also proves that the ball did not hurt her while it was
    // falling.
    EXPECT_EQ(Blows(0), 1) << "the landing frame hurts";
    const int frames = Run(ball, 100);
    EXPECT_TRUE(Gone(ball));
    EXPECT_EQ(Blows(0), 39);
    // Run counts 39 updates after the landing: 38 that hurt and a last one that only ends the
    // ball. With the landing frame that makes 39 blows in 40 frames.
    EXPECT_EQ(frames + 1, 40) << "the clip's 39 frames, then the frame it is found ended";
    std::set<uint16_t> ids;
    for (const AttackRecord& r : heroine.offered) ids.insert(r.attackId);
    // The set drops duplicates, so equal sizes mean that no two blows carried the same id.
    EXPECT_EQ(ids.size(), heroine.offered.size());
    EXPECT_EQ(heroine.offered.front().damage, 1);
    EXPECT_EQ(heroine.offered.front().guardFrames, 1);
}

TEST_F(BossShipMissilesTest, AFiredBallGrowsToFullSizeIn63FramesALobbedOneIsFullAtOnce) {
    // The ball starts 7000 px above its floor so that no landing can cut the growth short.
    BossShipCannonball& fired = Ball(nullptr, false, true, 0, -4000, 3000);
    BossShipCannonball& lobbed = Ball(nullptr, false, false, 0, -4000, 3000);
    EXPECT_EQ(fired.ownScale, BossShipCannonball::kHalfSize);
    EXPECT_EQ(lobbed.ownScale, kFixedOne);
    // 62 updates must leave it below full size and the 63rd must reach it exactly. The five after
    // that show that the growth stops there.
    Run(fired, 62);
    Run(lobbed, 1);
    EXPECT_LT(fired.ownScale, kFixedOne);
    Run(fired, 1);
    EXPECT_EQ(fired.ownScale, kFixedOne);
    EXPECT_EQ(lobbed.ownScale, kFixedOne);
    Run(fired, 5);
    EXPECT_EQ(fired.ownScale, kFixedOne);
}

TEST_F(BossShipMissilesTest, ABallOnAScaledLayerDrawsSmallerAndGreyer) {
    struct Case {
        Fixed parallax;
        // The values at 2048 and 3357 are equal: the grey has a lower limit and gets no darker on
        // layers scaled down further.
        uint32_t colour;
    } const cases[] = {
        {2048, 0x3F3F3F}, {3357, 0x3F3F3F}, {3562, 0x555555}, {3900, 0xA3A3A3}, {4096, 0xFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parallax);
        EXPECT_EQ(BossShipCannonball::GreyFor(c.parallax), c.colour);
        layer.parallax = FixedVec2{c.parallax, c.parallax};
        BossShipCannonball& ball = Ball(nullptr, false, true, 50, 50, 3000);
        // The ball is drawn without an update, so its own scale is still the starting one and the
        // product below is known.
        ball.Draw(FixedVec2{});
        // This is a fixed-point product rounded to nearest: 2048 is half a unit before the shift
        // by 12. At a parallax of 4096 it gives back the starting size unchanged.
        EXPECT_EQ(ball.transform.m00, (int64_t(c.parallax) * BossShipCannonball::kHalfSize + 2048) >> 12);
        EXPECT_EQ(static_cast<SpriteGraphic*>(ball.sprite.get())->color, c.colour);
        ball.Destroy();
    }
}

TEST_F(BossShipMissilesTest, TheBarrelBouncesAtOneHeightWhateverItsStart) {
    // The starts lie above the floor, just above it, on it and below it. The last one must be
    // lifted to the floor by its first bounce.
    for (int32_t start : {100, 149, 150, 170}) {
        SCOPED_TRACE(start);
        auto* barrel = new BossShipBarrel(&env, &layer, 150 * kPx);
        barrel->position = barrel->previousPosition = FixedVec2{300 * kPx, start * kPx};
        Projectiles().Append(barrel);
        std::vector<Fixed> apexes;
        Fixed top = barrel->position.y;
        int firstBounce = -1;
        for (int i = 0; i < 300; ++i) {
            const Fixed vyBefore = barrel->velocity.y;
            barrel->Update();
            // A bounce is a frame that ends exactly on the floor, moving up, after one that was
            // not. The speed before the update is needed to tell it from the rest of the flight.
            if (barrel->position.y == 150 * kPx && barrel->velocity.y < 0 && vyBefore >= 0) {
                if (firstBounce < 0) firstBounce = i;
                // The height reached before the first bounce depends on the start, so it is not
                // recorded; apexes are kept only from the second bounce on.
                if (top < 150 * kPx && firstBounce != i) apexes.push_back(top);
                top = barrel->position.y;
            }
            top = std::min(top, barrel->position.y);
            EXPECT_LE(barrel->position.y, 150 * kPx);
        }
        // The first frame whose fall reaches the floor height bounces.
        int reaches = 0;
        // The fall is replayed by hand: from 2 px a frame, gravity is added before each move, and
        // the frames that stay above the floor are counted. A start at 150 or 170 counts none, so
        // the bounce is due on frame 0.
        for (int64_t y = start * kPx, v = 2 * kPx; (y += (v += BossShipBarrel::kGravity)) < 150 * kPx;)
            ++reaches;
        EXPECT_EQ(firstBounce, reaches);
        // Comparing heights means something only with several of them, and front() needs at least
        // one.
        ASSERT_GE(apexes.size(), 3u);
        for (Fixed apex : apexes) EXPECT_EQ(apex, apexes.front()) << "every bounce as high as the last";
        // After 300 frames of bouncing the sideways speed is still the full 2 px to the left, so
        // bounces take nothing from it.
        EXPECT_EQ(barrel->velocity.x, -2 * kPx);
        barrel->Destroy();
    }
}

TEST_F(BossShipMissilesTest, AFootfallLasts21FramesAndHurtsOnlyThroughItsBox) {
    struct Case {
        bool rocky;
        int32_t heroineX;
        bool hurts;
    } const cases[] = {{false, 100, true}, {true, 100, true}, {false, 140, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rocky << " " << c.heroineX);
        // Blows counts whatever has been offered, so hits from an earlier case would make the 40
        // px miss look like a hit.
        heroine.offered.clear();
        PlaceHeroine(c.heroineX, 150);
        auto* shock = new FootfallShock(&env, &layer, c.rocky);
        shock->position = shock->previousPosition = FixedVec2{100 * kPx, 150 * kPx};
        Projectiles().Append(shock);
        // Addresses are compared, so the shock must use that very sequence and not one with equal
        // contents.
        EXPECT_EQ(shock->Sequence(), c.rocky ? &FootfallShock::kRocks : &FootfallShock::kDust);
        const int frames = Run(*shock, 100);
        EXPECT_EQ(frames, 21);
        EXPECT_EQ(shock->position, (FixedVec2{100 * kPx, 150 * kPx})) << "it never moves";
        EXPECT_EQ(Blows(0) > 0, c.hurts);
        env.ProcessDeleteQueue();
    }
}

TEST_F(BossShipMissilesTest, AChunkDrawsItsNumbersInOrderAndGoesFarBelowTheView) {
    BossShip& ship = MakeShip(0);
    BossPartSprite& part = *ship.PartSprite(4);
    part.position = FixedVec2{100 * kPx, 100 * kPx};
    for (uint32_t seed : {5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        GameSrand(seed);
        // The test draws the same numbers as the constructor and then seeds again, so the order of
        // the four draws is part of what is checked. An added or moved draw in DebrisChunk shifts
        // the values after it.
        const int n = GameRand() % 30, negative = GameRand() % 2 == 0, m = GameRand() % 45;
        const bool spin = GameRand() % 2 == 1;
        GameSrand(seed);
        DebrisChunk chunk(&env, &layer, part);
        // With n from 0 to 29 the chunk starts upwards at 3.0 to 5.9 px a frame. Sideways it gets
        // 0 to 4.4 px either way.
        EXPECT_EQ(chunk.velocity.y, -TenthsOfPixel(30 + n));
        EXPECT_EQ(chunk.velocity.x, negative ? -TenthsOfPixel(m) : TenthsOfPixel(m));
        EXPECT_EQ(chunk.spinDirection, spin ? 1 : 0);
        EXPECT_EQ(chunk.position, part.position);
        EXPECT_EQ(chunk.paletteRow, part.paletteRow);
    }
    // Thrown from the view's middle, it falls out of it and goes only 250 px past its bottom.
    auto* chunk = new DebrisChunk(&env, &layer, part);
    Effects().Append(chunk);
    int frames = 0;
    while (!Gone(*chunk) && frames < 2000) {
        // The height before the update is kept to show that the chunk was still inside the limit
        // one frame earlier, so it goes on the first frame past it.
        const Fixed y = chunk->position.y;
        chunk->Update();
        ++frames;
        if (Gone(*chunk)) {
            EXPECT_GT(chunk->position.y, FixedFromInt(g_screenHeight + 250));
            EXPECT_LE(y, FixedFromInt(g_screenHeight + 250)) << "not a frame later";
        }
    }
    EXPECT_TRUE(Gone(*chunk));
}

TEST_F(BossShipMissilesTest, ShellHalvesFlyApartSpinningAndGoFarBelowTheView) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right);
        // The cast gives both branches of the conditional a common type; two unrelated derived
        // pointers would not compile.
        CannonballShell* half = right ? static_cast<CannonballShell*>(new CannonballShellRight(&env, &layer))
                                      : new CannonballShellLeft(&env, &layer);
        half->position = half->previousPosition = FixedVec2{100 * kPx, 100 * kPx};
        Effects().Append(half);
        EXPECT_LT(half->velocity.y, 0);
        // A left half must have a truly negative speed, while a right half may also have none.
        EXPECT_EQ(half->velocity.x >= 0, right);
        uint16_t angle = half->angle;
        int frames = 0;
        while (!Gone(*half) && frames < 2000) {
            half->Update();
            ++frames;
            // Angles wrap at 65536, so the difference is taken in 16 bits and read as signed. From
            // 65000 to 200 it gives 736, a small forward turn. This works while a frame turns less
            // than half a circle.
            const int16_t turned = int16_t(uint16_t(half->angle - angle));
            EXPECT_EQ(turned > 0, right);
            EXPECT_GE(std::abs(turned), DebrisChunk::kSpin);
            angle = half->angle;
        }
        EXPECT_TRUE(Gone(*half));
        EXPECT_GT(half->position.y, FixedFromInt(g_screenHeight + 250));
    }
}

TEST_F(BossShipMissilesTest, AGrimletWalksLevelOverAPitAndIsBlownAway) {
    // She stands left of both grimlets and stays there, so both must be flung to the right,
    // whichever way they were walking.
    PlaceHeroine(10, 150);
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        auto* grimlet = new CountingGrimlet(&env, &layer);
        grimlet->position = grimlet->previousPosition = FixedVec2{100 * kPx, 100 * kPx}; // nothing below
        grimlet->SetFlipX(mirrored);
        Enemies().Append(grimlet);
        EXPECT_EQ(grimlet->state, EnemyBase::kState_Walk);
        Run(*grimlet, 60);
        EXPECT_EQ(grimlet->position.y, 100 * kPx) << "no fall";
        EXPECT_EQ(grimlet->position.x < 100 * kPx, mirrored);
        EXPECT_EQ(grimlet->Sequence(), &CannonballGrimlet::kWalk);
        // After 60 frames the timer is still this high, so the walk is not about to run out by
        // itself.
        EXPECT_GE(grimlet->ai->stateTimer, 2000);
        AttackRecord blow(AttackRecord::kKind_PikeBall, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1);
        // Taking the blow and being blown away are two steps: the state is checked only after one
        // more update.
        ASSERT_TRUE(grimlet->ReceiveAttack(blow));
        Run(*grimlet, 1);
        ASSERT_EQ(grimlet->state, CannonballGrimlet::kState_BlownAway);
        EXPECT_GT(grimlet->velocity.x, 0) << "flung away from the heroine on its left";
        const uint16_t angle = grimlet->angle;
        Run(*grimlet, 2);
        // Across the three updates since the blow, an item is asked for once only, on frame 1 of
        // the state.
        EXPECT_EQ(grimlet->drops, (std::vector<uint32_t>{1}));
        EXPECT_EQ(uint16_t(grimlet->angle - angle), 2 * CannonballGrimlet::kSpinStep);
        EXPECT_EQ(sounds.Take({CannonballGrimlet::kSound_LobbedOut}).size(), 1u);
        // The count is only an upper limit, as Run returns as soon as the grimlet is gone.
        Run(*grimlet, 300);
        EXPECT_TRUE(Gone(*grimlet)) << "gone once it leaves the view or its time runs out";
    }
}

} // namespace
