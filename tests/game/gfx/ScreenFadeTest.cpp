/*
 * Checks a fade's brightness levels against their integer formula, then the draw that turns a
 * level into a full-screen quad. Starting a fade loads a screen's mode and frame count; each
 * update derives the brightness from the remaining count and then lowers it, and the mode goes
 * idle after the update that finds the count at 0. Update advances both screens, but not without
 * focus or while the engine is suspended. The draw tests publish a fake device, record into a
 * context and walk its command records.
 */
#include <gtest/gtest.h>

#include <vector>

#include <cstring>

#include "engine/app/qzPlatform.h"
#include "engine/platform/GameSuspend.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderCommands.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// The brightness after each update until the fade has gone idle, plus one more update.
std::vector<int> RunFade(ScreenFade& fade, int screen) {
    std::vector<int> levels;
    // The cap of 100 updates ends the loop if a fade fails to go idle; the longest one here needs
    // 31. A capped run then shows as a wrong length instead of a hang.
    for (int i = 0; i < 100 && fade.IsRunning(screen); ++i) {
        fade.UpdateScreen(screen);
        levels.push_back(fade.brightness[screen]);
    }
    fade.UpdateScreen(screen);
    levels.push_back(fade.brightness[screen]);
    return levels;
}

// Restates the level formula apart from ScreenFade for modes 0 to 5. The part left falls from 16
// by integer division: with 7 frames, r = 6 gives 16 * 6 / 7 = 13, so mode 0 is at -3, mode 1 at
// -13, mode 4 at 3 and mode 5 at 13.
std::vector<int> Expected(int mode, int frames) {
    std::vector<int> levels;
    for (int r = frames; r > 0; --r) {
        const int part = 16 * r / frames;
        switch (mode) {
        case 0:
        case 2:
            levels.push_back(part - 16);
            break;
        case 1:
        case 3:
            levels.push_back(-part);
            break;
        case 4:
            levels.push_back(16 - part);
            break;
        default:
            levels.push_back(part);
            break;
        }
    }
    const int end = (mode == 0 || mode == 2) ? -16 : mode == 4 ? 16 : 0;
    levels.push_back(end); // the update at r = 0
    levels.push_back(end); // idle afterwards
    return levels;
}

TEST(ScreenFade, ThirtyFrameFadeToBlackFrameByFrame) {
    ScreenFade fade;
    fade.Start(0, ScreenFade::kMode_ToBlack, 30, 0);
    // 16 * r / 30 - 16 for r = 30, 29, ...: the level moves about every other frame.
    const std::vector<int> want = {0, -1, -2, -2, -3, -3, -4, -4, -5};
    const std::vector<int> got = RunFade(fade, 0);
    ASSERT_EQ(got.size(), 32u); // 30 frames take 31 updates
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 9), want);
    // Division truncates 16 * 2 / 30 to 1 and 16 * 1 / 30 to 0, so the end level is reached one
    // update before the count runs out.
    EXPECT_EQ(got[28], -15); // r = 2
    EXPECT_EQ(got[29], -16); // r = 1
    EXPECT_EQ(got[30], -16); // r = 0: end level, idle
    EXPECT_EQ(fade.mode[0], ScreenFade::kMode_Idle);
    EXPECT_EQ(got[31], -16); // stays black until a fade from black starts
}

TEST(ScreenFade, ThirtyFrameFadeFromBlackFrameByFrame) {
    ScreenFade fade;
    fade.Start(0, ScreenFade::kMode_FromBlack, 30, -16);
    const std::vector<int> got = RunFade(fade, 0);
    ASSERT_EQ(got.size(), 32u);
    EXPECT_EQ(got[0], -16);
    EXPECT_EQ(got[1], -15);
    EXPECT_EQ(got[28], -1); // r = 2
    EXPECT_EQ(got[29], 0);  // r = 1
    EXPECT_EQ(got[30], 0);
    EXPECT_EQ(fade.mode[0], ScreenFade::kMode_Idle);
}

TEST(ScreenFade, EveryModeOnBothScreensFollowsItsFormula) {
    for (int mode = 0; mode <= 5; ++mode) {
        for (int frames : {1, 7, 30}) {
            ScreenFade fade;
            fade.StartBoth(mode, static_cast<uint16_t>(frames), 0);
            EXPECT_EQ(RunFade(fade, 0), Expected(mode, frames)) << "mode " << mode << " frames " << frames;
            // Screen 0 has already finished, yet screen 1 still yields its whole sequence:
            // UpdateScreen advances just the screen it is given.
            EXPECT_EQ(RunFade(fade, 1), Expected(mode, frames)) << "mode " << mode << " frames " << frames;
        }
    }
}

