#include "tools/qzDemoPickups.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_pickups {

namespace {

enum Ink : uint8_t {
    // Row 5, as the effects colour it: water blues, flame red, the bone's shade, the heart's reds, white.
    kWaterLight = 2,
    kDrop = 3,
    kDropLight = 4,
    kDropDeep = 5,
    kFlameRed = 8,
    kBoneShade = 12,
    kHeart = 13,
    kHeartLight = 14,
    kSparkWhite = 15,
    // Row 6 after the rock's three inks: a dark edge, then green, violet and gold, and white.
    kGemEdge = 4,
    kGreenDark = 5,
    kGreen = 6,
    kGreenLight = 7,
    kVioletDark = 8,
    kViolet = 9,
    kVioletLight = 10,
    kGoldDark = 11,
    kGold = 12,
    kGoldLight = 13,
    kGemWhite = 15,
    // Row 7: the flask.
    kFlaskEdge = 1,
    kGlass = 2,
    kCork = 3,
    kPotionDark = 4,
    kPotion = 5,
    kPotionLight = 6,
    kFlaskGlint = 7,
    // Row 15 after the flame splash's four inks: the hourglass and the digits.
    kTimeEdge = 5,
    kWood = 6,
    kTimeGlass = 7,
    kSand = 8,
    kPlus = kDigitsInk,
    kTimeWhite = 10,
};

struct GemInks {
    uint8_t edge, dark, body, light, glint;
};
constexpr GemInks kGemInks[kGemColours] = {
    {kBoneShade, kDropDeep, kDrop, kDropLight, kSparkWhite},   // 0: blue
    {kGemEdge, kGreenDark, kGreen, kGreenLight, kGemWhite},    // 1: green
    {kGemEdge, kVioletDark, kViolet, kVioletLight, kGemWhite}, // 2: violet
    {kBoneShade, kFlameRed, kHeart, kHeartLight, kSparkWhite}, // 3: red
    {kGemEdge, kGoldDark, kGold, kGoldLight, kGemWhite},       // 4: gold
};

const std::vector<SheetInfo> kSheets = {
    {"gem_lg.anm", kGemFrames, 16, 16, false},
    {"gem_med.anm", kGemFrames, 16, 16, false},
    {"gem_sm.anm", kGemFrames, 8, 8, false},
    {"health_pickup.anm", kLargeHeartFrames + kSmallHeartFrames, 16, 16, false},
    {"magic.anm", kFlaskFrames, 16, 16, false},
    {"timeincrease_lg.an4", kHourglassFrames, 16, 16, false},
    {"timeincrease_sm.an4", kHourglassFrames, 16, 16, false},
    {"digits_time_increase.an4", 2, 16, 8, true},
};

constexpr double kPi = 3.14159265358979323846;

using Canvas = qzPixelCanvas;
using Inside = std::function<bool(int32_t x, int32_t y)>;

// Fills the pixels inside a shape, its rim (a pixel beside one outside) with edge.
void FillOutlined(Canvas& c, const Inside& inside, uint8_t edge,
                  const std::function<uint8_t(int32_t, int32_t)>& ink) {
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
            if (!inside(x, y)) continue;
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            c.Put(x, y, rim ? edge : ink(x, y));
        }
}

// A cut gem of width w and height h standing on the canvas's bottom row, centred: a crown over a third
// of its height, the pavilion narrowing to a point below. Frame 0 rests; frames 1-4 a glint crosses it
// from upper left to lower right.
void DrawGem(Canvas& c, double w, double h, const GemInks& inks, uint32_t step) {
    const double cx = c.w / 2.0, top = c.h - h, crown = std::max(2.0, std::round(h / 3.0));
    auto halfWidth = [&](double row) {
        if (row < crown) return w / 4 + (w / 4) * (row + 0.5) / crown;
        return std::max(1.0, (w / 2) * (h - row - 0.5) / (h - crown));
    };
    auto inside = [&](int32_t x, int32_t y) {
        const double row = y - top;
        if (row < 0 || row >= h || x < 0 || x >= c.w) return false;
        return std::fabs(x + 0.5 - cx) <= halfWidth(row);
    };
    FillOutlined(c, inside, inks.edge, [&](int32_t x, int32_t y) {
        const double row = y - top, dx = x + 0.5 - cx, third = halfWidth(row) / 3;
        if (row < crown) return dx < -third ? inks.light : dx > third ? inks.dark : inks.body;
        if (int32_t(row) == int32_t(crown)) return inks.light; // the girdle catches the light
        return dx < 0 ? inks.body : inks.dark;
    });
    if (step == 0) {
        c.Put(int32_t(cx - w / 4), int32_t(top + 1), inks.glint);
        return;
    }
    // The glint: a short bright stroke across the gem that moves from its left to its right.
    const double gx = cx - w / 2 + w * (0.1 + 0.8 * (step - 1) / 3.0), gy = top + crown;
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
            if (!inside(x, y)) continue;
            const double px = x + 0.5 - gx, py = y + 0.5 - gy;
            const double across = std::fabs(px + py) / std::sqrt(2.0);
            const double along = std::fabs(px - py) / std::sqrt(2.0);
            if (along > h / 3) continue;
            if (across < 0.75)
                c.Put(x, y, inks.glint);
            else if (across < 1.5)
                c.Put(x, y, inks.light);
        }
}

