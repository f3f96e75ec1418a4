#include "tools/qzDemoBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_blocks {

namespace {

enum Ink : uint8_t {
    // Master row 3, as the effects and the elephant colour it: dust, rubble and her outline.
    kDustDark = 1,
    kDustLight = 3,
    kOutline = 4,
    kRubbleDark = 6,
    kRubble = 7,
    kRubbleLight = 8,
    // Master row 9: the boulder.
    kRockEdge = 1,
    kRockDark = 2,
    kRock = 3,
    kRockLight = 4,
    kRockShine = 5,
    kMoss = 6,
    kMossDark = 7,
    // Master row 10, which the pike ball and the chests colour too: the golem draws its stone with the
    // pike ball's steel, its outline with the chests' edge, and colours only the three inks left.
    kGolemEdge = 5,
    kStoneDark = 1,
    kStone = 2,
    kStoneLight = 4,
    kGolemMoss = 10,
    kRuneDim = 14,
    kRuneGlow = 15,
    kRuneBright = 3,
    // Enemy row 10: the water cube.
    kWaterEdge = 1,
    kWater = 2,
    kWaterLight = 3,
    kWaterShine = 4,
    kBubble = 5,
    // Item row 7: the crate and the hay bale.
    kWoodEdge = 1,
    kWoodDark = 2,
    kWood = 3,
    kWoodLight = 4,
    kNail = 5,
    kStrawDark = 6,
    kStraw = 7,
    kStrawLight = 8,
    kTwine = 9,
    // The whip blocks' rows: shared edges, one body ink a colour, the plain block's greys.
    kWhipEdge = 1,
    kWhipLight = 2,
    kWhipShade = 3,
    kWhipBody = 4, // to 11, one a colour
    kGrey = 12,
    kGreyLight = 13,
    kGreyDark = 14,
    kWhipMark = 15,
};

const std::vector<SheetInfo> kSheets = {
    {"bashblock.anm", 1, 32, 32, kMasterPalette},
    {"bashboulder.anm", 1, 32, 32, kMasterPalette},
    {"bubbleblock.anm", 1, 16, 16, kEnemyPalette},
    {"burnblock.anm", 2, 16, 16, kItemPalette},
    {"whipblock.anm", kWhipFrames, 16, 16, kUncommonPalette},
    {"bashgolem.anm", kGolemFrames, 32, 64, kMasterPalette},
};

using Canvas = qzPixelCanvas;
using Inside = std::function<bool(int32_t x, int32_t y)>;

bool Named(const SheetInfo& sheet, const char* name) {
    return std::string(sheet.name) == name;
}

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

// A block filling the canvas with a bevel: light along the top and left, shade along the bottom and
// right, body inside, the corners cut by one pixel.
void Bevelled(Canvas& c, uint8_t edge, uint8_t light, uint8_t body, uint8_t shade, int32_t bevel) {
    auto inside = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= c.w || y >= c.h) return false;
        const bool cornerX = x == 0 || x == c.w - 1, cornerY = y == 0 || y == c.h - 1;
        return !(cornerX && cornerY);
    };
    FillOutlined(c, inside, edge, [&](int32_t x, int32_t y) {
        const int32_t fromTop = y - 1, fromLeft = x - 1, fromBottom = c.h - 2 - y, fromRight = c.w - 2 - x;
        if (fromBottom < bevel || fromRight < bevel) return shade;
        if (fromTop < bevel || fromLeft < bevel) return light;
        return body;
    });
}

// Masonry: a block of stone courses with staggered joints and a crack through it.
void DrawBashBlock(Canvas& c) {
    Bevelled(c, kOutline, kRubbleLight, kRubble, kRubbleDark, 2);
    for (int32_t course = 1; course < 3; ++course) {
        const int32_t y = course * c.h / 3;
        for (int32_t x = 3; x < c.w - 3; ++x) c.Put(x, y, kRubbleDark);
    }
    for (int32_t course = 0; course < 3; ++course) {
        const int32_t top = course * c.h / 3 + 3, bottom = (course + 1) * c.h / 3 - 1;
        const int32_t x = course % 2 ? c.w / 2 : c.w / 4;
        for (int32_t y = top; y < bottom; ++y)
            c.Put(x, y, kRubbleDark), c.Put(x + (course % 2 ? 0 : c.w / 2), y, kRubbleDark);
    }
    c.Line(c.w - 6, 2, c.w - 12, 12, kOutline);
    c.Line(c.w - 12, 12, c.w - 9, 18, kOutline);
    c.Line(c.w - 9, 18, c.w - 15, 27, kOutline);
    for (int32_t i = 0; i < 5; ++i) c.Put(5 + 5 * i, 6 + (i * 7) % 20, kDustLight);
    c.Put(7, c.h - 5, kDustDark), c.Put(20, c.h - 4, kDustDark);
}

