// Fades: the alpha ramp tick by tick, and the quad's draw as recorded into a context and run on the
// recording device.
#include "engine/object/qzFade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzShaderTable.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

using layer_test::Codes;
using layer_test::Record;
using layer_test::Records;

// Packed colours hold alpha in the top byte, so this is black at alpha 255.
constexpr uint32_t kBlack = 0xFF000000u;

// One row of the tick table: what the fade is built with, the steps ticked in order, and the state
// expected after the last of them. Only the top byte of colour matters to a row, since the test
// fills the low bytes itself.
struct TickCase {
    const char* name;
    int32_t mode;
    float duration;
    uint32_t colour;
    std::vector<float> steps;
    uint32_t alpha;
    bool done;
    float elapsed;
};

// The expected alphas are 255 scaled by elapsed over duration, fraction dropped: 0.25 of 0.5 gives
// 127.5, so 127. A fade in counts down from opaque, so 0.1 of 0.5 leaves 0.8 of 255, which is 204.
// Elapsed time stops at a duration of zero or more, 0.25 + 0.3 giving 0.5, while a duration of -1
// does not clamp it and is done with the first tick.
const TickCase kTickCases[] = {
    {"FadeOutHalfWay", qzFade::kModeFadeOut, 0.5f, kBlack, {0.25f}, 127, false, 0.25f},
    {"FadeOutPastItsEndIsClamped", qzFade::kModeFadeOut, 0.5f, kBlack, {0.25f, 0.3f}, 255, true, 0.5f},
    {"FadeInAFifthOfTheWay", qzFade::kModeFadeIn, 0.5f, kBlack, {0.1f}, 204, false, 0.1f},
    {"FadeInToItsEnd", qzFade::kModeFadeIn, 0.5f, kBlack, {0.25f, 0.25f}, 0, true, 0.5f},
    {"HoldIsOpaqueFromItsFirstTick", qzFade::kModeHold, -1.0f, 0x00000000u, {0.016f}, 255, true, 0.016f},
    {"HoldWithADurationRunsItsTime", qzFade::kModeHold, 0.5f, 0x00000000u, {0.1f}, 255, false, 0.1f},
    {"NegativeRampKeepsItsAlpha", qzFade::kModeFadeOut, -1.0f, 0x80000000u, {0.1f}, 0x80, true, 0.1f},
    // A ramp of no length is done at once and shows its end instead of dividing 0 by 0.
    {"FadeOutOfNoLengthIsOpaqueAtOnce", qzFade::kModeFadeOut, 0.0f, 0x00000000u, {0.016f}, 255, true, 0.0f},
    {"FadeInOfNoLengthIsClearAtOnce", qzFade::kModeFadeIn, 0.0f, kBlack, {0.0f}, 0, true, 0.0f},
};

class FadeTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(FadeTick, AlphaDoneAndElapsedAfterTheTicks) {
    const TickCase& c = GetParam();
    // Ticking needs no layer, so none is passed. The low bytes get a pattern that is not zero, so
    // a tick that touched red, green or blue would show.
    qzFade fade(nullptr, c.colour | 0x00123456u, c.mode, c.duration);
    EXPECT_TRUE(fade.IsActive());
    EXPECT_FALSE(fade.IsDone());
    EXPECT_FALSE(fade.IsVisible()) << "nothing shows before the first tick";
    // The last row ticks with a step of 0, which must still count as a tick and make the fade
    // visible.
    for (float step : c.steps) fade.Tick(step);
    EXPECT_EQ(fade.Alpha(), c.alpha);
    EXPECT_EQ(fade.Colour() & 0x00FFFFFFu, 0x00123456u) << "only the alpha byte changes";
    EXPECT_EQ(fade.IsDone(), c.done);
    EXPECT_FLOAT_EQ(fade.Elapsed(), c.elapsed);
    EXPECT_TRUE(fade.IsVisible());
    EXPECT_TRUE(fade.WasTicked());
}

INSTANTIATE_TEST_SUITE_P(Cases, FadeTick, ::testing::ValuesIn(kTickCases),
                         [](const ::testing::TestParamInfo<TickCase>& info) { return info.param.name; });

