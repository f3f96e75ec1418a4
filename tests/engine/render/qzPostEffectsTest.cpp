// The post pass's parameters and throttle, the depth-fog record, the final blit's letterbox and the
// screenshot writer over the recording device. The pictures themselves are checked on the real OpenGL
// path (qzPostPassGlTest.cpp).
#include "engine/render/qzPostEffects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/qzFinalBlit.h"
#include "engine/render/qzPostEffectPass.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzScreenshot.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace sys::gpu;

// The process id in the name keeps test processes running at the same time apart. A folder that
// cannot be made is not reported here; it shows when the file is opened. Only the base folder is
// created, so a name with a folder in it, such as no-such-folder/screenshot.bmp, points into one
// that this function does not make.
std::string TempPath(const std::string& name) {
    const char* base = std::getenv("QZ_TEST_TMP");
    const std::string folder = std::string(base ? base : "/tmp");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder + "/post_" + std::to_string(::getpid()) + "_" + name;
}

// A file that is missing or cannot be opened gives an empty vector, which the tests read as
// nothing written.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts the word together low byte first, so the result depends on neither the host's byte order
// nor alignment. There is no range check: the bytes from at to at + 3 must exist.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

TEST(PostEffects, DepthFogStartsOffAndTheFogFunctionSwitchesItOn) {
    qzPostEffects::SetDepthFog(1.0f, 2.0f, 0.1f, 0.2f, 0.3f);
    qzPostEffects::ResetDepthFog();
    const qzDepthFogSettings& fog = qzPostEffects::Settings();
    EXPECT_EQ(fog.start, 0.0f);
    EXPECT_EQ(fog.end, 100.0f);
    EXPECT_EQ(fog.color[0], 0.75f);
    EXPECT_EQ(fog.color[2], 0.75f);
    EXPECT_EQ(fog.color[3], 0.0f);
    EXPECT_EQ(fog.on, 0);
    // The reset stores zeros here and does not derive them: squaring as in the case below would
    // give 10000 as the second value for a range of 0 to 100.
    EXPECT_EQ(fog.params[0], 0.0f);
    EXPECT_EQ(fog.params[1], 0.0f);

    qzPostEffects::SetDepthFog(10.0f, 20.0f, 0.25f, 0.5f, 1.0f);
    EXPECT_EQ(fog.on, 1);
    // With 10 and 20, the first value matches the start squared, 10 * 10 = 100, and the second the
    // end squared less that, 20 * 20 - 100 = 300.
    EXPECT_EQ(fog.params[0], 100.0f);
    EXPECT_EQ(fog.params[1], 300.0f);
    EXPECT_EQ(fog.color[1], 0.5f);
    EXPECT_EQ(fog.color[3], 1.0f);
    // The settings are shared by the whole process, so the fog is switched off again for the tests
    // that follow.
    qzPostEffects::ResetDepthFog();
}

TEST(PostEffectPass, ParametersStartWithTheirDefaults) {
    const PostParameters p;
    EXPECT_EQ(p.flags, qzPostEffectPass::kEffect_AntiAliasing);
    EXPECT_EQ(p.sceneTarget, 1);
    EXPECT_EQ(p.resultTarget, 2);
    EXPECT_EQ(p.blurTargetA, 3);
    EXPECT_EQ(p.blurTargetB, 4);
    EXPECT_EQ(p.focusNear, 5.0f);
    EXPECT_EQ(p.focusMiddle, 10.0f);
    EXPECT_EQ(p.focusFar, 20.0f);
    EXPECT_EQ(p.bloomIntensity, 1.0f);
    for (uint32_t word : p.further) EXPECT_EQ(word, 0u);
}

