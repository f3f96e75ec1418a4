// The multi-part enemy on a test layer: key durations by the time scale, loops and held ends, asking
// for a sequence again or on a state's first frame, ending a state at a sequence's end, the hit flash,
// hidden parts, the play switch, and the order of a frame.
#include "game/enemies/MultiPartEnemy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/AiBehavior.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/StubSprite.h"

namespace {

constexpr Fixed kPartPx = kFixedOne;

// Two parts at x 0 / 100, then x 40 / 140; frames left alone.
const PartPose kPoseA[] = {{0, 0, 0, 0, -1}, {100, 0, 0, 4, -1}};
// The fourth value is a depth step: part 1 is drawn at the assembly's depth less 4, which is 144 -
// 4 = 140 once a pose is applied.
const PartPose kPoseB[] = {{40, 0, 0, 0, -1}, {140, 0, 0, 4, -1}};
// The first value is the key's length in frames, or a code when negative: -1 ends the sequence and
// holds its pose, -2 starts it over, and -9 is a marker that is passed over.
const AssemblyKey kEight[] = {{8, 0, kPoseA}, {8, 0, kPoseB}, {-1, 0, kPoseB}};
const AssemblyKey kLoop[] = {{2, 0, kPoseA}, {2, 0, kPoseB}, {-2, 0, nullptr}};
const AssemblyKey kHold[] = {{2, 0, kPoseA}, {2, 0, kPoseB}, {-1, 0, kPoseB}};
const AssemblyKey kMarked[] = {{2, 0, kPoseA}, {-9, 0, nullptr}, {2, 0, kPoseB}, {-1, 0, kPoseB}};

// A two-part body whose overrides log the order in which a frame calls them. They neither move it
// nor change its state, so what the parts do comes from the assembly and the base class.
class PartedBody : public MultiPartEnemy {
public:
    PartedBody(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record)
        : MultiPartEnemy(env, layer, record), behavior(this) {
        ai = &behavior;
        behavior.stateTimer = 1000;
        // The parts must exist before the loop below can give them their stub sprites.
        BuildParts(2);
        for (uint32_t i = 0; i < 2; ++i)
            PartSprite(i)->sprite = std::make_unique<entity_test::StubSprite>(100);
    }
    // The behavior is a member, destroyed before the base destructor runs. Clearing the pointer
    // keeps the base from finding a dead object there.
    ~PartedBody() override { ai = nullptr; }
    void UpdateAnimation() override {
        trace.push_back("animation");
        // With nothing wanted, whatever sequence is playing is left alone.
        if (wanted) PlaySequence(wanted, endEndsState);
    }
    void RunState() override { trace.push_back("state"); }
    void UpdateParts() override { trace.push_back("parts"); }
    int32_t PartX(uint32_t i) { return FixedToInt(PartSprite(i)->position.x); }
    // The cast holds because the constructor gave each of the two parts a StubSprite.
    int Draws(uint32_t i) {
        return static_cast<entity_test::StubSprite*>(PartSprite(i)->sprite.get())->draws;
    }

    AiBehavior behavior;
    const AssemblyKey* wanted = nullptr;
    bool endEndsState = false;
    std::vector<std::string> trace;
};

LevelObjectRecord At(int16_t x, int16_t y) {
    LevelObjectRecord r{};
    r.type = 8;
    r.x = x, r.y = y;
    return r;
}

class MultiPartEnemyTest : public ::testing::Test {
protected:
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    // Declared after env and layer because it is built from their addresses: they are constructed
    // before it and destroyed after it.
    PartedBody body{&env, &layer, At(300, 100)};
};

TEST_F(MultiPartEnemyTest, BuiltWithItsAssemblyDepthFlagsAndOneContactId) {
    EXPECT_EQ(body.assembly->depthBase, 144u);
    EXPECT_EQ(body.assembly->playing, 1);
    EXPECT_EQ(body.assembly->partCount, 2u);
    EXPECT_TRUE(body.flags & Entity2D::kFlag_Persistent);
    EXPECT_TRUE(body.flags & Entity2D::kFlag_AlwaysDrawn);
    EXPECT_EQ(body.blendFrames, 8);
    for (uint32_t i = 0; i < 2; ++i) {
        // This is the depth before any pose has been applied; the first pose replaces it with one
        // worked out from the assembly's depth.
        EXPECT_EQ(body.PartSprite(i)->depth, 96u);
        EXPECT_TRUE(body.PartSprite(i)->flags & Entity2D::kFlag_Persistent);
        EXPECT_FALSE(body.PartSprite(i)->flags & Entity2D::kFlag_Hidden);
    }
    EXPECT_EQ(body.PartSprite(2), nullptr);
    PartedBody other(&env, &layer, At(0, 0));
    EXPECT_NE(body.contactAttack.attackId, other.contactAttack.attackId);
    EXPECT_EQ(body.contactAttack.flags, 1u);
}

TEST_F(MultiPartEnemyTest, AKeysFramesFollowTheTimeScale) {
    struct Case {
        Fixed timeScale;
        int frames;
    };
    // 4096 is normal speed, and the 8 frames are divided by the scale: at 8192 they become 8 *
    // 4096 / 8192 = 4, at 2048 they become 16.
    const Case cases[] = {{4096, 8}, {8192, 4}, {2048, 16}, {0, 8}}; // a scale of 0 keeps the code
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        BossPartAssembly& a = *body.assembly;
        a.timeScale = c.timeScale;
        a.SetSequence(kEight, true);
        int atFirst = 0;
        for (int i = 0; i < 40; ++i) {
            a.Update();
            // kEight holds at its end instead of looping, so key 0 comes once and the count is its
            // length. The 40 updates are more than its slowest 16.
            atFirst += a.keyIndex == 0;
        }
        EXPECT_EQ(atFirst, c.frames);
    }
}

