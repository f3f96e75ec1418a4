/*
 * Checks the animation clip tables by spelling out each expected clip as a short text row and
 * comparing the parsed steps with the real ones. Parse turns a row into steps, StepsOf copies a
 * clip's steps out of its table, and Same and Describe compare them and print the difference. One
 * test compares contents, one plays each clip through an AnimStepper, one checks the short fill
 * helper on a local buffer, and the last rewrites the spin and blink durations. Those durations
 * are state shared by the whole program, so tests that rely on the default values reset them
 * first.
 */
#include "game/player/PlayerHumanClips.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/AnimStepper.h"
#include "tests/support/LogCapture.h"

namespace player_human_clips_test {

// A clip row in the notation of the clip tables: "604 x3 m227 605-613 x3 loop", "then 3" jumps back
// to step 3. A run written high-low counts down.
std::vector<AnimFrameStep> Parse(const std::string& row) {
    std::vector<AnimFrameStep> steps;
    std::istringstream in(row);
    std::string word;
    // The current frame run, kept across words because a run is only emitted when its duration
    // follows. A row must therefore name a frame before its first x word, or a step with frame -1
    // comes out.
    int first = -1, last = -1;
    while (in >> word) {
        if (word[0] == 'x') {
            const int16_t duration = int16_t(std::stoi(word.substr(1)));
            // No loop condition, because the last frame has to be emitted before stopping in
            // either direction. 323-315 x4 gives nine steps, 323 down to 315, and a single frame
            // such as 604 gives exactly one.
            for (int f = first;; f += first <= last ? 1 : -1) {
                steps.push_back({duration, int16_t(f)});
                if (f == last) break;
            }
        } else if (word[0] == 'm') {
            // A marker is a step of its own and leaves the run alone. It may open a row, as in
            // m229 493-499 x3, and it counts when working out the target of a jump.
            steps.push_back({kAnimStep_Marker, int16_t(std::stoi(word.substr(1)))});
        } else if (word == "end") {
            steps.push_back({kAnimStep_End, 0});
        } else if (word == "loop") {
            steps.push_back({kAnimStep_Loop, 0});
        } else if (word == "then") {
            in >> word;
            // The target is a zero-based step index, not a frame number. In 359-361 x4 303-304 x4
            // then 3, steps 0 to 2 are 359-361, so the jump lands on 303 and the clip goes on
            // alternating 303 and 304.
            steps.push_back({kAnimStep_Jump, int16_t(std::stoi(word))});
        } else {
            const size_t dash = word.find('-');
            // Words not recognised above end up here, and stoi throws if one does not start with a
            // number. Without a dash, substr receives npos as its length and takes the whole word.
            first = std::stoi(word.substr(0, dash));
            last = dash == std::string::npos ? first : std::stoi(word.substr(dash + 1));
        }
    }
    return steps;
}

// Expected steps of one clip: normal is compared with costume 0, summer with costume 1.
struct ClipRow {
    HumanClip clip;
    const char* normal;
    const char* summer;
};

// The walk row shows how to count: 604, 605-613 and 614-621 are 18 frame steps, and two markers
// and the loop code make 21. Each row closes with end, loop or then, which the tests rely on when
// they read the last step as the tail code.
const ClipRow kRows[] = {
    {HumanClip::kIdle, "469-475 x6 loop", "503-516 x6 loop"},
    {HumanClip::kIdleFull, "84-99 x4 loop", "84-99 x4 loop"},
    {HumanClip::kIdleWeak, "324-332 x4 loop", "355-363 x4 loop"},
    {HumanClip::kIdleSpecial, "532-544 x4 end", "571-583 x4 end"},
    {HumanClip::kWalk, "604 x3 m227 605-613 x3 m227 614-621 x3 loop",
     "649 x3 m227 650-658 x3 m227 659-665 x3 loop"},
    {HumanClip::kRun, "442-443 x2 m227 444-451 x2 m227 452-457 x2 loop",
     "471-472 x2 m227 473-480 x2 m227 481-486 x2 loop"},
    {HumanClip::kWalkStop, "622-631 x4 end", "666-675 x4 end"},
    {HumanClip::kRunStop, "458-469 x3 end", "487-497 x3 end"},
    {HumanClip::kCrouch, "203 x2 m228 204-208 x2 end", "230 x2 m228 231-235 x2 end"},
    {HumanClip::kStandUp, "204 x2 203 x2 202 x2 end", "231 x2 230 x2 229 x2 end"},
    {HumanClip::kCrouchHold, "209-218 x4 loop", "236-245 x4 loop"},
    {HumanClip::kCrawl, "27-30 x4 m159 31-35 x4 m159 36 x4 loop", "27-30 x4 m159 31-35 x4 m159 36 x4 loop"},
    {HumanClip::kJump, "333-336 x5 loop", "364-367 x5 loop"},
    {HumanClip::kJumpPeak, "358-359 x4 end", "389-390 x4 end"},
    {HumanClip::kFall, "359-361 x4 303-304 x4 then 3", "390-392 x4 334-335 x4 then 3"},
    {HumanClip::kLand, "387-392 x3 end", "419-424 x3 end"},
    {HumanClip::kHang, "438-441 x6 loop", "455-458 x6 loop"},
    {HumanClip::kClimbSlow, "422 x4 m158 423-428 x4 m158 429-433 x4 loop",
     "459 x4 m158 460-465 x4 m158 466-470 x4 loop"},
    {HumanClip::kClimbFast, "410 x4 m158 411-416 x4 m158 417-421 x4 loop",
     "443 x4 m158 444-449 x4 m158 450-454 x4 loop"},
    {HumanClip::kClimbDown, "434-436 x2 m162 437 x2 loop", "439-441 x2 m162 442 x2 loop"},
    {HumanClip::kDash, "8-13 x3 end", "8-13 x3 end"},
    {HumanClip::kDashEnd, "14-18 x3 end", "14-18 x3 end"},
    {HumanClip::kWhipAir, "337-340 x3 341 x4 m1 346 x4 347 x3 m2 348 x4 end",
     "368-371 x3 372 x4 m1 377 x4 378 x3 m2 379 x4 end"},
    {HumanClip::kWhipAirFast, "337-340 x2 341 x3 m1 346-347 x3 m2 348 x3 end",
     "368-371 x2 372 x3 m1 377-378 x3 m2 379 x3 end"},
    {HumanClip::kWhipStand, "485-488 x3 489 x4 m1 490 x4 491 x3 m2 492 x4 end",
     "517-521 x3 m1 526 x3 m2 528 x4 end"},
    {HumanClip::kWhipStandFast, "485-488 x2 489 x3 m1 490-491 x3 m2 492 x3 end",
     "517-520 x2 521 x3 m1 526 x3 m2 528 x3 end"},
    {HumanClip::kWhipCrouch, "219-222 x3 223 x4 m1 228 x4 229 x3 m2 230 x4 end",
     "246-249 x3 250 x4 m1 255 x4 256 x3 m2 257 x4 end"},
    {HumanClip::kWhipCrouchFast, "219-222 x2 223 x3 m1 228-229 x3 m2 230 x3 end",
     "246-249 x2 250 x3 m1 255-256 x3 m2 257 x3 end"},
    {HumanClip::kCastStand, "476-484 x4 end", "529-537 x4 end"},
    {HumanClip::kCastAir, "349-357 x4 end", "380-388 x4 end"},
    {HumanClip::kHurtAir, "m229 493-499 x3 end", "m229 538-544 x3 end"},
    {HumanClip::kHurtGround, "m229 493-498 x3 502-504 x3 end", "m229 538-543 x3 547-549 x3 end"},
    {HumanClip::kCrouchHurt, "231-237 x4 end", "258-270 x4 end"},
    {HumanClip::kKnockBack, "362-366 x4 then 2", "393-397 x4 then 2"},
    {HumanClip::kKnockBackLand, "m229 367-369 x4 369 x4 369 x4 369 x4 369-386 x4 end",
     "m229 398-400 x4 400 x4 400 x4 400 x4 400-417 x4 end"},
    {HumanClip::kCollapse, "140-159 x6 end", "188-207 x6 end"},
    {HumanClip::kCollapseShort, "140-143 x4 152-159 x4 end", "188-191 x4 200-207 x4 end"},
    {HumanClip::kFloat, "526-531 x8 loop", "585-590 x8 loop"},
    {HumanClip::kSwim, "516 x6 m176 517-518 x6 520-525 x6 loop", "561 x6 m176 562-563 x6 565-570 x6 loop"},
    {HumanClip::kDive, "506 x6 m177 507-508 x6 510-515 x6 loop", "551 x6 m177 552-553 x6 555-560 x6 loop"},
    {HumanClip::kDance, "100-115 x4 124-139 x4 116-123 x4 116-123 x4 loop",
     "100-115 x4 156-171 x4 116-123 x4 116-123 x4 loop"},
    {HumanClip::kTransform, "545 x6 end", "584 x6 end"},
    {HumanClip::kDrink, "160-180 x4 end", "208-228 x4 end"},
    {HumanClip::kSpin, "546-577 x4 end", "591-622 x4 end"},
    {HumanClip::kSpinLoop, "578-593 x4 loop", "623-638 x4 loop"},
    {HumanClip::kDoorIn, "238-276 x2 end", "271-309 x2 end"},
    {HumanClip::kDoorOut, "277-300 x2 end", "310-333 x2 end"},
    {HumanClip::kDoor2In, "37-68 x3 end", "37-68 x3 end"},
    {HumanClip::kDoor2Out, "69-83 x3 end", "69-83 x3 end"},
    {HumanClip::kDepthJumpBack, "672-700 x2 end", "716-744 x2 end"},
    {HumanClip::kDepthLandBack, "701-708 x2 end", "745-752 x2 end"},
    {HumanClip::kDepthJumpForward, "638-663 x2 end", "682-707 x2 end"},
    {HumanClip::kDepthLandForward, "664-670 x2 end", "708-714 x2 end"},
    {HumanClip::kPoseStand, "0-7 x4 loop", "0-7 x4 loop"},
    {HumanClip::kPose52, "19-26 x4 end", "19-26 x4 end"},
    {HumanClip::kPose53, "315-323 x4 end", "346-354 x4 end"},
    {HumanClip::kPose54, "323-315 x4 end", "354-346 x4 end"},
    {HumanClip::kPose55, "314-307 x4 end", "345-338 x4 end"},
    {HumanClip::kPose56, "307-314 x4 end", "338-345 x4 end"},
    {HumanClip::kPoseDizzy, "632-636 x10 loop", "676-680 x10 loop"},
    {HumanClip::kPose58, "393-403 x4 end", "425-435 x4 end"},
    {HumanClip::kPose59, "594-603 x4 end", "639-648 x4 end"},
    {HumanClip::kPoseRest, "404-406 x16 end", "500-502 x16 end"},
    {HumanClip::kBlinkHold, "301 x60 end", "498 x60 end"},
    {HumanClip::kBlink, "302 x6 end", "499 x6 end"},
    {HumanClip::kPose74, "672-675 x6 end", "716-719 x6 end"},
    {HumanClip::kPose75, "675-672 x6 end", "719-716 x6 end"},
    {HumanClip::kPose76, "407-408 x6 loop", "436-437 x6 loop"},
};
// Only the number of rows is compared. Their order is free, since the clip named in the row
// selects what is looked up.
static_assert(std::size(kRows) == kHumanClipCount, "every clip has a row");

// Returns a copy, so a result taken before the runtime tables are rewritten keeps the old
// durations.
std::vector<AnimFrameStep> StepsOf(const AnimSequenceDesc& clip) {
    return {clip.steps, clip.steps + clip.stepCount};
}

bool Same(const std::vector<AnimFrameStep>& a, const std::vector<AnimFrameStep>& b) {
    // Must come first: the loop below indexes b with a's length.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].value != b[i].value) return false;
    return true;
}

// Gives code:value pairs for failure messages, with control steps showing their raw code.
std::string Describe(const std::vector<AnimFrameStep>& steps) {
    std::string out;
    for (const AnimFrameStep& s : steps) out += std::to_string(s.code) + ":" + std::to_string(s.value) + " ";
    return out;
}

// Every clip of both costumes: file, palette row, the whole step list (so its count and its tail code)
// as the clip table writes it.
TEST(PlayerHumanClipsTest, EveryClipMatchesItsRowInBothCostumes) {
    // The rows for kSpin, kSpinLoop and kBlinkHold expect the default durations 4, 4 and 60, which
    // another test in this program may have changed.
    PlayerHumanClips::ResetRuntimeTables();
    for (const ClipRow& row : kRows) {
        for (uint8_t costume = 0; costume < 2; ++costume) {
            const AnimSequenceDesc& clip = PlayerHumanClips::Get(row.clip, costume);
            const std::vector<AnimFrameStep> expected = Parse(costume ? row.summer : row.normal);
            SCOPED_TRACE(std::string(costume ? row.summer : row.normal));
            EXPECT_STREQ(clip.fileName, costume ? "summer_tavinka.anm" : "tavinka.anm");
            EXPECT_EQ(clip.paletteRow, 0u);
            // Fatal on a mismatch, so the next line reads the last step only when the count is
            // known to equal that of the row, which is never empty.
            ASSERT_EQ(clip.stepCount, expected.size()) << Describe(StepsOf(clip));
            EXPECT_EQ(clip.steps[clip.stepCount - 1].code, expected.back().code);
            EXPECT_TRUE(Same(StepsOf(clip), expected)) << Describe(StepsOf(clip));
        }
    }
    // A separate clip from kDrink: it uses the same sheet as costume 0 but palette row 8 and
    // frames 181-201, where kDrink has 160-180.
    const AnimSequenceDesc& drink = PlayerHumanClips::DrinkCopy();
    EXPECT_STREQ(drink.fileName, "tavinka.anm");
    EXPECT_EQ(drink.paletteRow, 8u);
    EXPECT_TRUE(Same(StepsOf(drink), Parse("181-201 x4 end")));
}

// Played for long enough, an ending clip ends on its last frame and a looping one never ends; neither
// runs off its list. Markers come out in order.
TEST(PlayerHumanClipsTest, EveryClipPlaysWithoutLeavingItsList) {
    PlayerHumanClips::ResetRuntimeTables();
    LogCapture log;
    // Casting the index to HumanClip relies on the clips being numbered from 0 without gaps.
    for (uint32_t i = 0; i < kHumanClipCount; ++i) {
        for (uint8_t costume = 0; costume < 2; ++costume) {
            const AnimSequenceDesc& clip = PlayerHumanClips::Get(HumanClip(i), costume);
            AnimStepper stepper;
            stepper.Start(&clip);
            // The cap is what stops looping clips. It is far above the longest ending clip, kSpin,
            // whose 32 frames of 4 ticks take 128, and lets the longest loop, kDance at 192 ticks,
            // wrap many times.
            for (int tick = 0; tick < 4000 && !stepper.Finished(); ++tick) stepper.Step();
            // A clip whose tail is a jump counts as not ending, just like a loop.
            const bool ends = clip.steps[clip.stepCount - 1].code == kAnimStep_End;
            // The cast to int makes the costume print as a number; a uint8_t would be streamed as
            // a character.
            EXPECT_EQ(stepper.Finished(), ends) << "clip " << i << " costume " << int(costume);
            if (ends) {
                // The end code sits in the last slot, so the last frame is the one before it. This
                // needs each ending clip to have a frame, not a marker, right before its end.
                EXPECT_EQ(stepper.Frame(), clip.steps[clip.stepCount - 2].value);
            }
        }
    }
    // front() is only evaluated when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();

    // The walk's first footstep comes once its first frame has shown for 3 ticks.
    AnimStepper walk;
    walk.Start(&PlayerHumanClips::Get(HumanClip::kWalk, 0));
    std::vector<int16_t> markers;
    for (int tick = 0; tick < 4; ++tick) {
        walk.Step();
        markers.push_back(walk.Marker());
    }
    // A marker takes no tick of its own: the fourth step passes the marker and already shows 605.
    // Ticks without a marker report 0.
    EXPECT_EQ(markers, (std::vector<int16_t>{0, 0, 0, kMarker_Footstep}));
    EXPECT_EQ(walk.Frame(), 605);
}

// For a count n the helper writes n + 1 entries: n - 1 frames, the marker and the end code. With
// count 7 from 203 that is 203, the marker, 204-208 and end, eight entries in all; 209, which
// would be the seventh frame, is not there.
TEST(PlayerHumanClipsTest, RunShortFillInsertsTheMarkerSecondAndEndsInPlaceOfTheLastFrame) {
    struct Case {
        int16_t count, start, duration, marker;
        const char* expected;
    } const cases[] = {
        {7, 203, 2, 228, "203 x2 m228 204-208 x2 end"},
        {3, 10, 5, 300, "10 x5 m300 11 x5 end"},
        {2, 10, 1, 5, "10 x1 m5 end"},
    };
    for (const Case& c : cases) {
        // One entry more than the helper may write, all preset to 77, a value that no expected
        // step holds. The spare entry reveals a write too far, and a 77 left among the others
        // fails the comparison.
        std::vector<AnimFrameStep> steps(size_t(c.count) + 2, AnimFrameStep{77, 77});
        FillAnimStepRunShort(steps.data(), c.count, c.start, c.duration, c.marker);
        EXPECT_EQ(steps.back().code, 77) << "wrote past count + 1 entries";
        // Drops the spare entry, since Same also compares lengths.
        steps.pop_back();
        EXPECT_TRUE(Same(steps, Parse(c.expected))) << c.expected << ": " << Describe(steps);
    }
}

// The teleport states rewrite the spin tables of both costumes; the reset brings back 4 and 60.
TEST(PlayerHumanClipsTest, SpinAndBlinkTablesAreRewrittenAndReset) {
    auto durations = [](HumanClip clip, uint8_t costume) {
        std::vector<int16_t> out;
        for (const AnimFrameStep& s : StepsOf(PlayerHumanClips::Get(clip, costume)))
            if (s.code >= 0) out.push_back(s.code);
        return out;
    };
    // No reset is needed beforehand, because the three setters overwrite each duration checked
    // below.
    PlayerHumanClips::SetSpinDurations(5);
    PlayerHumanClips::SetSpinLoopDurations(0); // never below 1
    PlayerHumanClips::SetBlinkHoldDuration(137);
    for (uint8_t costume = 0; costume < 2; ++costume) {
        // Frames 546-577 and 591-622 are 32 each, and the loop's 578-593 and 623-638 are 16 each.
        EXPECT_EQ(durations(HumanClip::kSpin, costume), std::vector<int16_t>(32, 5));
        EXPECT_EQ(durations(HumanClip::kSpinLoop, costume), std::vector<int16_t>(16, 1));
        EXPECT_EQ(durations(HumanClip::kBlinkHold, costume), std::vector<int16_t>{137});
        // The tail follows the frames, at index 32 here and 16 for the loop. Rewriting durations
        // must leave it in place, or the clip would no longer end or loop.
        EXPECT_EQ(PlayerHumanClips::Get(HumanClip::kSpin, costume).steps[32].code, kAnimStep_End);
        EXPECT_EQ(PlayerHumanClips::Get(HumanClip::kSpinLoop, costume).steps[16].code, kAnimStep_Loop);
    }
    // A clip that shares no table is untouched.
    EXPECT_EQ(durations(HumanClip::kBlink, 0), std::vector<int16_t>{6});

    // The checks above are non-fatal, so this is reached even when one of them fails and later
    // tests still find the default durations.
    PlayerHumanClips::ResetRuntimeTables();
    for (uint8_t costume = 0; costume < 2; ++costume) {
        EXPECT_EQ(durations(HumanClip::kSpin, costume), std::vector<int16_t>(32, 4));
        EXPECT_EQ(durations(HumanClip::kSpinLoop, costume), std::vector<int16_t>(16, 4));
        EXPECT_EQ(durations(HumanClip::kBlinkHold, costume), std::vector<int16_t>{60});
    }
}

} // namespace player_human_clips_test
