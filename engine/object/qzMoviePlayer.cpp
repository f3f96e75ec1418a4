#include "engine/object/qzMoviePlayer.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzMovieRenderable.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/sound/qzSoundSystem.h"
#include "sys/os/os.h"
#include "sys/sound/sound.h"

namespace {

qzMoviePlayer* g_current = nullptr;

// The frame size of a movie the decoder is set up for; VP8 reads the real size from each key frame.
constexpr unsigned kConfigWidth = 1280, kConfigHeight = 720;
constexpr int kLoadWaitMs = 5000;
// No key frame may be larger than this, whatever the header says: VP8 allows 16383 x 16383, a gigabyte
// of decoder memory for one broken frame.
constexpr unsigned kMaxFrameSide = 2048;

uint32_t ReadIvfU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint16_t ReadU16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

// The engine's worker count, as the task pools clamp it.
unsigned DecoderThreads() {
    return std::clamp(sys::ProcessorCount(), 1u, 12u);
}

void ReleaseMovieHandle(qzResourceHandle*& handle) {
    if (!handle) return;
    if (qzResourceManager* resources = qzServices::ResourceManager()) resources->Release(handle);
    handle = nullptr;
}

qzTexture* MakePlane(const uint8_t* rows, int stride, uint32_t width, uint32_t height) {
    auto* texture = new qzTexture;
    if (uint32_t(stride) == width) {
        texture->Create(rows, width, height, QZ_BYTE, 1);
        return texture;
    }
    // Rows tightly packed for the upload (a decoder's stride may run past the plane's width).
    std::vector<uint8_t> packed(size_t(width) * height);
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(packed.data() + size_t(row) * width, rows + ptrdiff_t(row) * stride, width);
    texture->Create(packed.data(), width, height, QZ_BYTE, 1);
    return texture;
}

} // namespace

bool qzReadIvfHeader(const uint8_t* data, size_t size, qzIvfInfo* info, const char* name) {
    if (!name) name = "the video";
    if (!data || size < qzIvfInfo::kHeaderSize) {
        qzPrintf("qzMoviePlayer(ERROR) : %s: the video is missing or shorter than its header (%zu bytes)\n",
                 name, data ? size : size_t(0));
        return false;
    }
    if (std::memcmp(data, "DKIF", 4) != 0 || ReadU16(data + 6) != qzIvfInfo::kHeaderSize) {
        qzPrintf("qzMoviePlayer(ERROR) : %s: the video is no IVF file\n", name);
        return false;
    }
    if (std::memcmp(data + 8, "VP80", 4) != 0) {
        qzPrintf("qzMoviePlayer(ERROR) : %s: the video is not VP8\n", name);
        return false;
    }
    const uint32_t rate = ReadIvfU32(data + 16), scale = ReadIvfU32(data + 20);
    const uint32_t timeBase = scale ? rate / scale : 0;
    if (timeBase < 1) {
        qzPrintf("qzMoviePlayer(ERROR) : %s: the video's time base %u / %u is below one tick a second\n",
                 name, rate, scale);
        return false;
    }
    info->timeBase = timeBase;
    info->width = ReadU16(data + 12);
    info->height = ReadU16(data + 14);
    info->frames = data + qzIvfInfo::kHeaderSize;
    info->end = data + size;
    return true;
}

qzMoviePlayer::qzMoviePlayer() {
    g_current = this;
}

qzMoviePlayer::~qzMoviePlayer() {
    if (m_renderObject) m_renderObject->MarkDead();
    m_renderObject = nullptr;
    CloseVideo();
    CloseSound();
    if (g_current == this) g_current = nullptr;
}

qzMoviePlayer* qzMoviePlayer::Current() {
    return g_current;
}

void qzMoviePlayer::ResetRenderObject() {
    if (m_renderObject) m_renderObject->MarkDead();
    m_renderObject = new qzMovieRenderable;
    m_renderObject->world.m[2][3] = depth;
    if (qzRenderLayer* layer = qzRenderLayer::FromBit(qzRenderLayer::kBit_Movie)) layer->Add(m_renderObject);
}

void qzMoviePlayer::CloseVideo() {
    if (m_decoder) {
        vpx_codec_destroy(m_decoder);
        delete m_decoder;
        m_decoder = nullptr;
    }
    ReleaseMovieHandle(m_video);
    m_cursor = m_end = nullptr;
    m_timeBase = 0;
}

