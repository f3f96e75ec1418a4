// Whole frames on the real OpenGL device (SDL's offscreen driver over Mesa): known content drawn into
// the scene layer goes through the layers, the post pass and the final blit, and the back buffer is
// read back; brightness, bloom, depth of field and letterboxing change it as they should; the
// screenshot is read back by an independent reader (Debian's Pillow through /usr/bin/python3).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/qzFinalBlit.h"
#include "engine/render/qzPostEffectPass.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzScreenshot.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/GlFrame.h"

namespace post_pass_gl_test {

// A 16:9 back buffer.
constexpr uint32_t kWidth = 64, kHeight = 36;
constexpr uint32_t kScene = 0xFF204080u; // what the scene layer clears to
constexpr uint32_t kPatch = 0xFFC0A060u; // a box of it at x 8..23, y 4..11

using gl_frame::Channel;
using gl_frame::RgbNear;

// Each channel of a colour through f (channel value 0..1 in, 0..1 out).
template <class F> uint32_t MapRgb(uint32_t color, F f) {
    uint32_t out = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::lround(f(Channel(color, shift) / 255.0) * 255.0)) << shift;
    return out;
}

// What the scene layer draws on top of its clear: boxes cleared to a colour each.
class Boxes : public qzRenderable {
public:
    struct Box {
        uint16_t x, y, width, height;
        uint32_t color;
    };
    void Draw(qzRenderLayer&, qzRenderContext& context) override {
        for (const Box& box : boxes) {
            context.SetViewport(box.x, box.y, box.width, box.height, 0.0f, 1.0f);
            context.WriteClear(true, false, box.color, 1.0f, 0);
        }
    }
    std::vector<Box> boxes;
};

class PostPassGl : public ::testing::Test {
protected:
    // A window of clientWidth x clientHeight pixels showing the 64 x 36 back buffer.
    void Start(int clientWidth = int(kWidth), int clientHeight = int(kHeight)) {
        ASSERT_NO_FATAL_FAILURE(
            m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight, clientWidth, clientHeight));
        ASSERT_NE(m_gl.targets->Find(qzRenderTargetTable::kTarget_Frame), nullptr);
        qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
        scene->clearColor = kScene;
        scene->Add(&m_boxes);
        m_boxes.boxes = {{8, 4, 16, 8, kPatch}};
        m_gl.BeginFrame();
    }

    void TearDown() override {
        qzPostEffectPass::Get().parameters = PostParameters();
        qzScreenshot::Get(1).fileName = qzScreenshot::kFileName;
        m_boxes.RemoveFromAllLayers();
        m_gl.Close();
    }

    // One frame: culled, recorded through every layer and executed here, as the render thread would.
    void Frame() { gl_frame::RunLayerFrame(m_gl.device); }

    // The back buffer as A8R8G8B8 words, rows top first.
    std::vector<uint32_t> BackBuffer() { return m_gl.BackBuffer(); }
    // The frame image the post pass writes, its alpha too.
    std::vector<uint32_t> FrameImage() {
        const qzRenderTargetTable::Entry* frame = m_gl.targets->Find(qzRenderTargetTable::kTarget_Frame);
        return gl_frame::ReadTarget(m_gl.Device(), frame->surface, frame->width, frame->height);
    }
    // Fills the frame image, alpha included, as earlier frames might have left it.
    void FillFrameImage(uint32_t color) {
        sys::gpu::Device* d = m_gl.Device();
        const qzRenderTargetTable::Entry* frame = m_gl.targets->Find(qzRenderTargetTable::kTarget_Frame);
        ASSERT_EQ(d->SetRenderTarget(0, frame->surface), sys::gpu::Result::kOk);
        ASSERT_EQ(d->Clear(0, nullptr, sys::gpu::clear::kTarget, color, 1.0f, 0), sys::gpu::Result::kOk);
        ASSERT_EQ(d->SetRenderTarget(0, m_gl.device.BackBuffer()), sys::gpu::Result::kOk);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
        return pixels[size_t(y) * kWidth + x];
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    Boxes m_boxes;
};

