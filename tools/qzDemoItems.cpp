/*
 * Draws the one-of-a-kind items in code and packs them into sprite sheets and palettes.
 * FramePixels picks a painter by the sheet's name, gives it a fresh canvas and lowers the result
 * onto the bottom row; MakeSheet wraps each frame in a texture and adds its two boxes. The pixels
 * hold only ink numbers, so colours travel separately: AddColors fills rows of the caller's
 * palette, while Palettes builds two palette scenes of its own. The ink enums tie both halves
 * together, as a painter and a colour maker must use the same number for the same ink.
 */
#include "tools/qzDemoItems.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPlacedArt.h"
#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_items {

namespace {

// The key owns no colours: AddColors sets none of these inks, so a change to row 6 also changes
// the key.
enum KeyInk : uint8_t {
    // The gems' row 6: their dark edge and their gold.
    kKeyEdge = 4,
    kKeyDark = 11,
    kKeyGold = 12,
    kKeyLight = 13,
    kKeyWhite = 15,
};
enum HolderInk : uint8_t {
    // Row 7 after the flask's seven inks.
    kHolderEdge = 8,
    kHolderRim = 9,
    kHolderRimLight = 10,
    kHolderRed = 11,
    kHolderRedLight = 12,
    kHolderWhite = 13,
    kHolderRedDark = 14,
};
enum JamInk : uint8_t {
    kJamEdge = 1,
    kJamGlass = 2,
    kJamDark = 3,
    kJam = 4,
    kJamLight = 5,
    kJamLid = 6,
    kJamLidLight = 7,
    kJamWhite = 8,
    kJamLabel = 9,
};
// These land in row 3 of the uncommon palette, which Palettes also lets other makers write to.
enum SquidInk : uint8_t {
    kSquidEdge = 1,
    kSquidBody = 2,
    kSquidLight = 3,
    kSquidDark = 4,
    kSquidEyeWhite = 5,
    kSquidPupil = 6,
};
// All fifteen visible inks of the row are taken, so a new colour for the held items has to replace
// one of these.
enum HeldInk : uint8_t {
    kHeldEdge = 1,
    kBrown = 2,
    kTan = 3,
    kDarkBrown = 4,
    kGrey = 5,
    kGreyLight = 6,
    kPink = 7,
    kBean = 8,
    kBeanDark = 9,
    kWood = 10,
    kMetal = 11,
    kMetalLight = 12,
    kGold = 13,
    kGoldLight = 14,
    kHeldWhite = 15,
};

// The names double as keys: FramePixels and FrameBox compare against them. A sheet added here
// without its own branch in FramePixels is painted by DrawHeld.
const std::vector<SheetInfo> kSheets = {
    {"key.anm", kKeyFrames, kKeyRow},
    {"heart_holder.anm", kHolderFrames, kHolderRow},
    {"magicjam.an4", kJamFrames, kJamRow},
    {"warpsquid.an4", kSquidFrames, kSquidRow},
    {"you_got_items.anm", kHeldFrames, kHeldRow},
};

constexpr double kPi = 3.14159265358979323846;

using Canvas = qzPixelCanvas;

// Both corners are included, so Rect(c, 7, 9, 14, 11, ink) fills 8 x 3 pixels.
void Rect(Canvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t ink) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) c.Put(x, y, ink);
}

// A pixel belongs to the ellipse when its centre, half a pixel in from its corner, lies within it;
// hence the + 0.5.
void Ellipse(Canvas& c, double cx, double cy, double rx, double ry, uint8_t ink) {
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
            const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            if (u * u + v * v <= 1) c.Put(x, y, ink);
        }
}

// Pixels off the canvas count as clear, which lets Outline ask for neighbours past the border
// without reading outside the pixels.
bool Inked(const Canvas& c, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < c.w && y < c.h && c.pixels[size_t(y * c.w + x)] != 0;
}

// Edges the drawing: every clear pixel beside an inked one takes edge.
void Outline(Canvas& c, uint8_t edge) {
    // Neighbours are looked up in a copy. Reading the canvas being written would take fresh edge
    // pixels for the drawing and spread the edge on across the clear area.
    const Canvas before = c;
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x)
            if (!Inked(before, x, y) && (Inked(before, x - 1, y) || Inked(before, x + 1, y) ||
                                         Inked(before, x, y - 1) || Inked(before, x, y + 1)))
                c.Put(x, y, edge);
}