TEST_F(MultiPartEnemyTest, ARestartLoopsAndAnEndHolds) {
    struct Case {
        const char* name;
        const AssemblyKey* keys;
        std::vector<int> indices;
        std::vector<int> xs;
    };
    // Within a key the parts move towards the next key's pose. In kLoop, part 0 goes from 0 to 40
    // in two frames (20, 40), then key 1 heads back to key 0's pose (20, 0), since the restart
    // code is looked through. In kMarked, key 0 aims past the marker at key 2, so index 1 is never
    // seen.
    const Case cases[] = {
        {"restart", kLoop, {0, 0, 1, 1, 0, 0, 1, 1}, {20, 40, 20, 0, 20, 40, 20, 0}},
        {"end", kHold, {0, 0, 1, 1, 2, 2, 2, 2}, {20, 40, 40, 40, 40, 40, 40, 40}},
        {"marker", kMarked, {0, 0, 2, 2, 3, 3, 3, 3}, {20, 40, 40, 40, 40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BossPartAssembly& a = *body.assembly;
        a.SetSequence(c.keys, true);
        std::vector<int> indices, xs;
        for (size_t i = 0; i < c.indices.size(); ++i) {
            a.Update();
            indices.push_back(a.keyIndex);
            xs.push_back(body.PartX(0));
        }
        EXPECT_EQ(indices, c.indices);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(a.SequenceEnded(), c.keys != kLoop);
    }
}

TEST_F(MultiPartEnemyTest, ASequenceAskedAgainGoesOnButAStatesFirstFrameBlendsItAnew) {
    struct Step {
        const char* name;
        uint32_t framesInState;
        const AssemblyKey* keys;
        bool restarted;
    };
    // The steps build on one another: each starts with the sequence the one before left playing,
    // so their order matters.
    const Step steps[] = {
        {"first frame", 0, kEight, true},
        {"later frame, same sequence", 3, kEight, false},
        {"another sequence", 4, kHold, true},
        {"back again on a later frame", 2, kEight, true},
        {"the same, later still", 5, kEight, false},
        {"a new state's first frame, already playing", 0, kEight, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Uses up part of the running blend or key, so that a restart, which puts the index at -1
        // and the countdown at 8, can be told from carrying on.
        for (int i = 0; i < 3; ++i) body.assembly->Update();
        const int16_t index = body.assembly->keyIndex;
        const uint16_t countdown = body.assembly->keyCountdown;
        body.framesInState = s.framesInState;
        body.PlaySequence(s.keys, false);
        EXPECT_EQ(body.assembly->keys, s.keys);
        if (s.restarted) {
            // Index -1 is the blend that leads in before key 0.
            EXPECT_EQ(body.assembly->keyIndex, -1);
            EXPECT_EQ(body.assembly->keyCountdown, 8) << "blended over the blend frames";
        } else {
            EXPECT_EQ(body.assembly->keyIndex, index);
            EXPECT_EQ(body.assembly->keyCountdown, countdown);
        }
    }
}

TEST_F(MultiPartEnemyTest, ABlendMovesThePartsToTheFirstPoseOverTheBlendFrames) {
    body.framesInState = 0;
    body.PlaySequence(kHold, false); // parts at 0 / 0 blend to 0 / 100
    std::vector<int> xs;
    for (int i = 0; i < 9; ++i) {
        body.assembly->Update();
        // Part 1 is watched because part 0 blends from 0 to 0 and would show no movement.
        xs.push_back(body.PartX(1));
    }
    // Then the first key starts at its pose and moves on towards the second.
    EXPECT_EQ(xs, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100, 120}));
}

TEST_F(MultiPartEnemyTest, WithTheEndFlagAnEndedSequenceZeroesTheStateTimer) {
    struct Case {
        bool flag;
        uint16_t timerAfterEnd;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1000}}) {
        SCOPED_TRACE(c.flag);
        body.behavior.stateTimer = 1000;
        body.assembly->SetSequence(kHold, true);
        // Any value but 0 will do: on a state's first frame PlaySequence would start the sequence
        // anew at every call, and it would never reach its end.
        body.framesInState = 1;
        int endedAt = -1;
        for (int frame = 0; frame < 8; ++frame) {
            body.assembly->Update();
            body.PlaySequence(kHold, c.flag);
            // Keeps the first frame on which the timer changed. Keys 0 and 1 take updates 0 to 3,
            // so the end key is reached on update 4.
            if (endedAt < 0 && body.behavior.stateTimer != 1000) endedAt = frame;
            if (!body.assembly->SequenceEnded()) {
                EXPECT_EQ(body.behavior.stateTimer, 1000);
            }
        }
        EXPECT_EQ(body.behavior.stateTimer, c.timerAfterEnd);
        if (c.flag) {
            EXPECT_EQ(endedAt, 4) << "the frame the end key is reached";
        }
    }
}