TEST_F(PostPassGl, AFrameThroughTheLayersPostPassAndFinalBlitReachesTheBackBuffer) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Frame();
    const std::vector<uint32_t> pixels = BackBuffer();
    // Every pixel of the edges is drawn, the first row and column included.
    for (uint32_t x = 0; x < kWidth; ++x) {
        EXPECT_TRUE(RgbNear(At(pixels, x, 0), kScene, 2));
        EXPECT_TRUE(RgbNear(At(pixels, x, kHeight - 1), kScene, 2));
    }
    for (uint32_t y = 0; y < kHeight; ++y) {
        EXPECT_TRUE(RgbNear(At(pixels, 0, y), kScene, 2));
        EXPECT_TRUE(RgbNear(At(pixels, kWidth - 1, y), kScene, 2));
    }
    // The box where it was drawn (not upside down), away from its anti-aliased edges.
    for (uint32_t y = 6; y < 10; ++y)
        for (uint32_t x = 11; x < 21; ++x) EXPECT_TRUE(RgbNear(At(pixels, x, y), kPatch, 2));
    EXPECT_TRUE(RgbNear(At(pixels, 16, 28), kScene, 2));
    EXPECT_TRUE(RgbNear(At(pixels, 48, 8), kScene, 2));
    EXPECT_EQ(At(pixels, 30, 20) >> 24, 0xFFu);
}

// With nothing in the scene but its clear, the pass writes what the composite would, pixel for pixel,
// and the frame image keeps its alpha; a blur still reads the scene.
TEST_F(PostPassGl, AnEmptySceneGivesTheCompositesPixelsAndTheFrameKeepsItsAlpha) {
    ASSERT_NO_FATAL_FAILURE(Start());
    m_boxes.boxes.clear();
    constexpr uint32_t kAlpha = 0x5A123456u; // the frame image before the pass
    const uint32_t aa = qzPostEffectPass::kEffect_AntiAliasing, bloom = qzPostEffectPass::kEffect_Bloom;
    const struct {
        uint32_t clear;
        uint32_t flags;
        bool exact; // without a blur the image is the clear colour itself
    } cases[] = {
        {kScene, aa, true},      {0xFF000000u, aa, true}, {0x00FFFFFFu, aa, true},
        {0x7F01FE80u, aa, true}, {kScene, 0, true},       {kScene, aa | bloom, false},
    };
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    qzPostEffectPass& pass = qzPostEffectPass::Get();
    for (const auto& c : cases) {
        scene->clearColor = c.clear;
        pass.parameters.flags = c.flags;
        std::vector<uint32_t> images[2];
        for (bool picture : {true, false}) {
            // A renderable in the scene layer makes the pass read the scene image, even one drawing nothing.
            if (picture)
                scene->Add(&m_boxes);
            else
                m_boxes.RemoveFromAllLayers();
            ASSERT_NO_FATAL_FAILURE(FillFrameImage(kAlpha));
            Frame();
            EXPECT_EQ(pass.scenes[m_gl.device.updateFrameIndex & 1].flat, !picture) << std::hex << c.clear;
            images[picture] = FrameImage();
        }
        const uint32_t want = c.exact ? (kAlpha & 0xFF000000u) | (c.clear & 0x00FFFFFFu)
                                      : MapRgb(c.clear, [](double v) { return std::min(1.0, v + v * v); });
        size_t differing = 0, wrong = 0;
        for (size_t p = 0; p < images[0].size(); ++p) {
            differing += images[0][p] != images[1][p];
            wrong += c.exact ? images[0][p] != want : !RgbNear(images[0][p], want, 3);
        }
        EXPECT_EQ(differing, 0u) << std::hex << c.clear << " flags " << c.flags;
        EXPECT_EQ(wrong, 0u) << std::hex << c.clear << " flags " << c.flags << ": " << images[0][0];
    }
}

TEST_F(PostPassGl, BrightnessRaisesEveryChannelToAPower) {
    ASSERT_NO_FATAL_FAILURE(Start());
    m_boxes.boxes.clear();
    const struct {
        float brightness;
        double exponent;
    } cases[] = {{0.5f, 1.0}, {0.505f, 1.0}, {0.25f, 1.25}, {0.75f, 0.75}, {1.0f, 0.5}};
    for (const auto& c : cases) {
        m_gl.device.brightness = c.brightness;
        Frame();
        const uint32_t want = MapRgb(kScene, [&](double v) { return std::pow(v, c.exponent); });
        const std::vector<uint32_t> pixels = BackBuffer();
        for (uint32_t y : {0u, 17u, kHeight - 1})
            for (uint32_t x : {0u, 31u, kWidth - 1})
                EXPECT_TRUE(RgbNear(At(pixels, x, y), want, 2)) << c.brightness;
    }
}