TEST(ScreenFade, BothScreensAdvanceTogetherOnUpdate) {
    ScreenFade fade;
    fade.StartBoth(ScreenFade::kMode_ToWhite, 30, 0);
    fade.Update();
    fade.Update();
    EXPECT_EQ(fade.brightness[0], 1); // 16 - 16 * 29 / 30
    EXPECT_EQ(fade.brightness[1], 1);
    EXPECT_EQ(fade.remaining[0], 28);
    EXPECT_EQ(fade.remaining[1], 28);
}

TEST(ScreenFade, ZeroFrameFadeEndsAtOnceAtItsEndLevel) {
    ScreenFade fade;
    // With a total of 0 the formula would divide by zero, so the first update has to go straight
    // to the end level and idle.
    fade.Start(0, ScreenFade::kMode_ToWhite, 0, 0);
    fade.Start(1, ScreenFade::kMode_ToBlack, 0, 0);
    fade.Update();
    EXPECT_EQ(fade.brightness[0], 16);
    EXPECT_EQ(fade.brightness[1], -16);
    EXPECT_FALSE(fade.IsRunning(0));
    EXPECT_FALSE(fade.IsRunning(1));
}

TEST(ScreenFade, ARemainingCountAboveTheTotalStaysInRange) {
    ScreenFade fade;
    fade.Start(0, ScreenFade::kMode_FromBlack, 10, -16);
    // Unclamped, 16 * 40 / 10 would be 64 and the level -64. The level has to stop at -16 while
    // the count still goes down by one.
    fade.remaining[0] = 40;
    fade.UpdateScreen(0);
    EXPECT_EQ(fade.brightness[0], -16);
    EXPECT_EQ(fade.remaining[0], 39);
}

TEST(ScreenFade, DoesNotAdvanceWithoutFocusOrWhileSuspended) {
    ScreenFade fade;
    // The last argument is the level held until the first update, which is why the blocked updates
    // below still find -16.
    fade.StartBoth(ScreenFade::kMode_FromBlack, 30, -16);

    SetWindowHasFocus(false);
    fade.Update();
    // Focus is restored before the checks because it is process-wide and later tests would inherit
    // it.
    SetWindowHasFocus(true);
    EXPECT_EQ(fade.remaining[0], 30);
    EXPECT_EQ(fade.brightness[0], -16);

    SetEngineSuspendFlag(0, true);
    fade.Update();
    ClearEngineSuspendFlags();
    EXPECT_EQ(fade.remaining[0], 30);

    fade.Update();
    EXPECT_EQ(fade.remaining[0], 29);
    EXPECT_EQ(fade.remaining[1], 29);
}

TEST(ScreenFade, IdleModesAndUnknownModesDoNothing) {
    ScreenFade fade;
    fade.brightness[0] = -16;
    fade.UpdateScreen(0);
    EXPECT_EQ(fade.brightness[0], -16);
    fade.mode[1] = 9;
    fade.remaining[1] = 5;
    fade.total[1] = 5;
    fade.UpdateScreen(1);
    EXPECT_EQ(fade.remaining[1], 5);
}

TEST(ScreenFade, StartOnAMissingScreenLogsAPanicLine) {
    LogCapture log;
    ScreenFade fade;
    fade.Start(2, ScreenFade::kMode_ToBlack, 30, 0);
    EXPECT_TRUE(log.Contains("Panicf screen fade on screen 2"));
    EXPECT_FALSE(fade.IsRunning(0));
    EXPECT_FALSE(fade.IsRunning(1));
}

TEST(ScreenFade, QuadColourFollowsTheBrightness) {
    // The sign picks black or white and the size gives the alpha, size * 255 / 16 truncated: 8
    // gives 127.5, so 0x7F, and 1 gives 15.9, so 0x0F. Sizes past 16 are held at 0xFF.
    const struct {
        int32_t brightness;
        uint32_t color;
    } cases[] = {
        {0, 0x00000000u}, {-8, 0x7F000000u}, {16, 0xFFFFFFFFu}, {-16, 0xFF000000u},
        {1, 0x0FFFFFFFu}, {-1, 0x0F000000u}, {8, 0x7FFFFFFFu},  {40, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreenFade::QuadColor(c.brightness), c.color) << c.brightness;
}

struct FadeRecord {
    uint32_t code;
    // Points into the context's buffer, so it goes stale once the context is rewound and recorded
    // again.
    const uint8_t* at;
};

std::vector<FadeRecord> FadeRecords(const qzRenderContext& context) {
    std::vector<FadeRecord> records;
    const uint8_t* at = context.Start();
    while (at < context.Cursor()) {
        const uint32_t size = qzCommandRecordSize(at, static_cast<uint32_t>(context.Cursor() - at));
        // A size of 0 means no readable record; going on would leave the position unchanged and
        // loop for ever.
        if (size == 0) break;
        uint32_t code;
        memcpy(&code, at, 4);
        records.push_back({code, at});
        at += size;
    }
    return records;
}

class ScreenFadeDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        qzTransformStack::Reset();
        m_context.Rewind();
        m_context.Reset();
    }
    void TearDown() override {
        // The quad is given up and both release lists are run while the device is still published.
        // The lists outlive the test, so they are rewound as well.
        m_fade.ReleaseQuad();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        m_rd.device.Unpublish();
    }

    render_test::FakeRenderDevice m_rd;
    qzRenderContext m_context{0x10000};
    SpriteBatchRenderer m_batch;
    ScreenFade m_fade;
};