// A round boulder resting on the bottom row, lit from the upper left, moss over its crown.
void DrawBoulder(Canvas& c) {
    const double cx = c.w / 2.0, rx = 15.0, ry = 13.5, cy = c.h - ry;
    auto inside = [&](int32_t x, int32_t y) {
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    FillOutlined(c, inside, kRockEdge, [&](int32_t x, int32_t y) {
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        const double lit = -0.6 * u - 0.8 * v; // toward the upper left
        if (v < -0.55 && std::fabs(u + 0.1 * std::sin(x)) < 0.55) return (x + y) % 3 ? kMoss : kMossDark;
        if (lit > 0.6) return kRockShine;
        if (lit > 0.2) return kRockLight;
        if (lit > -0.4) return kRock;
        return kRockDark;
    });
    c.Line(cx + 3, cy - 2, cx + 8, cy + 5, kRockDark);
    c.Line(cx - 9, cy + 4, cx - 4, cy + 8, kRockDark);
}

// A cube of water with rounded corners, a shine over its upper left and bubbles rising in it.
void DrawBubbleBlock(Canvas& c) {
    auto inside = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= c.w || y >= c.h) return false;
        const int32_t dx = std::min(x, c.w - 1 - x), dy = std::min(y, c.h - 1 - y);
        return dx + dy >= 2;
    };
    FillOutlined(c, inside, kWaterEdge, [&](int32_t x, int32_t y) {
        if (x + y < 10) return kWaterLight;
        return kWater;
    });
    c.Line(3, 5, 5, 3, kWaterShine);
    c.Put(3, 6, kWaterShine);
    c.Ring(10.5, 10.5, 2.0, kBubble);
    c.Put(6, 11, kBubble), c.Put(12, 5, kBubble);
}

// A wooden crate of upright planks under a cross brace, nailed at the corners.
void DrawCrate(Canvas& c) {
    Bevelled(c, kWoodEdge, kWoodLight, kWood, kWoodDark, 1);
    for (int32_t x = 5; x < c.w - 2; x += 4)
        for (int32_t y = 2; y < c.h - 2; ++y) c.Put(x, y, kWoodDark);
    c.Line(2, c.h - 3, c.w - 3, 2, kWoodLight);
    c.Line(2, c.h - 4, c.w - 4, 2, kWoodLight);
    for (int32_t x : {2, c.w - 3})
        for (int32_t y : {2, c.h - 3}) c.Put(x, y, kNail);
}

// A hay bale: straw in streaks, two bands of twine round it.
void DrawHayBale(Canvas& c) {
    auto inside = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 2 || x >= c.w || y >= c.h) return false;
        return !((x == 0 || x == c.w - 1) && (y == 2 || y == c.h - 1));
    };
    FillOutlined(c, inside, kStrawDark, [&](int32_t x, int32_t y) {
        const int32_t streak = (x * 7 + y * 3) % 5;
        return streak == 0 ? kStrawDark : streak == 1 ? kStrawLight : kStraw;
    });
    for (int32_t x : {4, c.w - 5})
        for (int32_t y = 3; y < c.h - 1; ++y) c.Put(x, y, kTwine);
    // Loose stalks sticking up.
    c.Put(5, 1, kStrawLight), c.Put(10, 1, kStraw), c.Put(11, 0, kStrawLight);
}

// The whip blocks: a bevelled block in a colour with a whip's curl on it, the same as bricks, the same
// with a round stud, and the plain grey stone with a crack.
void DrawWhipBlock(Canvas& c, uint32_t frame) {
    if (frame == kWhipPlain) {
        Bevelled(c, kWhipEdge, kGreyLight, kGrey, kGreyDark, 1);
        c.Line(10, 2, 7, 7, kGreyDark);
        c.Line(7, 7, 9, 12, kGreyDark);
        return;
    }
    const uint32_t style = frame / kWhipVariants;
    const uint8_t body = uint8_t(kWhipBody + frame % kWhipVariants);
    Bevelled(c, kWhipEdge, kWhipLight, body, kWhipShade, 1);
    if (style == 0) {
        // The curl of a whip's lash.
        c.Arc(8, 8, 4, -2.5, 2.0, 1.2, kWhipMark);
        c.Line(8, 12, 12, 13, kWhipMark);
    } else if (style == 1) {
        for (int32_t y : {5, 10})
            for (int32_t x = 2; x < c.w - 2; ++x) c.Put(x, y, kWhipShade);
        for (int32_t x : {8}) {
            for (int32_t y = 2; y < 5; ++y) c.Put(x, y, kWhipShade);
            for (int32_t y = 11; y < c.h - 2; ++y) c.Put(x, y, kWhipShade);
        }
        for (int32_t x : {4, 12})
            for (int32_t y = 6; y < 10; ++y) c.Put(x, y, kWhipShade);
    } else {
        c.Disc(7.5, 7.5, 3.2, kWhipLight);
        c.Ring(7.5, 7.5, 3.2, kWhipEdge);
        c.Put(6, 6, kWhipMark);
    }
}

