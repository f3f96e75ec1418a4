#include "tools/qzDemoChests.h"

#include <algorithm>
#include <cmath>

#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_chests {

namespace {

enum Ink : uint8_t {
    // Row 10 holds the pike ball's steel in inks 1 to 4 (its spikes flash with 10 and 15): the bands
    // are of that steel, the rest has inks of its own.
    kBandDark = 1,
    kBand = 2,
    kEdge = 5,
    kWoodDark = 6,
    kWood = 7,
    kWoodLight = 8,
    kInside = 9,
    kTreasure = 11,
    kGlint = 12,
    kBandLight = 13,
};

// The small chest is 14 px wide, the large one twice that.
const std::vector<SheetInfo> kSheets = {
    {"chest_small.anm", 16, 14, 7, 5},
    {"chest_large.anm", 32, 28, 13, 9},
};

using Canvas = qzPixelCanvas;

constexpr int16_t kStruckHeight = 32;

// A filled rectangle, its outline in edge.
void Panel(Canvas& c, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t edge, uint8_t fill) {
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
            c.Put(x, y, x == left || x == right || y == top || y == bottom ? edge : fill);
}

// The base: planks of wood, a band near each end and the lock plate in the middle of its top.
void DrawBase(Canvas& c, const SheetInfo& s) {
    const int32_t w = int32_t(s.chestWidth), left = (c.w - w) / 2, right = left + w - 1;
    const int32_t bottom = c.h - 1, top = bottom - int32_t(s.baseHeight) + 1;
    const int32_t plank = s.baseHeight > 8 ? 4 : 3;
    Panel(c, left, top, right, bottom, kEdge, kWood);
    for (int32_t y = top + 1; y < bottom; ++y) {
        if ((y - top) % plank == 0) {
            for (int32_t x = left + 1; x < right; ++x) c.Put(x, y, kWoodDark);
        } else {
            c.Put(left + 1, y, kWoodLight);
        }
    }
    const int32_t band = std::max(1, w / 7);
    for (int32_t x : {left + band, right - band})
        for (int32_t y = top + 1; y < bottom; ++y) c.Put(x, y, y == top + 1 ? kBandLight : kBand);
    const int32_t mid = c.w / 2, lockW = w > 16 ? 3 : 1, lockH = int32_t(s.baseHeight) / 3;
    Panel(c, mid - lockW, top, mid + lockW - 1, top + lockH, kBandDark, kBandLight);
    c.Put(mid - 1 + (lockW > 1 ? 0 : 1), top + lockH - 1, kEdge); // the keyhole
}

// The rows of the lid's front face still seen.
int32_t LidFace(const SheetInfo& s, double open) {
    return int32_t(std::lround(s.lidHeight * (1 - open)));
}

// The lid, its front face shrinking as it swings back and its inside growing above it (the inside or the
// front alone). open is 0 for the closed chest and 1 when the lid stands upright behind the base.
void DrawLid(Canvas& c, const SheetInfo& s, double open, bool front) {
    const int32_t w = int32_t(s.chestWidth), left = (c.w - w) / 2, right = left + w - 1;
    const int32_t baseTop = c.h - int32_t(s.baseHeight);
    const int32_t face = LidFace(s, open);
    // Seen from a little above, the swinging lid reaches higher the further it opens.
    const int32_t inner = int32_t(std::lround(s.lidHeight + 2 * open)) - face;
    // The inside of the lid, seen as it rises: a darker board, narrower at its far edge.
    if (!front && inner > 0) {
        const int32_t top = baseTop - face - inner, bottom = baseTop - face - 1;
        for (int32_t y = top; y <= bottom; ++y) {
            const int32_t inset = y == top ? 1 : 0;
            for (int32_t x = left + inset; x <= right - inset; ++x) {
                const bool rim = x == left + inset || x == right - inset || y == top;
                c.Put(x, y, rim ? kEdge : kWoodDark);
            }
        }
    }
    if (front && face > 0) {
        const int32_t top = baseTop - face, bottom = baseTop - 1;
        for (int32_t y = top; y <= bottom; ++y) {
            // The closed lid is rounded: its top row stands in from both ends.
            const int32_t inset = open == 0 && y == top ? 1 : 0;
            for (int32_t x = left + inset; x <= right - inset; ++x) {
                const bool rim = x == left + inset || x == right - inset || y == top || y == bottom;
                c.Put(x, y, rim ? kEdge : y == top + 1 ? kWoodLight : kWood);
            }
        }
        const int32_t band = std::max(1, w / 7);
        for (int32_t x : {left + band, right - band})
            for (int32_t y = top + 1; y < bottom; ++y) c.Put(x, y, kBand);
    }
}

// Inside the chest, seen between the lifted lid and the base: dark at first, then the treasure's heap
// catching the light and glinting.
void DrawTreasure(Canvas& c, const SheetInfo& s, uint32_t frame, double open) {
    const int32_t w = int32_t(s.chestWidth), left = (c.w - w) / 2, right = left + w - 1;
    const int32_t floor = c.h - int32_t(s.baseHeight) - LidFace(s, open) - 1;
    for (int32_t x = left + 1; x < right; ++x) c.Put(x, floor, kInside);
    if (frame < 2) return;
    const int32_t heap = frame == kOpenFrame ? 2 : 1;
    for (int32_t x = left + 2; x < right - 1; ++x)
        for (int32_t y = floor - heap + 1; y <= floor; ++y)
            if ((x + y) % 3 != 0 || y == floor) c.Put(x, y, kTreasure);
    for (int32_t i = 0; i < int32_t(frame) - 1; ++i)
        c.Put(left + 3 + i * (w - 6) / 2, floor - heap + 1, kGlint);
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

Box FrameBox(const SheetInfo& sheet, uint32_t box) {
    const int16_t half = int16_t(sheet.chestWidth / 2);
    const int16_t height = int16_t(sheet.baseHeight + sheet.lidHeight);
    if (box == 0) return Box{int16_t(-half + 1), int16_t(half - 1), int16_t(-height + 2), 0};
    // The whip lashes at her waist, above a small chest's lid: the struck box reaches up to it.
    return Box{int16_t(-half), half, int16_t(-std::max<int16_t>(height, kStruckHeight)), 0};
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= kFrames) return {};
    Canvas c(sheet.size, sheet.size);
    const double open = double(frame) / double(kFrames - 1);
    // Back to front: the lid's inside, the chest's inside, the lid's front, the base.
    DrawLid(c, sheet, open, false);
    if (frame != kClosedFrame) DrawTreasure(c, sheet, frame, open);
    DrawLid(c, sheet, open, true);
    DrawBase(c, sheet);
    return c.pixels;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    const int16_t side = int16_t(sheet.size);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        qzSpriteFrameSet set;
        qzSpriteTexture texture;
        texture.shape = 0, texture.size = sheet.size == 16 ? 1 : 2;
        texture.x = int16_t(-side / 2), texture.y = int16_t(-side);
        texture.pixels = FramePixels(sheet, frame);
        set.textures = {texture};
        set.bounds[0] = texture.x, set.bounds[1] = int16_t(texture.x + side);
        set.bounds[2] = texture.y, set.bounds[3] = 0;
        for (uint32_t b = 0; b < 2; ++b) SetFrameBox(set, b, FrameBox(sheet, b));
        writer.Add(set);
    }
    return writer.Write();
}

void AddColors(std::vector<uint16_t>& master) {
    if (master.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&master](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        master[kPaletteRow * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kEdge, 40, 24, 16), set(kWoodDark, 104, 60, 28), set(kWood, 152, 96, 48),
        set(kWoodLight, 200, 144, 88);
    set(kInside, 24, 16, 16), set(kTreasure, 240, 184, 32), set(kGlint, 255, 255, 240);
    set(kBandLight, 232, 200, 72);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

} // namespace demo_chests
