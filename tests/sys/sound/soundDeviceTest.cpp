// End to end through SDL's disk audio driver: what the mixer hands the device lands in a file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>
#include <vector>

#include "sys/sound/sound.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

using namespace sys::sound;

// A file that can't be opened reads as an empty vector, which the callers' size checks then catch.
std::vector<uint8_t> ReadDeviceFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Opening at the end makes tellg the size. A file that doesn't exist yet counts as 0, so the tests
// can ask before the device has written anything.
size_t FileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? size_t(in.tellg()) : 0;
}

// Stereo 16-bit frames [first, first + count): the frequency from zero crossings and the peak.
void Measure(const std::vector<int16_t>& s, size_t first, size_t count, int rate, double* hz, int* peak) {
    int crossings = 0;
    *peak = 0;
    // Starts one past first because each step compares a frame with the one before it. Index 2 * f
    // picks the left sample; the right channel isn't measured.
    for (size_t f = first + 1; f < first + count; ++f) {
        crossings += (s[2 * (f - 1)] < 0) != (s[2 * f] < 0);
        *peak = std::max(*peak, std::abs(int(s[2 * f])));
    }
    *hz = crossings / 2.0 / (double(count) / rate);
}

class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = getenv("QZ_TEST_TMP");
        // The process id keeps test programs running side by side from writing to one file.
        path = std::string(tmp ? tmp : "/tmp") + "/disk-audio-" + std::to_string(getpid()) + ".raw";
        remove(path.c_str());
        // SDL reads these variables when it opens the audio device, so they have to be set before
        // a test calls Init.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        // With no delay between writes the disk driver runs as fast as it can, not in real time,
        // so the tests count bytes in the file instead of seconds.
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    void TearDown() override { remove(path.c_str()); }
    // Waits (bounded) until the device has written at least bytes.
    bool WaitFor(size_t bytes) {
        // At most 2000 waits of 5 ms, so a device that stops writing fails the test after about
        // ten seconds and doesn't hang it.
        for (int i = 0; i < 2000; ++i) {
            if (FileSize(path) >= bytes) return true;
            SDL_Delay(5);
        }
        return false;
    }
    std::string path;
};

TEST_F(DiskAudio, A440HzToneComesOutAt440HzAndItsVolumeThenSilenceAfterTheStop) {
    std::vector<uint8_t> raw = ReadDeviceFile(QZ_SOUND_FIXTURES "/tone440.raw");
    ASSERT_EQ(raw.size(), 44100u * 2);
    ProjectDef project;
    project.categories = {{"master", -1, 1.0f}};
    project.groups = {{"g", -1}};
    EventDef tone;
    tone.name = "TONE";
    // The tone lasts one second, and the device may get through that quickly; looping keeps it
    // sounding until Stop.
    tone.flags = kEventFlag_Loop;
    tone.rate = 44100;
    tone.samples.resize(raw.size() / 2);
    memcpy(tone.samples.data(), raw.data(), raw.size());
    project.events.push_back(tone);
    auto bytes = WriteSoundProject(project);

    EventSystem system;
    ASSERT_GT(EventSystem::NumDrivers(), 0);
    ASSERT_TRUE(system.Init(256, kOutput_Device, 48000));
    ASSERT_EQ(system.OutputType(), kOutput_Device);
    // The device may not run at the 48000 asked for, so every later offset is worked out from this
    // rate.
    const int rate = system.DeviceRate();
    ASSERT_TRUE(system.Load(bytes.data(), bytes.size()));
    Event* e = nullptr;
    ASSERT_EQ(system.GetEventBySystemId(0, kMode_Instance, &e), kOk);
    e->SetVolume(0.5f);
    // Taken before Start, so the tone can't begin earlier in the file than this.
    const size_t startedAt = FileSize(path);
    e->Start();
    // A stereo 16-bit frame is 4 bytes, so rate * 4 is one second: 192000 bytes at 48000 Hz.
    ASSERT_TRUE(WaitFor(startedAt + size_t(rate) * 4));
    e->Stop(true);
    const size_t stoppedBy = FileSize(path);
    // The silence check below skips 4096 frames for sound already buffered at the stop. Waiting
    // for a second and 2048 frames more leaves plenty to check: 45952 frames at 48000 Hz.
    ASSERT_TRUE(WaitFor(stoppedBy + size_t(rate) * 4 + 8192));
    system.Release();

    std::vector<uint8_t> out = ReadDeviceFile(path);
    std::vector<int16_t> s(out.size() / 2);
    memcpy(s.data(), out.data(), s.size() * 2);
    const size_t frames = s.size() / 2;
    // A stretch surely inside the tone: the second quarter second after the start was written.
    const size_t toneFrom = startedAt / 4 + size_t(rate) / 4 + 4096;
    double hz = 0;
    int peak = 0;
    // Keeps Measure's window inside the samples read.
    ASSERT_LT(toneFrom + size_t(rate) / 2, frames);
    Measure(s, toneFrom, size_t(rate) / 2, rate, &hz, &peak);
    // Over half a second each zero crossing is worth 1 Hz, so the tolerance allows for crossings
    // lost or gained at the window's edges.
    EXPECT_NEAR(hz, 440.0, 3.0);
    EXPECT_NEAR(peak, 0.5 * 0.5 * 32767, 400); // sox's half-scale tone at volume 0.5
    // After the stop: silence to the end.
    for (size_t f = stoppedBy / 4 + 4096; f < frames; ++f) ASSERT_EQ(s[2 * f], 0) << f;
}