// Moves the drawing down until its lowest pixel is on the canvas's bottom row.
void SettleOnBottom(Canvas& c) {
    int32_t lowest = -1;
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x)
            if (c.pixels[size_t(y * c.w + x)]) lowest = y;
    const int32_t shift = c.h - 1 - lowest;
    if (lowest < 0 || shift == 0) return;
    for (int32_t y = c.h - 1; y >= 0; --y)
        for (int32_t x = 0; x < c.w; ++x)
            c.pixels[size_t(y * c.w + x)] = y >= shift ? c.pixels[size_t((y - shift) * c.w + x)] : 0;
}

// A heart w wide (negative: seen from behind) and h high, standing on the canvas's bottom row.
void DrawHeart(Canvas& c, double w, double h, bool back) {
    const double cx = c.w / 2.0, cy = c.h - 0.3 - h / 2.0;
    auto inside = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= c.w || y >= c.h) return false;
        // (u² + v² - 1)³ - u² v³ <= 0 spans u in ±1.14 and v from -1 to 1.25.
        const double u = (x + 0.5 - cx) / (w / 2) * 1.14;
        const double v = (cy - (y + 0.5)) / (h / 2) * 1.125 + 0.125;
        const double a = u * u + v * v - 1;
        return a * a * a - u * u * v * v * v <= 0;
    };
    FillOutlined(c, inside, kBoneShade, [&](int32_t x, int32_t y) {
        if (back) return kFlameRed;
        const double dx = x + 0.5 - cx, dy = y + 0.5 - (c.h - h);
        return dx < -w / 6 && dy < h / 2 ? kHeartLight : kHeart;
    });
    if (!back && w >= 6) c.Put(int32_t(cx - w / 4), int32_t(c.h - h + h / 4), kSparkWhite);
    SettleOnBottom(c);
}

// A flask of body radius r standing on the bottom row: a round belly, a neck and a cork, the liquid's
// surface a little tilted and a bubble in it.
void DrawFlask(Canvas& c, double r) {
    const double cx = c.w / 2.0, cy = c.h - r;
    const double neckHalf = std::max(1.0, r / 2.5), neckTop = cy - r - r * 0.7;
    auto inside = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= c.w || y >= c.h) return false;
        const double px = x + 0.5, py = y + 0.5;
        if (std::hypot(px - cx, py - cy) <= r) return true;
        return std::fabs(px - cx) <= neckHalf && py >= neckTop && py <= cy;
    };
    const double surface = cy - r * 0.2;
    FillOutlined(c, inside, kFlaskEdge, [&](int32_t x, int32_t y) {
        const double px = x + 0.5, py = y + 0.5;
        if (py < surface + 0.25 * (px - cx)) return kGlass;
        return px - cx > r / 2 ? kPotionDark : kPotion;
    });
    for (int32_t x = int32_t(cx - neckHalf); x < int32_t(std::ceil(cx + neckHalf)); ++x)
        for (int32_t y = int32_t(neckTop) - 2; y < int32_t(neckTop); ++y) c.Put(x, y, kCork);
    const double bubbleY = cy + r * 0.3;
    c.Put(int32_t(cx - r / 3), int32_t(bubbleY), kPotionLight);
    c.Put(int32_t(cx - r / 2), int32_t(cy - r / 3), kFlaskGlint);
}

