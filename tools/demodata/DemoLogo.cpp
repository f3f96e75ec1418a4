#include "tools/demodata/DemoLogo.h"

#include <algorithm>
#include <cmath>

#include "tools/qzAnimBankWriter.h"

namespace {

constexpr float kHalf = kDemoLogoSize / 2.0f;
constexpr float kEmblemHalf = 44.0f; // half side of the rounded square
constexpr float kCornerRadius = 16.0f;
constexpr float kRim = 3.0f;

// Signed distance to the rounded square centred on the page (negative inside).
float EmblemDistance(float x, float y) {
    const float qx = std::fabs(x) - (kEmblemHalf - kCornerRadius);
    const float qy = std::fabs(y) - (kEmblemHalf - kCornerRadius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - kCornerRadius;
}

// Signed distance to a regular hexagon of inradius r with flat top and bottom.
float HexagonDistance(float x, float y, float r) {
    const float kx = -0.866025404f, ky = 0.5f, kz = 0.577350269f;
    float px = std::fabs(x), py = std::fabs(y);
    const float dot = 2.0f * std::min(kx * px + ky * py, 0.0f);
    px -= dot * kx;
    py -= dot * ky;
    px -= std::clamp(px, -kz * r, kz * r);
    py -= r;
    return std::sqrt(px * px + py * py) * (py < 0 ? -1.0f : 1.0f);
}

// Signed distance to an upward equilateral triangle of half side r, centred on the origin.
float TriangleDistance(float x, float y, float r) {
    const float k = 1.732050808f;
    float px = std::fabs(x) - r, py = y + r / k;
    if (px + k * py > 0) {
        const float nx = (px - k * py) / 2, ny = (-k * px - py) / 2;
        px = nx;
        py = ny;
    }
    px -= std::clamp(px, -2.0f * r, 0.0f);
    return -std::sqrt(px * px + py * py) * (py < 0 ? -1.0f : 1.0f);
}

// Coverage of a shape edge from its signed distance (one pixel of smoothing).
float Cover(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

uint32_t Pack(float r, float g, float b, float a) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Colour over colour, straight alpha.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
    void Over(float cr, float cg, float cb, float ca) {
        const float out = ca + a * (1 - ca);
        if (out <= 0) return;
        r = (cr * ca + r * a * (1 - ca)) / out;
        g = (cg * ca + g * a * (1 - ca)) / out;
        b = (cb * ca + b * a * (1 - ca)) / out;
        a = out;
    }
};

std::vector<uint32_t> DrawEmblem() {
    std::vector<uint32_t> pixels(kDemoLogoSize * kDemoLogoSize);
    for (uint32_t py = 0; py < kDemoLogoSize; ++py) {
        for (uint32_t px = 0; px < kDemoLogoSize; ++px) {
            const float x = px + 0.5f - kHalf, y = kHalf - (py + 0.5f);
            const float body = EmblemDistance(x, y);
            Rgba c;
            // Body: a slate-blue gradient, lighter at the top.
            const float t = (y + kEmblemHalf) / (2 * kEmblemHalf);
            c.Over(0.10f + 0.10f * t, 0.16f + 0.14f * t, 0.24f + 0.20f * t, Cover(body));
            // Rim just inside the edge.
            c.Over(0.78f, 0.86f, 0.92f, Cover(body) * Cover(-(body + kRim)));
            // The mark: a hexagon ring around an upward triangle.
            const float hex = std::fabs(HexagonDistance(x, y, 26.0f)) - 2.5f;
            c.Over(0.92f, 0.78f, 0.36f, Cover(hex));
            c.Over(0.96f, 0.90f, 0.70f, Cover(TriangleDistance(x, y, 13.0f)));
            pixels[py * kDemoLogoSize + px] = Pack(c.r, c.g, c.b, c.a);
        }
    }
    return pixels;
}

std::vector<uint32_t> DrawGlow(float strength) {
    std::vector<uint32_t> pixels(kDemoLogoSize * kDemoLogoSize);
    for (uint32_t py = 0; py < kDemoLogoSize; ++py) {
        for (uint32_t px = 0; px < kDemoLogoSize; ++px) {
            const float x = px + 0.5f - kHalf, y = kHalf - (py + 0.5f);
            const float d = std::max(EmblemDistance(x, y), 0.0f);
            const float a = strength * std::exp(-(d * d) / (2 * 7.0f * 7.0f));
            pixels[py * kDemoLogoSize + px] = Pack(1.0f, 0.82f, 0.45f, a);
        }
    }
    return pixels;
}

} // namespace

std::vector<uint8_t> MakeDemoLogoBank() {
    qzAnimBankSource source;
    source.pages.push_back(
        qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, kDemoLogoSize, kDemoLogoSize, DrawEmblem()));
    source.animations.push_back(qzAnimBankWriter::Animation("logo", {0}, 1.0f));
    return qzAnimBankWriter::Write(source);
}

std::vector<uint8_t> MakeDemoLogoGlowBank() {
    qzAnimBankSource source;
    for (float strength : {0.45f, 0.65f, 0.85f, 1.0f})
        source.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, kDemoLogoSize, kDemoLogoSize,
                                                               DrawGlow(strength)));
    source.animations.push_back(qzAnimBankWriter::Animation("glow", {0, 1, 2, 3, 2, 1}, 0.15f));
    return qzAnimBankWriter::Write(source);
}