TEST(PostEffectPass, FocusDistancesStayInOrder) {
    struct Case {
        float a, b, c;
        float near, middle, far;
    };
    // Each distance is kept at least 0.01 beyond the one before it, and near is at least 0.01. For
    // -4, 8, 6: near rises to 0.01, middle stays 8, and far, being less than middle, becomes 8.01.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.01f, 0.02f, 0.03f},
        {5.0f, 3.0f, 1.0f, 5.0f, 5.01f, 5.02f},
        {1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 3.0f},
        {-4.0f, 8.0f, 6.0f, 0.01f, 8.0f, 8.01f},
    };
    qzPostEffectPass pass;
    for (const Case& c : cases) {
        pass.SetFocusDistances(c.a, c.b, c.c);
        EXPECT_FLOAT_EQ(pass.parameters.focusNear, c.near) << c.a;
        EXPECT_FLOAT_EQ(pass.parameters.focusMiddle, c.middle) << c.b;
        EXPECT_FLOAT_EQ(pass.parameters.focusFar, c.far) << c.c;
    }
}

TEST(PostEffectPass, SwitchesChangeOnlyTheirOwnFlagAndReachTheFrameCopy) {
    qzPostEffectPass pass;
    pass.SetDepthOfField(true);
    EXPECT_EQ(pass.parameters.flags,
              qzPostEffectPass::kEffect_DepthOfField | qzPostEffectPass::kEffect_AntiAliasing);
    pass.SetBloomIntensity(0.5f);
    // Copies the current parameters into frame slot 1 only. What is changed afterwards does not
    // reach that copy, and slot 0 still has the default intensity of 1.
    pass.CopyParameters(1);
    pass.SetDepthOfField(false);
    EXPECT_EQ(pass.parameters.flags, qzPostEffectPass::kEffect_AntiAliasing);
    EXPECT_EQ(pass.frames[1].flags,
              qzPostEffectPass::kEffect_DepthOfField | qzPostEffectPass::kEffect_AntiAliasing);
    EXPECT_EQ(pass.frames[1].bloomIntensity, 0.5f);
    EXPECT_EQ(pass.frames[0].bloomIntensity, 1.0f);
}

TEST(PostEffectPass, ASlowFrameTurnsAntiAliasingOffUntilSixtyFastFrames) {
    const uint32_t aa = qzPostEffectPass::kEffect_AntiAliasing;
    // Taken as seconds, these are about 16.7, 15.2 and 12.5 ms: one beyond the slow limit, one
    // between the two limits and one under the fast limit.
    const float slow = 1.0f / 60.0f, between = 1.0f / 66.0f, fast = 1.0f / 80.0f;
    qzPostEffectPass pass;
    EXPECT_EQ(pass.Throttle(aa, fast), aa);
    EXPECT_EQ(pass.Throttle(aa, slow), 0u);
    EXPECT_EQ(pass.ThrottleCount(), 60u);
    // Frames between the two limits hold the count; frames without the flag leave it alone.
    EXPECT_EQ(pass.Throttle(aa, between), 0u);
    EXPECT_EQ(pass.Throttle(qzPostEffectPass::kEffect_Bloom, fast), qzPostEffectPass::kEffect_Bloom);
    EXPECT_EQ(pass.ThrottleCount(), 60u);
    // After 59 fast frames the flag is still held back; the sixtieth, on the next line, gets it
    // back in the same call, and the other bit, 1u, passes through with it.
    for (int frame = 1; frame < 60; ++frame) ASSERT_EQ(pass.Throttle(aa, fast), 0u) << frame;
    EXPECT_EQ(pass.Throttle(aa | 1u, fast), aa | 1u);
    // Any slow frame starts the count again.
    for (int frame = 0; frame < 30; ++frame) pass.Throttle(aa, fast);
    EXPECT_EQ(pass.Throttle(aa, slow), 0u);
    EXPECT_EQ(pass.ThrottleCount(), 60u);
}

// The scene image is one colour when nothing but the scene layer's clear reaches it before the pass.
using layer_test::RenderListTest;

