/*
 * Tests the golem statue on a bare layer: it stands as a solid, talks to a heroine within reach,
 * is smashed by the elephant's charge alone, and marks the pushes it gives. Conversations are
 * driven by setting the newly pressed buttons and updating only the statue, so whatever is missing
 * from the buttons afterwards was taken by the statue. Attacks go through Hit, which delivers the
 * blow and runs the update that applies it. Each loop pass clears away its statue, because the
 * layer, the conversation counter and the taken flags are shared between passes.
 */
#include "game/blocks/GolemStatue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/blocks/BlockTestSupport.h"

namespace golem_statue_test {

using block_test::BlockLevel;

constexpr int32_t kX = 200, kY = 160;
constexpr uint16_t kInteract = 0x4000, kJump = 0x40, kAttack = 0x04, kDance = 0x02, kMagic = 0x10;

class GolemStatueTest : public BlockLevel {
protected:
    // The flag index comes before its list here, while GameData takes the list first: Make(9, 2)
    // belongs with TestFlag(2, 9).
    GolemStatue& Make(uint8_t flagIndex = 0, uint8_t flagList = 0) {
        return OnLayer(
            new GolemStatue(&env, &blocks, Record(GolemStatue::kType, kX, kY, flagIndex, flagList), nullptr));
    }
    // One frame in which the buttons were newly pressed; the statue's update only.
    static void Press(GolemStatue& g, uint16_t buttons) {
        // The presses are written afresh for each call and not restored afterwards, so the test
        // can read what the statue left of them.
        GameTick::Get().newlyPressed = buttons;
        g.Update();
    }
};

TEST_F(GolemStatueTest, StandsAsASolidOfTheLayer) {
    GolemStatue& g = Make();
    EXPECT_EQ(g.state, GolemStatue::kState_Standing);
    EXPECT_TRUE(OnSolidList(g));
    EXPECT_EQ(g.solidMode, GameLayer::kSolid_Box | GameLayer::kSolid_Floor);
    // With the statue at (200, 160) this is 150 to 250 across and 158 to 162 down.
    EXPECT_EQ(g.talkRect, (Rect{kX - 50, kY - 2, kX + 50, kY + 2}));
    EXPECT_EQ(g.Sequence(), &GolemStatue::StatueSequence());
    EXPECT_EQ(g.paletteRow, 10);
    // Whatever speed it is given must be gone after one update, so that nothing can set the statue
    // moving.
    g.velocity = g.acceleration = FixedVec2{4096, 4096};
    g.Update();
    EXPECT_EQ(g.velocity, FixedVec2{});
    EXPECT_EQ(g.acceleration, FixedVec2{});
}

// The interact press within 50 px either side and 2 px up or down starts its conversation and is taken
// with the jump, attack and dance presses, so she neither jumps nor attacks with it.
TEST_F(GolemStatueTest, TalksToThePressWithinReach) {
    // The edges belong to the reach: 50 px to the side and 2 px up or down still talk, while 51
    // and 3 do not. The last row is in reach across but not in height, so both must hold.
    struct Case {
        int32_t dx, dy;
        bool talks;
    } const cases[] = {{0, 0, true},    {-50, 0, true}, {50, 0, true},  {0, -2, true}, {50, 2, true},
                       {-51, 0, false}, {51, 0, false}, {0, -3, false}, {0, 3, false}, {-50, -3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        Heroine(kForm_Human, kX + c.dx, kY + c.dy, &blocks);
        GolemStatue& g = Make();
        // The counter runs on through all cases, so each one is judged by the difference.
        const uint32_t before = conversation->conversationsStarted;
        // The magic press goes along to show that only the named presses are taken: 0x4056 becomes
        // 0x10 when she talks and stays 0x4056 when she does not.
        const uint16_t pressed = kInteract | kJump | kAttack | kDance | kMagic;
        Press(g, pressed);
        EXPECT_EQ(conversation->conversationsStarted - before, c.talks ? 1u : 0u);
        if (c.talks) {
            EXPECT_EQ(conversation->lastConversation, 1532u);
        }
        EXPECT_EQ(GameTick::Get().newlyPressed, c.talks ? kMagic : pressed);
        if (!Removed(g)) g.Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(GolemStatueTest, KeepsSilentUnlessSheIsFreeToTalk) {
    // Each row after the first changes a single condition of the row that talks, so a failure
    // points to that condition. State 27 shows that an attack on the ground does not prevent
    // talking.
    struct Case {
        const char* what;
        uint16_t pressed;
        uint8_t form, formState;
        bool otherLayer, busy, locked, broken;
    } const cases[] = {
        {"talks", kInteract, kForm_Human, 2, false, false, false, false},
        {"talks while attacking", kInteract, kForm_Human, 27, false, false, false, false},
        {"no interact press", kJump | kAttack, kForm_Human, 2, false, false, false, false},
        {"another layer", kInteract, kForm_Human, 2, true, false, false, false},
        {"a conversation runs", kInteract, kForm_Human, 2, false, true, false, false},
        {"control is locked", kInteract, kForm_Human, 2, false, false, true, false},
        {"in the air", kInteract, kForm_Human, 5, false, false, false, false},
        {"as the monkey", kInteract, kForm_Monkey, 2, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cast to the common base gives both branches one type, as the two layers are of
        // different classes.
        GameEntity& her = Heroine(c.form, kX, kY, c.otherLayer ? static_cast<EntityLayer*>(&layer) : &blocks);
        her.state = c.formState;
        if (c.locked) manager->SetControlEnabled(false);
        conversation->idle = !c.busy;
        GolemStatue& g = Make();
        const uint32_t before = conversation->conversationsStarted;
        Press(g, c.pressed);
        // The expectation is read from the label: only a name that begins with "talks" expects a
        // conversation, so renaming a row can change what it tests.
        const bool talks = std::string(c.what).rfind("talks", 0) == 0;
        EXPECT_EQ(conversation->conversationsStarted - before, talks ? 1u : 0u);
        // A refused press must stay for others to use. In the rows that talk only interact was
        // pressed, so nothing is left.
        EXPECT_EQ(GameTick::Get().newlyPressed, talks ? 0 : c.pressed);
        conversation->idle = true;
        if (!Removed(g)) g.Destroy();
        env.ProcessDeleteQueue();
    }
}

// Only the elephant's charge smashes it: 20 pieces at its position, the crush, the taken flag, the
// elephant rebounds.
TEST_F(GolemStatueTest, OnlyTheChargeSmashesIt) {
    for (uint32_t kind : block_test::kAllKinds) {
        SCOPED_TRACE(kind);
        Heroine(kForm_Elephant, kX - 30, kY, &blocks);
        // The recorder lives as long as the test and would otherwise still hold the forms of
        // earlier kinds.
        forms.stopped.clear();
        GolemStatue& g = Make(9, 2);
        // Worked out before the hit, from the layer's depth in fixed point: a depth of -8192 gives
        // 2, less the statue's bias. The rubble must lie at the depth the statue had.
        const uint32_t depth = uint32_t(blocks.GetLayerDepth() / -4096 - GolemStatue::kDepthBias);
        // Every kind is accepted, including those that do nothing, so the return value does not
        // tell whether the statue broke.
        EXPECT_TRUE(Hit(g, kind));
        const bool smashed = kind == AttackRecord::kKind_Elephant;
        EXPECT_EQ(Removed(g), smashed);
        EXPECT_EQ(OnSolidList(g), !smashed);
        EXPECT_EQ(GameData::Get().TestFlag(2, 9), smashed);
        EXPECT_EQ(sounds.Take({GolemStatue::kSoundCrush}).size(), smashed ? 1u : 0u);
        EXPECT_EQ(forms.stopped.size(), smashed ? 1u : 0u);
        const auto bursts = Bursts();
        ASSERT_EQ(bursts.size(), smashed ? 1u : 0u);
        if (smashed) {
            EXPECT_EQ(bursts[0]->pieceCount, 20u);
            EXPECT_EQ(LiveParticles(*bursts[0]), 20u);
            EXPECT_EQ(bursts[0]->position, (FixedVec2{FixedFromInt(kX), FixedFromInt(kY)}));
            EXPECT_EQ(bursts[0]->depth, depth);
            // Deleted at once so that the next kind starts with no burst in the effect list.
            delete bursts[0];
        }
        // With the flag left set, the next statue made with the same flag would start out broken.
        GameData::Get().SetFlag(2, 9, false);
        if (!Removed(g)) g.Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(GolemStatueTest, ATakenStatueIsNeverSeen) {
    // The flag has to be set before the statue is made, since its state is checked before any
    // update has run.
    GameData::Get().SetFlag(2, 9, true);
    GolemStatue& g = Make(9, 2);
    EXPECT_EQ(g.state, GolemStatue::kState_Broken);
    EXPECT_TRUE(g.flags & Entity2D::kFlag_Hidden);
    Heroine(kForm_Human, kX, kY, &blocks);
    // She stands in reach and presses interact, so a standing statue would talk; a broken one is
    // removed by this update instead.
    Press(g, kInteract);
    EXPECT_TRUE(Removed(g));
    EXPECT_FALSE(OnSolidList(g));
    EXPECT_EQ(conversation->conversationsStarted, 0u);
    EXPECT_TRUE(Bursts().empty());
}

// A push out of the statue is marked with bit 16, so the monkey does not cling to it; no contact, no mark.
TEST_F(GolemStatueTest, PushesMarkTheStatue) {
    GolemStatue& g = Make();
    const TileBody statue{int16_t(kX), int16_t(kY), int16_t(kX), int16_t(kY), -12, 12, -40, 0};
    TileBody beside{int16_t(kX - 20), int16_t(kY), int16_t(kX - 30), int16_t(kY), -8, 8, -30, 0};
    // A plain entity resolves the same overlap first, to give the sides and the position that the
    // statue's own result is measured against.
    const uint32_t sides = GameEntity(nullptr, nullptr).ResolveBoxOverlap(beside, statue);
    ASSERT_NE(sides, 0u);
    // Resolving moves the body it is given, so the statue gets a fresh one with the same starting
    // numbers.
    TileBody again{int16_t(kX - 20), int16_t(kY), int16_t(kX - 30), int16_t(kY), -8, 8, -30, 0};
    EXPECT_EQ(g.ResolveBoxOverlap(again, statue), sides | 16);
    EXPECT_EQ(again.x, beside.x);
    TileBody far{int16_t(kX - 80), int16_t(kY), int16_t(kX - 80), int16_t(kY), -8, 8, -30, 0};
    // Without contact the result must be plain 0; a lone 16 would pass for a push from no side.
    EXPECT_EQ(g.ResolveBoxOverlap(far, statue), 0u);
}

} // namespace golem_statue_test