void qzMoviePlayer::CloseSound() {
    if (m_sound) {
        // Releasing stops it; a stream the sound system already let go of at its shutdown is not
        // found, so it is never touched.
        if (qzSoundSystem* sound = GetSoundSystem(); sound && sound->Events())
            sound->Events()->ReleaseStream(m_sound);
        m_sound = nullptr;
    }
    ReleaseMovieHandle(m_audio);
}

void qzMoviePlayer::Open(const char* name) {
    char path[64];
    const size_t length = name ? std::strlen(name) : 0;
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!name || length > kMaxNameLength || !resources) {
        qzPrintf("qzMoviePlayer::Open(ERROR) : no movie %s\n", name ? name : "(none)");
        OpenData(nullptr, 0, nullptr, 0);
        return;
    }
    // Held from here, so that the data stays while the movie plays; the previous movie's go first.
    std::snprintf(path, sizeof path, "%s.ivf", name);
    qzResourceHandle* video = resources->Acquire(path);
    char videoName[sizeof m_videoName];
    std::snprintf(videoName, sizeof videoName, "%s", path);
    std::snprintf(path, sizeof path, "%s.mp3", name);
    qzResourceHandle* audio = resources->Acquire(path);
    // Files not in a loaded pak are read whole before the movie starts; one the reader never
    // completes counts as missing.
    for (qzResourceHandle* handle : {video, audio})
        for (int waited = 0; handle && !handle->IsLoaded() && waited < kLoadWaitMs; ++waited) sys::Sleep(1);

    const bool hasVideo = video && video->IsLoaded() && video->data;
    const bool hasAudio = audio && audio->IsLoaded() && audio->data;
    OpenData(hasVideo ? video->data : nullptr, hasVideo ? video->size : 0, hasAudio ? audio->data : nullptr,
             hasAudio ? audio->size : 0, videoName);
    m_video = video;
    m_audio = audio;
}

void qzMoviePlayer::OpenData(const uint8_t* video, size_t videoSize, const uint8_t* audio, size_t audioSize,
                             const char* videoName) {
    ResetRenderObject();
    CloseVideo();
    CloseSound();
    std::snprintf(m_videoName, sizeof m_videoName, "%s", videoName ? videoName : "the video");
    m_elapsed = 0.0f;
    m_nextFrameTime = 0.0f;
    m_framesDecoded = m_framesShown = 0;
    m_ended = StartVideo(video, videoSize) ? 0 : 1;
    StartSound(audio, audioSize);
}

bool qzMoviePlayer::StartVideo(const uint8_t* data, size_t size) {
    qzIvfInfo info;
    if (!qzReadIvfHeader(data, size, &info, m_videoName)) return false;
    auto* decoder = new vpx_codec_ctx_t{};
    vpx_codec_dec_cfg_t config{};
    config.threads = DecoderThreads();
    config.w = kConfigWidth;
    config.h = kConfigHeight;
    if (vpx_codec_dec_init(decoder, vpx_codec_vp8_dx(), &config, 0) != VPX_CODEC_OK) {
        qzPrintf("qzMoviePlayer(ERROR) : %s: the VP8 decoder did not start (%s)\n", m_videoName,
                 vpx_codec_error(decoder));
        delete decoder;
        return false;
    }
    m_decoder = decoder;
    m_timeBase = info.timeBase;
    m_headerWidth = info.width;
    m_headerHeight = info.height;
    m_cursor = info.frames;
    m_end = info.end;
    return true;
}

void qzMoviePlayer::StartSound(const uint8_t* data, size_t size) {
    qzSoundSystem* sound = GetSoundSystem();
    if (!sound) return;
    if (!sound->IsInitialised()) sound->Init();
    sys::sound::EventSystem* events = sound->Events();
    if (!events) return;
    // Missing data still makes a stream: one of length 0 that sounds nothing.
    m_sound = events->CreateStream(data, size);
    if (m_sound) events->PlayStream(m_sound);
    // Bytes that hold no sound (a zeroed or foreign file) leave the movie silent: said, by the track's name.
    if (data && size > 0 && (!m_sound || events->StreamLengthMs(m_sound) == 0)) {
        std::string track = m_videoName;
        if (track.size() > 4 && track.compare(track.size() - 4, 4, ".ivf") == 0)
            track.replace(track.size() - 4, 4, ".mp3");
        else
            track = "the sound track of " + track;
        qzPrintf("qzMoviePlayer(ERROR) : %s: its %zu bytes hold no sound: the movie plays silent\n",
                 track.c_str(), size);
    }
}

