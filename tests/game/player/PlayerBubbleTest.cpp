#include "game/player/PlayerBubble.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/effects/ImpactSprite.h"
#include "tests/game/player/MermaidTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"

namespace player_bubble_test {

using entity_test::BoxEntity;

// The shot's boxes without sprite frames: all -4..4 about its position.
class Bubble : public PlayerBubble {
public:
    using PlayerBubble::PlayerBubble;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        (void)n;
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        out.prevX = int16_t(FixedToInt(previousPosition.x)),
        out.prevY = int16_t(FixedToInt(previousPosition.y));
        out.left = -4, out.right = 4, out.top = -4, out.bottom = 4;
    }
};

// An enemy that refuses every record.
class Refuser : public BoxEntity {
public:
    using BoxEntity::BoxEntity;
    bool CanBeHit(const AttackRecord&) override { return false; }
};

class Level : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return player; }
    GameEntity* player = nullptr;
};

class PlayerBubbleTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (EntityList2D& list : pool.lists) list.DeleteAll();
        pool.objects.DeleteAll();
        env.deleteQueue.DeleteAll();
    }
    Bubble& Shot(int32_t x, int32_t y, Fixed vx, Fixed vy, bool hostile) {
        auto* b = new Bubble(&env, &pool, 0, hostile);
        b->position = b->previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        b->velocity = FixedVec2{vx, vy};
        b->SetFlipX(vx < 0);
        pool.Projectiles().Append(b);
        return *b;
    }
    template <class T = BoxEntity> T& Enemy(int32_t x, int32_t y) {
        auto* e = new T(&env, &pool);
        e->Place(x, y);
        pool.Enemies().Append(e);
        return *e;
    }
    bool Gone(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    size_t Pops() {
        size_t n = 0;
        for (Entity2D* e = pool.objects.head; e; e = e->next)
            if (dynamic_cast<ImpactSprite*>(e)) ++n;
        return n;
    }
    // Frames until the bubble is gone; -1 when it is still there after limit.
    int FramesUntilGone(Bubble& b, int limit = 100) {
        for (int i = 1; i <= limit; ++i) {
            b.Update();
            if (Gone(b)) return i;
        }
        return -1;
    }

    Level env;
    mermaid_test::Pool pool;
};

TEST_F(PlayerBubbleTest, MadeFriendlyOrHostile) {
    Bubble& friendly = Shot(40, 40, 32768, 0, false);
    Bubble& hostile = Shot(40, 40, 32768, 0, true);
    EXPECT_EQ(friendly.attack.kind, AttackRecord::kKind_PlayerBubble);
    EXPECT_EQ(friendly.attack.guardFrames, 0);
    EXPECT_EQ(hostile.attack.kind, AttackRecord::kKind_EnemyContact);
    EXPECT_EQ(hostile.attack.guardFrames, 1);
    EXPECT_NE(friendly.attack.attackId, hostile.attack.attackId);
    EXPECT_EQ(friendly.tileProbe.filter.value, 0x80u);
    EXPECT_EQ(friendly.depthBias, 99);
    EXPECT_EQ(friendly.Sequence(), &PlayerBubble::Clip());
}

// A friendly bubble flies through what refuses it or is hidden and pops on the first enemy that takes
// it; the one behind is spared. A target coming at it is thrown back by its own speed too.
TEST_F(PlayerBubbleTest, FriendlyPopsOnTheFirstEntityThatTakesIt) {
    Bubble& b = Shot(40, 60, 32768, 0, false);
    Refuser& refuser = Enemy<Refuser>(56, 64);
    BoxEntity& hidden = Enemy(64, 64);
    hidden.flags |= Entity2D::kFlag_Hidden;
    BoxEntity& first = Enemy(80, 64);
    first.SetFlipX(true);
    first.velocity.x = -4096;
    BoxEntity& behind = Enemy(82, 64);
    EXPECT_GT(FramesUntilGone(b), 0);
    EXPECT_EQ(refuser.receivedHead, nullptr);
    EXPECT_EQ(hidden.receivedHead, nullptr);
    EXPECT_EQ(behind.receivedHead, nullptr);
    ASSERT_NE(first.receivedHead, nullptr);
    const AttackRecord& got = *first.receivedHead;
    EXPECT_EQ(got.kind, AttackRecord::kKind_PlayerBubble);
    EXPECT_EQ(got.knockDirection, (FixedVec2{kFixedOne, 0}));
    EXPECT_EQ(got.knockStrength, 12288 + 4096);
    EXPECT_EQ(got.source, b.position);
    EXPECT_EQ(got.hitPoint, b.position);
    EXPECT_EQ(Pops(), 1u);
}

// A hostile bubble hits the player's form once, flies on through her and pops on the wall.
TEST_F(PlayerBubbleTest, HostilePassesHerOnceItHitAndPopsOnTiles) {
    BoxEntity player(&env, &pool);
    player.Place(120, 140);
    env.player = &player;
    Bubble& b = Shot(90, 136, 16384, 0, true);
    int frames = 0;
    for (; frames < 60 && !Gone(b); ++frames) {
        b.Update();
        if (!Gone(b) && FixedToInt(b.position.x) > 130) {
            EXPECT_EQ(Pops(), 0u);
        }
    }
    EXPECT_TRUE(Gone(b));
    EXPECT_EQ(player.receivedCount, 1);
    ASSERT_NE(player.receivedHead, nullptr);
    EXPECT_EQ(player.receivedHead->kind, AttackRecord::kKind_EnemyContact);
    EXPECT_GE(FixedToInt(b.position.x), 216) << "popped at the wall";
    EXPECT_EQ(Pops(), 1u);
}

// The player on another layer is not hit.
TEST_F(PlayerBubbleTest, HostileMissesAPlayerOnAnotherLayer) {
    mermaid_test::Pool other;
    BoxEntity player(&env, &other);
    player.Place(100, 140);
    env.player = &player;
    Bubble& b = Shot(96, 136, 0, 0, true);
    b.Update();
    EXPECT_EQ(player.receivedHead, nullptr);
}

// More than 15 px off the screen it goes without a pop.
TEST_F(PlayerBubbleTest, OffScreenGoesWithoutAPop) {
    Bubble& b = Shot(255, 40, 32768, 0, false);
    b.Update();
    b.Update();
    EXPECT_FALSE(Gone(b)) << "at 271, 15 px out";
    b.Update();
    EXPECT_TRUE(Gone(b));
    EXPECT_EQ(Pops(), 0u);
}

// Thin floors let it through; the solid floor pops it.
TEST_F(PlayerBubbleTest, ThinFloorsDoNotPopIt) {
    Bubble& b = Shot(176, 100, 0, 16384, false);
    int y = 0;
    while (!Gone(b) && y < 200) {
        b.Update();
        y = FixedToInt(b.position.y);
        if (y > 112 && y < 136) {
            EXPECT_FALSE(Gone(b)) << y;
        }
    }
    EXPECT_TRUE(Gone(b));
    EXPECT_GE(y, 150);
    EXPECT_EQ(Pops(), 1u);
}

} // namespace player_bubble_test
