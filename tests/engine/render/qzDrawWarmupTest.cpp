// What a texture's sampling is to the draw warm-up: its device format, which sides are powers of two,
// whether it has more than one level, and its sampler words.
#include <gtest/gtest.h>

#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzTexture.h"

namespace draw_warmup_test {

using S = qzDrawSampling;
namespace gpu = sys::gpu;

TEST(DrawSampling, OfATextureTakesItsDeviceFormatShapeAndSamplerWords) {
    struct Case {
        uint32_t format, width, height, levels, address, filter;
        S expected;
    };
    constexpr uint8_t kBoth = S::kShape_WidthPow2 | S::kShape_HeightPow2;
    const Case cases[] = {
        // A sprite sheet's tile: 16-bit, square, one level, the plain words.
        {QZ_U16, 32, 32, 1, 0, 0, {uint32_t(gpu::Format::kA1R5G5B5), kBoth, 0, 0}},
        // A tile atlas, clamped and point-sampled.
        {QZ_U16, 128, 64, 1, 3, 1, {uint32_t(gpu::Format::kA1R5G5B5), kBoth, 3, 1}},
        // Widgets of any size: only the power-of-two sides count.
        {QZ_ARGB, 128, 300, 1, 2, 0, {uint32_t(gpu::Format::kA8R8G8B8), S::kShape_WidthPow2, 2, 0}},
        {QZ_ARGB, 300, 128, 1, 2, 0, {uint32_t(gpu::Format::kA8R8G8B8), S::kShape_HeightPow2, 2, 0}},
        {QZ_ARGB_SRGB, 300, 300, 1, 2, 0, {uint32_t(gpu::Format::kA8R8G8B8), 0, 2, 0}},
        // Levels 0 is the full chain; a single texel has one level whatever was asked.
        {QZ_DXT5, 64, 64, 0, 1, 2, {uint32_t(gpu::Format::kDxt5), kBoth | S::kShape_Mipped, 1, 2}},
        {QZ_DXT1,
         64,
         48,
         3,
         1,
         2,
         {uint32_t(gpu::Format::kDxt1), S::kShape_WidthPow2 | S::kShape_Mipped, 1, 2}},
        {QZ_ARGB, 1, 1, 0, 0, 0, {uint32_t(gpu::Format::kA8R8G8B8), kBoth, 0, 0}},
        // An unknown format samples whatever the device holds.
        {kTextureFormatCount, 4, 4, 1, 0, 0, {0, kBoth, 0, 0}},
    };
    for (const Case& c : cases) {
        qzTexture texture;
        texture.format = c.format, texture.width = c.width, texture.height = c.height;
        texture.levels = c.levels;
        texture.samplerWords[0] = c.address, texture.samplerWords[1] = c.filter;
        const S got = S::Of(texture);
        EXPECT_EQ(got.format, c.expected.format) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(got.shape, c.expected.shape) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(got.address, c.expected.address) << c.format;
        EXPECT_EQ(got.filter, c.expected.filter) << c.format;
    }
}

} // namespace draw_warmup_test
