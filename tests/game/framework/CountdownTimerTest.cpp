#include "game/framework/CountdownTimer.h"

#include <gtest/gtest.h>

namespace {

TEST(CountdownTimerTest, DigitsShowMinutesSecondsAndHundredths) {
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
    for (int i = 0; i < 70; ++i) t.Update(false);
    EXPECT_EQ(t.framesLeft, 0u);
    EXPECT_EQ(t.DigitPosition(CountdownTimer::kMinutes), (FixedVec2{140 * kFixedOne, 15 * kFixedOne}));
    EXPECT_EQ(t.DigitPosition(CountdownTimer::kHundredths), (FixedVec2{200 * kFixedOne, 15 * kFixedOne}));
}

} // namespace
