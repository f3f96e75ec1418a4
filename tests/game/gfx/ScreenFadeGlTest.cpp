// The screen fade on the real OpenGL device (SDL's offscreen driver over Mesa): its quad covers the
// whole view, darkening or lightening every pixel by screen 0's level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/support/SpriteBatchGlSupport.h"

namespace {

using namespace batch_gl_test;

class ScreenFadeGl : public BatchGlFrameWorld {};

// The background blended with the quad's colour at its level's alpha, channel by channel.
uint32_t Blend(uint32_t background, int32_t brightness) {
    const uint32_t quad = ScreenFade::QuadColor(brightness);
    const uint32_t alpha = quad >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const uint32_t b = (background >> shift) & 0xFF, q = (quad >> shift) & 0xFF;
        out |= ((q * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

TEST_F(ScreenFadeGl, TheQuadCoversTheWholeViewInTheLevelsColour) {
    const struct {
        int32_t brightness0, brightness1;
        const char* what;
    } cases[] = {
        {-16, 0, "black"},
        {16, 0, "white"},
        {-8, 0, "half dark"},
        {0, -16, "screen 1 is never drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenFade::Get().brightness[0] = c.brightness0;
        ScreenFade::Get().brightness[1] = c.brightness1;
        const std::vector<uint32_t> pixels = RecordAndExecute();
        ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
        const uint32_t want = Blend(kBackground, c.brightness0);
        // Every pixel of the window, its corners and edges among them.
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t got = pixels[i] | 0xFF000000u;
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) <= 2;
            if (!near && wrong++ < 4)
                ADD_FAILURE() << std::hex << "pixel " << std::dec << i % kWidth << ", " << i / kWidth
                              << std::hex << ": 0x" << got << " not 0x" << want;
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
