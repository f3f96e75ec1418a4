/*
 * Draws the demo's widget pictures in memory as ARGB pixels and has qzTextureWriter turn each into
 * texture bytes. Files builds the set anew on each call and pairs every picture with its file
 * name.
 */
#include "tools/qzDemoWidgets.h"

#include <algorithm>
#include <cmath>

#include "engine/render/qzTexture.h"
#include "tools/qzTextureWriter.h"

namespace demo_widgets {

namespace {

std::vector<uint8_t> Solid(uint32_t width, uint32_t height, uint32_t argb) {
    return qzTextureWriter::WritePicture(QZ_ARGB, width, height,
                                         std::vector<uint32_t>(size_t(width) * height, argb));
}

// A dark plate with rounded corners and a gold rim.
std::vector<uint8_t> BannerFrame() {
    constexpr double kRadius = 12.0, kRim = 3.0;
    std::vector<uint32_t> argb(size_t(kBannerWidth) * kBannerHeight, 0);
    for (uint32_t y = 0; y < kBannerHeight; ++y)
        for (uint32_t x = 0; x < kBannerWidth; ++x) {
            // The centre is the pixel clamped to the plate shrunk by the radius, so d is 0 in the
            // middle and only bends into an arc at the corners. Pixel (0, 0) clamps to (12, 12),
            // giving d of about 17, and stays transparent; (0, 30) has d 12 and becomes rim.
            const double cx = std::clamp(double(x), kRadius, kBannerWidth - 1 - kRadius);
            const double cy = std::clamp(double(y), kRadius, kBannerHeight - 1 - kRadius);
            const double d = std::hypot(x - cx, y - cy);
            if (d > kRadius) continue;
            const bool rim = d > kRadius - kRim || x < kRim || y < kRim || x >= kBannerWidth - kRim ||
                             y >= kBannerHeight - kRim;
            argb[size_t(y) * kBannerWidth + x] = rim ? kBannerRim : kBannerInside;
        }
    return qzTextureWriter::WritePicture(QZ_ARGB, kBannerWidth, kBannerHeight, argb);
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {
        {"black_bar.tex", Solid(kBarWidth, kBarHeight, 0xFF000000u)},
        {"black_bar_horizontal.tex", Solid(kBarHeight, kBarWidth, 0xFF000000u)},
        {"achievement_banner_2x.tex", BannerFrame()},
    };
}

} // namespace demo_widgets
