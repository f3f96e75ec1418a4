#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/player/ButtonTestSupport.h"
#include "tests/game/player/HumanStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace player_human_whip_test {

using namespace human_test;
using namespace button_test;

constexpr int32_t kSoundCrack = 168, kSoundVoiceA = 197, kSoundVoiceB = 198;

uint64_t WhipItems(uint8_t level) {
    uint64_t bits = 0;
    if (level >= 1) bits |= uint64_t(1) << SlotBits::kItemHairWhip1;
    if (level >= 2) bits |= uint64_t(1) << SlotBits::kItemHairWhip2;
    return bits;
}

// The floor on row 10 and a ceiling on row 7 over columns 5-7 (x 80-127, y 112-127): standing at x 100
// she has a tile 6 px above her head.
std::vector<uint8_t> CeilingLayer() {
    qzLayerWriter writer(1, 1);
    qzLayerWriter::Block block{};
    for (int c = 0; c < 16; ++c) block[size_t(10 * 16 + c)] = writer.Word(1, kSolid);
    for (int c = 5; c < 8; ++c) block[size_t(7 * 16 + c)] = writer.Word(1, kSolid);
    writer.AddBlock(block);
    return writer.Write();
}

class WhipTest : public HumanStateTest {
protected:
    // Standing at x with the whip of this level, swung from idle: the frame after this one is the swing's
    // frame 0.
    std::unique_ptr<Heroine> Swing(uint8_t level, int32_t x = 100) {
        auto h = Make(x, 0, 12, WhipItems(level));
        h->Frame(kAtk);
        EXPECT_EQ(h->state, 27);
        return h;
    }
    // The swing's frames with the buttons held(frame) until it chains: the frame of the swing it chained
    // on, -1 when it ended first.
    static int ChainFrame(Heroine& h, const std::function<uint16_t(int)>& held, int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            const bool entering = h.forceEnter || h.enteredState != h.state;
            const int frame = entering ? 0 : int(h.framesInState);
            h.Frame(held(frame));
            if (h.state != 27) return -1;
            if (h.forceEnter) return frame;
        }
        return -1;
    }
    void UseCeilingRoom() {
        layer.m_layer = CeilingLayer();
        layer.collision.Bind(layer.m_layer.data(), uint32_t(layer.m_layer.size()), layer.m_types.data(),
                             uint32_t(layer.m_types.size()), "ceiling.lyr");
    }
};