TEST_F(ScreenFadeDrawTest, HalfDarkScreenDrawsABlackQuadOfAlpha127) {
    m_fade.brightness[0] = -8;
    // Any colour but white serves here, so that the check after the draw can tell that Draw put
    // white back.
    m_batch.SetCurrentColor(0x12345678u);
    const int depth = qzTransformStack::Depth(0);
    m_fade.Draw(m_batch, m_context);

    ASSERT_NE(m_fade.quad, nullptr);
    EXPECT_EQ(m_fade.quad->vertexCount, 4u);
    const std::vector<FadeRecord> records = FadeRecords(m_context);
    bool setQuad = false, colour = false, drawn = false;
    for (const FadeRecord& r : records) {
        if (r.code == kCmd_SetVertexBuffer) {
            setQuad = reinterpret_cast<const qzCmdVertexBuffer*>(r.at)->buffer == m_fade.quad;
        } else if (r.code == kCmd_VertexConstants) {
            const auto* c = reinterpret_cast<const qzCmdConstants*>(r.at);
            // Register 8 holds the colour and may lie inside a longer block: in a record with
            // first 4 and count 5 its value starts four registers after the header.
            if (c->first <= 8 && 8 < c->first + c->count) {
                float v[4];
                memcpy(v, r.at + sizeof(qzCmdConstants) + (8 - c->first) * kConstantRegisterBytes, sizeof v);
                EXPECT_FLOAT_EQ(v[0], 0.0f);
                EXPECT_FLOAT_EQ(v[1], 0.0f);
                EXPECT_FLOAT_EQ(v[2], 0.0f);
                EXPECT_FLOAT_EQ(v[3], 127.0f / 255.0f);
                colour = true;
            }
        } else if (r.code == kCmd_Draw) {
            const auto* d = reinterpret_cast<const qzCmdDraw*>(r.at);
            EXPECT_EQ(d->primitiveType, static_cast<uint32_t>(sys::gpu::PrimitiveType::kTriangleStrip));
            EXPECT_EQ(d->startVertex, 0u);
            EXPECT_EQ(d->primitiveCount, 2u);
            EXPECT_TRUE(setQuad) << "the quad is set before the draw";
            EXPECT_TRUE(colour) << "the colour is sent before the draw";
            drawn = true;
        }
    }
    EXPECT_TRUE(drawn);
    EXPECT_EQ(m_batch.CurrentColor(), 0xFFFFFFFFu);
    EXPECT_EQ(qzTransformStack::Depth(0), depth);
}

TEST_F(ScreenFadeDrawTest, QuadSpansTheBackBufferDownwardsFromTheOrigin) {
    m_fade.brightness[0] = 16;
    m_fade.Draw(m_batch, m_context);
    ASSERT_NE(m_fade.quad, nullptr);
    ASSERT_NE(m_fade.quad->deviceBuffer, nullptr);
    void* data = nullptr;
    ASSERT_FALSE(sys::gpu::Failed(m_fade.quad->deviceBuffer->Lock(0, 0, &data, sys::gpu::lock::kReadOnly)));
    // Six 4-byte words a vertex: x, y, z, u, v and a packed colour. The strip goes top left,
    // bottom left, top right, bottom right, with y negative because the quad hangs down from the
    // origin.
    float v[4][6];
    memcpy(v, data, sizeof v);
    m_fade.quad->deviceBuffer->Unlock();
    const float w = static_cast<float>(m_rd.device.backBufferWidth);
    const float h = static_cast<float>(m_rd.device.backBufferHeight);
    const float want[4][5] = {{0, 0, 0, 0, 0}, {0, -h, 0, 0, 1}, {w, 0, 0, 1, 0}, {w, -h, 0, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(v[i][k], want[i][k]) << i << "," << k;
        uint32_t colour;
        memcpy(&colour, &v[i][5], 4);
        EXPECT_EQ(colour, 0xFFFFFFFFu);
    }
}

TEST_F(ScreenFadeDrawTest, NormalBrightnessAndTheSecondScreenDrawNothing) {
    // Draw goes by screen 0, whose level is still 0, so a black screen 1 adds no records.
    m_fade.brightness[1] = -16;
    m_fade.Draw(m_batch, m_context);
    EXPECT_NE(m_fade.quad, nullptr); // made on the first draw all the same
    EXPECT_EQ(m_context.Used(), 0u);
}

} // namespace