TEST(qzFade, AnInactiveFadeIsHiddenAndStandsStill) {
    qzFade fade(nullptr, kBlack, qzFade::kModeFadeOut, 0.5f);
    fade.Tick(0.25f);
    ASSERT_TRUE(fade.IsVisible());
    fade.SetActive(false);
    // The tick above left the ticked mark set; clearing it lets the check below tell whether
    // Update() ticked.
    fade.ClearTicked();
    fade.Update(0.25f); // the component update is the tick
    EXPECT_FALSE(fade.IsVisible());
    EXPECT_FALSE(fade.WasTicked());
    EXPECT_FLOAT_EQ(fade.Elapsed(), 0.25f);
    EXPECT_EQ(fade.Alpha(), 127);
    fade.SetActive(true);
    // Time goes on from the 0.25 kept while inactive, so this step reaches 0.5 and ends the fade.
    fade.Update(0.25f);
    EXPECT_TRUE(fade.IsVisible());
    EXPECT_TRUE(fade.IsDone());
}

// ---- drawing -------------------------------------------------------------------------------------

class FadeDraw : public layer_test::RenderListTest {
protected:
    // The device is published before the shared resources are created, and Take() then drops the
    // calls their creation recorded, so they don't turn up among the calls a test compares. A
    // failed ASSERT here skips the test body, but TearDown() still runs.
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        ASSERT_TRUE(qzGpuResources::CreateAll());
        m_rd.Take();
        layer_test::RenderListTest::SetUp();
    }
    void TearDown() override {
        layer_test::RenderListTest::TearDown();
        qzGpuResources::ReleaseAll();
        m_rd.device.Unpublish();
    }

    // The values follow their header directly in the record. They are copied with memcpy because a
    // packed record promises no float alignment; count is not checked against what the record
    // holds.
    static std::vector<float> Floats(const Record& record, uint32_t count) {
        std::vector<float> floats(count);
        std::memcpy(floats.data(), record.at + sizeof(qzCmdConstants), count * sizeof(float));
        return floats;
    }
    // The records from the first shader pair on: what the fades recorded.
    static std::vector<Record> FadeRecords(const qzRenderContext& context) {
        std::vector<Record> all = Records(context);
        size_t first = 0;
        while (first < all.size() && all[first].code != kCmd_SetShaderPair) ++first;
        // Without a shader pair in the context, first ends at the size and the result is empty.
        return std::vector<Record>(all.begin() + long(first), all.end());
    }

    render_test::FakeRenderDevice m_rd;
    qzRenderContext m_context{0x1000};
};