// A key lying on its side, its bow to the left; a glint runs along it.
void DrawKey(Canvas& c, uint32_t frame) {
    // The shaft is filled first, then its top and bottom rows are painted over as light and
    // shadow, which leaves gold only in the middle row.
    Rect(c, 7, 9, 14, 11, kKeyGold);
    Rect(c, 7, 9, 14, 9, kKeyLight);
    Rect(c, 7, 11, 14, 11, kKeyDark);
    Rect(c, 10, 12, 11, 14, kKeyGold);
    Rect(c, 13, 12, 14, 13, kKeyGold);
    c.Disc(4.5, 10.5, 3.2, kKeyGold);
    // Ink 0 punches the hole in the bow. It has to come before Outline, which then edges the hole
    // from within as well.
    c.Disc(4.5, 10.5, 1.2, 0);
    c.Put(3, 8, kKeyLight);
    Outline(c, kKeyEdge);
    // Frame 0 has no glint; frame 1 lights the bow and frame 2 the shaft.
    if (frame == 1) c.Put(3, 8, kKeyWhite), c.Put(2, 9, kKeyWhite);
    if (frame == 2) c.Put(12, 9, kKeyWhite), c.Put(11, 9, kKeyWhite);
}

// A heart in a golden frame two pixels wide; a glint runs across the frame's top.
void DrawHeartHolder(Canvas& c, uint32_t frame) {
    auto heart = [&c](int32_t x, int32_t y) {
        // Off the canvas is outside the heart, so the rim test below can look two pixels past any
        // border.
        if (x < 0 || y < 0 || x >= c.w || y >= c.h) return false;
        const double px = x + 0.5, py = y + 0.5;
        // The notch between the lobes, too narrow for the curve at this size.
        if (std::fabs(px - 8.0) < 1.0 && py < 5.0) return false;
        // Scales the pixel to the heart curve (u^2 + v^2 - 1)^3 <= u^2 v^3, with v pointing up.
        // The lower tip, v = -1, falls at py = 14.5, and the column centre is x = 8.
        const double u = (px - 8.0) / 6.0 * 1.14, v = (14.5 - py) / 5.3 - 1.0;
        const double a = u * u + v * v - 1;
        return a * a * a - u * u * v * v * v <= 0;
    };
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
            if (!heart(x, y)) continue;
            bool rim = false;
            // A pixel is rim when a step of one or two pixels left, right, up or down leaves the
            // heart; this makes the frame two pixels wide.
            for (int32_t d = 1; d <= 2; ++d)
                rim = rim || !heart(x - d, y) || !heart(x + d, y) || !heart(x, y - d) || !heart(x, y + d);
            if (rim)
                c.Put(x, y, y < 8 ? kHolderRimLight : kHolderRim);
            else
                c.Put(x, y, x < 7 && y < 9 ? kHolderRedLight : x > 9 ? kHolderRedDark : kHolderRed);
        }
    Outline(c, kHolderEdge);
    // The glint: the top rim pixel of a column further right each frame.
    const int32_t gx = int32_t(3 + 4 * frame);
    // The columns are 3, 7 and 11 for frames 0 to 2. Going down from the top, the search passes
    // the dark edge, since only rim inks match, and stops after the first hit so that the lower
    // rim stays gold.
    for (int32_t y = 0; y < c.h; ++y) {
        const uint8_t ink = c.pixels[size_t(y * c.w + gx)];
        if (ink == kHolderRimLight || ink == kHolderRim) {
            c.Put(gx, y, kHolderWhite);
            break;
        }
    }
}

// A jar of jam with a lid and a label; a bubble rises in the jam.
void DrawJam(Canvas& c, uint32_t frame) {
    Rect(c, 3, 5, 12, 14, kJamGlass);
    // The jam covers the glass from row 7 down, so rows 5 and 6 stay visible as the empty top of
    // the jar.
    Rect(c, 3, 7, 12, 14, kJam);
    Rect(c, 11, 7, 12, 14, kJamDark);
    Rect(c, 3, 7, 4, 14, kJamLight);
    // Clearing the corners before Outline rounds the jar: each cleared pixel touches glass or jam
    // and so becomes edge.
    for (auto [x, y] : {std::pair{3, 5}, {12, 5}, {3, 14}, {12, 14}}) c.Put(x, y, 0);
    Rect(c, 5, 9, 10, 11, kJamLabel);
    Rect(c, 4, 2, 11, 4, kJamLid);
    Rect(c, 4, 2, 11, 2, kJamLidLight);
    Outline(c, kJamEdge);
    c.Put(5, 6, kJamWhite);
    // The bubble is at row 14, 13, then 12. The label begins just above, at row 11, so a fourth
    // frame would paint over it.
    c.Put(8, int32_t(14 - frame), kJamLight);
}