TEST_F(RenderListTest, TheSceneIsFlatOnlyWhenNothingButItsClearReachesItBeforeThePass) {
    using layer_test::NoteRenderable;
    const uint32_t kScene = qzRenderLayer::kBit_Scene, kLit = qzRenderLayer::kBit_LitScene;
    const int32_t sceneTarget = PostParameters().sceneTarget;
    // Only the second one is given the cull flag here; placed at x = -100 it is out of view, while
    // the first sits at the origin.
    NoteRenderable seen(1), culled(2, nullptr, qzRenderable::kFlag_Cull), extra(3);
    seen.Place({0, 0, 0});
    culled.Place({-100, 0, 0});
    const struct {
        const char* name;
        // The layer set up: a renderable added (or a post draw), its flags changed or retargeted.
        uint32_t bit;
        NoteRenderable* renderable;
        bool asPostDraw;
        uint32_t clearFlags; // the scene layer's colour-clear flag and enable bit as set, ~0u: as booted
        int32_t target;      // the layer's first target, -2: as booted
        int32_t askedTarget;
        bool flat;
    } cases[] = {
        {"as booted", kScene, nullptr, false, ~0u, -2, sceneTarget, true},
        {"a picture in the scene layer", kScene, &seen, false, ~0u, -2, sceneTarget, false},
        {"a picture in the lit-scene layer", kLit, &seen, false, ~0u, -2, sceneTarget, false},
        {"only a culled one", kScene, &culled, false, ~0u, -2, sceneTarget, true},
        {"a picture in a frame layer", qzRenderLayer::kBit_UserInterface, &seen, false, ~0u, -2, sceneTarget,
         true},
        {"a post draw in the scene layer", kScene, &extra, true, ~0u, -2, sceneTarget, false},
        {"a post draw in a back-buffer layer", 0, &extra, true, ~0u, -2, sceneTarget, false},
        {"a back-buffer layer drawing into the scene", 1, &seen, false, ~0u, sceneTarget, sceneTarget, false},
        {"the scene not cleared", kScene, nullptr, false, qzRenderLayer::kFlag_Enabled, -2, sceneTarget,
         false},
        {"the scene layer off", kScene, nullptr, false, qzRenderLayer::kFlag_ClearColor, -2, sceneTarget,
         false},
        {"another image read as the scene", kScene, nullptr, false, ~0u, -2, sceneTarget + 1, false},
    };
    for (const auto& c : cases) {
        // The layers are built anew for every case, so no renderable, flag or target from the case
        // before remains. Layer references must be fetched after Init, since the old pools are
        // gone.
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        qzRenderLayer& scene = Layer(kScene);
        scene.clearColor = 0x80204060u;
        qzRenderLayer& layer = Layer(c.bit);
        if (c.renderable) c.asPostDraw ? layer.AddPostDraw(c.renderable) : layer.Add(c.renderable);
        // Only the two bits under test are replaced; the layer's other flags stay as booted. With
        // kFlag_Enabled alone, for example, the layer is on but not cleared.
        if (c.clearFlags != ~0u)
            scene.flags = (scene.flags & ~(qzRenderLayer::kFlag_Enabled | qzRenderLayer::kFlag_ClearColor)) |
                          c.clearFlags;
        if (c.target != -2) layer.renderTargets[0] = c.target;
        // Comes after all the changes to the layers and before the question, which has to see what
        // this frame will draw: a culled picture does not count.
        qzRenderList::PrepareFrame();
        uint32_t colour = 0;
        // Asked from the lit-scene layer, where InstallInLayers puts the pass, so a picture in the
        // user-interface layer does not stop the scene from being flat.
        EXPECT_EQ(qzPostEffectPass::Get().FlatScene(Layer(kLit), c.askedTarget, &colour), c.flat) << c.name;
        if (c.flat) {
            EXPECT_EQ(colour, 0x80204060u) << c.name;
        }
    }
}