// A second press chains the swing once the window is armed: by the clip's marker 1 at level 2, marker 2
// at level 1, frame 26 at level 0; a frame earlier the press is lost. Dance held refuses the chain.
TEST_F(WhipTest, ThePressWindowOpensByLevel) {
    struct Case {
        uint8_t level;
        int opens;
    } const cases[] = {{0, 26}, {1, 23}, {2, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        for (int press : {c.opens - 1, c.opens}) {
            auto h = Swing(c.level);
            const int chained = ChainFrame(*h, [&](int k) { return k == press ? kAtk : 0; });
            EXPECT_EQ(chained, press == c.opens ? press : -1) << "pressed on frame " << press;
        }
        auto h = Swing(c.level);
        EXPECT_EQ(ChainFrame(*h, [&](int k) { return uint16_t(kDance | (k == c.opens ? kAtk : 0)); }), -1)
            << "dancing";
    }
}

// Holding attack chains without a new press once it was let go on or after frame 8 (level 2), 10 (level
// 1) or 12 (level 0); let go a frame earlier, holding it does nothing and the swing ends.
TEST_F(WhipTest, HoldingChainsOnceReleasedLateEnough) {
    struct Case {
        uint8_t level;
        int holdFrom;
        int opens;
    } const cases[] = {{0, 12, 26}, {1, 10, 23}, {2, 8, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        for (int release : {c.holdFrom - 1, c.holdFrom}) {
            auto h = Swing(c.level);
            const int chained = ChainFrame(*h, [&](int k) { return k == release ? 0 : kAtk; });
            EXPECT_EQ(chained, release == c.holdFrom ? c.opens : -1) << "let go on frame " << release;
            if (chained < 0) {
                EXPECT_EQ(h->state, 2) << "the swing ended";
            }
        }
    }
}

// The chained swing: the fast standing or crouching clip at levels 1 and 2, the same clip at level 0,
// each from its first step with a fresh attack id; she turns to the held direction.
TEST_F(WhipTest, AChainRestartsFastAtLevelsOneAndTwo) {
    struct Case {
        const char* name;
        uint8_t level;
        int press;
        uint16_t with;
        uint8_t variant;
        HumanClip clip;
    } const cases[] = {
        {"level 0 standing", 0, 26, 0, 2, HumanClip::kWhipStand},
        {"level 1 standing", 1, 23, 0, 3, HumanClip::kWhipStandFast},
        {"level 2 standing, turning left", 2, 16, kL, 3, HumanClip::kWhipStandFast},
        {"level 2 with down", 2, 16, kDown, 5, HumanClip::kWhipCrouchFast},
        {"level 1 with down", 1, 23, kDown, 5, HumanClip::kWhipCrouchFast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Swing(c.level);
        const uint16_t firstId = h->attack->attackId;
        ASSERT_EQ(ChainFrame(*h, [&](int k) { return k == c.press ? uint16_t(kAtk | c.with) : 0; }), c.press);
        EXPECT_EQ(h->whipChainArmed, 0);
        EXPECT_EQ(h->variant, c.variant);
        EXPECT_EQ((h->flags & Entity2D::kFlag_FlipX) != 0, c.with == kL);
        h->Frame(c.with);
        EXPECT_EQ(h->state, 27);
        EXPECT_EQ(h->framesInState, 1u) << "entered again";
        EXPECT_NE(h->attack->attackId, firstId);
        EXPECT_EQ(h->Sequence(), &h->ClipOf(c.clip));
        EXPECT_EQ(h->StepIndex(), 0);
        EXPECT_EQ(h->whipChainByHold, 0);
    }
}

// In the air a chain gives the fast air swing, and chaining that again starts it over although it is
// the clip she already shows.
TEST_F(WhipTest, TheFastAirSwingStartsOverWhenChainedIntoItself) {
    auto h = Make(100, 0, 12, WhipItems(2));
    h->Frame(kJump);
    h->Frame(kJump);
    h->Frame(kJump | kAtk);
    ASSERT_EQ(h->state, 27);
    ASSERT_EQ(h->variant, 0);
    ASSERT_EQ(ChainFrame(*h, [](int k) { return uint16_t(kJump | (k == 16 ? kAtk : 0)); }), 16);
    EXPECT_EQ(h->variant, 1);
    h->Frame(kJump);
    ASSERT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kWhipAirFast));
    // Marker 1 of the fast clip comes on its frame 11.
    ASSERT_EQ(ChainFrame(*h, [](int k) { return uint16_t(kJump | (k == 11 ? kAtk : 0)); }), 11);
    EXPECT_GT(h->StepIndex(), 3);
    h->Frame(kJump);
    EXPECT_EQ(h->variant, 1);
    EXPECT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kWhipAirFast));
    EXPECT_EQ(h->StepIndex(), 0);
    EXPECT_LT(FixedToInt(h->position.y), 140) << "still in the air";
}

