/*
 * Tests the colour blocks one at a time on a bare layer: which attack breaks which type, which
 * frame each shows, how it vanishes, and how it answers level scripts. A hit goes through Hit,
 * which delivers the attack and runs one update, so every count of vanishing frames starts with
 * one frame already spent. Flames are counted through a replaced hook that the fixture puts back
 * afterwards. Tests that loop over cases delete each block before the next, because all of them
 * share one layer, one sound record and one set of room flags.
 */
#include "game/blocks/ColourBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "game/core/ScriptEvent.h"
#include "game/blocks/Blocks.h"
#include "tests/game/blocks/BlockTestSupport.h"
#include "tests/support/LogCapture.h"

namespace colour_block_test {

using block_test::BlockLevel;

constexpr uint32_t kWhip = AttackRecord::kKind_HairWhip, kFire = AttackRecord::kKind_Fire,
                   kBubble = AttackRecord::kKind_PlayerBubble;

// The burn effects spawned, each a bare entity in the layer's effect list.
int g_burnEffects = 0;
// The hook is a plain function pointer and can carry no state of its own, which is why the count
// is a global that SetUp sets back to zero.
Entity2D* CountBurnEffect(GameEntity& owner) {
    ++g_burnEffects;
    return new Entity2D(owner.environment);
}

class ColourBlockTest : public BlockLevel {
protected:
    void SetUp() override {
        BlockLevel::SetUp();
        savedBurn = GameEntity::s_createBurnEffect;
        GameEntity::s_createBurnEffect = &CountBurnEffect;
        g_burnEffects = 0;
    }
    void TearDown() override {
        GameEntity::s_createBurnEffect = savedBurn;
        BlockLevel::TearDown();
    }
    // Variant goes into byte 1 of the record and the script id into byte 8. The returned block
    // belongs to the enemy list, so callers end it with Destroy and the delete queue and do not
    // delete it themselves.
    ColourBlock& Make(uint16_t type, uint8_t variant = 0, uint8_t scriptId = 0) {
        LevelObjectRecord r = Record(type, 80, 144);
        r.params[1] = variant;
        r.params[8] = scriptId;
        return OnLayer(new ColourBlock(&env, &blocks, r, nullptr));
    }
    Entity2D* (*savedBurn)(GameEntity&) = nullptr;
};

TEST_F(ColourBlockTest, EachTypeGivesOnlyToItsPower) {
    struct Case {
        uint16_t type;
        int onlyKind; // -1: every kind
    } const cases[] = {{85, int(kBubble)}, {86, int(kFire)}, {87, int(kFire)}, {135, -1},
                       {136, -1},          {137, -1},        {138, -1}};
    for (const Case& c : cases) {
        for (uint32_t kind : block_test::kAllKinds) {
            SCOPED_TRACE(std::to_string(c.type) + " kind " + std::to_string(kind));
            ColourBlock& b = Make(c.type);
            // The sign is tested first: -1 cast to unsigned would match no kind, and the whip
            // types would then be expected to withstand everything.
            const bool breaks = c.onlyKind < 0 || uint32_t(c.onlyKind) == kind;
            EXPECT_EQ(Hit(b, kind), breaks);
            // Hit has already run one update, so a broken block is expected to be vanishing, and
            // off the solid list, within that same frame.
            EXPECT_EQ(b.state, breaks ? ColourBlock::kState_Vanishing : ColourBlock::kState_Standing);
            EXPECT_EQ(OnSolidList(b), !breaks);
            EXPECT_EQ(sounds.Take({ColourBlock::kSoundBreak}).size(), breaks ? 1u : 0u);
            // The block is destroyed only if it is not already marked as removed, and the queue is
            // run at once, so that the next kind meets a fresh block alone on the layer.
            if (!Removed(b)) b.Destroy();
            env.ProcessDeleteQueue();
        }
    }
}

TEST_F(ColourBlockTest, StandsAsABoxWithItsScriptId) {
    ColourBlock& b = Make(135, 3, 44);
    EXPECT_TRUE(OnSolidList(b));
    EXPECT_EQ(b.solidMode, GameLayer::kSolid_Box);
    EXPECT_EQ(b.scriptObjectId, 44);
    EXPECT_EQ(b.depthBias, 2);
    // The timer is full from the start, although it only begins to run down when the block is hit.
    EXPECT_EQ(b.vanishTimer, 30);
    EXPECT_EQ(b.position, (FixedVec2{FixedFromInt(80), FixedFromInt(144)}));
    EXPECT_EQ(b.ignoreShade, 1);
}

TEST_F(ColourBlockTest, EachTypeAndVariantHoldsItsOwnFrame) {
    // The whip rows show how the frame is found: type 136 with variant 2 holds frame 8 + 2 = 10,
    // and type 137 with variant 5 holds 16 + 5 = 21. Variant 9 wraps to 1, so type 137 then holds
    // 16 + 1 = 17.
    struct Case {
        uint16_t type;
        uint8_t variant;
        const char* sheet;
        uint32_t row;
        int16_t frame, ticks;
    } const cases[] = {
        {85, 0, "bubbleblock.anm", 10, 0, 6}, {86, 0, "burnblock.anm", 7, 1, 15},
        {87, 0, "burnblock.anm", 7, 0, 15},   {135, 0, "whipblock.anm", 7, 0, 15},
        {135, 7, "whipblock.anm", 7, 7, 15},  {136, 2, "whipblock.anm", 8, 10, 15},
        {137, 5, "whipblock.anm", 7, 21, 15}, {138, 4, "whipblock.anm", 7, 24, 6},
        {85, 3, "bubbleblock.anm", 10, 0, 6}, {137, 9, "whipblock.anm", 7, 17, 15}, // variants wrap at 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " variant " + std::to_string(c.variant));
        const AnimSequenceDesc& s = ColourBlock::SequenceOf(c.type, c.variant);
        EXPECT_STREQ(s.fileName, c.sheet);
        EXPECT_EQ(s.paletteRow, c.row);
        ASSERT_EQ(s.stepCount, 2u);
        EXPECT_EQ(s.steps[0].code, c.ticks);
        EXPECT_EQ(s.steps[0].value, c.frame);
        EXPECT_EQ(s.steps[1].code, kAnimStep_End) << "then it holds";
        ColourBlock& b = Make(c.type, c.variant);
        // The addresses are compared, not the contents: the block must play the very sequence that
        // SequenceOf returns by reference, not a copy.
        EXPECT_EQ(b.Sequence(), &s);
    }
    EXPECT_STREQ(ColourBlock::ScenePaletteOf(85), "master_enemy_palette_1.scn");
    EXPECT_STREQ(ColourBlock::ScenePaletteOf(87), "master_global_palette_2.scn");
    // A null name means that no palette is swapped in and the sprite keeps the one it was built
    // with.
    EXPECT_EQ(ColourBlock::ScenePaletteOf(136), nullptr);
}

// A whip block is no longer solid from the frame it is hit and shrinks to nothing over 30 frames.
TEST_F(ColourBlockTest, AWhipBlockShrinksAway) {
    ColourBlock& b = Make(136);
    ASSERT_TRUE(Hit(b, kWhip));
    EXPECT_FALSE(OnSolidList(b));
    for (int frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        // The update inside Hit counts as frame 1, so the timer reads 29 on the first pass and 0
        // on the thirtieth.
        const uint16_t timer = uint16_t(30 - frame);
        // The scale is the timer's share of 4096, which is full size, rounded to nearest: 29 *
        // 4096 / 30 = 3959.47 gives 3959, and a timer of 15 gives exactly 2048.
        const Fixed expected = Fixed(std::lround(timer * 4096.0 / 30));
        EXPECT_EQ(b.vanishTimer, timer);
        EXPECT_EQ(b.scale, (FixedVec2{expected, expected}));
        // Leaves before another update, so the checks below see the block at scale zero but not
        // yet removed; removal takes one update more.
        if (frame == 30) break;
        // A hit while it shrinks is taken and changes nothing.
        if (frame == 5)
            EXPECT_TRUE(Hit(b, kWhip));
        else
            b.Update();
    }
    EXPECT_EQ(b.scale, FixedVec2{});
    EXPECT_FALSE(Removed(b));
    b.Update();
    EXPECT_TRUE(Removed(b));
    // The second hit, on frame 5, was accepted but must not have sounded the break again.
    EXPECT_EQ(sounds.Take({ColourBlock::kSoundBreak}).size(), 1u);
    EXPECT_EQ(b.alpha, 31) << "it shrinks, it does not fade";
    EXPECT_EQ(g_burnEffects, 0);
}

// A burn block fades over 30 frames with flames every fourth frame and keeps its size.
TEST_F(ColourBlockTest, ABurnBlockBurnsAway) {
    ColourBlock& b = Make(86);
    ASSERT_TRUE(Hit(b, kFire));
    EXPECT_FALSE(OnSolidList(b));
    // Pass 0 is the state after the update inside Hit. The last pass, 29, expects alpha 31 - 29 =
    // 2, tint 255 - 232 = 23 and 29 / 4 + 1 = 8 flames, so the block is removed before it has
    // faded out fully.
    for (int frames = 0; frames < 30; ++frames) {
        SCOPED_TRACE(frames);
        EXPECT_EQ(b.alpha, 31 - frames);
        EXPECT_EQ(b.tintAlpha, 255 - 8 * frames);
        EXPECT_EQ(g_burnEffects, frames / 4 + 1);
        EXPECT_EQ(b.scale, (FixedVec2{kFixedOne, kFixedOne}));
        if (frames < 29) b.Update();
    }
    EXPECT_EQ(b.vanishTimer, 0);
    EXPECT_FALSE(Removed(b));
    b.Update();
    EXPECT_TRUE(Removed(b));
    // Still eight: the update that removes the block spawns no further flame.
    EXPECT_EQ(g_burnEffects, 8);
    int inList = 0;
    for (Entity2D* e = blocks.lists[GameLayer::kList_Effects].head; e; e = e->next) ++inList;
    EXPECT_EQ(inList, 8) << "the effects go into the layer's effect list";
}

// Level scripts ping it: the same two words come back in the answer bank; other events are ignored.
TEST_F(ColourBlockTest, AnswersPingsAndNothingElse) {
    struct Case {
        uint8_t type;
        bool answered;
    } const cases[] = {{kScriptEvent_Ping, true}, {kScriptEvent_SetState, false}, {kScriptEvent_Show, false}};
    constexpr uint8_t kId = 61;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        ColourBlock& b = Make(137, 0, kId);
        ScriptEvent event;
        event.type = c.type, event.state = 13, event.show = 0;
        event.point = FixedVec2{12345, 678};
        // A post can be read only after the next sweep. The update straight after it must
        // therefore find nothing, and the one after the sweep must answer if the event is a ping.
        ASSERT_TRUE(event.PostTo(env.roomFlags, kId));
        b.Update();
        EXPECT_EQ(env.roomFlags.Entry(768 + kId), nullptr) << "not before the post is visible";
        env.roomFlags.Sweep();
        b.Update();
        EXPECT_EQ(b.state, ColourBlock::kState_Standing);
        EXPECT_FALSE(b.flags & Entity2D::kFlag_Hidden);
        // Replies lie 768 entries above the script id, so id 61 answers in entry 829.
        const RoomFlag* reply = env.roomFlags.Entry(768 + kId);
        ASSERT_EQ(reply != nullptr, c.answered);
        if (reply) {
            EXPECT_EQ(reply->GeneralWord(0), event.EventWord());
            EXPECT_EQ(reply->GeneralWord(1), event.PointWord());
        }
        // Every case uses the same id, so the flags are swept twice to leave neither the post nor
        // the reply for the next case, which begins by expecting an empty answer entry.
        env.roomFlags.Sweep();
        env.roomFlags.Sweep();
        if (!Removed(b)) b.Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(ColourBlockTest, ABrokenBlockAnswersNoPing) {
    constexpr uint8_t kId = 9;
    ColourBlock& b = Make(135, 0, kId);
    // The block is now vanishing but still in its list and updated each frame, so the silence
    // below comes from its state and not from its absence.
    ASSERT_TRUE(Hit(b, kWhip));
    ScriptEvent ping;
    ping.type = kScriptEvent_Ping;
    ASSERT_TRUE(ping.PostTo(env.roomFlags, kId));
    env.roomFlags.Sweep();
    b.Update();
    EXPECT_EQ(env.roomFlags.Entry(768 + kId), nullptr);
}

TEST_F(ColourBlockTest, LeavingIsLogged) {
    LogCapture log;
    ColourBlock& b = Make(138);
    b.Destroy();
    // The log is read after the delete queue has run, when the block is really gone; b must not be
    // used from here on.
    env.ProcessDeleteQueue();
    EXPECT_TRUE(log.Contains("Removing Whipblock Platform"));
}

// Script layers place the burn block and the whip blocks; the other types are not theirs.
TEST_F(ColourBlockTest, ScriptLayersMakeBurnAndWhipBlocks) {
    // The list includes the neighbours on either side of the whip types, 134 and 139, as well as
    // 85 and 87, which are colour blocks but are refused here.
    for (uint16_t type : {82, 85, 86, 87, 134, 135, 136, 137, 138, 139}) {
        SCOPED_TRACE(type);
        // The object comes back filed in no list, so the pointer owns it; deleting it at the end
        // of the pass also takes it off the solid list.
        std::unique_ptr<GameEntity> made(Blocks::CreateLayerObject(&env, &blocks, Record(type)));
        const bool expected = type == 86 || (type >= 135 && type <= 138);
        ASSERT_EQ(made != nullptr, expected);
        if (!made) continue;
        EXPECT_NE(dynamic_cast<ColourBlock*>(made.get()), nullptr);
        EXPECT_EQ(made->ownerList, nullptr) << "the script files it";
        EXPECT_TRUE(OnSolidList(*made));
    }
}

} // namespace colour_block_test