TEST(PostEffectPass, RecordsNothingBeforeTheShadersAreLoaded) {
    qzRenderContext context(4096);
    qzRenderLayer* lit = qzRenderList::Layer(qzRenderLayer::kBit_LitScene);
    ASSERT_NE(lit, nullptr);
    qzPostEffectPass::Get().Draw(*lit, context);
    qzFinalBlit::Get().Draw(*lit, context);
    EXPECT_EQ(context.Cursor(), context.Start());
}

TEST(PostEffects, InstallInLayersFillsTheTwoPostDrawListsOnce) {
    qzRenderLayer* lit = qzRenderList::Layer(qzRenderLayer::kBit_LitScene);
    qzRenderLayer* last = qzRenderList::Layer(qzRenderLayer::kBit_Final);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(last, nullptr);
    // Fog is switched on first because InstallInLayers must also reset it, as checked below.
    qzPostEffects::SetDepthFog(1.0f, 2.0f, 0.0f, 0.0f, 0.0f);
    qzPostEffects::InstallInLayers();
    qzPostEffects::InstallInLayers();
    EXPECT_TRUE(lit->PostDrawContains(&qzPostEffectPass::Get()));
    EXPECT_TRUE(lit->PostDrawContains(&qzScreenshot::Get(0)));
    EXPECT_TRUE(last->PostDrawContains(&qzFinalBlit::Get()));
    EXPECT_TRUE(last->PostDrawContains(&qzScreenshot::Get(1)));
    EXPECT_FALSE(last->PostDrawContains(&qzPostEffectPass::Get()));
    EXPECT_EQ(qzFinalBlit::Get().layerMask, 1u << qzRenderLayer::kBit_Final);
    EXPECT_EQ(qzPostEffects::Settings().on, 0);
    // These are shared objects that outlive the test, so they are taken out of the layers again
    // and later tests find the post-draw lists without them.
    for (qzRenderable* r :
         {static_cast<qzRenderable*>(&qzPostEffectPass::Get()),
          static_cast<qzRenderable*>(&qzFinalBlit::Get()), static_cast<qzRenderable*>(&qzScreenshot::Get(0)),
          static_cast<qzRenderable*>(&qzScreenshot::Get(1))})
        r->RemoveFromAllLayers();
    EXPECT_FALSE(lit->PostDrawContains(&qzPostEffectPass::Get()));
}

TEST(FinalBlit, LetterboxCentresThePictureInAClientOfAnotherAspect) {
    struct Case {
        uint32_t width, height, clientWidth, clientHeight, backWidth, backHeight;
        bool boxed;
        qzFinalBlit::Box box;
    };
    // The box is in back-buffer pixels, which are then stretched to the client area. First case:
    // the picture fills 1080 of 1200 client rows, leaving 60 above and below; scaled by 1080 /
    // 1200 that is 54, and the height is 1080 - 2 * 54 = 972. Wider client: 1920 of 2560 columns
    // leave 320 on each side, scaled by 0.75 to 240, and the width is 1920 - 2 * 240 = 1440.
    const Case cases[] = {
        // Equal margins above and below.
        {1920, 1080, 1920, 1200, 1920, 1080, true, {0, 54, 1920, 972}},
        {256, 144, 256, 192, 256, 144, true, {0, 18, 256, 108}},
        {256, 144, 1024, 768, 256, 144, true, {0, 18, 256, 108}},
        // A wider client: margins left and right.
        {1920, 1080, 2560, 1080, 1920, 1080, true, {240, 0, 1440, 1080}},
        // The same aspect at another size, or no client area: nothing to do.
        {1280, 720, 1920, 1080, 1280, 720, false, {}},
        {1280, 720, 0, 0, 1280, 720, false, {}},
    };
    for (const Case& c : cases) {
        // Filled with recognisable values, so that a call returning false can be shown to leave
        // the box alone.
        qzFinalBlit::Box box{1, 2, 3, 4};
        const qzFinalBlit::Box untouched = box;
        EXPECT_EQ(qzFinalBlit::Letterbox(c.width, c.height, c.clientWidth, c.clientHeight, c.backWidth,
                                         c.backHeight, &box),
                  c.boxed)
            << c.clientWidth << "x" << c.clientHeight;
        const qzFinalBlit::Box& expected = c.boxed ? c.box : untouched;
        EXPECT_EQ(box.x, expected.x);
        EXPECT_EQ(box.y, expected.y);
        EXPECT_EQ(box.width, expected.width);
        EXPECT_EQ(box.height, expected.height);
    }
}