// An air swing that lands becomes the standing swing at the step it had reached, in both costumes, from
// every height that lands it; a landing on the summer swing's last step (past the end of the shorter
// standing clip) finishes the standing clip without reading past it.
TEST_F(WhipTest, ALandingContinuesTheSwingWithinTheStandingClip) {
    for (uint8_t costume : {0, 1}) {
        SCOPED_TRACE(int(costume));
        std::set<int> landedOn;
        for (int drop = 20; drop <= 110; drop += 2) {
            LogCapture log;
            auto h = Make(100);
            h->SetCostume(costume);
            h->Place(100, 159 - drop);
            h->Frame(0);
            h->Frame(kAtk);
            ASSERT_EQ(h->state, 27);
            h->Frame(0);
            ASSERT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kWhipAir));
            int16_t before = h->StepIndex();
            int frames = 0;
            while (h->state == 27 && h->variant == 0 && frames < 60) {
                before = h->StepIndex();
                h->Frame(0);
                ++frames;
            }
            if (h->state != 27 || h->variant == 0) continue; // ended in the air
            const AnimSequenceDesc& stand = h->ClipOf(HumanClip::kWhipStand);
            ASSERT_EQ(h->variant, 2);
            ASSERT_EQ(h->Sequence(), &stand);
            landedOn.insert(before);
            const int16_t lastFrameStep = int16_t(stand.stepCount - 2);
            EXPECT_GE(h->StepIndex(), std::min(before, lastFrameStep)) << "from " << before;
            EXPECT_LE(h->StepIndex(), lastFrameStep + 1);
            frames = 0;
            while (h->state == 27 && frames < 40) h->Frame(0), ++frames;
            EXPECT_EQ(h->state, 2) << "landed on " << before;
            EXPECT_FALSE(log.Contains("Panicf ")) << "landed on " << before;
        }
        EXPECT_TRUE(landedOn.count(9)) << "a landing on the last step";
        EXPECT_TRUE(landedOn.count(4)) << "a landing mid-swing";
    }
    EXPECT_EQ(PlayerHumanClips::Get(HumanClip::kWhipStand, 1).stepCount, 10u) << "shorter than the air clip";
}

// Down held on the ground turns the standing swing into the crouching one and letting go turns it back,
// each at the step it had; under a ceiling she stays crouched and the swing ends crouching.
TEST_F(WhipTest, DownAndTheCeilingSwitchBetweenStandingAndCrouching) {
    struct Case {
        const char* name;
        bool ceiling;
        uint8_t afterRelease;
        HumanClip clipAfterRelease;
        uint8_t end;
    } const cases[] = {
        {"open", false, 2, HumanClip::kWhipStand, 2},
        {"under a ceiling", true, 4, HumanClip::kWhipCrouch, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ceiling) UseCeilingRoom();
        auto h = Swing(0);
        h->Frames(5, 0);
        const int16_t standing = h->StepIndex();
        h->Frame(kDown);
        EXPECT_EQ(h->variant, 4);
        EXPECT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kWhipCrouch));
        EXPECT_GE(h->StepIndex(), standing) << "not started over";
        h->Frames(3, kDown);
        const int16_t crouched = h->StepIndex();
        h->Frame(0);
        EXPECT_EQ(h->variant, c.afterRelease);
        EXPECT_EQ(h->Sequence(), &h->ClipOf(c.clipAfterRelease));
        EXPECT_GE(h->StepIndex(), crouched);
        EXPECT_EQ(FixedToInt(h->position.y), 159) << "on the floor";
        EXPECT_EQ(h->state, 27);
        int frames = 0;
        while (h->state == 27 && frames < 40) h->Frame(0), ++frames;
        EXPECT_EQ(h->state, c.end);
    }
}