TEST_F(MultiPartEnemyTest, AHiddenPartFollowsItsPosesAndShowsUpInPlace) {
    body.assembly->SetSequence(kHold, true);
    body.SetPartVisible(1, false);
    EXPECT_TRUE(body.PartSprite(1)->flags & Entity2D::kFlag_Hidden);
    EXPECT_FALSE(body.PartSprite(0)->flags & Entity2D::kFlag_Hidden);
    for (int i = 0; i < 3; ++i) {
        body.assembly->Update();
        body.Draw(FixedVec2{});
    }
    EXPECT_EQ(body.Draws(0), 3);
    EXPECT_EQ(body.Draws(1), 0);
    // Hiding stops the drawing, not the movement: key 0 has carried the part from 100 to 140 in
    // two updates, and key 1 keeps it there.
    EXPECT_EQ(body.PartX(1), 140) << "at the second key's pose";
    body.SetPartVisible(1, true);
    body.Draw(FixedVec2{});
    EXPECT_EQ(body.Draws(1), 1);
    body.SetAllPartsVisible(false);
    body.Draw(FixedVec2{});
    // Part 0 was drawn 3 + 1 times and part 1 once, so a total of 5 means the last Draw added
    // nothing.
    EXPECT_EQ(body.Draws(0) + body.Draws(1), 5);
    body.SetPartVisible(7, true); // no such part: nothing happens
}

TEST_F(MultiPartEnemyTest, StoppedOrAtTheEndThePartsStandAtTheirTargets) {
    body.assembly->SetSequence(kEight, true);
    body.assembly->Update(); // key 0 starts: A towards B
    // One update of eight has brought part 0 only 40 / 8 = 5 px on its way. With playing off, the
    // next update puts the parts straight at the key's target.
    body.assembly->playing = 0;
    const int16_t index = body.assembly->keyIndex;
    body.assembly->Update();
    EXPECT_EQ(body.assembly->keyIndex, index) << "stopped, the keys stand still";
    EXPECT_EQ(body.PartX(0), 40);
    EXPECT_EQ(body.PartX(1), 140);
    EXPECT_EQ(body.PartSprite(1)->depth, 140u) << "the assembly depth less the depth step";
}

TEST_F(MultiPartEnemyTest, TheHitFlashBlendsPartZeroOnEverySixthCount) {
    body.hitFlash = 13;
    std::vector<int> blends;
    for (int i = 0; i < 16; ++i) {
        body.UpdateHitFlash();
        blends.push_back(body.PartSprite(0)->blend);
    }
    // The flash shows on the calls that find the counter at 13, 7 and 1. The last three calls find
    // it at 0, where it stays without wrapping round.
    EXPECT_EQ(blends, (std::vector<int>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(body.hitFlash, 0);
    EXPECT_EQ(body.PartSprite(1)->blend, 0);
}

TEST_F(MultiPartEnemyTest, AFrameChoosesTheAnimationBeforeMovingThenPlacesThePartsOnTheBody) {
    body.state = 20;
    body.wanted = kEight;
    body.SetFlipX(true);
    body.Update();
    // The animation is chosen before the state runs, so a sequence asked for in a frame is already
    // playing when that frame places the parts.
    EXPECT_EQ(body.trace, (std::vector<std::string>{"animation", "state", "parts"}));
    EXPECT_EQ(body.assembly->position, body.position);
    EXPECT_EQ(body.assembly->flipFlags & 1, 1);
    EXPECT_EQ(body.assembly->keys, kEight);
    // Mirrored: at the blend's end part 1's 100 px offset lies left of the body.
    for (int i = 1; i < 8; ++i) body.Update();
    EXPECT_EQ(body.PartX(1), FixedToInt(body.position.x) - 100);
    body.SetFlipX(false);
    body.Update();
    EXPECT_EQ(body.assembly->flipFlags & 1, 0);
    // The body's own x is unchanged by either facing; mirroring applies to the part offsets alone.
    EXPECT_EQ(FixedToInt(body.position.x), 300);
    (void)kPartPx;
}

} // namespace