void qzMoviePlayer::Update(float step) {
    if (!m_renderObject || !m_decoder) return;
    while (m_elapsed >= m_nextFrameTime && !m_ended) {
        const size_t left = size_t(m_end - m_cursor);
        if (left < qzIvfInfo::kFrameHeaderSize) {
            qzPrintf("qzMoviePlayer::Update(ERROR) : %s: the video ends inside a frame header\n",
                     m_videoName);
            m_ended = 1;
            break;
        }
        const uint32_t frameSize = ReadIvfU32(m_cursor);
        const uint32_t timestamp = ReadIvfU32(m_cursor + 4); // the low half of the u64
        const uint8_t* frame = m_cursor + qzIvfInfo::kFrameHeaderSize;
        if (frameSize > left - qzIvfInfo::kFrameHeaderSize) {
            qzPrintf(
                "qzMoviePlayer::Update(ERROR) : %s: a frame of %u bytes runs past the end of the video\n",
                m_videoName, frameSize);
            m_cursor = m_end;
            m_ended = 1;
            break;
        }
        m_cursor = frame + frameSize;
        if (!KeyFrameFits(frame, frameSize)) {
            m_cursor = m_end;
            m_ended = 1;
            break;
        }
        // A frame that does not decode leaves the previous picture up.
        vpx_codec_decode(m_decoder, frame, frameSize, nullptr, 0);
        ++m_framesDecoded;
        if (timestamp != 0) m_nextFrameTime = float(double(timestamp) / double(m_timeBase));
        if (m_cursor == m_end) m_ended = 1;
        // Late frames are decoded to keep the reference frames right, but not shown.
        if (m_nextFrameTime < m_elapsed && !m_ended) continue;
        vpx_codec_iter_t iter = nullptr;
        if (const vpx_image_t* image = vpx_codec_get_frame(m_decoder, &iter)) ShowImage(image);
    }
    m_elapsed += step;
}

bool qzMoviePlayer::KeyFrameFits(const uint8_t* frame, uint32_t frameSize) const {
    vpx_codec_stream_info_t info{};
    info.sz = sizeof info;
    if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), frame, frameSize, &info) != VPX_CODEC_OK ||
        !info.is_kf)
        return true; // not a key frame: it keeps the size of the last one
    // A header of 0 x 0 gives no size of its own; the cap still holds.
    const unsigned width = std::min(m_headerWidth ? m_headerWidth : kMaxFrameSide, kMaxFrameSide);
    const unsigned height = std::min(m_headerHeight ? m_headerHeight : kMaxFrameSide, kMaxFrameSide);
    if (info.w <= width && info.h <= height) return true;
    qzPrintf(
        "qzMoviePlayer::Update(ERROR) : %s: a key frame of %u x %u is larger than the video's %u x %u: the "
        "movie ends\n",
        m_videoName, info.w, info.h, width, height);
    return false;
}

void qzMoviePlayer::ShowImage(const vpx_image_t* image) {
    if (image->fmt != VPX_IMG_FMT_I420 || image->stride[0] <= 0 || image->stride[1] <= 0 ||
        image->stride[2] <= 0)
        return;
    const uint32_t strideWidth = uint32_t(image->stride[0]);
    const uint32_t chromaWidth = std::min(strideWidth / 2, uint32_t(image->stride[1]));
    const uint32_t chromaRows = (image->d_h + 1) / 2;
    qzTexture* y = MakePlane(image->planes[0], image->stride[0], strideWidth, image->d_h);
    qzTexture* u = MakePlane(image->planes[1], image->stride[1], chromaWidth, chromaRows);
    qzTexture* v = MakePlane(image->planes[2], image->stride[2], chromaWidth, chromaRows);
    m_renderObject->SetPlanes(y, u, v, float(image->d_w) / float(strideWidth));
    ++m_framesShown;
}
