/*
 * Plays short clips through AnimStepper tick by tick and compares the frame, marker and end flag
 * with lists worked out by hand. A clip is a list of code and value pairs: a code of zero or more
 * is a duration in ticks with a frame as its value, while negative codes steer. Of these, -1 ends,
 * -2 returns to step 0, -9 publishes a marker and -10 jumps to the step in its value. Later tests
 * switch clips midway, feed in broken lists, and check the helpers that build step lists and
 * descriptors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/AnimStepper.h"
#include "tests/support/LogCapture.h"

namespace {

// What one tick leaves visible; the frame is -1 until the clip has shown its first one.
struct Tick {
    int frame;
    int marker;
    bool finished;
    bool operator==(const Tick&) const = default;
};

// The descriptor keeps a pointer to the vector's steps and not a copy, so the vector must outlive
// the clip and must not grow while the clip is in use.
AnimSequenceDesc Clip(const std::vector<AnimFrameStep>& steps) {
    return MakeAnimSequence("test.anm", 1, steps.data(), steps.size());
}

// Starts the clip and records what the sprite shows after each of n ticks.
std::vector<Tick> Play(const std::vector<AnimFrameStep>& steps, int n) {
    const AnimSequenceDesc clip = Clip(steps);
    AnimStepper stepper;
    stepper.Start(&clip);
    std::vector<Tick> ticks;
    int shown = -1;
    for (int i = 0; i < n; ++i) {
        // Frame is read only when Step reports a change, so shown carries the last frame through
        // held ticks and past the end.
        if (stepper.Step()) shown = stepper.Frame();
        ticks.push_back({shown, stepper.Marker(), stepper.Finished()});
    }
    return ticks;
}

std::vector<int> Frames(const std::vector<Tick>& ticks) {
    std::vector<int> frames;
    for (const Tick& t : ticks) frames.push_back(t.frame);
    return frames;
}

} // namespace

TEST(AnimStepper, ShowsEachFrameForItsDurationThroughEndLoopAndJump) {
    struct Case {
        const char* name;
        std::vector<AnimFrameStep> steps;
        std::vector<int> frames;
        // Counted from 0. For durations 1 and 2 followed by an end code, ticks 0 to 2 show frames
        // and tick 3 is the first finished one.
        int firstFinishedTick; // -1: never
    };
    const std::vector<Case> cases = {
        {"held pose loops forever", {{6, 8}, {-2, 0}}, std::vector<int>(20, 8), -1},
        {"zero duration counts as one tick, then end", {{0, 5}, {-1, 0}}, {5, 5, 5, 5}, 1},
        {"loop back to step 0", {{2, 0}, {1, 1}, {-2, 0}}, {0, 0, 1, 0, 0, 1, 0}, -1},
        {"jump to the loop point after an intro",
         {{3, 0}, {3, 1}, {3, 2}, {-10, 1}},
         {0, 0, 0, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 1},
         -1},
        {"zero-length steps advance instead of stalling",
         {{0, 1}, {0, 2}, {2, 3}, {-1, 0}},
         {1, 2, 3, 3, 3, 3},
         4},
        {"end keeps the last frame", {{1, 4}, {2, 7}, {-1, 0}}, {4, 7, 7, 7, 7}, 3},
    };
    for (const Case& c : cases) {
        // The length of the expected list sets how many ticks are played. In the jump case -10
        // leads back to step 1, so frame 0 is shown for its three ticks once and never again.
        const std::vector<Tick> ticks = Play(c.steps, static_cast<int>(c.frames.size()));
        EXPECT_EQ(Frames(ticks), c.frames) << c.name;
        int finishedAt = -1;
        for (size_t i = 0; i < ticks.size(); ++i)
            if (ticks[i].finished && finishedAt < 0) finishedAt = static_cast<int>(i);
        EXPECT_EQ(finishedAt, c.firstFinishedTick) << c.name;
    }
}

TEST(AnimStepper, AfterTheEndNothingChangesAndTheCountdownStaysMinusOne) {
    const std::vector<AnimFrameStep> steps = {{0, 5}, {-1, 0}};
    const AnimSequenceDesc clip = Clip(steps);
    AnimStepper stepper;
    stepper.Start(&clip);
    EXPECT_TRUE(stepper.Step());
    EXPECT_EQ(stepper.Frame(), 5);
    EXPECT_FALSE(stepper.Finished());
    // The zero duration still held frame 5 for one tick; this second tick reads the end code and
    // so shows nothing new.
    EXPECT_FALSE(stepper.Step());
    EXPECT_TRUE(stepper.Finished());
    EXPECT_EQ(stepper.Countdown(), -1);
    // The index rests on the end code itself and does not move past it, so further ticks have
    // nothing beyond the list to read.
    EXPECT_EQ(stepper.StepIndex(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(stepper.Step());
    EXPECT_EQ(stepper.Countdown(), -1);
    EXPECT_EQ(stepper.Frame(), 5);
}

TEST(AnimStepper, MarkerIsPublishedForTheTickItIsPassedOnly) {
    // Frames 442-443, marker 227, 444-451, marker 227, 452-457, one tick each, loop.
    std::vector<AnimFrameStep> steps;
    for (int16_t f = 442; f <= 443; ++f) steps.push_back({1, f});
    steps.push_back({-9, 227});
    for (int16_t f = 444; f <= 451; ++f) steps.push_back({1, f});
    steps.push_back({-9, 227});
    for (int16_t f = 452; f <= 457; ++f) steps.push_back({1, f});
    steps.push_back({-2, 0});

    // 2, 8 and 6 frames make a round of 16 ticks, so 32 ticks play it twice and also show the
    // markers coming back after the loop.
    const std::vector<Tick> ticks = Play(steps, 32);
    for (const Tick& t : ticks) {
        // A marker takes no tick of its own. It is published together with the frame after it,
        // here 444 and 452, and reads 0 again on the next tick.
        const bool cued = t.frame == 444 || t.frame == 452;
        EXPECT_EQ(t.marker, cued ? 227 : 0) << "frame " << t.frame;
        EXPECT_FALSE(t.finished);
    }
    EXPECT_EQ(ticks[16].frame, 442); // the loop is 16 frames long
}

TEST(AnimStepper, WithoutAClipNothingHappens) {
    AnimStepper stepper;
    EXPECT_EQ(stepper.Countdown(), -1);
    EXPECT_EQ(stepper.StepIndex(), 0);
    EXPECT_FALSE(stepper.Step());
    // With no clip ever started there is no frame to show, which reads as -1.
    EXPECT_EQ(stepper.Frame(), -1);
}

TEST(AnimStepper, ContinueKeepsThePositionAndClearsTheFinishedFlag) {
    const std::vector<AnimFrameStep> a = {{1, 0}, {1, 1}, {-1, 0}};
    const std::vector<AnimFrameStep> b = {{1, 10}, {1, 11}, {2, 12}, {-1, 0}};
    const AnimSequenceDesc clipA = Clip(a);
    const AnimSequenceDesc clipB = Clip(b);
    AnimStepper stepper;
    stepper.Start(&clipA);
    stepper.Step();
    stepper.Step();
    EXPECT_EQ(stepper.Frame(), 1);
    stepper.Continue(&clipB);
    // Two ticks on the first clip leave the index at 1, and it stays there in the new clip.
    EXPECT_EQ(stepper.StepIndex(), 1);
    EXPECT_TRUE(stepper.Step());
    // Step 1's single tick is already used up, so the next tick moves to step 2 and shows 12.
    // Frames 10 and 11 of the new clip are never seen.
    EXPECT_EQ(stepper.Frame(), 12);
    EXPECT_EQ(stepper.Clip(), &clipB);
}

// A clip that takes over from a longer one where it stood: the position is lowered to the new clip's
// last frame step, whose remaining ticks run out before it ends without reading past its list; an ended
// clip that is taken over ends the new one at the next tick.
TEST(AnimStepper, ContinueIntoAShorterClipEndsInsideItsList) {
    const std::vector<AnimFrameStep> longer = {{1, 0}, {1, 1}, {1, 2}, {3, 3}, {-1, 0}};
    const std::vector<AnimFrameStep> shorter = {{1, 10}, {2, 11}, {-1, 0}};
    const AnimSequenceDesc clipLong = Clip(longer);
    const AnimSequenceDesc clipShort = Clip(shorter);
    struct Case {
        // After 1 tick the index is 0, and the shorter clip shows 11 for two ticks before it ends
        // on the third. After 5 ticks frame 3 has one tick left: the index drops from 3 to 1, that
        // tick runs out, and the second ends the clip. After 8 ticks the longer clip is over, so
        // the first tick ends the new one.
        const char* name;
        int ticks;           // on the longer clip before the switch
        int16_t index;       // kept or lowered
        int ticksToEnd;      // on the shorter clip until it reports the end
        bool frameReachedOn; // the shorter clip shows one of its own frames first
    } const cases[] = {
        {"inside both lists", 1, 0, 3, true},
        {"past the shorter list's frames", 5, 1, 2, false},
        {"on the longer clip's end", 8, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        AnimStepper stepper;
        stepper.Start(&clipLong);
        for (int i = 0; i < c.ticks; ++i) stepper.Step();
        stepper.Continue(&clipShort);
        EXPECT_EQ(stepper.StepIndex(), c.index);
        EXPECT_FALSE(stepper.Finished());
        int ticks = 0;
        bool ownFrame = false;
        // The limit of 10 keeps a clip that never finishes from hanging the test.
        while (!stepper.Finished() && ticks < 10) {
            // The longer clip shows only frames 0 to 3, so a frame of 10 or more must come from
            // the shorter one.
            if (stepper.Step() && stepper.Frame() >= 10) ownFrame = true;
            ++ticks;
        }
        EXPECT_TRUE(stepper.Finished());
        EXPECT_EQ(ticks, c.ticksToEnd);
        EXPECT_EQ(ownFrame, c.frameReachedOn);
        EXPECT_EQ(stepper.StepIndex(), 2) << "stopped on the end code";
        EXPECT_FALSE(log.Contains("Panicf ")) << "read inside the list";
    }
}

// Lists made only of control steps would circle inside a single Step without ever using up a tick,
// so the stepper has to stop by itself. Six ticks are enough to get past the two-tick frame that
// opens some of the lists.
TEST(AnimStepper, BrokenListsLogAPanicLineAndStopInsteadOfRunningAway) {
    struct Case {
        const char* name;
        std::vector<AnimFrameStep> steps;
    };
    const std::vector<Case> cases = {
        {"jump past the end", {{2, 0}, {-10, 9}}},
        {"negative jump", {{2, 0}, {-10, -3}}},
        {"runs off the end", {{2, 0}}},
        {"control steps only", {{-9, 4}, {-2, 0}}},
        {"jump onto itself", {{-10, 0}}},
        {"unknown code", {{2, 0}, {-5, 0}}},
        {"empty list", {}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::vector<Tick> ticks = Play(c.steps, 6);
        EXPECT_TRUE(ticks.back().finished) << c.name;
        EXPECT_TRUE(log.Contains("Panicf ")) << c.name;
        // The log must name the clip's file, so that a broken list can be found from the message
        // alone.
        EXPECT_TRUE(log.Contains("test.anm")) << c.name;
    }
}

TEST(AnimSequenceDesc, GeneratedRunsMatchTheirHandWrittenForms) {
    using Steps = std::vector<AnimFrameStep>;
    auto same = [](const Steps& a, const Steps& b) {
        // Sizes are compared first, so the loop below stays inside both lists.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].code != b[i].code || a[i].value != b[i].value) return false;
        return true;
    };
    EXPECT_TRUE(same(MakeAnimRun(0, 3, 6, kAnimStep_Loop), Steps{{6, 0}, {6, 1}, {6, 2}, {-2, 0}}));
    // The first argument is still the lowest frame: start 0 and count 3 play 2, 1, 0.
    EXPECT_TRUE(same(MakeAnimRunDescending(0, 3, 4, kAnimStep_End), Steps{{4, 2}, {4, 1}, {4, 0}, {-1, 0}}));
    EXPECT_TRUE(
        same(MakeAnimRunWithMarker(21, 3, 6, 2, 1), Steps{{6, 21}, {6, 22}, {-9, 1}, {6, 23}, {-1, 0}}));

    // A boss's clip: frames 21-35, marker 1, frames 36-44, end.
    const Steps spy = MakeAnimRunWithMarker(21, 24, 6, 15, 1);
    // 24 frames, a marker and an end code make 26 steps. A wrong size stops the test before index
    // 25 is read.
    ASSERT_EQ(spy.size(), 26u);
    // The 15 frames before the marker fill indices 0 to 14, and 21 + 14 = 35. After it, index 16
    // holds 36 and index 24 holds 44.
    EXPECT_EQ(spy[14].value, 35);
    EXPECT_EQ(spy[15].code, kAnimStep_Marker);
    EXPECT_EQ(spy[16].value, 36);
    EXPECT_EQ(spy[24].value, 44);
    EXPECT_EQ(spy[25].code, kAnimStep_End);
}

TEST(AnimSequenceDesc, DescriptorHoldsAZeroPaddedNameAndTheStepCount) {
    // Static, because a constexpr descriptor can hold only the address of an object with static
    // storage.
    static constexpr AnimFrameStep kSteps[] = {{6, 8}, {-2, 0}};
    constexpr AnimSequenceDesc desc = MakeAnimSequence("archer.anm", 5, kSteps, 2);
    EXPECT_STREQ(desc.fileName, "archer.anm");
    // sizeof counts the terminator, so the loop starts just behind it and checks the padding.
    for (size_t i = sizeof("archer.anm"); i < kAnimFileNameSize; ++i) EXPECT_EQ(desc.fileName[i], 0);
    EXPECT_EQ(desc.paletteRow, 5u);
    EXPECT_EQ(desc.stepCount, 2u);
    EXPECT_EQ(desc.steps, kSteps);
}