// When the swing ends: idle; crawling with down held; the ladder with up held at it. The clip's 27
// frames and the one that ends it; the switch to crouching steps the clip once more.
TEST_F(WhipTest, TheSwingEndsByWhatIsHeld) {
    struct Case {
        const char* name;
        int32_t x;
        uint16_t held;
        uint8_t end;
        int frames;
    } const cases[] = {
        {"nothing", 100, 0, 2, 28},
        {"down", 100, kDown, 26, 27},
        {"up at the ladder", 136, kUp, 28, 28},
        {"up away from it", 100, kUp, 2, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Swing(0, c.x);
        int frames = 0;
        while (h->state == 27 && frames < 40) h->Frame(c.held), ++frames;
        EXPECT_EQ(h->state, c.end);
        EXPECT_EQ(frames, c.frames);
    }
}

// Down pressed on the very frame the swing ends switches the clip and still ends the swing.
TEST_F(WhipTest, ACrouchSwitchOnTheLastFrameStillEnds) {
    auto h = Swing(0);
    h->Frames(27, 0);
    ASSERT_EQ(h->state, 27);
    h->Frame(kDown);
    EXPECT_EQ(h->state, 26);
}

// The crack plays once a swing, on its fourth step with one frame of it left; the voice on some frames
// of the game's counter only.
TEST_F(WhipTest, TheCrackSoundsOnceAndTheVoiceBySomeFrames) {
    effects_test::SoundRecorder sounds;
    struct Crack {
        uint8_t level;
        int chainAt; // the chained swing is the fast one at level 2
        int crackAt; // frame of the swing
    } const cracks[] = {{0, -1, 10}, {2, 16, 6}};
    for (const Crack& c : cracks) {
        SCOPED_TRACE(int(c.level));
        auto h = Swing(c.level);
        if (c.chainAt >= 0) {
            ASSERT_EQ(ChainFrame(*h, [&](int k) { return k == c.chainAt ? kAtk : 0; }), c.chainAt);
            sounds.Take({kSoundCrack});
        }
        std::vector<int> heard;
        for (int k = 0; k < 40 && h->state == 27; ++k) {
            h->Frame(0);
            if (!sounds.Take({kSoundCrack}).empty()) heard.push_back(k);
        }
        EXPECT_EQ(heard, std::vector<int>{c.crackAt});
    }

    struct Voice {
        uint32_t counter;
        std::vector<int32_t> ids;
    } const voices[] = {
        {0, {kSoundVoiceA}},
        {10, {kSoundVoiceA}},
        {2, {kSoundVoiceB}},
        {5, {kSoundVoiceB}},
        {7, {kSoundVoiceB}},
        {1, {}},
        {4, {}},
        {9, {}},
    };
    for (const Voice& v : voices) {
        SCOPED_TRACE(v.counter);
        auto h = Swing(0);
        sounds.Take({kSoundVoiceA, kSoundVoiceB});
        GameTick::Get().frameCounter = v.counter;
        h->Frame(0);
        EXPECT_EQ(sounds.Take({kSoundVoiceA, kSoundVoiceB}), v.ids);
    }
}

// In water to the middle she floats (31); on dry land the swing goes on.
TEST_F(WhipTest, WaterEndsTheSwing) {
    struct Case {
        int32_t x;
        uint8_t state;
    } const cases[] = {{48, 31}, {100, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto h = Swing(0);
        h->Place(c.x, 159);
        h->Frame(0);
        EXPECT_EQ(h->state, c.state);
    }
}

// A dash press, or dash held since a released dash, takes her out of a swing on the ground; not in the
// air, and not while the last dash has not been let go.
TEST_F(WhipTest, ADashTakesHerOutOnTheGround) {
    struct Case {
        const char* name;
        bool inAir;
        bool heldBefore;
        uint8_t dashReleased;
        uint8_t state;
    } const cases[] = {
        {"pressed", false, false, 1, 72},
        {"pressed, last dash still held", false, false, 0, 72},
        {"held since before, released", false, true, 1, 72},
        {"held since before, not released", false, true, 0, 27},
        {"pressed in the air", true, false, 1, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Make(100);
        if (c.inAir) {
            h->Frame(kJump);
            h->Frame(kJump);
            h->Frame(kJump | kAtk);
        } else {
            h->Frame(kAtk);
        }
        ASSERT_EQ(h->state, 27);
        h->Frames(3, c.inAir ? kJump : 0);
        h->dashReleased = c.dashReleased;
        if (c.heldBefore) h->lastHeld = kDash;
        h->Frame(uint16_t(kDash | (c.inAir ? kJump : 0)));
        EXPECT_EQ(h->state, c.state);
    }
}

} // namespace player_human_whip_test