// An hourglass of width w and height h standing on the bottom row, with a plus beside it; its sand runs
// down over the steps.
void DrawHourglass(Canvas& c, double w, double h, uint32_t step) {
    const int32_t left = int32_t((c.w - w) / 2), right = int32_t(left + w) - 1;
    const int32_t bottom = c.h - 1, top = int32_t(c.h - h);
    const double mid = (top + bottom) / 2.0;
    for (int32_t x = left; x <= right; ++x) c.Put(x, top, kWood), c.Put(x, bottom, kWood);
    const double cx = (left + right) / 2.0;
    for (int32_t y = top + 1; y < bottom; ++y) {
        const double half = std::max(0.6, (w / 2 - 1) * std::fabs(y - mid) / (mid - top - 1));
        const bool upper = y < mid;
        // The upper bulb empties from the top, the lower fills from the bottom.
        const double upperSand = top + 1 + (mid - top - 1) * (0.3 + 0.15 * step);
        const double lowerSand = bottom - (bottom - mid) * (0.2 + 0.15 * step);
        for (int32_t x = left + 1; x < right; ++x) {
            const double dx = std::fabs(x + 0.5 - (cx + 0.5));
            if (dx > half + 0.5) continue;
            const bool rim = dx > half - 0.5;
            const bool sand = upper ? y >= upperSand : y >= lowerSand;
            c.Put(x, y, rim ? kTimeEdge : sand ? kSand : kTimeGlass);
        }
    }
    // The falling grain in the neck.
    c.Put(int32_t(cx + 0.5), int32_t(mid) + 1 + int32_t(step % 2), kSand);
    c.Put(int32_t(cx - w / 4), top + 2, kTimeWhite);
    // The plus at the top right: more time.
    const int32_t px = c.w - 3, py = 2;
    c.Put(px, py - 1, kPlus), c.Put(px, py + 1, kPlus);
    for (int32_t dx = -1; dx <= 1; ++dx) c.Put(px + dx, py, kPlus);
}

// 3 x 5 pixel glyphs, rows top first, bit 2 the left column.
const uint8_t* Glyph(char ch) {
    static const uint8_t kPlusGlyph[5] = {0b000, 0b010, 0b111, 0b010, 0b000};
    static const uint8_t kZero[5] = {0b111, 0b101, 0b101, 0b101, 0b111};
    static const uint8_t kOne[5] = {0b010, 0b110, 0b010, 0b010, 0b111};
    static const uint8_t kTwo[5] = {0b111, 0b001, 0b111, 0b100, 0b111};
    return ch == '+' ? kPlusGlyph : ch == '0' ? kZero : ch == '1' ? kOne : kTwo;
}

// The text in glyphs one pixel apart, edged all round, in the middle of the canvas.
void DrawDigits(Canvas& c, const char* text) {
    const int32_t n = int32_t(std::char_traits<char>::length(text));
    const int32_t width = 4 * n - 1, left = (c.w - width) / 2, top = (c.h - 5) / 2;
    Canvas ink(uint32_t(c.w), uint32_t(c.h));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t row = 0; row < 5; ++row)
            for (int32_t col = 0; col < 3; ++col)
                if (Glyph(text[i])[row] >> (2 - col) & 1) ink.Put(left + 4 * i + col, top + row, kPlus);
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
            if (ink.pixels[size_t(y * c.w + x)]) continue;
            bool near = false;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    near = near ||
                           (nx >= 0 && ny >= 0 && nx < c.w && ny < c.h && ink.pixels[size_t(ny * c.w + nx)]);
                }
            if (near) c.Put(x, y, kTimeEdge);
        }
    for (size_t i = 0; i < ink.pixels.size(); ++i)
        if (ink.pixels[i]) c.pixels[i] = ink.pixels[i];
}

