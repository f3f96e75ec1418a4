#include "tools/qzDemoUiBanks.h"

#include <algorithm>
#include <cmath>

#include "tools/qzAnimBankWriter.h"

namespace {

uint32_t Pack(float r, float g, float b, float a) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Signed distance to a rounded rectangle of half sizes hx, hy centred on the origin.
float RoundedBox(float x, float y, float hx, float hy, float radius) {
    const float qx = std::fabs(x) - (hx - radius), qy = std::fabs(y) - (hy - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

struct Look {
    float fill[3];
    float rim[3];
};

// How much darker a panel's fill is at its bottom than at its top.
constexpr float kShadeDrop = 0.25f;
// The message box's panel at rest: a dark plum, of a hue apart from the menus' navy backdrops so that a
// box stands out over them, and dark under its white words.
constexpr Look kPanelResting = {{0.22f, 0.13f, 0.22f}, {0.62f, 0.70f, 0.86f}};

// A rounded panel filling a width x height picture: a rim of rimWidth pixels around the fill.
std::vector<uint32_t> Panel(uint32_t width, uint32_t height, float radius, float rimWidth, const Look& look) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    const float hx = width / 2.0f - 1.0f, hy = height / 2.0f - 1.0f;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const float px = x + 0.5f - width / 2.0f, py = y + 0.5f - height / 2.0f;
            const float d = RoundedBox(px, py, hx, hy, radius);
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            const float inner = std::clamp(0.5f - (d + rimWidth), 0.0f, 1.0f);
            // A soft vertical shade makes the fill read as a surface.
            const float shade = 1.0f - kShadeDrop * (float(y) / float(height));
            float c[3];
            for (int k = 0; k < 3; ++k) c[k] = look.rim[k] + (look.fill[k] * shade - look.rim[k]) * inner;
            pixels[size_t(y) * width + x] = Pack(c[0], c[1], c[2], cover);
        }
    }
    return pixels;
}

qzAnimAnimationSource Shows(const char* name, uint32_t page, const qzAnimNamedSetSource& named) {
    qzAnimAnimationSource animation = qzAnimBankWriter::Animation(name, {page}, 1.0f);
    animation.frames[0].named = named;
    return animation;
}

} // namespace

std::vector<uint8_t> MakeDemoPanelBank() {
    const uint32_t w = kDemoPanelWidth, h = kDemoPanelHeight, b = kDemoPanelBorder;
    const float texel = float(kDemoPanelTexel);
    const Look lit = {{0.20f, 0.32f, 0.55f}, {1.00f, 0.86f, 0.40f}};
    const qzAnimNamedSetSource named = {
        AnimNamedBox("9slice", 0, 0, float(w - 2 * b), float(h - 2 * b)),
        AnimNamedBox("world_collision", 0, 0, float(w) * texel, float(h) * texel)};
    // Corners of 20 natural pixels' radius, a rim of 4 (6 lit).
    qzAnimBankSource source;
    source.pages.push_back(qzAnimBankWriter::PageOfPicture(
        kAnimImage_Argb, w, h, Panel(w, h, 20.0f / texel, 4.0f / texel, kPanelResting)));
    source.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, w, h,
                                                           Panel(w, h, 20.0f / texel, 6.0f / texel, lit)));
    source.animations = {Shows("default", 0, named), Shows("selected", 1, named)};
    return qzAnimBankWriter::Write(source);
}

uint32_t DemoPanelMiddleFill() {
    const float shade = 1.0f - kShadeDrop / 2.0f;
    const float* fill = kPanelResting.fill;
    return Pack(fill[0] * shade, fill[1] * shade, fill[2] * shade, 1.0f);
}

uint32_t DemoPanelRim() {
    const float* rim = kPanelResting.rim;
    return Pack(rim[0], rim[1], rim[2], 1.0f);
}

std::vector<uint8_t> MakeDemoSliderTrackBank() {
    const Look look = {{0.18f, 0.20f, 0.26f}, {0.55f, 0.60f, 0.70f}};
    qzAnimBankSource source;
    source.pages.push_back(
        qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 128, 32, Panel(128, 32, 12.0f, 3.0f, look)));
    source.animations = {Shows(
        "default", 0, {AnimNamedBox("9slice", 0, 0, 96, 8), AnimNamedBox("world_collision", 0, 0, 128, 32)})};
    return qzAnimBankWriter::Write(source);
}

std::vector<uint8_t> MakeDemoSliderThumbBank() {
    const Look look = {{0.85f, 0.78f, 0.45f}, {1.0f, 1.0f, 1.0f}};
    // The focused slider's thumb: orange in a thicker white rim.
    const Look lit = {{1.0f, 0.55f, 0.15f}, {1.0f, 1.0f, 1.0f}};
    const qzAnimNamedSetSource named = {AnimNamedCircle("world_collision", 0, 0, 16)};
    qzAnimBankSource source;
    source.pages.push_back(
        qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 32, 32, Panel(32, 32, 15.0f, 3.0f, look)));
    source.pages.push_back(
        qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 32, 32, Panel(32, 32, 15.0f, 5.0f, lit)));
    source.animations = {Shows("default", 0, named), Shows("selected", 1, named)};
    return qzAnimBankWriter::Write(source);
}
