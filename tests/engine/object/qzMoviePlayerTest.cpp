#include "engine/object/qzMoviePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzMovieRenderable.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/sound/qzSoundSystem.h"
#include "sys/sound/sound.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/AlignedBlob.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Md5.h"
#include "tools/qzPakWriter.h"

namespace {

using qzTest::PutU32;

std::vector<uint8_t> ReadFixture(const char* name) {
    std::ifstream in(std::string(QZ_MOVIE_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// vpxdec's per-frame MD5s, in frame order.
std::vector<std::string> ReadFrameMd5s() {
    std::ifstream in(std::string(QZ_MOVIE_FIXTURES) + "/small.md5");
    std::vector<std::string> sums;
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 32) sums.push_back(line.substr(0, 32));
    return sums;
}

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        ASSERT_TRUE(GetSoundSystem()->Init(sys::sound::kOutput_Manual));
        m_video = ReadFixture("small.ivf");
        m_audio = ReadFixture("track.mp3");
        ASSERT_GT(m_video.size(), 32u);
        ASSERT_GT(m_audio.size(), 0u);
        m_md5s = ReadFrameMd5s();
        ASSERT_EQ(m_md5s.size(), 8u);
    }
    void TearDown() override {
        // A picture left in the movie layer goes at its next draw: this frame's.
        for (qzMovieRenderable* picture : m_pictures) {
            EXPECT_TRUE(picture->IsDead());
            if (picture->layerMask)
                picture->Draw(*qzRenderLayer::FromBit(qzRenderLayer::kBit_Movie), qzRenderContext::Current());
        }
        for (qzResourceHandle* handle : m_handles) m_resources.Release(handle);
        GetSoundSystem()->Shutdown();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        m_rd.device.Unpublish();
    }

    // The name's data stays the test's; the player takes its own reference.
    void Provide(const char* name, std::vector<uint8_t>& data) {
        m_handles.push_back(m_resources.Acquire(name, data.data(), uint32_t(data.size())));
    }

    void Open(qzMoviePlayer& player, const char* name) {
        player.Open(name);
        m_pictures.push_back(player.Renderable());
    }
    void OpenData(qzMoviePlayer& player, const std::vector<uint8_t>& video) {
        player.OpenData(video.data(), video.size(), nullptr, 0);
        m_pictures.push_back(player.Renderable());
    }

    // Level 0 of a plane's device texture, each row cut to `width` bytes.
    static std::vector<uint8_t> PlaneRows(const qzTexture* plane, uint32_t width) {
        std::vector<uint8_t> bytes;
        sys::gpu::LockedRect locked{};
        if (!plane || !plane->deviceTexture ||
            plane->deviceTexture->LockRect(0, &locked, nullptr, sys::gpu::lock::kReadOnly) !=
                sys::gpu::Result::kOk)
            return bytes;
        for (uint32_t row = 0; row < plane->height; ++row) {
            const uint8_t* at =
                static_cast<const uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch);
            bytes.insert(bytes.end(), at, at + std::min(width, plane->width));
        }
        plane->deviceTexture->UnlockRect(0);
        return bytes;
    }

    // Which of the fixture's frames the picture shows (by vpxdec's MD5 of its visible I420 bytes), or -1.
    int ShownFrame(const qzMoviePlayer& player, uint32_t visibleWidth = 100) {
        const qzMovieRenderable* picture = player.Renderable();
        if (!picture || !picture->Plane(0)) return -1;
        std::vector<uint8_t> i420 = PlaneRows(picture->Plane(0), visibleWidth);
        for (int plane = 1; plane < 3; ++plane) {
            const std::vector<uint8_t> rows = PlaneRows(picture->Plane(plane), (visibleWidth + 1) / 2);
            i420.insert(i420.end(), rows.begin(), rows.end());
        }
        const std::string sum = test_md5::Hex(i420);
        for (size_t i = 0; i < m_md5s.size(); ++i)
            if (m_md5s[i] == sum) return int(i);
        return -1;
    }

    render_test::FakeRenderDevice m_rd;
    qzResourceManager m_resources;
    std::vector<qzResourceHandle*> m_handles;
    std::vector<qzMovieRenderable*> m_pictures;
    std::vector<uint8_t> m_video, m_audio;
    std::vector<std::string> m_md5s;
};