// A small squid: a pointed mantle, big eyes and four tentacles that wave.
void DrawSquid(Canvas& c, uint32_t frame) {
    Ellipse(c, 8, 6, 4.5, 5, kSquidBody);
    for (int32_t y = 1; y < 4; ++y)
        for (int32_t x = 0; x < c.w; ++x)
            if (std::fabs(x + 0.5 - 8) > 1.5 * y) c.Put(x, y, 0);
    Rect(c, 5, 2, 6, 6, kSquidLight);
    Rect(c, 11, 3, 11, 9, kSquidDark);
    for (int32_t t = 0; t < 4; ++t) {
        // The four tentacles start 2.3 pixels apart, at 4.5, 6.8, 9.1 and 11.4, and are rounded to
        // whole columns only after the sway is added.
        const double base = 4.5 + 2.3 * t;
        for (int32_t y = 10; y <= 14; ++y) {
            // Each frame advances the wave by a quarter turn, so four frames close the loop. The
            // swing grows from 0.35 pixels at row 10 to 1.75 at row 14, and adding t puts
            // neighbouring tentacles out of step.
            const double sway = std::sin((y - 10) * 0.9 + frame * kPi / 2 + t) * (y - 9) * 0.35;
            c.Put(int32_t(std::lround(base + sway)), y, t % 2 ? kSquidDark : kSquidBody);
        }
    }
    Outline(c, kSquidEdge);
    for (int32_t ex : {6, 9}) {
        Rect(c, ex, 7, ex + 1, 8, kSquidEyeWhite);
        c.Put(ex + 1, 8, kSquidPupil);
    }
}

// A five-pointed star of radius r around (cx, cy).
bool InStar(double x, double y, double cx, double cy, double r) {
    // The quarter turn makes a = 0 point straight up, because y grows downwards; one tip of the
    // star therefore stands upright.
    const double dx = x - cx, dy = y - cy, a = std::atan2(dy, dx) + kPi / 2;
    // The reach runs from r at the five tips to 0.24 r halfway between them: with r = 6.5, from
    // 6.5 down to 1.56 pixels.
    const double reach = r * (0.62 + 0.38 * std::cos(5 * a));
    return std::hypot(dx, dy) <= reach;
}

// Shifts the rows down so that the lowest inked one is the bottom row.
void RestOnBottom(Canvas& c) {
    // Searches upwards for the last row with ink; a blank canvas ends at -1 and is left alone.
    int32_t lowest = c.h - 1;
    while (lowest >= 0 && std::none_of(c.pixels.begin() + lowest * c.w, c.pixels.begin() + (lowest + 1) * c.w,
                                       [](uint8_t ink) { return ink != 0; }))
        --lowest;
    if (lowest < 0) return;
    // The clear rows below the drawing wrap round to the top. The heart's edge ends at row 14, for
    // example, so its one clear row moves up and the heart sinks by one. When the bottom row is
    // inked, nothing moves.
    std::rotate(c.pixels.begin(), c.pixels.begin() + (lowest + 1) * c.w, c.pixels.end());
}