TEST(Screenshot, HeaderOfA4By2Picture) {
    uint8_t header[qzScreenshot::kHeaderBytes];
    qzScreenshot::BuildHeader(4, 2, header);
    const std::vector<uint8_t> h(header, header + sizeof header);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    // 122 header bytes plus 4 * 2 pixels of 4 bytes each: 122 + 32 = 154.
    EXPECT_EQ(Word(h, 2), 154u); // file size
    EXPECT_EQ(Word(h, 6), 0u);
    EXPECT_EQ(Word(h, 10), 122u); // pixel offset
    EXPECT_EQ(Word(h, 14), 108u); // BITMAPV4HEADER
    EXPECT_EQ(Word(h, 18), 4u);
    EXPECT_EQ(Word(h, 22), 2u); // positive: bottom-up
    // Two 16-bit fields in one word: 1 plane in the low half, 32 bits per pixel in the high half.
    EXPECT_EQ(Word(h, 26), 1u | 32u << 16);
    EXPECT_EQ(Word(h, 30), 3u); // bit fields
    EXPECT_EQ(Word(h, 34), 32u);
    EXPECT_EQ(Word(h, 38), 2835u);
    EXPECT_EQ(Word(h, 42), 2835u);
    EXPECT_EQ(Word(h, 46), 0u);
    EXPECT_EQ(Word(h, 50), 0u);
    // The channel masks, in the order red, green, blue, alpha. They describe A8R8G8B8 words, so
    // Word reads a pixel of the file back as 0xAARRGGBB.
    EXPECT_EQ(Word(h, 54), 0x00FF0000u);
    EXPECT_EQ(Word(h, 58), 0x0000FF00u);
    EXPECT_EQ(Word(h, 62), 0x000000FFu);
    EXPECT_EQ(Word(h, 66), 0xFF000000u);
    EXPECT_EQ(Word(h, 70), 0x57696E20u);
    for (size_t at = 74; at < 122; ++at) EXPECT_EQ(h[at], 0) << at;
}

