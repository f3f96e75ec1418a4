/*
 * Steps a tossed item frame by frame and checks its flight from the player to a target actor, by
 * way of a point halfway between them. The fixture stands the player at (100, 150) and puts the
 * toss and the actors into the layer's lists, where the toss looks its target up by id. Tests then
 * call Update and compare position, state, sounds and log lines with exact frame counts. A toss
 * that is done moves itself to the environment's delete queue, so being queued is how a test sees
 * that it is gone.
 */
#include "game/script/BossClearItemToss.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/LogCapture.h"

namespace boss_clear_item_toss_test {

constexpr uint8_t kId = 9, kTargetId = 7;
const std::vector<int32_t> kLaunch = {BossClearItemToss::kLaunchSound};
const std::vector<int32_t> kLand = {BossClearItemToss::kLandSound};

// Byte 2 is the starting state and params[1] the id of the actor to land on. The memset keeps
// every field not set here at zero.
LevelObjectRecord TossRecord(uint8_t byte2, uint8_t target = kTargetId) {
    LevelObjectRecord r;
    std::memset(&r, 0, sizeof r);
    r.params[0] = kId;
    r.params[1] = target;
    r.params[2] = byte2;
    r.type = 122, r.x = 30, r.y = 40;
    return r;
}

LevelObjectRecord ActorRecord(uint8_t id, int16_t x, int16_t y) {
    LevelObjectRecord r;
    std::memset(&r, 0, sizeof r);
    r.params[0] = id;
    r.type = 77, r.x = x, r.y = y;
    return r;
}

class BossClearItemTossTest : public ::testing::Test {
protected:
    BossClearItemTossTest() { env.PlacePlayer(100, 150, 40); }
    // This body runs before the members are destroyed, so queued objects are deleted while the
    // environment and the layer still exist.
    ~BossClearItemTossTest() override { env.ProcessDeleteQueue(); }

    BossClearItemToss& PlaceToss(uint8_t byte2) {
        auto* toss = new BossClearItemToss(&env, &layer, TossRecord(byte2));
        layer.lists[kEntityList_Background].Append(toss);
        return *toss;
    }
    // The role picks the list, so a test can put a matching actor where the toss must not find it.
    void PlaceActor(uint8_t id, int16_t x, uint32_t role = kEntityList_Scripted) {
        layer.lists[role].Append(new ScriptedActor(&env, &layer, ActorRecord(id, x, 150)));
    }
    // The x step of each of n frames.
    static std::vector<Fixed> Run(BossClearItemToss& toss, int n) {
        std::vector<Fixed> steps;
        for (int frame = 0; frame < n; ++frame) {
            // The step comes from the change in position, so it holds whichever way Update moves
            // the item.
            const Fixed x = toss.position.x;
            toss.Update();
            steps.push_back(toss.position.x - x);
        }
        return steps;
    }
    bool Hidden(const Entity2D& e) const { return (e.flags & Entity2D::kFlag_Hidden) != 0; }
    bool Queued(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }

    effects_test::PlayerEnv env;
    entity_test::TestLayer layer;
};

TEST_F(BossClearItemTossTest, BuiltHiddenInTheStateOfByteTwoWithItsClipOnRowTwo) {
    const struct {
        uint8_t byte2;
        uint8_t state;
    } cases[] = {{0, 2}, {18, 18}, {21, 21}};
    for (const auto& c : cases) {
        // This toss lives on the stack and joins no list, so nothing else deletes it. Byte 2 of 0
        // ends up as state 2, while 18 and 21 are kept as they are.
        BossClearItemToss toss(&env, &layer, TossRecord(c.byte2));
        EXPECT_EQ(toss.state, c.state) << int(c.byte2);
        EXPECT_TRUE(Hidden(toss));
        EXPECT_EQ(toss.depthBias, 94);
        EXPECT_EQ(toss.targetId, kTargetId);
        EXPECT_EQ(toss.tossCount, 0);
        EXPECT_EQ(toss.Sequence(), &BossClearItemToss::Clip());
        EXPECT_EQ(toss.paletteRowOverride, 2);
        EXPECT_EQ(toss.paletteRow, 2);
    }
}

TEST_F(BossClearItemTossTest, TossedThreeTimesOntoATarget120PxRightThenGone) {
    PlaceActor(kTargetId, 220);
    BossClearItemToss& toss = PlaceToss(18);
    effects_test::SoundRecorder sounds;
    LogCapture log;
    // The midpoint between 100 and 220 is 160, and 60 px over 15 frames gives 4 px a frame. The
    // second half covers the same distance at the same pace.
    const std::vector<Fixed> still(15, 0), right(15, 4 * kFixedOne);
    const Fixed startY = FixedFromInt(150 - 16);

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Run(toss, 15), still) << "waiting";
        EXPECT_TRUE(Hidden(toss));
        EXPECT_TRUE(sounds.Take(kLaunch).empty());