// A movie's MP3 track through the device: the samples the device writes are lame's own decoding of
// the file, from the first audible sample on.
TEST_F(DiskAudio, AnMp3TrackComesOutAsLameDecodesIt) {
    std::vector<uint8_t> mp3 = ReadDeviceFile(QZ_SOUND_FIXTURES "/sweep.mp3");
    std::vector<uint8_t> lameBytes = ReadDeviceFile(QZ_SOUND_FIXTURES "/sweep.lame.raw");
    std::vector<int16_t> lame(lameBytes.size() / 2);
    memcpy(lame.data(), lameBytes.data(), lame.size() * 2);
    ASSERT_GT(lame.size(), 44100u * 2);

    EventSystem system;
    ASSERT_TRUE(system.Init(16, kOutput_Device, 44100));
    ASSERT_EQ(system.OutputType(), kOutput_Device);
    // At any other rate the track would be resampled, and its samples could no longer be compared
    // one for one with lame's.
    if (system.DeviceRate() != 44100) GTEST_SKIP() << "the disk device runs at " << system.DeviceRate();
    Stream* stream = system.CreateStream(mp3.data(), mp3.size());
    ASSERT_NE(stream, nullptr);
    const size_t startedAt = FileSize(path);
    ASSERT_EQ(system.PlayStream(stream), kOk);
    for (int i = 0; i < 2000 && system.IsStreamPlaying(stream); ++i) SDL_Delay(5);
    EXPECT_FALSE(system.IsStreamPlaying(stream));
    // The stream can end before its last mixed samples are in the file; another 2048 frames of
    // output give them time to get there.
    ASSERT_TRUE(WaitFor(FileSize(path) + 8192));
    system.ReleaseStream(stream);
    system.Release();

    std::vector<uint8_t> out = ReadDeviceFile(path);
    std::vector<int16_t> s(out.size() / 2);
    memcpy(s.data(), out.data(), s.size() * 2);
    // Clearing the lowest bit steps back to the frame's left sample (101 becomes 100), so both
    // sides start on the same channel. With nothing above the threshold it returns the size, which
    // the asserts below refuse.
    auto firstAudible = [](const std::vector<int16_t>& v, size_t from) {
        for (size_t i = from; i < v.size(); ++i)
            if (std::abs(int(v[i])) > 64) return i & ~size_t(1);
        return v.size();
    };
    const size_t ours = firstAudible(s, startedAt / 2);
    const size_t theirs = firstAudible(lame, 0);
    ASSERT_LT(ours, s.size());
    ASSERT_LT(theirs, lame.size());
    const size_t count = lame.size() - theirs;
    // Without this the comparison could read past the end of the device's samples.
    ASSERT_LE(ours + count, s.size());
    int worst = 0;
    for (size_t i = 0; i < count; ++i)
        worst = std::max(worst, std::abs(int(s[ours + i]) - int(lame[theirs + i])));
    EXPECT_LE(worst, 4);
}

} // namespace