TEST_F(PostPassGl, BloomAddsTheBlurredPicturesSquareTimesItsIntensity) {
    ASSERT_NO_FATAL_FAILURE(Start());
    m_boxes.boxes.clear();
    const struct {
        uint32_t flags;
        float intensity;
        double gain; // the picture plus gain times its square
    } cases[] = {
        {qzPostEffectPass::kEffect_Bloom, 0.5f, 0.5},
        {qzPostEffectPass::kEffect_Bloom, 1.0f, 1.0},
        // No intensity, no bloom.
        {qzPostEffectPass::kEffect_Bloom, 0.0f, 0.0},
        {0, 1.0f, 0.0},
    };
    for (const auto& c : cases) {
        qzPostEffectPass::Get().parameters.flags = c.flags;
        qzPostEffectPass::Get().SetBloomIntensity(c.intensity);
        Frame();
        const uint32_t want = MapRgb(kScene, [&](double v) { return std::min(1.0, v + c.gain * v * v); });
        const std::vector<uint32_t> pixels = BackBuffer();
        for (uint32_t y : {0u, 17u, kHeight - 1})
            for (uint32_t x : {0u, 31u, kWidth - 1})
                EXPECT_TRUE(RgbNear(At(pixels, x, y), want, 3)) << c.intensity;
    }
}

TEST_F(PostPassGl, DepthOfFieldBlursTheTopAndBottomAndKeepsTheMiddleSharp) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // One-pixel black and white columns.
    m_boxes.boxes.clear();
    for (uint16_t x = 0; x < kWidth; x += 2) m_boxes.boxes.push_back({x, 0, 1, kHeight, 0xFFFFFFFFu});
    qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = 0xFF000000u;
    qzPostEffectPass::Get().parameters.flags = qzPostEffectPass::kEffect_DepthOfField;
    Frame();
    std::vector<uint32_t> pixels = BackBuffer();
    for (uint32_t x = 8; x < 56; ++x) {
        const uint32_t stripe = x % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
        EXPECT_TRUE(RgbNear(At(pixels, x, 17), stripe, 8)) << x;
        EXPECT_TRUE(RgbNear(At(pixels, x, 0), 0xFF808080u, 24)) << x;
        EXPECT_TRUE(RgbNear(At(pixels, x, kHeight - 1), 0xFF808080u, 24)) << x;
    }
    // Without it the stripes stay sharp everywhere.
    qzPostEffectPass::Get().parameters.flags = 0;
    Frame();
    pixels = BackBuffer();
    for (uint32_t x = 8; x < 56; ++x) {
        const uint32_t stripe = x % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
        EXPECT_TRUE(RgbNear(At(pixels, x, 0), stripe, 2)) << x;
    }
}

TEST_F(PostPassGl, A4By3WindowShowsThe16By9PictureBetweenBlackBars) {
    // Shown in the 64 x 48 window, the back buffer's rows 0-4 and 32-35 are the bars: stretched to the
    // window, the picture keeps its aspect.
    ASSERT_NO_FATAL_FAILURE(Start(64, 48));
    m_boxes.boxes.clear();
    Frame();
    const std::vector<uint32_t> pixels = BackBuffer();
    for (uint32_t y = 0; y < kHeight; ++y) {
        const bool bar = y < 5 || y >= 32;
        for (uint32_t x = 0; x < kWidth; ++x) {
            if (bar)
                ASSERT_EQ(At(pixels, x, y), 0xFF000000u) << x << ", " << y;
            else
                EXPECT_TRUE(RgbNear(At(pixels, x, y), kScene, 2)) << x << ", " << y;
        }
    }
    // Stretched instead, the picture fills the back buffer.
    qzFinalBlit::Get().windowMode = qzFinalBlit::kMode_Stretch;
    Frame();
    qzFinalBlit::Get().windowMode = qzFinalBlit::kMode_Letterbox;
    EXPECT_TRUE(RgbNear(BackBuffer()[0], kScene, 2));
}