// The stone golem: stubby legs, a broad chest with a rune, long arms to the ground, its head sunk
// between its shoulders with two eyes; moss on its shoulders. The rune and eyes glow with step.
void DrawGolem(Canvas& c, uint32_t step) {
    const uint8_t glow = step == 0 ? kRuneDim : step == 1 ? kRuneGlow : kRuneBright;
    const int32_t cx = c.w / 2, bottom = c.h - 1;
    struct Part {
        int32_t left, top, right, bottom;
    };
    const Part parts[] = {
        {cx - 10, bottom - 9, cx - 3, bottom},       // left leg
        {cx + 2, bottom - 9, cx + 9, bottom},        // right leg
        {cx - 11, bottom - 34, cx + 10, bottom - 8}, // chest
        {cx - 5, bottom - 44, cx + 4, bottom - 32},  // head
        {cx - 16, bottom - 31, cx - 13, bottom - 3}, // left arm, a pixel off the chest
        {cx + 12, bottom - 31, cx + 15, bottom - 3}, // right arm
    };
    auto inside = [&](int32_t x, int32_t y) {
        for (const Part& p : parts)
            if (x >= p.left && x <= p.right && y >= p.top && y <= p.bottom) return true;
        return false;
    };
    FillOutlined(c, inside, kGolemEdge, [&](int32_t x, int32_t y) {
        if (x < cx - 6 && y < bottom - 20) return kStoneLight;
        if (x > cx + 5) return kStoneDark;
        return kStone;
    });
    // Seams between the stones of the chest, and the shoulders' moss.
    for (int32_t x = cx - 10; x <= cx + 9; ++x) c.Put(x, bottom - 20, kStoneDark);
    for (int32_t x : {cx - 15, cx - 14, cx + 13, cx + 14}) c.Put(x, bottom - 30, kGolemMoss);
    for (int32_t x : {cx - 9, cx - 8, cx - 7, cx + 7, cx + 8}) c.Put(x, bottom - 33, kGolemMoss);
    // The rune: a diamond with a stroke through it.
    const int32_t ry = bottom - 27;
    for (int32_t d = 0; d <= 3; ++d) {
        c.Put(cx - d, ry - 3 + d, glow), c.Put(cx + d, ry - 3 + d, glow);
        c.Put(cx - d, ry + 3 - d, glow), c.Put(cx + d, ry + 3 - d, glow);
    }
    for (int32_t y = ry - 1; y <= ry + 1; ++y) c.Put(cx, y, glow);
    c.Put(cx - 2, bottom - 39, glow), c.Put(cx + 1, bottom - 39, glow);
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

uint32_t FrameRow(const SheetInfo& sheet, uint32_t frame) {
    if (Named(sheet, "bashblock.anm")) return kBlockRow;
    if (Named(sheet, "bashboulder.anm")) return kBoulderRow;
    if (Named(sheet, "bubbleblock.anm")) return kBubbleRow;
    if (Named(sheet, "burnblock.anm")) return kBurnRow;
    if (Named(sheet, "whipblock.anm"))
        return frame >= kWhipVariants && frame < 2 * kWhipVariants ? kWhipDarkRow : kWhipRow;
    return kGolemRow;
}

Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t box) {
    (void)frame, (void)box;
    const int16_t half = int16_t(sheet.width / 2);
    if (Named(sheet, "bashgolem.anm")) return Box{-16, 15, -45, -1};
    if (Named(sheet, "bashboulder.anm")) return Box{-15, 14, -27, -1};
    if (Named(sheet, "burnblock.anm") && frame == kHayBale)
        return Box{int16_t(-half), int16_t(half - 1), -14, -1};
    return Box{int16_t(-half), int16_t(half - 1), int16_t(-int16_t(sheet.height)), -1};
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= sheet.frames) return {};
    Canvas c(sheet.width, sheet.height);
    if (Named(sheet, "bashblock.anm"))
        DrawBashBlock(c);
    else if (Named(sheet, "bashboulder.anm"))
        DrawBoulder(c);
    else if (Named(sheet, "bubbleblock.anm"))
        DrawBubbleBlock(c);
    else if (Named(sheet, "burnblock.anm"))
        frame == kCrate ? DrawCrate(c) : DrawHayBale(c);
    else if (Named(sheet, "whipblock.anm"))
        DrawWhipBlock(c, frame);
    else
        DrawGolem(c, frame);
    return c.pixels;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    const int16_t w = int16_t(sheet.width), h = int16_t(sheet.height);
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        qzSpriteTexture texture;
        if (sheet.width == sheet.height)
            texture.shape = 0, texture.size = sheet.width == 16 ? 1 : 2;
        else
            texture.shape = 2, texture.size = 3; // 32 x 64
        texture.x = int16_t(-w / 2);
        texture.y = int16_t(-h);
        texture.pixels = FramePixels(sheet, frame);
        qzSpriteFrameSet set = OneTextureFrameSet(texture, w, h);
        for (uint32_t b = 0; b < 2; ++b) SetFrameBox(set, b, FrameBox(sheet, frame, b));
        writer.Add(set);
    }
    return writer.Write();
}