// Tokens, beans, grinder and star use HeldInk, while the half keys use the heroine's inks, so one
// sheet needs two palettes. Frames without a case stay blank.
void DrawHeld(Canvas& c, uint32_t frame) {
    using namespace demo_heroine;
    switch (frame) {
    case kMonkeyToken:
        // The ears come first so that the head covers their inner sides.
        c.Disc(2.5, 8.5, 1.8, kBrown), c.Disc(13.5, 8.5, 1.8, kBrown);
        c.Disc(7.5, 9.5, 5.2, kBrown);
        c.Disc(7.5, 10.5, 3.4, kTan);
        c.Put(2, 8, kPink), c.Put(13, 8, kPink);
        c.Put(6, 9, kDarkBrown), c.Put(9, 9, kDarkBrown);
        Rect(c, 6, 12, 9, 12, kDarkBrown);
        Outline(c, kHeldEdge);
        break;
    case kElephantToken:
        c.Disc(3.5, 8.5, 3.0, kGreyLight), c.Disc(12.5, 8.5, 3.0, kGreyLight);
        c.Disc(8, 8, 4.5, kGrey);
        Rect(c, 7, 11, 8, 14, kGrey);
        c.Put(6, 7, kDarkBrown), c.Put(9, 7, kDarkBrown);
        Outline(c, kHeldEdge);
        break;
    case kBeans:
        for (auto [x, y] : {std::pair{4.5, 11.5}, {11.5, 11.5}, {8.0, 6.5}}) {
            Ellipse(c, x, y, 2.6, 3.3, kBean);
            c.Line(x - 0.5, y - 2, x - 0.5, y + 2, kBeanDark);
        }
        Outline(c, kHeldEdge);
        break;
    case kGrinder:
        Rect(c, 4, 8, 11, 14, kWood);
        Rect(c, 5, 11, 10, 11, kDarkBrown);
        Rect(c, 5, 6, 10, 7, kMetal);
        Rect(c, 5, 6, 10, 6, kMetalLight);
        c.Line(8, 5, 8, 2, kMetal);
        Rect(c, 9, 2, 11, 2, kMetal);
        c.Put(12, 2, kWood);
        Outline(c, kHeldEdge);
        break;
    case kFlagItem:
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                if (InStar(x + 0.5, y + 0.5, 8, 8.5, 6.5)) c.Put(x, y, y < 8 ? kGoldLight : kGold);
        Outline(c, kHeldEdge);
        c.Put(7, 6, kHeldWhite);
        break;
    case kHalfKey1:
        // The bow and the shaft up to a jagged break, in the heroine's gold.
        c.Disc(4.5, 10.5, 3.2, kBelt);
        c.Disc(4.5, 10.5, 1.2, 0);
        Rect(c, 7, 9, 11, 11, kBelt);
        // Rows 9 and 11 reach column 12 but row 10 stops at 11. That notch matches the single
        // pixel which sticks out of the other half's middle row.
        c.Put(12, 9, kBelt), c.Put(12, 11, kBelt);
        Rect(c, 7, 9, 12, 9, kSkin);
        Outline(c, kOutline);
        break;
    case kHalfKey2:
        // From the break to the bit with its teeth.
        Rect(c, 4, 9, 13, 11, kBelt);
        c.Put(3, 10, kBelt);
        Rect(c, 9, 12, 10, 14, kBelt);
        Rect(c, 12, 12, 13, 13, kBelt);
        Rect(c, 4, 9, 13, 9, kSkin);
        Outline(c, kOutline);
        break;
    // Leaves the canvas clear, so the sheet's unused frame numbers yield blank pictures.
    default:
        break;
    }
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

Box FrameBox(const SheetInfo& sheet, uint32_t box) {
    // The key lies low and wide; the others stand about as high as wide.
    const bool key = std::string(sheet.name) == "key.anm";
    // Any box other than 0 is the collect box. It is wider than the body by 1 pixel a side for the
    // key and 2 for the others, and both boxes end at 0, the line the picture rests on.
    if (box == 0) return key ? Box{-7, 7, -7, 0} : Box{-6, 6, -12, 0};
    return key ? Box{-8, 8, -9, 0} : Box{-8, 8, -15, 0};
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    // Outside the sheet the result has no pixels at all, unlike an unused held frame, which
    // returns a full canvas of ink 0.
    if (frame >= sheet.frames) return {};
    Canvas c(kSize, kSize);
    const std::string name = sheet.name;
    if (name == "key.anm")
        DrawKey(c, frame);
    else if (name == "heart_holder.anm")
        DrawHeartHolder(c, frame);
    else if (name == "magicjam.an4")
        DrawJam(c, frame);
    else if (name == "warpsquid.an4")
        DrawSquid(c, frame);
    else
        DrawHeld(c, frame);
    // Must follow the painter, edge included, or the drawing would float above the origin.
    RestOnBottom(c);
    return c.pixels;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    constexpr int16_t kSide = int16_t(kSize);
    // Blank frames are added too, which keeps each picture at its own number, such as the flag
    // item at 23.
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        qzSpriteFrameSet set;
        qzSpriteTexture texture;
        texture.shape = 0, texture.size = 1; // 16 x 16
        // Puts the origin at the middle of the bottom side: the texture spans -8 to 8 across and
        // -16 to 0 down.
        texture.x = -kSide / 2;
        texture.y = -kSide;
        texture.pixels = FramePixels(sheet, frame);
        set.textures = {texture};
        set.bounds[0] = texture.x, set.bounds[1] = int16_t(texture.x + kSide);
        set.bounds[2] = texture.y, set.bounds[3] = int16_t(texture.y + kSide);
        for (uint32_t b = 0; b < 2; ++b) SetFrameBox(set, b, FrameBox(sheet, b));
        writer.Add(set);
    }
    return writer.Write();
}

