#include "tools/qzDemoJugs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_jugs {

namespace {

enum Ink : uint8_t {
    kEdge = kFirstInk,
    kClayDark,
    kClay,
    kClayLight,
    kBand,
    kBandLight,
    kGold,
    kGoldLight,
    kGlint,
    kMouth,
};
static_assert(kMouth == 15, "the jugs take the row's last ten inks");

// One size of jug: its drawn width and height, its glaze bands (heights as fractions from the foot),
// and whether gold dots are painted between them.
struct Look {
    double w, h;
    std::vector<double> bands;
    bool painted;
};
const Look kLooks[kJugs] = {
    {18, 22, {0.3, 0.55}, false}, // large
    {14, 17, {0.5}, false},       // medium
    {10, 12, {}, false},          // small
    {24, 28, {0.28, 0.62}, true}, // great
};

constexpr double kPi = 3.14159265358979323846;

// Half the jug's width at height t (0 the foot, 1 the lip): a round belly, a narrow neck, a flared lip.
double HalfWidth(const Look& look, double t) {
    const double half = look.w / 2;
    if (t < 0.8) return half * (0.55 + 0.45 * std::sin(kPi * t / 0.8));
    if (t < 0.9) return half * 0.32;
    return half * 0.45;
}

void DrawJug(qzPixelCanvas& c, const Look& look, uint32_t step) {
    const double cx = c.w / 2.0, foot = c.h, top = c.h - look.h;
    auto heightAt = [&](int32_t y) { return (foot - (y + 0.5)) / look.h; };
    auto inside = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= c.w || y >= c.h || y < top) return false;
        return std::fabs(x + 0.5 - cx) <= HalfWidth(look, heightAt(y));
    };
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
            if (!inside(x, y)) continue;
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (rim) {
                c.Put(x, y, kEdge);
                continue;
            }
            const double t = heightAt(y), dx = (x + 0.5 - cx) / HalfWidth(look, t);
            uint8_t ink = dx < -0.45 ? kClayLight : dx > 0.4 ? kClayDark : kClay;
            for (double band : look.bands)
                if (std::fabs(t - band) * look.h < 1.0) ink = dx < -0.45 ? kBandLight : kBand;
            if (look.painted && look.bands.size() == 2) {
                // Gold dots on the belly between the bands.
                const double mid = (look.bands[0] + look.bands[1]) / 2;
                if (std::fabs(t - mid) * look.h < 1.0 && (x + 1) % 4 == 0) ink = kGold;
            }
            c.Put(x, y, ink);
        }
    // The dark opening inside the lip.
    const int32_t lipRow = int32_t(top) + 1;
    const double lipHalf = HalfWidth(look, heightAt(lipRow));
    for (int32_t x = int32_t(cx - lipHalf) + 1; x < int32_t(std::ceil(cx + lipHalf)) - 1; ++x)
        if (inside(x, lipRow)) c.Put(x, lipRow, kMouth);
    if (look.painted) c.Put(int32_t(cx), lipRow + 2, kGoldLight);
    // The glint: a short bright stroke on the belly that runs from its left to its right.
    const double bellyY = foot - 0.45 * look.h, belly = HalfWidth(look, 0.4);
    const double gx = cx - belly * 0.6 + belly * 1.2 * step / (kFramesPerJug - 1);
    const int32_t length = std::max(2, int32_t(look.h / 6));
    for (int32_t i = 0; i < length; ++i) {
        const int32_t x = int32_t(gx), y = int32_t(bellyY) - length / 2 + i;
        if (inside(x - 1, y) && inside(x + 1, y)) c.Put(x, y, kGlint);
    }
}

const Look& LookOf(uint32_t frame) {
    return kLooks[std::min(frame / kFramesPerJug, kJugs - 1)];
}

} // namespace

Box FrameBox(uint32_t frame, uint32_t box) {
    const Look& look = LookOf(frame);
    const int16_t half = int16_t(std::ceil(look.w / 2)), height = int16_t(std::ceil(look.h));
    // The body a little inside the drawing; the hit box its whole width and up to a standing lash.
    if (box == 0) return Box{int16_t(-half + 2), int16_t(half - 2), int16_t(-height + 2), 0};
    return Box{int16_t(-half), half, int16_t(-std::max<int16_t>(height, kHitHeight)), 0};
}

std::vector<uint8_t> FramePixels(uint32_t frame) {
    if (frame >= kFrames) return {};
    qzPixelCanvas c(kSide, kSide);
    DrawJug(c, LookOf(frame), frame % kFramesPerJug);
    return c.pixels;
}

std::vector<uint8_t> MakeSheet() {
    qzSpriteSheetWriter writer(false);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        qzSpriteFrameSet set;
        qzSpriteTexture texture;
        texture.shape = 0, texture.size = 2; // 32 x 32
        texture.x = -int16_t(kSide / 2), texture.y = -int16_t(kSide);
        texture.pixels = FramePixels(frame);
        set.textures = {texture};
        set.bounds[0] = texture.x, set.bounds[1] = int16_t(kSide / 2);
        set.bounds[2] = texture.y, set.bounds[3] = 0;
        for (uint32_t b = 0; b < 2; ++b) SetFrameBox(set, b, FrameBox(frame, b));
        writer.Add(set);
    }
    return writer.Write();
}

void AddColors(std::vector<uint16_t>& master) {
    const size_t row = kPaletteRow * 16;
    if (master.size() < row + 16) return;
    auto set = [&](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        master[row + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kEdge, 56, 32, 24), set(kClayDark, 136, 72, 40), set(kClay, 184, 104, 56);
    set(kClayLight, 224, 152, 96), set(kBand, 40, 104, 136), set(kBandLight, 96, 168, 200);
    set(kGold, 216, 168, 48), set(kGoldLight, 255, 232, 144), set(kGlint, 255, 248, 232);
    set(kMouth, 24, 16, 16);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {{"jug.anm", MakeSheet()}};
}

} // namespace demo_jugs
