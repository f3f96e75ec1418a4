/*
 * Plays an MP3 fixture through the sound system with manual output, where nothing is mixed until
 * the test calls Mix. A stream goes through CreateStream, PlayStream and then Mix until
 * IsStreamPlaying turns false. The mixed samples are compared with lame's decoding of the same
 * file, and unusable, cut and stopped streams are checked for silence.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "sys/sound/sound.h"

namespace {

using namespace sys::sound;

std::vector<uint8_t> ReadStreamFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        mp3 = ReadStreamFile(QZ_SOUND_FIXTURES "/sweep.mp3");
        ASSERT_GT(mp3.size(), 1000u);
        // The MP3's own rate: no resampling, so the samples compare one for one.
        ASSERT_TRUE(system.Init(16, kOutput_Manual, 44100));
    }
    // Pumps until the stream ends (bounded) and returns everything mixed.
    std::vector<int16_t> PlayOut(Stream* stream) {
        std::vector<int16_t> all, piece(2 * 1000);
        // 200 pieces of 1000 frames are about 4.5 seconds, three times the track's length, so a
        // stream that never ends still gets out of the loop. Whole pieces are kept, so the result
        // may run up to 999 frames past the track.
        for (int i = 0; i < 200 && system.IsStreamPlaying(stream); ++i) {
            system.Mix(piece.data(), 1000);
            all.insert(all.end(), piece.begin(), piece.end());
        }
        return all;
    }
    // Declared before system and so destroyed after it: the bytes outlive the system that was
    // given pointers to them.
    std::vector<uint8_t> mp3;
    EventSystem system;
};

TEST_F(StreamTest, AnMp3TrackHasItsLengthAndMatchesLamesDecoding) {
    Stream* stream = system.CreateStream(mp3.data(), mp3.size());
    ASSERT_NE(stream, nullptr);
    // An MP3 frame holds 1152 samples, about 26 ms at this rate, so a frame of padding fits the
    // tolerance.
    EXPECT_NEAR(double(system.StreamLengthMs(stream)), 1500.0, 30.0);
    EXPECT_FALSE(system.IsStreamPlaying(stream));
    ASSERT_EQ(system.PlayStream(stream), kOk);
    std::vector<int16_t> ours = PlayOut(stream);
    EXPECT_FALSE(system.IsStreamPlaying(stream));

    std::vector<uint8_t> lameBytes = ReadStreamFile(QZ_SOUND_FIXTURES "/sweep.lame.raw");
    std::vector<int16_t> lame(lameBytes.size() / 2);
    memcpy(lame.data(), lameBytes.data(), lame.size() * 2);
    ASSERT_GT(lame.size(), 44100u * 2);
    ASSERT_GE(ours.size(), lame.size());
    // Two decoders of one file: the same samples within a rounding step or two.
    int worst = 0;
    for (size_t i = 0; i < lame.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(lame[i])));
    EXPECT_LE(worst, 4);
    // What the last piece holds beyond the track must be silence.
    for (size_t i = lame.size(); i < ours.size(); ++i) ASSERT_EQ(ours[i], 0) << i;
    system.ReleaseStream(stream);
}

TEST_F(StreamTest, MissingBrokenAndTruncatedDataEndWithoutSound) {
    const uint8_t junk[] = "not an mp3 at all, only words";
    struct Case {
        // No data at all, text without any MP3 frame, and three bytes of the real file, less than
        // one four-byte frame header.
        const uint8_t* data;
        size_t size;
    } silent[] = {{nullptr, 0}, {junk, sizeof junk}, {mp3.data(), 3}};
    for (const Case& c : silent) {
        Stream* stream = system.CreateStream(c.data, c.size);
        // Data that can't be decoded still gives a stream; it shows as a length of 0.
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(system.StreamLengthMs(stream), 0u);
        system.PlayStream(stream);
        // Filled with 7 so that the zeros checked below must have been written by Mix.
        std::vector<int16_t> out(2 * 500, 7);
        system.Mix(out.data(), 500);
        for (int16_t s : out) ASSERT_EQ(s, 0);
        EXPECT_FALSE(system.IsStreamPlaying(stream));
        system.ReleaseStream(stream);
    }
    // Half the file plays about half the track, then ends.
    Stream* half = system.CreateStream(mp3.data(), mp3.size() / 2);
    system.PlayStream(half);
    std::vector<int16_t> out = PlayOut(half);
    EXPECT_FALSE(system.IsStreamPlaying(half));
    EXPECT_NEAR(double(out.size() / 2) / 44100.0, 0.75, 0.1);
    // Stopping silences it at once.
    Stream* whole = system.CreateStream(mp3.data(), mp3.size());
    system.PlayStream(whole);
    // The same buffer takes both mixes, so the zeros at the end can only come from the one after
    // the stop, about 45 ms into the track.
    std::vector<int16_t> piece(2 * 2000);
    system.Mix(piece.data(), 2000);
    system.StopStream(whole);
    system.Mix(piece.data(), 2000);
    for (int16_t s : piece) ASSERT_EQ(s, 0);
}

} // namespace