TEST_F(FadeDraw, TheQuadIsRecordedWithItsColourAndTheCacheSkipsWhatIsAlreadySet) {
    qzRenderLayer& fades = Layer(qzRenderLayer::kBit_Fade);
    qzFade red(&fades, 0xFFFF0000u, qzFade::kModeFadeOut, 0.5f);
    qzFade blue(&fades, 0xFF0000FFu, qzFade::kModeHold, -1.0f);
    EXPECT_TRUE(fades.Contains(&red.Renderable()));
    EXPECT_TRUE(red.Renderable().IsInLayer(qzRenderLayer::kBit_Fade));
    red.Tick(0.25f);
    blue.Tick(0.25f);

    red.Draw(fades, m_context);
    blue.Draw(fades, m_context);
    blue.Draw(fades, m_context);
    const std::vector<Record> records = Records(m_context);
    // The second fade sets only its colour; the repeat of it records the marker and the draw alone.
    ASSERT_EQ(Codes(m_context),
              (std::vector<uint32_t>{kCmd_SetShaderPair, kCmd_SetVertexBuffer, kCmd_VertexConstants,
                                     kCmd_PixelConstants, kCmd_Skip4, kCmd_Draw, kCmd_PixelConstants,
                                     kCmd_Skip4, kCmd_Draw, kCmd_Skip4, kCmd_Draw}));
    // Packed records: their pointer fields are copied out before comparing.
    const qzShaderPair* pair = records[0].As<qzCmdShaderPair>().pair;
    // The marker is read with the shader pair's layout, and its pointer has to equal the one in
    // records[0].
    const qzShaderPair* marker = records[4].As<qzCmdShaderPair>().pair;
    const qzGpuBuffer* quad = records[1].As<qzCmdVertexBuffer>().buffer;
    EXPECT_EQ(pair, qzShaderTable::Pair(qzShaderTable::kSlot_Fade));
    EXPECT_EQ(marker, pair);
    EXPECT_EQ(quad, qzGpuResources::FullScreenQuad());
    const float width = float(m_rd.device.backBufferWidth), height = float(m_rd.device.backBufferHeight);
    ASSERT_GT(width, 0.0f);
    EXPECT_EQ(records[2].As<qzCmdConstants>().first, 0u);
    // Half a pixel each way: at 640 x 480 that is 0.00078125 and 0.00104167, the figures in the
    // device call below.
    EXPECT_EQ(Floats(records[2], 4), (std::vector<float>{0.5f / width, 0.5f / height, 0.0f, 0.0f}));
    EXPECT_EQ(records[3].As<qzCmdConstants>().first, 0u);
    // Colours go out as red, green, blue, alpha from 0 to 1. Red is halfway through its ramp, so
    // its alpha is 127 / 255, the 0.498039 seen on the device.
    EXPECT_EQ(Floats(records[3], 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 127.0f / 255.0f}));
    const qzCmdDraw draw = records[5].As<qzCmdDraw>();
    EXPECT_EQ(draw.primitiveType, uint32_t(sys::gpu::PrimitiveType::kTriangleList));
    EXPECT_EQ(draw.startVertex, 0u);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(Floats(records[6], 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));

    // On the device (640 x 480): the quad's format and stream, the constants and two triangles per
    // draw; no shader table is loaded here, so the pair binds no shaders.
    m_rd.aliases.emplace_back(m_rd.formatDecls[0], "DECL0");
    m_context.Execute(m_rd.device);
    std::vector<std::string> calls = m_rd.Take();
    ASSERT_GT(calls.size(), 3u);
    EXPECT_EQ(calls[3].substr(calls[3].size() - 8), ", 0, 12)") << calls[3];
    // The buffer's handle can differ from run to run, so the text up to the first comma is kept
    // and the rest is replaced, its offset and stride having been checked just above.
    calls[3] = calls[3].substr(0, calls[3].find(", ")) + ", QUAD, 0, 12)";
    EXPECT_EQ(calls,
              (std::vector<std::string>{"SetVertexShader(null)", "SetPixelShader(null)",
                                        "SetVertexDeclaration(DECL0)", "SetStreamSource(0, QUAD, 0, 12)",
                                        "SetVertexShaderConstantF(0, 1, 0.00078125 0.00104167 0 0)",
                                        "SetPixelShaderConstantF(0, 1, 1 0 0 0.498039)",
                                        "DrawPrimitive(4, 0, 2)", "SetPixelShaderConstantF(0, 1, 0 0 1 1)",
                                        "DrawPrimitive(4, 0, 2)", "DrawPrimitive(4, 0, 2)"}));
}

TEST_F(FadeDraw, TheTransitionLayerDrawsOnlyTheShownFadeAndAFadeLeavesTheLayerWithItself) {
    qzRenderLayer& fades = Layer(qzRenderLayer::kBit_Fade);
    qzFade shown(&fades, kBlack, qzFade::kModeHold, -1.0f);
    {
        qzFade hidden(&fades, kBlack, qzFade::kModeFadeIn, 0.5f);
        // An inactive fade stays hidden even when ticked, yet its renderable remains in the layer,
        // so the layer counts two and records one draw.
        hidden.SetActive(false);
        hidden.Tick(0.1f);
        shown.Tick(0.1f);
        EXPECT_EQ(fades.RenderableCount(), 2u);
        qzRenderList::PrepareFrame();
        fades.Record(m_context);
        const std::vector<Record> records = FadeRecords(m_context);
        size_t drawn = 0;
        for (const Record& r : records) drawn += r.code == kCmd_Draw;
        EXPECT_EQ(drawn, 1u);
    }
    // Leaving the block destroyed hidden, which took its renderable out of the layer.
    EXPECT_EQ(fades.RenderableCount(), 1u);
    EXPECT_TRUE(fades.Contains(&shown.Renderable()));

    // Nothing is drawn before the render thread has made the quad.
    m_context.Rewind();
    m_context.Reset();
    // TearDown() releases again after this, so ReleaseAll() has to accept a second call in a row.
    qzGpuResources::ReleaseAll();
    qzFade early(&fades, kBlack, qzFade::kModeHold, -1.0f);
    early.Tick(0.1f);
    early.Draw(fades, m_context);
    // Without the quad Draw() records nothing at all, not even the shader pair.
    EXPECT_TRUE(Codes(m_context).empty());
}

} // namespace