// Sets up a screenshot of a 4 x 2 target on the fake device. Tests either call Write directly, as
// the recorded callback would, or record with Draw and run the callbacks themselves, so no render
// thread is needed. A write that ends its request is reported in Completions(), a failed one
// included.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        m_slot = m_table.CreateAbsolute(4, 2, 0, false);
        ASSERT_GE(m_slot, 0);
        m_shot.renderTarget = m_slot;
        m_shot.fileName = m_path.c_str();
        // The callback captures nothing, so it reports through the static list and not through the
        // fixture.
        m_shot.completion = [](qzScreenshot& shot, const char* fileName, bool written) {
            Completions().push_back({&shot, fileName, written});
        };
        // The list outlives a single test, and a file left by an earlier run could pass for one
        // written now, so both are cleared.
        Completions().clear();
        std::remove(m_path.c_str());
    }
    void TearDown() override {
        std::remove(m_path.c_str());
        // The target's surface is released while the device is still published; Unpublish comes
        // last.
        m_table.Release(m_rd.device.Device());
        m_rd.device.Unpublish();
    }
    // Fills the target: row 0 red with a green first pixel, row 1 blue with a half-transparent white last
    // pixel.
    void Paint() {
        Device* d = m_rd.device.Device();
        ASSERT_EQ(d->SetRenderTarget(0, m_table.Find(m_slot)->surface), Result::kOk);
        const struct {
            uint32_t x, y, w, h, color;
        } fills[] = {{0, 0, 4, 1, 0xFFFF0000u},
                     {0, 1, 4, 1, 0xFF0000FFu},
                     {0, 0, 1, 1, 0xFF00FF00u},
                     {3, 1, 1, 1, 0x80FFFFFFu}};
        // Clear is given no rectangles, so the viewport sets what it fills. The fills run in
        // order: the two rows first, then the single pixels over them.
        for (const auto& f : fills) {
            ASSERT_EQ(d->SetViewport({f.x, f.y, f.w, f.h, 0.0f, 1.0f}), Result::kOk);
            ASSERT_EQ(d->Clear(0, nullptr, clear::kTarget, f.color, 1.0f, 0), Result::kOk);
        }
    }
    struct Completion {
        qzScreenshot* shot;
        std::string fileName;
        bool written;
    };
    // What the render thread does with a recorded frame: runs its callbacks in order.
    static size_t RunCallbacks(qzRenderContext& context) {
        size_t count = 0;
        // Advances by the size of a callback record, which is right only while the records are
        // callbacks; at the first other one the walk stops and returns the count so far.
        for (const uint8_t* at = context.Start(); at < context.Cursor();
             at += sizeof(qzCmdCallback), ++count) {
            qzCmdCallback record;
            // Copied out because a record in the command stream may not be aligned for its
            // pointers.
            std::memcpy(&record, at, sizeof record);
            if (record.code != uint32_t(kCmd_Callback)) return count;
            record.function(record.argument);
        }
        return count;
    }
    static std::vector<Completion>& Completions() {
        static std::vector<Completion> list;
        return list;
    }

    render_test::FakeRenderDevice m_rd;
    qzRenderTargetTable m_table;
    int32_t m_slot = -1;
    qzScreenshot m_shot;
    std::string m_path = TempPath("screenshot.bmp");
};

TEST_F(ScreenshotTest, WritesTheTargetOpaqueWithItsLastRowFirst) {
    Paint();
    m_shot.Request();
    qzScreenshot::Write(&m_shot);
    const std::vector<uint8_t> file = ReadFile(m_path);
    ASSERT_EQ(file.size(), 154u);
    uint8_t header[qzScreenshot::kHeaderBytes];
    qzScreenshot::BuildHeader(4, 2, header);
    EXPECT_TRUE(std::equal(header, header + sizeof header, file.begin()));
    // The file's first row is the picture's bottom row (blue, white last); then the top row. The
    // half-transparent white is written opaque.
    const uint32_t expected[8] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFFFFFFFFu,
                                  0xFF00FF00u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Word(file, 122 + 4 * i), expected[i]) << i;
    EXPECT_FALSE(m_shot.IsRequested());
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(Completions()[0].shot, &m_shot);
    EXPECT_EQ(Completions()[0].fileName, m_path);
    EXPECT_TRUE(Completions()[0].written);
}

TEST_F(ScreenshotTest, DrawRecordsTheWriteOnlyWhileRequested) {
    qzRenderContext context(4096);
    qzRenderLayer* last = qzRenderList::Layer(qzRenderLayer::kBit_Final);
    ASSERT_NE(last, nullptr);
    m_shot.Draw(*last, context);
    EXPECT_EQ(context.Cursor(), context.Start());
    m_shot.Request();
    m_shot.Draw(*last, context);
    ASSERT_EQ(context.Cursor() - context.Start(), ptrdiff_t(sizeof(qzCmdCallback)));
    qzCmdCallback record;
    std::memcpy(&record, context.Start(), sizeof record);
    const uint32_t code = record.code;
    const qzRenderCallback function = record.function;
    const void* argument = record.argument;
    EXPECT_EQ(code, uint32_t(kCmd_Callback));
    EXPECT_EQ(function, &qzScreenshot::Write);
    EXPECT_EQ(argument, &m_shot);
}