TEST(Md5, KnownDigests) {
    EXPECT_EQ(test_md5::Hex({}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(test_md5::Hex({'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(test_md5::Hex(std::vector<uint8_t>(fox.begin(), fox.end())),
              "9e107d9d372bb6826bd81d3542a419d6");
}

// Frames at 1/30 s (timestamps 0..7) paced by two frame steps: after each update, how many frames have
// been read, which one is on screen, and whether the movie has ended. Every shown picture's planes,
// cut to the visible width, hash to vpxdec's MD5 of that frame.
TEST_F(MoviePlayerTest, FramesAreDecodedShownOrSkippedByTheirTimes) {
    struct Step {
        int decoded, shown;
        bool ended;
    };
    struct Case {
        float step;
        std::vector<Step> updates;
    };
    const Case cases[] = {
        // Half a frame per update: frame k is read once elapsed reaches (k - 1) / 30, never skipped.
        {1.0f / 60.0f,
         {{2, 1, false},
          {2, 1, false},
          {3, 2, false},
          {3, 2, false},
          {4, 3, false},
          {4, 3, false},
          {5, 4, false},
          {5, 4, false},
          {6, 5, false},
          {6, 5, false},
          {7, 6, false},
          {7, 6, false},
          {8, 7, true},
          {8, 7, true}}},
        // 0.07 s per update: frames 2, 4 and 6 are due before the elapsed time and are skipped; the
        // last frame ends the movie and still shows.
        {0.07f, {{2, 1, false}, {4, 3, false}, {6, 5, false}, {8, 7, true}, {8, 7, true}}},
    };
    Provide("intro.ivf", m_video);
    Provide("intro.mp3", m_audio);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        qzMoviePlayer player;
        Open(player, "intro");
        ASSERT_FALSE(player.Ended());
        EXPECT_EQ(player.TimeBase(), 30u);
        for (size_t i = 0; i < c.updates.size(); ++i) {
            SCOPED_TRACE(i);
            player.Update(c.step);
            EXPECT_EQ(int(player.FramesDecoded()), c.updates[i].decoded);
            EXPECT_EQ(ShownFrame(player), c.updates[i].shown);
            EXPECT_EQ(player.Ended(), c.updates[i].ended);
        }
    }
}

TEST_F(MoviePlayerTest, AMovieOfOneFrameShowsItAndEndsInTheFirstUpdate) {
    // The header and frame 0 only: its MD5 is checked here, as every other update shows later frames.
    const uint32_t frameSize =
        uint32_t(m_video[32] | m_video[33] << 8 | m_video[34] << 16 | m_video[35] << 24);
    std::vector<uint8_t> first(m_video.begin(), m_video.begin() + 32 + 12 + frameSize);
    qzMoviePlayer player;
    OpenData(player, first);
    EXPECT_FALSE(player.Ended());
    player.Update(1.0f / 30.0f);
    EXPECT_TRUE(player.Ended());
    EXPECT_EQ(ShownFrame(player), 0);
    EXPECT_EQ(player.Renderable()->CropFraction(), 100.0f / float(player.Renderable()->Plane(0)->width));
}

TEST_F(MoviePlayerTest, A1280x720FrameIsCroppedToItsVisiblePartOfTheStride) {
    std::vector<uint8_t> large = ReadFixture("large.ivf");
    ASSERT_GT(large.size(), 32u);
    qzMoviePlayer player;
    OpenData(player, large);
    player.Update(0.0f);
    const qzMovieRenderable* picture = player.Renderable();
    ASSERT_NE(picture->Plane(0), nullptr);
    EXPECT_EQ(picture->Plane(0)->width, 1344u);
    EXPECT_EQ(picture->Plane(0)->height, 720u);
    for (int plane = 1; plane < 3; ++plane) {
        EXPECT_EQ(picture->Plane(plane)->width, 672u);
        EXPECT_EQ(picture->Plane(plane)->height, 360u);
    }
    EXPECT_FLOAT_EQ(picture->CropFraction(), 1280.0f / 1344.0f);
}

TEST_F(MoviePlayerTest, TheSoundTrackStreamsTheMp3AndStopsWithThePlayer) {
    Provide("intro.ivf", m_video);
    Provide("intro.mp3", m_audio);
    sys::sound::EventSystem* events = GetSoundSystem()->Events();
    sys::sound::Stream* direct = events->CreateStream(m_audio.data(), m_audio.size());
    const uint32_t expectedMs = events->StreamLengthMs(direct);
    events->ReleaseStream(direct);
    // sox made one second of tone; the MP3 frames round it up a little.
    EXPECT_NEAR(double(expectedMs), 1000.0, 80.0);
    {
        qzMoviePlayer player;
        Open(player, "intro");
        ASSERT_NE(player.SoundTrack(), nullptr);
        EXPECT_EQ(events->StreamLengthMs(player.SoundTrack()), expectedMs);
        EXPECT_TRUE(events->IsStreamPlaying(player.SoundTrack()));
        EXPECT_EQ(qzMoviePlayer::Current(), &player);
    }
    EXPECT_EQ(qzMoviePlayer::Current(), nullptr);
    // The player held the two files only while it lived.
    for (qzResourceHandle* handle : m_handles) EXPECT_EQ(handle->RefCount(), 1);
}

// A zeroed sound track opens as a silent stream: the movie plays on and the track is named once.
TEST_F(MoviePlayerTest, AZeroedSoundTrackIsNamedAndTheMoviePlaysSilent) {
    std::vector<uint8_t> zeroed(m_audio.size(), 0);
    Provide("intro.ivf", m_video);
    Provide("intro.mp3", zeroed);
    LogCapture log;
    qzMoviePlayer player;
    Open(player, "intro");
    EXPECT_FALSE(player.Ended());
    ASSERT_NE(player.SoundTrack(), nullptr);
    EXPECT_EQ(GetSoundSystem()->Events()->StreamLengthMs(player.SoundTrack()), 0u);
    size_t lines = 0;
    for (const std::string& line : log.Lines()) lines += line.find("intro.mp3") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(log.Contains("intro.mp3: its " + std::to_string(zeroed.size()) + " bytes hold no sound"));
    player.Update(0.0f);
    EXPECT_EQ(ShownFrame(player), 1);
}

TEST_F(MoviePlayerTest, APlayerOutlivingTheSoundSystemLeavesItsFreedStreamAlone) {
    Provide("intro.ivf", m_video);
    Provide("intro.mp3", m_audio);
    auto player = std::make_unique<qzMoviePlayer>();
    Open(*player, "intro");
    ASSERT_NE(player->SoundTrack(), nullptr);
    // A new sound system by the time the player goes: the old stream is no longer its to stop.
    GetSoundSystem()->Shutdown();
    ASSERT_TRUE(GetSoundSystem()->Init(sys::sound::kOutput_Manual));
    player.reset();
}

TEST_F(MoviePlayerTest, AMovieInAPakOpensByItsFullName) {
    // As the demo's "movies.pak" holds its intro, under the name the intro state plays.
    qzPakWriter writer;
    writer.Add("global:movie_qz.ivf", m_video);
    writer.Add("global:movie_qz.mp3", m_audio);
    std::vector<uint8_t> pak = writer.Write();
    Provide("movies.pak", pak);
    qzMoviePlayer player;
    Open(player, "global:movie_qz");
    ASSERT_FALSE(player.Ended());
    player.Update(0.0f);
    EXPECT_EQ(ShownFrame(player), 1);
    EXPECT_GT(GetSoundSystem()->Events()->StreamLengthMs(player.SoundTrack()), 0u);
}

TEST_F(MoviePlayerTest, BrokenOrMissingVideosEndAtOnce) {
    struct Case {
        const char* name;
        void (*change)(std::vector<uint8_t>& bytes);
        bool endsAtOpen; // else at the first update, with no frame read
    };
    const Case cases[] = {
        {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(20); }, true},
        {"scale 0", [](std::vector<uint8_t>& b) { PutU32(b, 20, 0); }, true},
        {"time base below 1", [](std::vector<uint8_t>& b) { PutU32(b, 16, 1), PutU32(b, 20, 2); }, true},
        {"no DKIF", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, true},
        {"header length 0", [](std::vector<uint8_t>& b) { b[6] = 0; }, true},
        {"VP9", [](std::vector<uint8_t>& b) { b[10] = '9'; }, true},
        {"the first frame past the end", [](std::vector<uint8_t>& b) { b.resize(32 + 12 + 10); }, false},
        {"cut inside a frame header", [](std::vector<uint8_t>& b) { b.resize(32 + 5); }, false},
        {"a frame size of 4 GB", [](std::vector<uint8_t>& b) { PutU32(b, 32, 0xFFFFFFFFu); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = m_video;
        c.change(bytes);
        LogCapture log;
        qzMoviePlayer player;
        OpenData(player, bytes);
        EXPECT_EQ(player.Ended(), c.endsAtOpen);
        player.Update(1.0f / 30.0f);
        EXPECT_TRUE(player.Ended());
        EXPECT_EQ(player.FramesDecoded(), 0u);
        EXPECT_EQ(player.Renderable()->Plane(0), nullptr);
        EXPECT_TRUE(log.Contains("qzMoviePlayer"));
    }
}

// The first key frame's size (its VP8 header at bytes 6-9 of the frame) set to a lie, or the IVF header's
// size made smaller than the frames: such a key frame is refused, with a line naming the video and the
// sizes, before the decoder allocates for it. A header of 0 x 0 leaves the cap alone to judge.
TEST_F(MoviePlayerTest, AKeyFrameLargerThanTheHeaderOrTheCapEndsTheMovieUndecoded) {
    constexpr size_t kFirstFrame = 32 + 12;
    const auto setU16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
        b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
    };
    struct Case {
        const char* name;
        uint16_t headerWidth, headerHeight, frameWidth, frameHeight;
        const char* line; // empty: the movie plays
    };
    const Case cases[] = {
        {"16383 x 16383 under its header's 100 x 60", 100, 60, 16383, 16383, "key frame of 16383 x 16383"},
        {"16383 x 16383 under a header of 0 x 0", 0, 0, 16383, 16383, "key frame of 16383 x 16383"},
        {"4096 x 16 under a header of 8192 x 8192", 8192, 8192, 4096, 16, "key frame of 4096 x 16"},
        {"100 x 60 under a header of 50 x 60", 50, 60, 100, 60, "key frame of 100 x 60"},
        {"100 x 60 under a header of 0 x 0", 0, 0, 100, 60, ""},
        {"100 x 60 under its own header", 100, 60, 100, 60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = m_video;
        setU16(bytes, 12, c.headerWidth);
        setU16(bytes, 14, c.headerHeight);
        ASSERT_EQ(bytes[kFirstFrame + 3], 0x9d); // the key frame's start code
        setU16(bytes, kFirstFrame + 6, c.frameWidth);
        setU16(bytes, kFirstFrame + 8, c.frameHeight);
        LogCapture log;
        qzMoviePlayer player;
        OpenData(player, bytes);
        ASSERT_FALSE(player.Ended());
        player.Update(0.0f);
        if (*c.line) {
            EXPECT_TRUE(player.Ended());
            EXPECT_EQ(player.FramesDecoded(), 0u);
            EXPECT_EQ(player.Renderable()->Plane(0), nullptr);
            EXPECT_TRUE(log.Contains(c.line));
            EXPECT_TRUE(log.Contains("the video"));
        } else {
            EXPECT_EQ(ShownFrame(player), 1);
            EXPECT_FALSE(log.Contains("key frame"));
        }
    }
}

TEST_F(MoviePlayerTest, AMissingMovieEndsAtOnceWithASilentTrack) {
    qzMoviePlayer player;
    Open(player, "nothing");
    EXPECT_TRUE(player.Ended());
    player.Update(1.0f);
    EXPECT_EQ(player.FramesDecoded(), 0u);
    ASSERT_NE(player.SoundTrack(), nullptr);
    EXPECT_EQ(GetSoundSystem()->Events()->StreamLengthMs(player.SoundTrack()), 0u);

    const std::string tooLong(qzMoviePlayer::kMaxNameLength + 1, 'a');
    Open(player, tooLong.c_str());
    EXPECT_TRUE(player.Ended());
}

} // namespace