        log.Clear();
        Run(toss, 1);
        // The launch frame both places the item at the player and takes the first step, so x is
        // already 104. Fourteen more steps reach 160, which makes fifteen rises of 11469 in all.
        EXPECT_EQ(toss.position, (FixedVec2{FixedFromInt(104), startY - 11469})) << "launched from her";
        EXPECT_EQ(Run(toss, 14), std::vector<Fixed>(14, 4 * kFixedOne)) << "rising half way";
        EXPECT_EQ(toss.state, BossClearItemToss::kState_Hang);
        EXPECT_FALSE(Hidden(toss));
        EXPECT_EQ(toss.tossCount, n);
        EXPECT_EQ(sounds.Take(kLaunch).size(), 1u);
        EXPECT_TRUE(log.Contains("hit up flyup\n"));
        EXPECT_TRUE(log.Contains("targetx 220, playerx 100, midpointx 160\n"));
        EXPECT_EQ(toss.position, (FixedVec2{FixedFromInt(160), startY - 15 * 11469}));

        const FixedVec2 apex = toss.position;
        EXPECT_EQ(Run(toss, 15), still) << "hanging";
        EXPECT_EQ(toss.position, apex);
        EXPECT_TRUE(sounds.Take(kLand).empty());

        EXPECT_EQ(Run(toss, 15), right) << "falling the other half";
        // Fifteen falling frames undo the fifteen rising ones exactly, so no height is lost from
        // one toss to the next.
        EXPECT_EQ(toss.position, (FixedVec2{FixedFromInt(220), startY}))
            << "on the target, as high as it began";
        EXPECT_EQ(sounds.Take(kLand).size(), 1u);
        EXPECT_EQ(toss.state, BossClearItemToss::kState_Wait);
    }
    // After the third landing the item waits its usual 15 frames, and only the frame that would
    // launch it again removes it, without a sound.
    Run(toss, 15);
    EXPECT_FALSE(Queued(toss));
    Run(toss, 1);
    EXPECT_TRUE(Queued(toss)) << "the fourth toss removes it";
    EXPECT_TRUE(sounds.Take(kLaunch).empty());
}

TEST_F(BossClearItemTossTest, WithoutItsTargetInTheScriptObjectListTheItemIsRemoved) {
    const struct {
        const char* name;
        uint8_t id;
        uint32_t role;
    } cases[] = {{"none", 0, 0},
                 {"another id", kTargetId + 1, kEntityList_Scripted},
                 {"in the NPC list", kTargetId, kEntityList_Npcs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty lists, so only its own actor can be found. Role 0 places
        // none.
        layer.lists[kEntityList_Scripted].DeleteAll();
        layer.lists[kEntityList_Npcs].DeleteAll();
        if (c.role) PlaceActor(c.id, 220, c.role);
        BossClearItemToss& toss = PlaceToss(18);
        effects_test::SoundRecorder sounds;
        Run(toss, 15);
        EXPECT_FALSE(Queued(toss));
        // The target is looked up when the wait ends, not when the toss is built, so a missing one
        // shows on frame 16. The item is still hidden then.
        Run(toss, 1);
        EXPECT_TRUE(Queued(toss));
        EXPECT_TRUE(Hidden(toss));
        EXPECT_TRUE(sounds.Take(kLaunch).empty());
        env.ProcessDeleteQueue();
    }
}

// The step is the distance divided by 15 and rounded to the nearest unit: 7/15 gives 0, 8/15 gives
// 1, 22/15 gives 1 and 23/15 gives 2, with negative distances mirrored. From -5 to 0x7FFFFFFF the
// distance is 2147483652, more than a signed 32-bit value holds, and the expected step is that of
// the unwrapped distance.
TEST(BossClearItemTossStep, AFifteenthOfTheWayToTheNearestUnitHalvesAwayFromZero) {
    const struct {
        Fixed start, midpoint, step;
    } cases[] = {{0, 60 * kFixedOne, 4 * kFixedOne},
                 {0, 7, 0},
                 {0, 8, 1},
                 {0, -7, 0},
                 {0, -8, -1},
                 {100, 122, 1},
                 {100, 123, 2},
                 {-5, 0x7FFFFFFF, 143165577},
                 {50, 50, 0},
                 {0, -23, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(BossClearItemToss::StepToward(c.start, c.midpoint), c.step) << c.start << " " << c.midpoint;
}

} // namespace boss_clear_item_toss_test
