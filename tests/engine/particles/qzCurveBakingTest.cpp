/*
 * Checks how keyed curves are baked into rows of evenly spaced samples, and how those rows are
 * laid out in a template's curve block. Small helpers build a track from keys and bake it into one
 * row, either as plain values or as a running integral. The expected numbers rest on sample b
 * standing for time b / 256.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/particles/qzCurveBaking.h"
#include "engine/particles/qzEffectBank.h"
#include "tools/qzEffectBankWriter.h"

namespace {

// Keeps the keys in the order given and doesn't sort them; callers must pass no more than the
// track's key array holds.
qzCurveTrack Track(std::initializer_list<qzBezierKey> keys) {
    qzCurveTrack track = {};
    for (const qzBezierKey& key : keys) track.keys[track.keyCount++] = key;
    return track;
}

// The row starts at -99, a value no curve here yields, so a sample the baker leaves out shows up.
std::vector<float> Row(const qzCurveTrack& track, bool integral = false) {
    std::vector<float> out(kCurveSamples, -99.0f);
    integral ? SampleTrackIntegral(track, out.data()) : SampleTrack(track, out.data());
    return out;
}

TEST(qzCurveBakingTest, EmptyTracksGiveScaleRowsOfOneAndZeroElsewhere) {
    qzTemplateTracks tracks = {};
    std::vector<float> block(kCurveBlockFloats, -1.0f);
    BuildCurveBlock(tracks, block.data());
    for (uint32_t r = 0; r < kCurveRows; ++r)
        for (uint32_t b = 0; b < kCurveSamples; b += 51)
            EXPECT_EQ(block[r * kCurveSamples + b], r < 2 ? 1.0f : 0.0f) << "row " << r << " sample " << b;

    // With uniform scale row 1 repeats row 0, whatever scale Y holds.
    tracks.uniformScale = 1;
    // Scale X runs from 2 to 4 and sample 128 is time 0.5, hence 3 below. Scale Y is a constant 9,
    // which would stand out in row 1 if it were used.
    tracks.scaleX = Track({StraightBezierKey(0.0f, 2.0f, 1.0f, 4.0f)});
    tracks.scaleY = Track({StraightBezierKey(0.0f, 9.0f, 1.0f, 9.0f)});
    tracks.colour[2] = Track({StraightBezierKey(0.0f, 0.25f, 1.0f, 0.25f)});
    BuildCurveBlock(tracks, block.data());
    for (uint32_t b = 0; b < kCurveSamples; ++b) EXPECT_EQ(block[kCurveSamples + b], block[b]);
    EXPECT_NEAR(block[128], 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(block[10 * kCurveSamples + 77], 0.25f);
}

TEST(qzCurveBakingTest, StraightKeySamplesItsTime) {
    const std::vector<float> row = Row(Track({StraightBezierKey(0.0f, 0.0f, 1.0f, 1.0f)}));
    for (uint32_t b = 0; b < kCurveSamples; ++b) EXPECT_NEAR(row[b], float(b) / 256.0f, 1e-4f) << b;
}

TEST(qzCurveBakingTest, HoldsBeforeAndAfterKeysAndSkipsTinyKeys) {
    // Starts at 0.25 with 3, ramps to 5 at 0.5; a key shorter than one sample adds nothing.
    const std::vector<float> row = Row(Track(
        {StraightBezierKey(0.25f, 3.0f, 0.5f, 5.0f), StraightBezierKey(0.5f, 8.0f, 0.5f + 1e-3f, 8.0f)}));
    // Sample 63 lies just before the first key and holds its start value. Sample 96 is time 0.375,
    // halfway up the ramp from 3 to 5. The second key spans 0.001, less than the 1/256 between
    // samples, yet its end value 8 is what holds from sample 128 on.
    EXPECT_EQ(row[0], 3.0f);
    EXPECT_EQ(row[63], 3.0f);
    EXPECT_NEAR(row[96], 4.0f, 1e-3f);
    for (uint32_t b = 128; b < kCurveSamples; ++b) EXPECT_EQ(row[b], 8.0f) << b;
    EXPECT_EQ(Row(Track({})), std::vector<float>(kCurveSamples, 0.0f));
}

TEST(qzCurveBakingTest, IntegralStartsAtZeroAtTheFirstKeyAfterAPrefillOfTheStartValue) {
    // Samples before the key hold its start value 2, not an integral; the sum starts from 0 at
    // sample 128.
    const std::vector<float> late = Row(Track({StraightBezierKey(0.5f, 2.0f, 1.0f, 2.0f)}), true);
    EXPECT_EQ(late[0], 2.0f);
    EXPECT_EQ(late[127], 2.0f);
    EXPECT_NEAR(late[128], 0.0f, 1e-5f);
    EXPECT_NEAR(late[192], 0.5f, 1e-4f); // 2 x 0.25
    // After the last key every sample adds the last end value / 256.
    const std::vector<float> early = Row(Track({StraightBezierKey(0.0f, 1.0f, 0.5f, 1.0f)}), true);
    EXPECT_NEAR(early[64], 0.25f, 1e-4f);
    for (uint32_t b = 129; b < kCurveSamples; ++b)
        EXPECT_NEAR(early[b] - early[b - 1], 1.0f / 256.0f, 1e-5f) << b;
    // A constant 1 integrated up to time 255/256 gives just that, although the key itself ends at
    // 0.5.
    EXPECT_NEAR(early[255], 255.0f / 256.0f, 1e-3f);
}

TEST(qzCurveBakingTest, KeyCountsBeyondEightAndUnorderedKeysStayInBounds) {
    // The key ends before it starts, and the count claims far more keys than are stored. Only
    // values the key holds, or zero, may come out.
    qzCurveTrack track = Track({StraightBezierKey(0.5f, 1.0f, 0.25f, 2.0f)});
    track.keyCount = 1000;
    const std::vector<float> row = Row(track);
    for (float v : row) EXPECT_TRUE(v == 1.0f || v == 0.0f || v == 2.0f) << v;
}

} // namespace
