/*
 * Builds altars from a zeroed level record and checks that they hold their state, clip and place
 * whatever happens to them. Make files each altar with the test level and gives it a known health,
 * and the tests then drive it by calling Update directly. The attack test files a second entity as
 * the attacker, delivers one blow of each kind to a fresh altar and lets it run on, so that a
 * delayed effect would show as well.
 */
#include "game/level/WarpAltar.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/AttackRecord.h"
#include "game/level/BossClearItem.h"
#include "tests/game/blocks/BlockTestSupport.h"

namespace warp_altar_test {

constexpr int16_t kX = 120, kY = 150;
constexpr uint16_t kHealth = 3;

class WarpAltarTest : public pickup_test::PickupLevel {
protected:
    WarpAltar& Make() {
        LevelObjectRecord r;
        // Zeroing the whole record first makes the parameters and other fields not set below read
        // as 0 in the constructor.
        std::memset(&r, 0, sizeof r);
        r.type = WarpAltar::kType, r.x = kX, r.y = kY;
        WarpAltar& altar = File(new WarpAltar(&env, &layer, r, nullptr));
        // Set after construction, so the attack test compares against a known value that is not
        // zero.
        altar.health = altar.startHealth = kHealth;
        return altar;
    }
};

TEST_F(WarpAltarTest, StandsAnimatedInStateTwo) {
    WarpAltar& altar = Make();
    EXPECT_EQ(altar.state, GameEntity::kState_Idle);
    EXPECT_EQ(altar.depthBias, 2);
    EXPECT_EQ(altar.objectType, WarpAltar::kType);
    EXPECT_EQ(altar.position, (FixedVec2{FixedFromInt(kX), FixedFromInt(kY)}));
    EXPECT_EQ(altar.Sequence(), &WarpAltar::Clip());
    EXPECT_FALSE(Hidden(altar));
    for (int i = 0; i < 100; ++i) altar.Update();
    EXPECT_EQ(altar.state, GameEntity::kState_Idle);
    EXPECT_EQ(altar.Sequence(), &WarpAltar::Clip());
}

// Entering state 2 shows it and brings its clip back; another state leaves both as they are.
TEST_F(WarpAltarTest, EnteringStateTwoShowsItsClip) {
    struct Case {
        uint8_t state;
        bool shown;
    } const cases[] = {{GameEntity::kState_Idle, true}, {GameEntity::kState_Hurt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        WarpAltar& altar = Make();
        altar.Update();
        altar.flags |= Entity2D::kFlag_Hidden;
        // Another entity's clip is put on so that the two outcomes differ: entering state 2 must
        // replace it, the other state must leave it.
        altar.SetAnimation(&BossClearItem::Clip(), true);
        altar.state = c.state;
        // The altar already stands in state 2, so writing the same number would be no change; this
        // flag makes the next Update run the entry step anyway.
        altar.forceEnter = 1;
        altar.Update();
        EXPECT_EQ(Hidden(altar), !c.shown);
        EXPECT_EQ(altar.Sequence(), c.shown ? &WarpAltar::Clip() : &BossClearItem::Clip());
    }
}

// Every attack lands (a whip or lightning stroke gives its hit-stop) and changes nothing.
TEST_F(WarpAltarTest, TakesEveryHitUnchanged) {
    for (uint32_t kind : block_test::kAllKinds) {
        SCOPED_TRACE(kind);
        WarpAltar& altar = Make();
        altar.Update();
        GameEntity& attacker = File(new GameEntity(&env, &layer), kEntityList_Enemies);
        const AttackRecord record(kind, 5, FixedFromInt(kX - 10), FixedFromInt(kY), kFixedOne, 0,
                                  FixedFromInt(3), 4, 0, 0, 0);
        EXPECT_TRUE(attacker.DeliverAttack(altar, record, false));
        const bool stroke = kind == AttackRecord::kKind_HairWhip || kind == AttackRecord::kKind_Lightning;
        EXPECT_EQ(attacker.hitStopFrames, stroke ? 4 : 0);
        // Read after the blow and before the updates, so a push that moved the altar in the
        // following 20 frames would show.
        const FixedVec2 position = altar.position;
        for (int i = 0; i < 20; ++i) altar.Update();
        EXPECT_EQ(altar.health, kHealth);
        EXPECT_EQ(altar.state, GameEntity::kState_Idle);
        EXPECT_EQ(altar.position, position);
        EXPECT_EQ(altar.velocity, FixedVec2{});
        EXPECT_EQ(altar.pushVelocity, FixedVec2{});
        EXPECT_EQ(altar.receivedHead, nullptr) << "the spent record is let go";
        EXPECT_FALSE(Removed(altar));
    }
}

} // namespace warp_altar_test
