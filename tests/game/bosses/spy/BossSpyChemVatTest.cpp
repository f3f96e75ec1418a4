// The spy's vat: it flies through everything but solids, a plume burns only beside it and only 15
// frames after the landing, and the two floor shots come out even beside a wall.
#include "game/bosses/spy/BossSpyChemVat.h"

#include <gtest/gtest.h>

#include "game/effects/PopcornExplosion.h"
#include "game/enemies/Projectile.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace {

using namespace enemy_test;

// Drops a vat into a tile room and checks its landing in both kinds. Vat places one with its
// velocity, UntilLanded steps it until it is hidden or gone, and the tests then read the room's
// lists and the heroine's received attacks. A plume vat hides on landing and burns later by its
// fuse, while a shots vat is gone at once and leaves two projectiles. A vat in the delete queue
// can still be read until that queue is emptied.
class BossSpyChemVatTest : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        Register("boss_spy_chemvat.anm", BoxedSheet(4));
        Register("boss_spy_attacks.anm", BoxedSheet(6));
        RegisterScene("boss_spy_chemvat.scn");
        MakeRoom();
    }
    BossSpyChemVat& Vat(uint8_t kind, int32_t x, int32_t y, Fixed vx, Fixed vy) {
        auto* vat = new BossSpyChemVat(&env, room.get(), kind);
        vat->position = vat->previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        vat->velocity = FixedVec2{vx, vy};
        room->GetObjectList()->Append(vat);
        return *vat;
    }
    // Frames until it lands (hidden or gone), at most n.
    int UntilLanded(BossSpyChemVat& vat, int n) {
        int i = 0;
        while (i < n && !Gone(vat) && !(vat.flags & Entity2D::kFlag_Hidden)) vat.Update(), ++i;
        // A vat that never lands also gives a result, n, so the callers check the hidden flag or
        // the delete queue themselves.
        return i;
    }
    EntityList2D& Shots() { return room->lists[kEntityList_Projectiles]; }
};

TEST_F(BossSpyChemVatTest, FliesThroughThinFloorsAndStopsOnlyOnSolids) {
    Tiles tiles(256, kOpen);
    for (int c = 0; c < 16; ++c) tiles[size_t(6 * 16 + c)] = kFloor; // y 96-111: a thin floor
    for (int c = 0; c < 16; ++c) tiles[size_t(12 * 16 + c)] = kSolid; // y 192-207
    MakeRoom(tiles);
    // The solid row starts 132 px below, about 66 frames at 2 px each, so 200 are ample. Stopping
    // at the thin floor would leave the vat near y 96, well short of 150.
    BossSpyChemVat& vat = Vat(BossSpyChemVat::kKind_Plume, 100, 60, 0, 2 * kFixedOne);
    UntilLanded(vat, 200);
    ASSERT_TRUE(vat.flags & Entity2D::kFlag_Hidden);
    EXPECT_GT(vat.position.y, FixedFromInt(150)) << "the thin floor did not stop it";
    EXPECT_LE(vat.position.y, FixedFromInt(193));
    EXPECT_EQ(vat.velocity, FixedVec2{});
    EXPECT_EQ(vat.acceleration, FixedVec2{}) << "no gravity";
}

TEST_F(BossSpyChemVatTest, ThePlumeBurnsOnlyBesideItFifteenFramesAfterTheLanding) {
    // The plume reaches less than 20 px to either side: 19 burns and 20 does not. Height doesn't
    // save her, as the case at y 20, far above the vat, shows.
    struct Case {
        int32_t dx, herY;
        bool burnt;
    };
    const Case cases[] = {{0, 159, true},   {19, 159, true},  {-19, 159, true}, {20, 159, false},
                          {-20, 159, false}, {19, 20, true},   {60, 159, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.herY);
        BossSpyChemVat& vat = Vat(BossSpyChemVat::kKind_Plume, 100, 140, 0, 2 * kFixedOne);
        PlaceHeroine(100 + c.dx, c.herY);
        heroine.ClearReceivedAttacks();
        UntilLanded(vat, 100);
        ASSERT_TRUE(vat.flags & Entity2D::kFlag_Hidden);
        // The fuse already stands at 1 after the landing. The next kFuseFrames - 1 updates must
        // pass without harm, and the one after them both burns and removes the vat.
        EXPECT_EQ(vat.fuse, 1);
        EXPECT_EQ(room->lists[kEntityList_Effects].count, 1u) << "the plume";
        for (int i = 0; i < BossSpyChemVat::kFuseFrames - 1; ++i) vat.Update();
        EXPECT_EQ(heroine.receivedCount, 0) << "not before the fifteenth frame";
        EXPECT_FALSE(Gone(vat));
        vat.Update();
        EXPECT_TRUE(Gone(vat));
        ASSERT_EQ(heroine.receivedCount, c.burnt ? 1 : 0);
        if (c.burnt) {
            EXPECT_EQ(heroine.receivedHead->kind, AttackRecord::kKind_Fire);
            EXPECT_EQ(heroine.receivedHead->damage, BossSpyChemVat::kDamage);
        }
        heroine.ClearReceivedAttacks();
        // The next case expects a single plume in this list. Emptying the delete queue frees the
        // vat, so it comes after the last look at it.
        room->lists[kEntityList_Effects].DeleteAll();
        env.deleteQueue.DeleteAll();
    }
}

TEST_F(BossSpyChemVatTest, ALandingVatSplitsIntoTwoShotsEvenBesideAWall) {
    struct Case {
        const char* what;
        int32_t x;
    };
    // Walls at x 96-111 from y 128 up to the floor.
    const Case cases[] = {{"open floor", 60}, {"against the wall's left", 94}, {"against its right", 114}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tiles tiles = FloorRow();
        // Column 6 is the wall. A vat at 94 falls 2 px left of its edge at 96, and one at 114
        // falls 3 px right of its last pixel, 111.
        for (int r = 8; r < 10; ++r) tiles[size_t(r * 16 + 6)] = kSolid;
        MakeRoom(tiles);
        BossSpyChemVat& vat = Vat(BossSpyChemVat::kKind_Shots, c.x, 140, 0, 2 * kFixedOne);
        UntilLanded(vat, 100);
        ASSERT_TRUE(Gone(vat));
        ASSERT_EQ(Shots().count, 2u);
        int left = 0, right = 0;
        for (Entity2D* e = Shots().head; e; e = e->next) {
            auto* shot = dynamic_cast<Projectile*>(e);
            ASSERT_NE(shot, nullptr);
            // Both shots start from one point, 5 px below the vat, and differ in direction.
            EXPECT_EQ(shot->position, FixedVec2(vat.position.x, vat.position.y + FixedFromInt(5)));
            EXPECT_EQ(shot->velocity.y, 0);
            EXPECT_EQ(shot->attack->damage, BossSpyChemVat::kDamage);
            EXPECT_EQ(shot->diesOnAnyTile, 0);
            EXPECT_NE(shot->trail, nullptr);
            EXPECT_EQ(shot->depth, vat.depth - 1);
            const bool facingLeft = (shot->flags & Entity2D::kFlag_FlipX) != 0;
            EXPECT_EQ(shot->velocity.x, facingLeft ? -BossSpyChemVat::kShotSpeed : BossSpyChemVat::kShotSpeed);
            (facingLeft ? left : right) += 1;
        }
        // The loop checks each shot only against its own facing, so two flying the same way would
        // pass it; these counts demand one each way.
        EXPECT_EQ(left, 1);
        EXPECT_EQ(right, 1);
        env.deleteQueue.DeleteAll();
        Shots().DeleteAll();
    }
}

} // namespace
