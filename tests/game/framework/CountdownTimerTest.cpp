/*
 * Checks a countdown at 60 frames a second: how the frames left become digit images, when the
 * count holds, and how a completed challenge ends it. The timer is given the challenge by pointer,
 * sees its complete flag during Update and writes the result back into it, while the best time
 * goes to the shared GameData. A record is a number of frames left, so the higher one wins.
 */
#include "game/framework/CountdownTimer.h"

#include <gtest/gtest.h>

#include "game/framework/GameData.h"

namespace {

TEST(CountdownTimerTest, DigitsShowMinutesSecondsAndHundredths) {
    // 3599 frames are 59 s and 59 frames over; 59 * 100 / 60 is 98 rounded down, hence 5, 9, 9, 8.
    const struct {
        uint32_t frames;
        uint8_t minutes, tens, units, tenths, hundredths;
    } cases[] = {
        {7259, 2, 0, 0, 9, 8}, // the last 59 frames are 0.98 s
        {0, 0, 0, 0, 0, 0},    {59, 0, 0, 0, 9, 8},    {60, 0, 0, 1, 0, 0},
        {3599, 0, 5, 9, 9, 8}, {36000, 0, 0, 0, 0, 0}, // ten minutes wrap the minute digit
    };
    for (const auto& c : cases) {
        const CountdownTimer t(c.frames, 0, 0);
        EXPECT_EQ(t.frame[CountdownTimer::kMinutes], c.minutes) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kSecondsTens], c.tens) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kSecondsUnits], c.units) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kTenths], c.tenths) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kHundredths], c.hundredths) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kSeparator1], 10);
        EXPECT_EQ(t.frame[CountdownTimer::kSeparator2], 11);
    }
}

TEST(CountdownTimerTest, CountsDownUnlessPausedOrStoppedAndHoldsAtZero) {
    CountdownTimer t(61, 170 * kFixedOne, 15 * kFixedOne);
    t.Update(false);
    EXPECT_EQ(t.framesLeft, 60u);
    EXPECT_EQ(t.frame[CountdownTimer::kSecondsUnits], 1);
    t.Update(true);
    EXPECT_EQ(t.framesLeft, 60u);
    t.running = 0;
    t.Update(false);
    EXPECT_EQ(t.framesLeft, 60u);
    t.running = 1;
    // Ten updates more than the 60 frames left; framesLeft is unsigned, so a step below zero would
    // show as a huge number.
    for (int i = 0; i < 70; ++i) t.Update(false);
    EXPECT_EQ(t.framesLeft, 0u);
    // The given x of 170 is the middle of the row: the outer digits lie 30 to either side.
    EXPECT_EQ(t.DigitPosition(CountdownTimer::kMinutes), (FixedVec2{140 * kFixedOne, 15 * kFixedOne}));
    EXPECT_EQ(t.DigitPosition(CountdownTimer::kHundredths), (FixedVec2{200 * kFixedOne, 15 * kFixedOne}));
}

TEST(CountdownTimerTest, ACompletedChallengeStopsTheTimerAndRecordsItsResult) {
    const struct {
        bool doneBefore, prizeGiven;
        uint32_t best;
        uint8_t result;
        uint32_t wantBest;
    } cases[] = {
        {false, false, 900, 1, 498}, // a first completion records its time, even a worse one
        {true, false, 300, 2, 498},
        {true, false, 900, 2, 900},
        {true, true, 100, 3, 498},
    };
    for (const auto& c : cases) {
        GameData& data = GameData::Get();
        // GameData is shared, so the bits and the record of the previous case are cleared first.
        data.MakeFresh();
        data.SetList1Bit(0, c.doneBefore);
        data.SetList1Bit(1, c.prizeGiven);
        data.SetTimerRecord(c.best);
        ChallengeBytes challenge;
        // 500 loses one frame in the update before completion and one in the completing update,
        // which gives 498.
        CountdownTimer t(500, 0, 0, &challenge);
        t.Update(false);
        EXPECT_TRUE(t.running);
        challenge.complete = 1;
        t.Update(false);
        EXPECT_FALSE(t.running);
        EXPECT_EQ(t.framesLeft, 498u); // the completing frame still counts
        EXPECT_EQ(challenge.result, c.result);
        t.Update(false);
        EXPECT_EQ(t.framesLeft, 498u);
        EXPECT_EQ(data.TimerRecord(), c.wantBest);
    }
}

} // namespace
