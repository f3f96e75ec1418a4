/*
 * Tests the two kinds of town character, the wandering TownsfolkNpc and the ScriptedNpc that
 * stands, from creation to removal. The first fixture checks which class, clip, visibility and
 * start state come from type, record bytes and save, then follows walking, turning and scene
 * states update by update. The second uses a real layer and checks how a character becomes a wall
 * on the layer's solid list, what that wall does to others, and that it leaves the list however it
 * is released or destroyed. Save bits are set before construction where the constructor has to see
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/script/NpcGorvo.h"
#include "game/script/ScriptedNpc.h"
#include "game/script/Townsfolk.h"
#include "game/script/TownsfolkClips.h"
#include "game/script/TownsfolkNpc.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameLayer.h"
#include "tests/game/script/TownsfolkTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"

namespace townsfolk_talk_test {

using namespace townsfolk_test;

constexpr int16_t kFeet = 159; // on the test layer's floor

// Counts lines that contain the text, not occurrences, so a message written once per update would
// show up as many.
size_t CountLines(const LogCapture& log, const std::string& text) {
    const std::vector<std::string> lines = log.Lines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Townsfolk on the layer of the entity tests (a floor at y 160 across the block), the heroine far right.
class TownsfolkTest : public ::testing::Test {
protected:
    void SetUp() override {
        SaveWith({});
        env.hasPlayer = true;
        env.player = FixedVec2{FixedFromInt(1000), FixedFromInt(kFeet)};
    }
    void TearDown() override {
        env.ProcessDeleteQueue();
        GameData::Get().MakeFresh();
    }

    // The bytes fill the record from byte 1 on: {0, 0, 0, 0, 200} sets byte 5, the roam radius,
    // and {0, 23} sets byte 2, the start state.
    Boxed<TownsfolkNpc>& Townsperson(uint16_t type, int16_t x, std::initializer_list<uint8_t> bytes = {}) {
        auto* npc = new Boxed<TownsfolkNpc>(&env, &layer, Record(type, x, kFeet, bytes), 0u, 0u);
        layer.lists[kEntityList_Npcs].Append(npc);
        return *npc;
    }

    entity_test::TestLayer layer;
    entity_test::TestEnv env;
};

TEST_F(TownsfolkTest, TheFactoryMakesType53AStandingNpcOnlyWithByteOne250) {
    Townsfolk::Install();
    const struct {
        // Type 53 is the one whose class hangs on byte 1, and only 250 makes it stand; 249 does
        // not. For 46 and 77 the same 250 changes nothing, so the byte must not be read for other
        // types.
        uint16_t type;
        uint8_t byte1;
        bool standing;
    } cases[] = {{53, 250, true}, {53, 0, false},   {53, 249, false}, {47, 0, true},
                 {77, 250, true}, {46, 250, false}, {76, 0, false}};
    for (const auto& c : cases) {
        GameEntity* e = EntityFactory::CreateAtOnce(Record(c.type, 100, kFeet, {c.byte1}), &env, &layer,
                                                    kEntityList_Npcs);
        ASSERT_NE(e, nullptr) << c.type;
        EXPECT_EQ(dynamic_cast<ScriptedNpc*>(e) != nullptr, c.standing) << c.type << " " << int(c.byte1);
        EXPECT_EQ(dynamic_cast<TownsfolkNpc*>(e) != nullptr, !c.standing) << c.type << " " << int(c.byte1);
        EXPECT_EQ(e->objectType, c.type);
    }
    GameEntity* gorvo = EntityFactory::CreateAtOnce(Record(13, 100, kFeet), &env, &layer, kEntityList_Npcs);
    EXPECT_NE(dynamic_cast<NpcGorvo*>(gorvo), nullptr);
    Townsfolk::Uninstall();
    EXPECT_EQ(EntityFactory::CreateAtOnce(Record(46, 100, kFeet), &env, &layer, kEntityList_Npcs), nullptr);
    EXPECT_EQ(EntityFactory::CreateAtOnce(Record(13, 100, kFeet), &env, &layer, kEntityList_Npcs), nullptr);
}

TEST_F(TownsfolkTest, ConstructionSetsDepthBiasPaletteRowAndTheIdleClip) {
    const struct {
        uint16_t type;
        // Goes into byte 4 and picks the palette row for some types: the guard, 65, has row 8 with
        // 0 and row 9 with 1, while type 46 has row 14 with both.
        uint8_t word;
        bool standing;
        uint16_t depthBias;
        uint8_t row;
        const char* file;
    } cases[] = {
        {46, 0, false, 94, 14, "npc_tobbel.anm"},      {46, 1, false, 94, 14, "npc_tobbel.anm"},
        {73, 0, false, 93, 13, "npc_oskel.anm"},       {69, 0, false, 95, 8, "npc_mayor.anm"},
        {54, 1, false, 94, 1, "npc_boy.anm"},          {54, 2, false, 94, 0, "npc_boy.anm"},
        {76, 1, false, 94, 13, "npc_rotundwoman.anm"}, {52, 1, true, 94, 5, "npc_bathwoman.anm"},
        {77, 1, true, 94, 15, "npc_sailor.anm"},       {65, 0, true, 94, 8, "npc_guard.anm"},
        {65, 1, true, 94, 9, "npc_guard.anm"},
    };
    for (const auto& c : cases) {
        // Has to exist before the character is built, because the line checked below is written
        // during construction. A fresh one per row keeps an earlier row's line from counting.
        LogCapture log;
        const LevelObjectRecord r = Record(c.type, 100, kFeet, {0, 0, 0, c.word});
        std::unique_ptr<ScriptedActor> npc;
        if (c.standing)
            npc = std::make_unique<ScriptedNpc>(&env, &layer, r, 0u, 0u);
        else
            npc = std::make_unique<TownsfolkNpc>(&env, &layer, r, 0u, 0u);
        EXPECT_EQ(npc->depthBias, c.depthBias) << c.type;
        EXPECT_EQ(npc->paletteRow, c.row) << c.type << " word " << int(c.word);
        ASSERT_NE(npc->Sequence(), nullptr) << c.type;
        EXPECT_EQ(npc->Sequence(), TownsfolkClips::Clip(c.type, TownsfolkClips::kIdle));
        EXPECT_STREQ(npc->Sequence()->fileName, c.file);
        EXPECT_EQ(log.Contains("Creating Scripted NPC  type:" + std::to_string(c.type) + "  Layer:"),
                  c.standing)
            << c.type;
    }
    // The standing type 53 binds no clip of its own.
    ScriptedNpc tesk(&env, &layer, Record(53, 100, kFeet, {250}), 0u, 0u);
    EXPECT_EQ(tesk.Sequence(), nullptr);
    tesk.state = GameEntity::kState_Turn;
    // Entering the turn state would normally bind a turn clip. With none of its own this character
    // has to get through the update with a null sequence.
    tesk.Update();
    EXPECT_EQ(tesk.Sequence(), nullptr);
}

TEST_F(TownsfolkTest, ClipTablesStepSixFramesAndNeverReachPastTheArtsClips) {
    const struct {
        uint16_t type;
        uint32_t clip;
        // May be larger than last: clip 5 of type 53 plays the frames of clip 4 backwards, from 25
        // down to 21.
        int16_t first, last;
        int16_t tail;
    } cases[] = {
        {46, 0, 0, 9, kAnimStep_Loop},  {46, 1, 0, 0, kAnimStep_End},   {46, 2, 10, 19, kAnimStep_Loop},
        {47, 1, 10, 13, kAnimStep_End}, {51, 1, 9, 12, kAnimStep_End},  {53, 0, 10, 15, kAnimStep_Loop},
        {53, 1, 10, 10, kAnimStep_End}, {53, 2, 0, 9, kAnimStep_Loop},  {53, 3, 16, 20, kAnimStep_Loop},
        {53, 4, 21, 25, kAnimStep_End}, {53, 5, 25, 21, kAnimStep_End}, {60, 2, 11, 18, kAnimStep_Loop},
        {68, 2, 0, 7, kAnimStep_Loop},  {69, 3, 8, 23, kAnimStep_Loop}, {76, 1, 4, 7, kAnimStep_End},
        {77, 1, 5, 10, kAnimStep_End},  {73, 2, 7, 16, kAnimStep_Loop},
    };
    for (const auto& c : cases) {
        const AnimSequenceDesc* clip = TownsfolkClips::Clip(c.type, c.clip);
        ASSERT_NE(clip, nullptr) << c.type << "/" << c.clip;
        EXPECT_EQ(Frames(*clip), FrameRun(c.first, c.last)) << c.type << "/" << c.clip;
        EXPECT_EQ(Tail(*clip), c.tail) << c.type << "/" << c.clip;
        // Leaves out the last step, which holds the tail code and no duration. Writing i + 1 on
        // the left keeps the unsigned count from wrapping if a clip were empty.
        for (uint32_t i = 0; i + 1 < clip->stepCount; ++i) EXPECT_EQ(clip->steps[i].code, 6);
    }
    const AnimSequenceDesc* bounce = TownsfolkClips::Clip(50, 0);
    ASSERT_NE(bounce, nullptr);
    // The way back stops at 1, since the loop begins again at 0; a closing 0 would hold that frame
    // twice as long.
    EXPECT_EQ(Frames(*bounce), (std::vector<int16_t>{0, 1, 2, 3, 4, 3, 2, 1}));
    EXPECT_EQ(Tail(*bounce), kAnimStep_Loop);

    // These lie just past the end, as 46/3 after clips 0 to 2, or belong to types without clips,
    // 99 and 55. Callers depend on null here to fall back to the idle clip.
    const struct {
        uint16_t type;
        uint32_t clip;
    } missing[] = {{46, 3}, {69, 4}, {69, 5}, {47, 2}, {53, 6}, {99, 0}, {55, 0}};
    for (const auto& m : missing) EXPECT_EQ(TownsfolkClips::Clip(m.type, m.clip), nullptr) << m.type;
    // Minus one means the type has no second palette row; 0 could not say so, as it is a valid
    // row.
    EXPECT_EQ(TownsfolkClips::AlternativeRow(46), -1);
    EXPECT_EQ(TownsfolkClips::AlternativeRow(70), 4);
}

TEST_F(TownsfolkTest, RecordByteThreeChoosesVisibilityAndStateFromTheSave) {
    const struct {
        // A rule can also depend on the type. Rule 2 shows type 69 only with {0, 0} set and {1, 0}
        // clear, and then starts it in state 24, but it leaves type 46 visible and idle with an
        // empty save.
        uint8_t rule;
        uint16_t type;
        std::initializer_list<Bit> bits;
        bool hidden;
        uint8_t state;
        // Set together with start state 23 in rules 3, 4, 6 and 7, but not tied to it: rule 8 sets
        // it while the state is still 2.
        uint8_t stay;
    } cases[] = {
        {1, 46, {}, true, 2, 0},
        {2, 69, {{0, 0}}, false, 24, 0},
        {2, 69, {{0, 0}, {1, 0}}, true, 2, 0},
        {2, 69, {}, true, 2, 0},
        {2, 46, {}, false, 2, 0},
        {3, 46, {{6, 18}}, false, 23, 1},
        {3, 46, {{6, 18}, {5, 2}}, true, 23, 1},
        {3, 46, {}, true, 23, 1},
        {4, 46, {{0, 0}}, true, 23, 1},
        {4, 46, {{0, 0}, {6, 18}}, false, 23, 1},
        {4, 46, {}, false, 23, 1},
        {5, 46, {{4, 6}}, true, 2, 0},
        {5, 46, {}, false, 21, 0},
        {6, 46, {{2, 0}}, false, 23, 1},
        {6, 46, {}, true, 23, 1},
        {7, 46, {{2, 0}}, true, 23, 1},
        {8, 46, {{6, 17}}, true, 2, 1},
        {8, 46, {{6, 17}, {4, 7}}, false, 2, 1},
        {8, 46, {{2, 0}}, true, 2, 1},
        {8, 46, {}, false, 2, 1},
        {9, 46, {{2, 0}}, true, 2, 0},
        {9, 46, {}, false, 2, 0},
        {10, 46, {{6, 17}}, false, 21, 0},
        {10, 46, {}, true, 0, 0},
        {10, 46, {{6, 17}, {4, 7}}, true, 0, 0},
        {11, 46, {{2, 0}, {4, 6}}, false, 2, 0},
    };
    for (const auto& c : cases) {
        SaveWith(c.bits);
        // No update is run, so the constructor alone has to read the save and settle flag, state
        // and stay.
        TownsfolkNpc npc(&env, &layer, Record(c.type, 100, kFeet, {0, 0, c.rule}), 0u, 0u);
        EXPECT_EQ((npc.flags & Entity2D::kFlag_Hidden) != 0, c.hidden) << "rule " << int(c.rule);
        EXPECT_EQ(npc.state, c.state) << "rule " << int(c.rule);
        EXPECT_EQ(npc.stay, c.stay) << "rule " << int(c.rule);
        EXPECT_EQ(npc.position.x, FixedFromInt(100)) << "rule " << int(c.rule);
    }
    // Rule 8 once story bit 4 is set: moved, facing right, pinned.
    SaveWith({{4, 4}});
    LevelObjectRecord moved = Record(46, 100, kFeet, {0, 0, 8});
    // Byte 6 is not zero here, and the character still has to end up without the flip flag: this
    // placement overrides what the record says.
    moved.params[6] = 0x10;
    TownsfolkNpc npc(&env, &layer, moved, 0u, 0u);
    EXPECT_EQ(npc.position, (FixedVec2{FixedFromInt(490), FixedFromInt(495)}));
    EXPECT_EQ(npc.flags & (Entity2D::kFlag_FlipX | Entity2D::kFlag_Hidden), 0u);
    EXPECT_EQ(npc.state, TownsfolkNpc::kState_Pinned);
    EXPECT_EQ(npc.homeX, FixedFromInt(100)) << "home stays where it was placed";
}

TEST_F(TownsfolkTest, RecordByteTwoIsTheStartStateAndByteFiveTheRoamRadius) {
    const struct {
        uint8_t byte2, byte5;
        uint8_t state, stay;
        // Zero in byte 5 does not mean a radius of nothing but the default of 50. The other values
        // are taken as they are, up to 255.
        uint32_t radius;
    } cases[] = {{0, 0, 2, 0, 50}, {20, 7, 20, 0, 7}, {23, 3, 23, 1, 3}, {18, 255, 18, 0, 255}};
    for (const auto& c : cases) {
        TownsfolkNpc npc(&env, &layer, Record(46, 100, kFeet, {0, c.byte2, 0, 0, c.byte5}), 0u, 0u);
        EXPECT_EQ(npc.state, c.state);
        EXPECT_EQ(npc.stay, c.stay);
        EXPECT_EQ(npc.roamRadius, c.radius);
    }
}

TEST_F(TownsfolkTest, SixtyPxFromHomeItAlwaysWalksHomeTurningFirstWhenFacingAway) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (const bool homeLeft : {true, false}) {
            for (const bool facingHome : {true, false}) {
                GameSrand(seed);
                // Home is x 128, and the positions below are 60 px to either side of it. That is
                // outside the default radius of 50, so the direction is no longer left to chance.
                auto& npc = Townsperson(46, 128);
                // Both positions are moved together; otherwise the jump would look like 60 px of
                // movement in one frame.
                npc.position.x = npc.previousPosition.x = FixedFromInt(homeLeft ? 188 : 68);
                // The flip flag means facing left. With home on the left, facing home needs it
                // set; with home on the right, facing home needs it clear, which is what the
                // comparison gives.
                npc.SetFlipX(homeLeft == facingHome);
                npc.state = GameEntity::kState_Walk;
                npc.Update();
                const Fixed sign = homeLeft ? -1 : 1;
                if (facingHome) {
                    EXPECT_EQ(npc.state, GameEntity::kState_Walk);
                    // The sign turns both directions into a positive speed. The random range is
                    // about 0.2 to 0.49 px a frame, and the seeds try different values from it.
                    EXPECT_GE(npc.velocity.x * sign, 819) << seed;
                    EXPECT_LE(npc.velocity.x * sign, 2007) << seed;
                    EXPECT_EQ(npc.pendingVelocity, FixedVec2{});
                    continue;
                }
                // The turn clip plays first with the walk's speed kept for after it.
                EXPECT_EQ(npc.state, GameEntity::kState_Turn) << seed;
                EXPECT_EQ(npc.velocity, FixedVec2{});
                const FixedVec2 pending = npc.pendingVelocity;
                EXPECT_GE(pending.x * sign, 819) << seed;
                EXPECT_LE(pending.x * sign, 2007) << seed;
                const uint32_t flip = npc.flags & Entity2D::kFlag_FlipX;
                const int turning = UpdatesWhile(npc, GameEntity::kState_Turn);
                EXPECT_GT(turning, 10) << "the turn lasts more than ten frames";
                EXPECT_NE(npc.flags & Entity2D::kFlag_FlipX, flip);
                ASSERT_EQ(npc.state, GameEntity::kState_Walk) << seed;
                EXPECT_EQ(npc.Sequence(), TownsfolkClips::Clip(46, TownsfolkClips::kWalk));
                // The kept speed is not used when the turn ends but in the first update of the
                // walk that follows, which also clears it so that a later turn can't use it again.
                npc.Update();
                EXPECT_EQ(npc.velocity, pending) << seed;
                EXPECT_EQ(npc.pendingVelocity, FixedVec2{});
            }
        }
    }
}

TEST_F(TownsfolkTest, AWallOrLedgeBehindSendsItTheWayItFaces) {
    const struct {
        int16_t x;
        bool flip;
        // Written into tileContacts by hand, since nothing stands there. A left contact counts as
        // behind only for someone who faces right, as in the first row.
        uint8_t contacts;
        bool random;
    } cases[] = {
        {100, false, GameEntity::kContact_Left, false},
        {100, true, GameEntity::kContact_Right, false},
        {4, false, 0, false},  // the floor ends just behind it
        {252, true, 0, false}, // likewise on the right
        {100, false, 0, true}, // nothing behind: either way
    };
    for (const auto& c : cases) {
        bool wentLeft = false, wentRight = false;
        for (uint32_t seed = 1; seed <= 16; ++seed) {
            GameSrand(seed);
            // A radius of 200 keeps the character in range of home, so the walk home can't decide
            // the direction in place of the obstacle.
            auto& npc = Townsperson(46, c.x, {0, 0, 0, 0, 200});
            npc.SetFlipX(c.flip);
            npc.tileContacts = c.contacts;
            npc.state = GameEntity::kState_Walk;
            npc.Update();
            // If the walk has to turn first, the speed is still waiting in pendingVelocity and
            // velocity is zero, so both have to be looked at.
            const bool left = npc.velocity.x < 0 || npc.pendingVelocity.x < 0;
            (left ? wentLeft : wentRight) = true;
        }
        // With nothing behind, 16 seeds have to give both directions. In the other rows a single
        // seed going the wrong way is enough to fail.
        if (c.random) {
            EXPECT_TRUE(wentLeft && wentRight);
        } else {
            EXPECT_EQ(wentLeft, c.flip) << c.x;
            EXPECT_EQ(wentRight, !c.flip) << c.x;
        }
    }
}

TEST_F(TownsfolkTest, AWalkEndsWithItsTimerOrAfterElevenFramesOutOfRange) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        GameSrand(seed);
        // In range (radius 200): the timer ends the walk.
        auto& near = Townsperson(46, 100, {0, 0, 0, 0, 200});
        // A contact behind it sends it right, the way it already faces, so the walk starts at once
        // without a turn that would upset the count.
        near.tileContacts = GameEntity::kContact_Left;
        near.state = GameEntity::kState_Walk;
        near.Update();
        ASSERT_EQ(near.state, GameEntity::kState_Walk);
        const uint32_t timer = near.wanderTimer;
        EXPECT_GE(timer, 60u);
        EXPECT_LT(timer, 180u);
        // One update was made above. The walk ends when its count, 0 in the first update, passes
        // the timer: a timer of 60 takes 62 updates.
        EXPECT_EQ(1 + UpdatesWhile(near, GameEntity::kState_Walk), int(timer) + 2) << seed;
        near.Update();
        EXPECT_EQ(near.velocity, FixedVec2{}) << "standing stops it";

        // 60 px from home with radius 50, walking home: it stops after 11 frames, still out of range.
        auto& far = Townsperson(46, 100);
        far.position.x = far.previousPosition.x = FixedFromInt(160);
        far.SetFlipX(true);
        far.state = GameEntity::kState_Walk;
        EXPECT_EQ(UpdatesWhile(far, GameEntity::kState_Walk), 12) << seed;
        // Twelve updates at no more than 0.49 px cover less than 6 px, so from 60 px away it is
        // still at least 54 px from home. The frame count has ended the walk, not the distance.
        EXPECT_GT(FixedToInt(far.position.x) - 100, 50);
    }
}

TEST_F(TownsfolkTest, AStandingTownspersonWalksOnceItsTimerRunsOut) {
    GameSrand(3);
    auto& npc = Townsperson(46, 100);
    npc.Update();
    ASSERT_EQ(npc.state, GameEntity::kState_Idle);
    const uint32_t timer = npc.wanderTimer;
    EXPECT_EQ(1 + UpdatesWhile(npc, GameEntity::kState_Idle), int(timer) + 2);
    // Only leaving idle is checked, because the random direction decides whether a walk or a turn
    // comes first.
    EXPECT_NE(npc.state, GameEntity::kState_Idle);
}

TEST_F(TownsfolkTest, PinnedItTurnsToFaceTheHeroineAndStaysPinned) {
    auto& npc = Townsperson(46, 100, {0, 23});
    npc.Update();
    EXPECT_EQ(npc.state, TownsfolkNpc::kState_FaceHeroine) << "she is on its right, where it looks";
    env.player.x = FixedFromInt(10);
    npc.Update();
    EXPECT_EQ(npc.state, GameEntity::kState_Turn);
    EXPECT_GT(UpdatesWhile(npc, GameEntity::kState_Turn), 10);
    EXPECT_TRUE(npc.flags & Entity2D::kFlag_FlipX);
    // The turn leads back to this state and not to idle, from where it would start to wander.
    EXPECT_EQ(npc.state, TownsfolkNpc::kState_FaceHeroine);
    for (int i = 0; i < 200; ++i) npc.Update();
    EXPECT_EQ(npc.state, TownsfolkNpc::kState_FaceHeroine);
    EXPECT_EQ(npc.position.x, FixedFromInt(100)) << "pinned: no wandering";
}

TEST_F(TownsfolkTest, SceneClipsPlayOnTheirTypeAndOthersKeepTheIdleClipLoggedOnce) {
    auto& tesk = Townsperson(53, 100);
    tesk.state = TownsfolkNpc::kState_Scene3;
    tesk.Update();
    EXPECT_EQ(tesk.Sequence(), TownsfolkClips::Clip(53, 3));
    EXPECT_EQ(tesk.stay, 1);
    tesk.state = TownsfolkNpc::kState_Scene4;
    tesk.Update();
    EXPECT_EQ(tesk.Sequence(), TownsfolkClips::Clip(53, 4));
    // Clip 4 ends, and its state then hands over to the pinned one. Scene 5, below, goes to scene
    // 3 when its clip has run out.
    UpdatesWhile(tesk, TownsfolkNpc::kState_Scene4);
    EXPECT_EQ(tesk.state, TownsfolkNpc::kState_Pinned);
    tesk.state = TownsfolkNpc::kState_Scene5;
    tesk.Update();
    EXPECT_EQ(tesk.Sequence(), TownsfolkClips::Clip(53, 5));
    EXPECT_EQ(1 + UpdatesWhile(tesk, TownsfolkNpc::kState_Scene5), 30) << "five steps of six frames";
    EXPECT_EQ(tesk.state, TownsfolkNpc::kState_Scene3);

    const struct {
        uint16_t type;
        uint8_t state;
        const AnimSequenceDesc* clip;
    } cases[] = {{46, 24, TownsfolkClips::Clip(46, 0)},
                 {46, 25, TownsfolkClips::Clip(46, 0)},
                 {46, 26, TownsfolkClips::Clip(46, 0)},
                 {69, 24, TownsfolkClips::Clip(69, 3)},
                 {69, 25, TownsfolkClips::Clip(69, 0)}};
    for (const auto& c : cases) {
        auto& npc = Townsperson(c.type, 100);
        // Made after the character, so that only lines from its updates are counted. A hundred
        // updates with one line show that the missing clip is reported once and not every frame.
        LogCapture log;
        npc.state = c.state;
        for (int i = 0; i < 100; ++i) npc.Update();
        EXPECT_EQ(npc.state, c.state) << "an idle loop never ends the scene";
        EXPECT_EQ(npc.Sequence(), c.clip) << c.type << " state " << int(c.state);
        // Type 69 has clip 3, so its state 24 plays that and logs nothing. For state 25 there is
        // no clip 4, so it keeps the idle clip with one line, like the states of type 46.
        EXPECT_EQ(CountLines(log, "has no clip"), c.clip == TownsfolkClips::Clip(c.type, 0) ? 1u : 0u);
    }
}

TEST_F(TownsfolkTest, WithByteFiveThreeVisibilityFollowsTheSaveEveryFrame) {
    // Byte 5 does two jobs here: 3 is still the roam radius, and it also makes the character
    // follow the save. Byte 3 is 0, so none of the start rules is at work.
    auto& npc = Townsperson(46, 100, {0, 0, 0, 0, 3});
    EXPECT_EQ(npc.roamRadius, 3u);
    const struct {
        std::initializer_list<Bit> bits;
        bool hidden;
    } frames[] = {{{}, true}, {{{6, 18}}, false}, {{{6, 18}, {5, 2}}, true}, {{{6, 18}}, false}};
    for (const auto& f : frames) {
        // The character stays alive while the save changes, so the flag has to be worked out again
        // in each update, in both directions.
        SaveWith(f.bits);
        npc.Update();
        EXPECT_EQ((npc.flags & Entity2D::kFlag_Hidden) != 0, f.hidden);
    }
}

// Blockers on a real layer's solid list, the heroine a plain box (x -4..4, y -16..0).
class TownsfolkSolidTest : public ::testing::Test {
protected:
    static constexpr int16_t kNpcX = 200, kNpcY = 300;

    class Rider : public entity_test::BoxEntity {
    public:
        using BoxEntity::BoxEntity;
        // Notes who reports a contact. The tests below expect a call for landing on top and none
        // for touching a side or the underside.
        void OnSolidContact(GameEntity& solid) override { touched.push_back(&solid); }
        std::vector<GameEntity*> touched;
    };

    void SetUp() override {
        SaveWith({});
        layer.playerInfo = &info;
    }
    void TearDown() override {
        // The characters are deleted while the layer and its solid list still exist, since each
        // blocker has to take itself off that list.
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        env.ProcessDeleteQueue();
        GameData::Get().MakeFresh();
    }
    // A blocker of either class, on the solid list after one update.
    ScriptedActor& Blocker(bool standing) {
        // Rule 5 with an empty save makes the wandering kind start in the state that begins
        // blocking. The update below carries this out, after which it is pinned and on the list.
        ScriptedActor* npc;
        if (standing)
            npc = new Boxed<ScriptedNpc>(&env, &layer, Record(47, kNpcX, kNpcY, {0, 0, 5}), 0u, 0u);
        else
            npc = new Boxed<TownsfolkNpc>(&env, &layer, Record(46, kNpcX, kNpcY, {0, 0, 5}), 0u, 0u);
        layer.lists[GameLayer::kList_Npcs].Append(npc);
        layer.Update();
        return *npc;
    }
    bool OnSolidList(const GameEntity& e) const {
        for (GameEntity* s = layer.solidHead; s; s = s->solidNext)
            if (s == &e) return true;
        return false;
    }
    // She moves right 8 px a frame at height dy above the blocker's feet, starting 40 px left of it.
    void Jump(int32_t dy, int frames) {
        // Unhindered, ten frames of 8 px take her from x 160 to 240, 40 px past the blocker, so
        // stopping short of it can only be the wall's doing.
        hero.Place(kNpcX - 40, kNpcY - dy);
        for (int i = 0; i < frames; ++i) {
            // The layer needs the position before the step to tell which side she came from, so it
            // is saved before she is moved.
            hero.previousPosition = hero.position;
            hero.position.x += FixedFromInt(8);
            layer.Update();
        }
    }

    entity_test::TestEnv env;
    // Comes after env and before the hero, who is given the addresses of both; info in turn points
    // at the hero and her position. Changing the order would hand out members that are not built
    // yet.
    GameLayer layer{"town_pf0.lyr", nullptr, false};
    Rider hero{&env, &layer};
    LayerPlayerInfo info{&hero, &hero.position, 0};
};

TEST_F(TownsfolkSolidTest, ABlockerIsAWallTooTallToJumpButNotEndless) {
    for (const bool standing : {true, false}) {
        ScriptedActor& npc = Blocker(standing);
        ASSERT_TRUE(OnSolidList(npc)) << standing;
        EXPECT_EQ(npc.solidMode, GameLayer::kSolid_Box | GameLayer::kSolid_Floor);
        EXPECT_EQ(npc.state,
                  standing ? uint8_t(GameEntity::kState_Idle) : uint8_t(TownsfolkNpc::kState_Pinned));

        // Cleared for each kind of blocker, or the bit 16 left by the standing one would still be
        // there when the wandering one is checked.
        hero.solidContacts = 0;
        Jump(490, 10);
        EXPECT_LE(FixedToInt(hero.position.x), kNpcX - 12) << "pushed back out on her side";
        EXPECT_TRUE(hero.solidContacts & GameEntity::kContact_Right);
        EXPECT_EQ((hero.solidContacts & 16) != 0, standing) << "only the standing kind marks her";
        EXPECT_EQ(hero.carryOffset, FixedVec2{}) << "a side contact carries nothing";
        EXPECT_TRUE(hero.touched.empty());
        EXPECT_TRUE(npc.solidContacts & GameEntity::kContact_Left);

        Jump(540, 10);
        EXPECT_GT(FixedToInt(hero.position.x), kNpcX + 20) << "above 500 px she passes";
        // The next blocker is put in the same place, so this one has to be gone first.
        for (EntityList2D& list : layer.lists) list.DeleteAll();
    }
}

TEST_F(TownsfolkSolidTest, ARiderOnTopIsCarriedAndOneBelowIsPushedFourPxFurtherDown) {
    for (const bool standing : {true, false}) {
        ScriptedActor& npc = Blocker(standing);
        auto* rider = new Rider(&env, &layer);
        layer.lists[GameLayer::kList_Enemies].Append(rider);
        // Falling 3 px a frame from 2 px above the wall's top.
        rider->Place(kNpcX, kNpcY - 502);
        // The wall's top is 500 px above the feet at 300, at y -200. From -202 a fall of 3 px ends
        // at -199, 1 px inside, and the rider is put back to -201.
        rider->velocity.y = FixedFromInt(3);
        // Gives the wall a speed of 1 px a frame to pass on; with a wall at rest a missing carry
        // would look the same as a correct one.
        npc.velocity = FixedVec2{4096, 0};
        layer.Update();
        EXPECT_EQ(rider->position.y >> 12, kNpcY - 500 - 1)
            << "on the wall's top, past the solids' 1 px margin";
        EXPECT_EQ(rider->carryOffset, npc.velocity);
        ASSERT_EQ(rider->touched.size(), 1u);
        EXPECT_EQ(rider->touched[0], &npc);
        EXPECT_EQ(rider->velocity.y, 0);

        // Rising 4 px a frame into its feet: pushed below them, 4 px more than the overlap.
        auto* below = new Rider(&env, &layer);
        layer.lists[GameLayer::kList_Enemies].Append(below);
        // Read again here and not taken from the constant, because the blocker may have moved in
        // the update above.
        const int32_t feet = FixedToInt(npc.position.y);
        // The rider's box is 16 px tall, so its head starts 2 px below the feet. Rising 4 px puts
        // it 2 px inside, a contact from below and not from the side.
        below->Place(FixedToInt(npc.position.x), feet + 18);
        below->velocity.y = -FixedFromInt(4);
        below->solidContacts = 0;
        layer.Update();
        EXPECT_TRUE(below->solidContacts & GameEntity::kContact_Top);
        EXPECT_GE(FixedToInt(below->position.y) - 16, feet) << "its head ends under the feet";
        EXPECT_EQ(below->velocity.y, 0);
        EXPECT_TRUE(below->touched.empty());
        for (EntityList2D& list : layer.lists) list.DeleteAll();
    }
}

TEST_F(TownsfolkSolidTest, StandingBlockersAreReleasedByTheirStoryRule) {
    const struct {
        // 5 releases on {4, 12} alone. 6 needs {4, 12} too, but while {6, 17} is set it holds on
        // until {4, 7} is set as well. 0 does not release.
        uint8_t byte5;
        std::initializer_list<Bit> later;
        bool released;
    } cases[] = {
        {5, {{4, 12}}, true},
        {5, {}, false},
        {6, {{4, 12}}, true},
        {6, {{4, 12}, {6, 17}}, false},
        {6, {{4, 12}, {6, 17}, {4, 7}}, true},
        {6, {{6, 17}, {4, 7}}, false},
        {0, {{4, 12}}, false},
    };
    for (const auto& c : cases) {
        SaveWith({});
        auto* npc =
            new Boxed<ScriptedNpc>(&env, &layer, Record(47, kNpcX, kNpcY, {0, 0, 5, 0, c.byte5}), 0u, 0u);
        layer.lists[GameLayer::kList_Npcs].Append(npc);
        for (int i = 0; i < 3; ++i) layer.Update();
        ASSERT_TRUE(OnSolidList(*npc));
        EXPECT_EQ(npc->blocking, 1);
        // Changed while the blocker already stands on the list, so the rule has to be asked during
        // its updates and not only in the constructor.
        SaveWith(c.later);
        for (int i = 0; i < 3; ++i) layer.Update();
        EXPECT_EQ(OnSolidList(*npc), !c.released) << int(c.byte5);
        EXPECT_EQ(npc->blocking, c.released ? 0 : 1);
        // A release shows in blocking and on the list but not in the state, so the state can't be
        // used to tell whether it is a wall.
        EXPECT_EQ(npc->state, GameEntity::kState_Idle);
        layer.lists[GameLayer::kList_Npcs].DeleteAll();
    }
    // Built after the release: it never blocks.
    SaveWith({{4, 12}});
    // Here the story bit is set before construction. The character must not join the list even for
    // a frame, which solidCount confirms.
    auto* late = new Boxed<ScriptedNpc>(&env, &layer, Record(47, kNpcX, kNpcY, {0, 0, 5, 0, 5}), 0u, 0u);
    layer.lists[GameLayer::kList_Npcs].Append(late);
    EXPECT_EQ(late->state, GameEntity::kState_Idle);
    for (int i = 0; i < 5; ++i) layer.Update();
    EXPECT_FALSE(OnSolidList(*late));
    EXPECT_EQ(layer.solidCount, 0);
}

TEST_F(TownsfolkSolidTest, TownsfolkStartAndStopBlockingThroughTheirStates) {
    auto* npc = new Boxed<TownsfolkNpc>(&env, &layer, Record(46, kNpcX, kNpcY), 0u, 0u);
    layer.lists[GameLayer::kList_Npcs].Append(npc);
    const struct {
        uint8_t state;
        // State 21 joins the list and 22 leaves it. Asking twice must change nothing: a second 21
        // keeps the count at 1, and a second 22 keeps it at 0.
        bool onList;
    } steps[] = {{21, true}, {21, true}, {22, false}, {22, false}, {21, true}};
    for (const auto& s : steps) {
        npc->state = s.state;
        layer.Update();
        EXPECT_EQ(OnSolidList(*npc), s.onList) << int(s.state);
        // Both are commands for one update and fall back to the pinned state at once, so the
        // blocking outlasts the state that started it.
        EXPECT_EQ(npc->state, TownsfolkNpc::kState_Pinned);
        EXPECT_EQ(layer.solidCount, s.onList ? 1 : 0);
    }
}

TEST_F(TownsfolkSolidTest, ADestroyedBlockerLeavesTheSolidListHoweverItGoes) {
    enum How { kDelete, kDeleteAll, kDestroyQueue };
    const struct {
        int kind; // 0 wandering, 1 standing, 2 a plain solid entity
        How how;
    } cases[] = {{0, kDelete}, {1, kDelete}, {2, kDelete}, {0, kDeleteAll}, {1, kDestroyQueue}};
    for (const auto& c : cases) {
        LogCapture log;
        GameEntity* solid;
        if (c.kind == 2) {
            solid = new entity_test::BoxEntity(&env, &layer);
            layer.lists[GameLayer::kList_Npcs].Append(solid);
            // A plain entity has no blocking state of its own, so it is put on the solid list by
            // hand. Its removal then has to come from what all entities share.
            layer.AddSolid(solid, GameLayer::kSolid_Box);
        } else {
            solid = &Blocker(c.kind == 1);
        }
        auto* other =
            new Boxed<TownsfolkNpc>(&env, &layer, Record(46, kNpcX + 100, kNpcY, {0, 0, 5}), 0u, 0u);
        layer.lists[GameLayer::kList_Npcs].Append(other);
        layer.Update();
        ASSERT_EQ(layer.solidCount, 2);
        switch (c.how) {
        case kDelete:
            // Taken out of its entity list first, because a direct delete bypasses the queue and
            // the list would be left holding a dead pointer.
            layer.lists[GameLayer::kList_Npcs].Remove(solid);
            delete solid;
            break;
        case kDeleteAll:
            // Lifted out so that DeleteAll destroys only the blocker under test, then put back, as
            // the checks below need it as the one survivor.
            layer.lists[GameLayer::kList_Npcs].Remove(other);
            layer.lists[GameLayer::kList_Npcs].DeleteAll();
            layer.lists[GameLayer::kList_Npcs].Append(other);
            break;
        case kDestroyQueue:
            solid->Destroy();
            env.ProcessDeleteQueue();
            break;
        }
        EXPECT_EQ(layer.solidCount, 1) << c.kind;
        EXPECT_EQ(layer.solidHead, other);
        // With one solid left both links must be null. A link still pointing at the deleted one
        // would be followed on the next walk through the list.
        EXPECT_EQ(other->solidPrev, nullptr);
        EXPECT_EQ(other->solidNext, nullptr);
        // The line belongs to a standing blocker that is deleted while still on the list. Going
        // through Destroy and the queue, the same kind leaves without it.
        EXPECT_EQ(log.Contains("REMOVING PLATFORM"), c.kind == 1 && c.how == kDelete) << c.kind;
        // The list is walked again with the heroine against what is left.
        Jump(10, 20);
        // Twenty steps of 8 px reach from x 160 to 320, across the empty place at 200 and up to
        // the survivor at 300. Deleting that one too has to leave the list empty.
        layer.lists[GameLayer::kList_Npcs].DeleteAll();
        EXPECT_EQ(layer.solidCount, 0);
        EXPECT_EQ(layer.solidHead, nullptr);
    }
}

} // namespace townsfolk_talk_test