// The render thread runs a frame while the next ones are recorded: a request is written once, and one
// made on the next frame, before the first is written, goes to its own file.
TEST_F(ScreenshotTest, RequestsOnConsecutiveFramesAreEachWrittenOnceToTheirOwnFiles) {
    Paint();
    qzRenderLayer* last = qzRenderList::Layer(qzRenderLayer::kBit_Final);
    ASSERT_NE(last, nullptr);
    const std::string second = TempPath("second.bmp");
    std::remove(second.c_str());
    qzRenderContext frame1(4096), frame2(4096), frame3(4096);
    m_shot.Request();
    m_shot.Draw(*last, frame1);
    // The name changes while frame1 is recorded but not yet run, so the first write must use the
    // name as it was when its request was recorded.
    m_shot.fileName = second.c_str();
    m_shot.Request();
    m_shot.Draw(*last, frame2);
    m_shot.Draw(*last, frame3); // nothing new asked for
    EXPECT_EQ(RunCallbacks(frame1), 1u);
    EXPECT_EQ(RunCallbacks(frame2), 1u);
    // Recording frame2 used up the second request although no write had run yet; otherwise frame3
    // would write the second file again.
    EXPECT_EQ(RunCallbacks(frame3), 0u);
    EXPECT_EQ(ReadFile(m_path).size(), 154u);
    EXPECT_EQ(ReadFile(second).size(), 154u);
    EXPECT_FALSE(m_shot.IsRequested());
    ASSERT_EQ(Completions().size(), 2u);
    EXPECT_EQ(Completions()[0].fileName, m_path);
    EXPECT_EQ(Completions()[1].fileName, second);
    EXPECT_TRUE(Completions()[0].written);
    EXPECT_TRUE(Completions()[1].written);
    std::remove(second.c_str());
}

TEST_F(ScreenshotTest, ARefusedReadBackSurfaceKeepsTheRequestForTheNextFrame) {
    Paint();
    m_shot.Request();
    // Without this surface Write cannot read the target back: the request stays, no completion is
    // reported and no file appears.
    m_rd.fake->FailCall("CreateOffscreenPlainSurface", Result::kOutOfMemory);
    qzScreenshot::Write(&m_shot);
    EXPECT_TRUE(m_shot.IsRequested());
    EXPECT_TRUE(Completions().empty());
    EXPECT_TRUE(ReadFile(m_path).empty());
    m_rd.fake->ClearFailures();
    // No new Request: the one kept from the failed call is carried out now.
    qzScreenshot::Write(&m_shot);
    EXPECT_FALSE(m_shot.IsRequested());
    EXPECT_EQ(ReadFile(m_path).size(), 154u);
}

TEST_F(ScreenshotTest, AFileThatCannotBeWrittenIsLoggedAndTheRequestEnds) {
    LogCapture log;
    const std::string path = TempPath("no-such-folder/screenshot.bmp");
    m_shot.fileName = path.c_str();
    m_shot.Request();
    qzScreenshot::Write(&m_shot);
    EXPECT_TRUE(log.Contains("could not be opened for writing"))
        << (log.Lines().empty() ? "" : log.Lines()[0]);
    // Unlike a refused surface, a file that cannot be opened is final: the request is dropped and
    // the completion reports written as false.
    EXPECT_FALSE(m_shot.IsRequested());
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_FALSE(Completions()[0].written);
    // Nothing is left open: the surface went back to the device.
    const size_t live = m_rd.fake->LiveObjects();
    // The count was taken after one failed write; a second failure must not raise it, as a surface
    // kept each time would.
    m_shot.Request();
    qzScreenshot::Write(&m_shot);
    EXPECT_EQ(m_rd.fake->LiveObjects(), live);
}

} // namespace