// The drawn size of a sheet's picture in a frame: width and height in pixels.
struct Size {
    double w, h;
};
Size GemSize(const std::string& name) {
    return name == "gem_lg.anm" ? Size{16, 14} : name == "gem_med.anm" ? Size{12, 10} : Size{8, 7};
}
bool LargeHeart(uint32_t frame) {
    return frame < kSmallHeartFirst;
}
bool LargeFlask(uint32_t frame) {
    return frame == kLargeFlask;
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

uint32_t FrameRow(const SheetInfo& sheet, uint32_t frame) {
    const std::string name = sheet.name;
    if (name.rfind("gem_", 0) == 0) return kGemRows[std::min(frame / kGemFramesPerColour, kGemColours - 1)];
    if (name == "health_pickup.anm") return kHeartRow;
    if (name == "magic.anm") return kMagicRow;
    return kTimeRow;
}

Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t box) {
    const std::string name = sheet.name;
    // The body a little inside the drawing, the collect box its whole size.
    auto around = [box](double w, double h) {
        const int16_t half = int16_t(std::ceil(w / 2)), height = int16_t(std::ceil(h));
        if (box == 0) return Box{int16_t(-half + 1), int16_t(half - 1), int16_t(-height + 2), 0};
        return Box{int16_t(-half), half, int16_t(-height), 0};
    };
    if (name.rfind("gem_", 0) == 0) {
        const Size size = GemSize(name);
        return around(size.w, size.h);
    }
    if (name == "health_pickup.anm") return LargeHeart(frame) ? around(14, 13) : around(8, 8);
    if (name == "magic.anm") return LargeFlask(frame) ? around(12, 14) : around(8, 10);
    if (name == "timeincrease_lg.an4") return around(12, 15);
    if (name == "timeincrease_sm.an4") return around(8, 11);
    // The digits only rise and fade; their boxes cover them.
    return box == 0 ? Box{-5, 5, -3, 3} : Box{-7, 7, -4, 4};
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= sheet.frames) return {};
    Canvas c(sheet.width, sheet.height);
    const std::string name = sheet.name;
    if (name.rfind("gem_", 0) == 0) {
        const Size size = GemSize(name);
        DrawGem(c, size.w, size.h, kGemInks[frame / kGemFramesPerColour], frame % kGemFramesPerColour);
    } else if (name == "health_pickup.anm") {
        if (LargeHeart(frame)) {
            // A turn: the heart narrows to its edge, shows its back and comes round again.
            const double turn = std::cos(2 * kPi * (frame - kLargeHeartFirst) / kLargeHeartFrames);
            DrawHeart(c, std::max(2.0, 14 * std::fabs(turn)), 13, turn < 0);
        } else {
            static const double kBeat[kSmallHeartFrames] = {8, 10, 8, 7};
            const double s = kBeat[frame - kSmallHeartFirst];
            DrawHeart(c, s, s * 0.9, false);
        }
    } else if (name == "magic.anm") {
        DrawFlask(c, LargeFlask(frame) ? 6.0 : 4.0);
    } else if (name == "timeincrease_lg.an4") {
        DrawHourglass(c, 10, 15, frame);
    } else if (name == "timeincrease_sm.an4") {
        DrawHourglass(c, 7, 11, frame);
    } else if (name == "digits_time_increase.an4") {
        DrawDigits(c, frame == kDigitsLarge ? "+20" : "+10");
    }
    return c.pixels;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    const int16_t w = int16_t(sheet.width), h = int16_t(sheet.height);
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        qzSpriteTexture texture;
        if (sheet.width == sheet.height)
            texture.shape = 0, texture.size = sheet.width == 8 ? 0 : 1;
        else
            texture.shape = 1, texture.size = 0; // 16 x 8
        texture.x = int16_t(-w / 2);
        texture.y = sheet.centred ? int16_t(-h / 2) : int16_t(-h);
        texture.pixels = FramePixels(sheet, frame);
        qzSpriteFrameSet set = OneTextureFrameSet(texture, w, h);
        for (uint32_t b = 0; b < 2; ++b) SetFrameBox(set, b, FrameBox(sheet, frame, b));
        writer.Add(set);
    }
    return writer.Write();
}

void AddColors(std::vector<uint16_t>& master) {
    if (master.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&master](uint32_t row, uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        master[row * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(6, kGemEdge, 24, 24, 40), set(6, kGemWhite, 255, 255, 255);
    set(6, kGreenDark, 16, 112, 48), set(6, kGreen, 48, 192, 88), set(6, kGreenLight, 168, 248, 176);
    set(6, kVioletDark, 88, 32, 136), set(6, kViolet, 152, 80, 216), set(6, kVioletLight, 216, 176, 255);
    set(6, kGoldDark, 168, 112, 16), set(6, kGold, 240, 192, 40), set(6, kGoldLight, 255, 240, 160);
    set(kMagicRow, kFlaskEdge, 32, 32, 64), set(kMagicRow, kGlass, 200, 224, 240),
        set(kMagicRow, kCork, 144, 96, 48);
    set(kMagicRow, kPotionDark, 40, 56, 176), set(kMagicRow, kPotion, 64, 120, 248);
    set(kMagicRow, kPotionLight, 176, 216, 255), set(kMagicRow, kFlaskGlint, 255, 255, 255);
    set(kTimeRow, kTimeEdge, 40, 32, 24), set(kTimeRow, kWood, 136, 88, 40),
        set(kTimeRow, kTimeGlass, 192, 232, 248);
    set(kTimeRow, kSand, 240, 200, 96), set(kTimeRow, kPlus, 96, 240, 96),
        set(kTimeRow, kTimeWhite, 255, 255, 255);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

} // namespace demo_pickups