TEST_F(PostPassGl, ThePostPassAndFinalBlitFilterTheirOwnWayWhateverTheLastDrawLeft) {
    // Letterboxed, the picture is scaled, so the blit reads between texels and its filter shows.
    ASSERT_NO_FATAL_FAILURE(Start(64, 48));
    Frame();
    const std::vector<uint32_t> own = BackBuffer();
    sys::gpu::Device* d = m_gl.device.Device();
    ASSERT_NE(d, nullptr);
    // What a sprite's draw leaves behind on the stages the passes read.
    const std::pair<sys::gpu::SamplerState, uint32_t> leftovers[] = {
        {sys::gpu::SamplerState::kMinFilter, uint32_t(sys::gpu::TextureFilter::kPoint)},
        {sys::gpu::SamplerState::kMagFilter, uint32_t(sys::gpu::TextureFilter::kPoint)},
        {sys::gpu::SamplerState::kMinFilter, uint32_t(sys::gpu::TextureFilter::kNone)},
        {sys::gpu::SamplerState::kMagFilter, uint32_t(sys::gpu::TextureFilter::kNone)},
    };
    for (size_t i = 0; i < std::size(leftovers); i += 2) {
        for (uint32_t stage = 0; stage < 3; ++stage) {
            ASSERT_EQ(d->SetSamplerState(stage, leftovers[i].first, leftovers[i].second),
                      sys::gpu::Result::kOk);
            ASSERT_EQ(d->SetSamplerState(stage, leftovers[i + 1].first, leftovers[i + 1].second),
                      sys::gpu::Result::kOk);
        }
        Frame();
        const std::vector<uint32_t> after = BackBuffer();
        size_t differing = 0;
        for (size_t p = 0; p < own.size(); ++p) differing += after[p] != own[p];
        EXPECT_EQ(differing, 0u) << "filter " << leftovers[i].second << " left on the stages";
    }
}

// Runs the reader on the file; its output, or a failure when it cannot run.
std::string ReadWithPillow(const std::string& image) {
    const char* python = "/usr/bin/python3";
    if (access(python, X_OK) != 0) {
        ADD_FAILURE() << python << " is missing: scripts/setup installs it with python3-pil";
        return {};
    }
    const char* base = std::getenv("QZ_TEST_TMP");
    const std::string script =
        std::string(base ? base : "/tmp") + "/read_bmp_" + std::to_string(getpid()) + ".py";
    {
        std::ofstream out(script);
        out << "import sys\n"
               "from PIL import Image\n"
               "im = Image.open(sys.argv[1])\n"
               "print(im.format, im.size[0], im.size[1], im.mode)\n"
               "for x, y in ((0, 0), (16, 8), (16, 27), (63, 35)):\n"
               "    p = im.getpixel((x, y))\n"
               "    print(p[0], p[1], p[2])\n";
    }
    const std::string command = std::string(python) + " '" + script + "' '" + image + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        const int status = pclose(pipe);
        if (status != 0) ADD_FAILURE() << "the reader failed (is python3-pil installed?): " << output;
    } else {
        ADD_FAILURE() << "could not run " << command;
    }
    std::remove(script.c_str());
    return output;
}

TEST_F(PostPassGl, TheScreenshotIsReadBackByAnIndependentReader) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const char* base = std::getenv("QZ_TEST_TMP");
    std::error_code error;
    std::filesystem::create_directories(base ? base : "/tmp", error);
    const std::string path =
        std::string(base ? base : "/tmp") + "/screenshot_" + std::to_string(getpid()) + ".bmp";
    std::remove(path.c_str());
    qzScreenshot& shot = qzScreenshot::Get(1);
    shot.fileName = path.c_str();
    shot.Request();
    Frame();
    EXPECT_FALSE(shot.IsRequested());
    std::istringstream lines(ReadWithPillow(path));
    std::remove(path.c_str());

    std::string format, mode;
    uint32_t width = 0, height = 0;
    lines >> format >> width >> height >> mode;
    EXPECT_EQ(format, "BMP");
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(mode, "RGBA");
    // Red, green, blue at (0, 0), inside the box, below it, and the last pixel.
    for (uint32_t want : {kScene, kPatch, kScene, kScene}) {
        int r = -1, g = -1, b = -1;
        lines >> r >> g >> b;
        EXPECT_NEAR(r, Channel(want, 16), 2) << std::hex << want;
        EXPECT_NEAR(g, Channel(want, 8), 2) << std::hex << want;
        EXPECT_NEAR(b, Channel(want, 0), 2) << std::hex << want;
    }
}

} // namespace post_pass_gl_test