namespace {

using Rgb = qzPaletteWriter;
void Set(std::vector<uint16_t>& colors, uint32_t row, uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
    if (colors.size() >= qzPaletteWriter::kColorCount) colors[row * 16 + ink] = Rgb::Color15(r, g, b);
}

// The eight whip colours: red, orange, yellow, green, cyan, blue, violet, pink.
constexpr uint8_t kWhipColours[kWhipVariants][3] = {{216, 48, 48},  {240, 136, 32}, {232, 208, 48},
                                                    {64, 184, 72},  {48, 192, 208}, {56, 96, 224},
                                                    {152, 72, 216}, {232, 104, 176}};

} // namespace

void AddColors(std::vector<uint16_t>& master) {
    Set(master, kBoulderRow, kRockEdge, 40, 32, 32), Set(master, kBoulderRow, kRockDark, 88, 76, 68);
    Set(master, kBoulderRow, kRock, 132, 116, 100), Set(master, kBoulderRow, kRockLight, 176, 160, 140);
    Set(master, kBoulderRow, kRockShine, 220, 208, 188), Set(master, kBoulderRow, kMoss, 96, 152, 64);
    Set(master, kBoulderRow, kMossDark, 56, 104, 48);
    Set(master, kGolemRow, kGolemMoss, 88, 140, 72), Set(master, kGolemRow, kRuneDim, 40, 96, 112);
    Set(master, kGolemRow, kRuneGlow, 72, 184, 216);
}

void AddEnemyColors(std::vector<uint16_t>& enemy) {
    Set(enemy, kBubbleRow, kWaterEdge, 24, 56, 136), Set(enemy, kBubbleRow, kWater, 64, 136, 232);
    Set(enemy, kBubbleRow, kWaterLight, 128, 192, 248), Set(enemy, kBubbleRow, kWaterShine, 248, 252, 255);
    Set(enemy, kBubbleRow, kBubble, 192, 232, 255);
}

void AddItemColors(std::vector<uint16_t>& item) {
    Set(item, kBurnRow, kWoodEdge, 48, 28, 16), Set(item, kBurnRow, kWoodDark, 104, 64, 32);
    Set(item, kBurnRow, kWood, 152, 100, 52), Set(item, kBurnRow, kWoodLight, 200, 148, 88);
    Set(item, kBurnRow, kNail, 168, 168, 176), Set(item, kBurnRow, kStrawDark, 160, 120, 40);
    Set(item, kBurnRow, kStraw, 216, 176, 72), Set(item, kBurnRow, kStrawLight, 248, 224, 136);
    Set(item, kBurnRow, kTwine, 136, 56, 40);
}

std::vector<uint16_t> UncommonColors() {
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    // The dark row is the bright one at two thirds.
    for (uint32_t row : {kWhipRow, kWhipDarkRow}) {
        const auto tone = [row](uint8_t v) { return uint8_t(row == kWhipDarkRow ? v * 2 / 3 : v); };
        auto set = [&](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
            Set(colors, row, ink, tone(r), tone(g), tone(b));
        };
        set(kWhipEdge, 32, 24, 32), set(kWhipLight, 248, 240, 224), set(kWhipShade, 72, 56, 72);
        for (uint8_t v = 0; v < kWhipVariants; ++v)
            set(uint8_t(kWhipBody + v), kWhipColours[v][0], kWhipColours[v][1], kWhipColours[v][2]);
        set(kGrey, 136, 136, 144), set(kGreyLight, 184, 184, 192), set(kGreyDark, 88, 88, 96);
        set(kWhipMark, 48, 32, 24);
    }
    return colors;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

} // namespace demo_blocks
