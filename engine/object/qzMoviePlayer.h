// Plays a movie: "<name>.ivf" (VP8 in an IVF container) decoded with libvpx on the engine thread,
// paced by the frame steps it is given, shown through a qzMovieRenderable in the movie layer; and
// "<name>.mp3", its sound track, streamed from memory through the sound system beside it.
//
// The owner opens a movie by name, calls Update with each frame step and leaves when Ended() is
// true. A missing or broken video ends the movie at once, so the owner never waits on it.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"

struct qzResourceHandle;
class qzMovieRenderable;
struct vpx_codec_ctx;
struct vpx_image;

namespace sys::sound {
class Stream;
} // namespace sys::sound

// What the player takes from an IVF file: the frame data's span and the time base.
struct qzIvfInfo {
    static constexpr uint32_t kHeaderSize = 32;
    static constexpr uint32_t kFrameHeaderSize = 12;

    uint32_t timeBase = 0; // ticks per second (rate / scale)
    uint32_t width = 0, height = 0;
    const uint8_t* frames = nullptr; // the first frame header
    const uint8_t* end = nullptr;
};

// Checks "DKIF", the header length, "VP80" and a time base of at least 1; false with a log line
// naming the file for anything else.
bool qzReadIvfHeader(const uint8_t* data, size_t size, qzIvfInfo* info, const char* name = "the video");

class qzMoviePlayer : public qzComponent {
    QZ_OBJECT_CLASS(qzMoviePlayer, qzComponent, qzClassId::qzMoviePlayer)

public:
    // Names leave room for the extension in 64 bytes.
    static constexpr size_t kMaxNameLength = 59;

    // Idle and ended until opened; becomes the current movie player.
    qzMoviePlayer();
    ~qzMoviePlayer() override;

    // The player alive now, or none.
    static qzMoviePlayer* Current();

    // Replaces whatever played before with name's video and sound track through the resource manager.
    // A name that is too long, or a video that is missing or broken, leaves the player ended.
    void Open(const char* name);
    // The same over data the caller keeps alive while the movie plays (audio may be none); videoName
    // names the video in the log.
    void OpenData(const uint8_t* video, size_t videoSize, const uint8_t* audio, size_t audioSize,
                  const char* videoName = "the video");

    // Slot 10: decodes the frames that are due and shows the last one whose time has not passed.
    void Update(float step) override;

    bool Ended() const { return m_ended != 0; }
    qzMovieRenderable* Renderable() const { return m_renderObject; }
    sys::sound::Stream* SoundTrack() const { return m_sound; }
    float Elapsed() const { return m_elapsed; }
    float NextFrameTime() const { return m_nextFrameTime; }
    uint32_t TimeBase() const { return m_timeBase; }

    // Counters of the frames read since the open, for the owner's and tests' eyes.
    uint32_t FramesDecoded() const { return m_framesDecoded; }
    uint32_t FramesShown() const { return m_framesShown; }

    float depth = 0.0f;

private:
    void ResetRenderObject();
    void CloseVideo();
    void CloseSound();
    bool StartVideo(const uint8_t* data, size_t size);
    void StartSound(const uint8_t* data, size_t size);
    void ShowImage(const vpx_image* image);
    // False, with a line, for a key frame larger than the header's size or the frame cap: such a
    // frame is never decoded.
    bool KeyFrameFits(const uint8_t* frame, uint32_t frameSize) const;

    qzMovieRenderable* m_renderObject = nullptr;
    qzResourceHandle* m_video = nullptr;
    char m_videoName[kMaxNameLength + 5] = {}; // the video's file, for the log
    qzResourceHandle* m_audio = nullptr;
    const uint8_t* m_cursor = nullptr;
    const uint8_t* m_end = nullptr;
    uint32_t m_timeBase = 0;
    uint32_t m_headerWidth = 0, m_headerHeight = 0;
    float m_elapsed = 0.0f;
    float m_nextFrameTime = 0.0f;
    vpx_codec_ctx* m_decoder = nullptr;
    uint8_t m_ended = 1;
    sys::sound::Stream* m_sound = nullptr;
    uint32_t m_framesDecoded = 0;
    uint32_t m_framesShown = 0;
};