void AddColors(std::vector<uint16_t>& master) {
    // A palette that is too short is left untouched, as the writes below index it without
    // checking; the highest goes to row 14, ink 9, entry 233.
    if (master.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&master](uint32_t row, uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        master[row * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kHolderRow, kHolderEdge, 48, 16, 24), set(kHolderRow, kHolderRim, 200, 152, 40);
    set(kHolderRow, kHolderRimLight, 248, 216, 112), set(kHolderRow, kHolderRed, 216, 40, 64);
    set(kHolderRow, kHolderRedLight, 248, 136, 152), set(kHolderRow, kHolderWhite, 255, 255, 255);
    set(kHolderRow, kHolderRedDark, 136, 16, 40);
    set(kJamRow, kJamEdge, 40, 24, 48), set(kJamRow, kJamGlass, 208, 232, 240);
    set(kJamRow, kJamDark, 96, 24, 104), set(kJamRow, kJam, 168, 48, 176);
    set(kJamRow, kJamLight, 224, 136, 232), set(kJamRow, kJamLid, 184, 64, 48);
    set(kJamRow, kJamLidLight, 240, 128, 96), set(kJamRow, kJamWhite, 255, 255, 255);
    set(kJamRow, kJamLabel, 248, 240, 208);
}

std::vector<uint16_t> UncommonColors() {
    // Entries other than the squid's six stay 0, leaving the remaining rows for Palettes to fill.
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    auto set = [&colors](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        colors[kSquidRow * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kSquidEdge, 24, 32, 72), set(kSquidBody, 96, 168, 232), set(kSquidLight, 176, 224, 255);
    set(kSquidDark, 56, 104, 184), set(kSquidEyeWhite, 255, 255, 255), set(kSquidPupil, 16, 16, 32);
    return colors;
}

std::vector<uint16_t> BottomColors() {
    // Only row 0 is filled, inks 1 to 15. The half keys' colours are not among them.
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    auto set = [&colors](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        colors[kHeldRow * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kHeldEdge, 32, 24, 24), set(kBrown, 136, 80, 40), set(kTan, 232, 192, 144);
    set(kDarkBrown, 64, 40, 24), set(kGrey, 144, 144, 160), set(kGreyLight, 192, 192, 208);
    set(kPink, 240, 160, 168), set(kBean, 120, 64, 32), set(kBeanDark, 56, 32, 16);
    set(kWood, 168, 112, 56), set(kMetal, 152, 160, 176), set(kMetalLight, 216, 224, 232);
    set(kGold, 224, 176, 40), set(kGoldLight, 255, 232, 128), set(kHeldWhite, 255, 255, 255);
    return colors;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Palettes() {
    const std::vector<uint16_t> layer(qzPaletteWriter::kColorCount, 0);
    // The uncommon palette also holds the whip blocks' two rows.
    std::vector<uint16_t> uncommon = UncommonColors();
    const std::vector<uint16_t> blocks = demo_blocks::UncommonColors();
    // A block colour of 0 counts as unset and keeps what is there; any other value replaces it,
    // even in the squid's row.
    for (size_t i = 0; i < uncommon.size() && i < blocks.size(); ++i)
        if (blocks[i]) uncommon[i] = blocks[i];
    // Runs last, so it receives the squid's and the blocks' colours already merged.
    demo_placed_art::AddColors(kUncommonPalette, uncommon);
    return {
        {kUncommonPalette, qzPaletteWriter::WriteScenePalettes(layer, uncommon)},
        {kBottomPalette, qzPaletteWriter::WriteScenePalettes(layer, BottomColors())},
    };
}

} // namespace demo_items
