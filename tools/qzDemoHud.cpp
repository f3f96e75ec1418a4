/*
 * Draws the HUD's sprite sheets in code and fills the palette rows they use. For most sheets a
 * function turns a frame number into a Frame and WriteSheet calls it from 0 upwards, so a frame's
 * number is its place in the sheet; the letterbox is put together from four solid pieces instead.
 * Colour runs in two stages: the makers, AddColors among them, complete the master palette, and
 * only then are the pike balls' and the letterbox's inks picked from it by brightness.
 */
#include "tools/qzDemoHud.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPanels.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_hud {

namespace {

using Canvas = qzPixelCanvas;

// 3 x 5 digits, each row's bits left to right.
constexpr uint8_t kDigitGlyphs[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Second palette, row 0: the notice's plate and the timer's digits.
enum SecondInk : uint8_t { kDark = 1, kWhite = 2, kAmber = 3 };
// The carousel's own item colours in its row, beside the HUD's four inks; the icons' own row's inks.
constexpr uint8_t kItemInks[] = {1, 2, 3, 4, 5, 6, 8};
constexpr uint32_t kIconRow = 13;
enum IconInk : uint8_t { kIconDark = 1, kIconCloud = 2, kIconWhite = 3, kIconFire = 4 };

// Adds the three 5-bit channels without weights, from 0 for black to 93 for white.
uint32_t Brightness(uint16_t c) {
    return (c & 31u) + (c >> 5 & 31u) + (c >> 10 & 31u);
}

// digit indexes the table unchecked and must be 0 to 9. Bit 2 is the left column: a row of 5,
// binary 101, draws columns 0 and 2.
void Glyph(Canvas& c, int32_t left, int32_t top, uint32_t digit, uint8_t ink) {
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t col = 0; col < 3; ++col)
            if (kDigitGlyphs[digit][row] >> (2 - col) & 1) c.Put(left + col, top + row, ink);
}

// A full 8 x 8 texture of index 0 rather than an empty Frame, so WriteSheet still has pixels to
// write.
Frame Blank(int16_t x, int16_t y) {
    return {0, 0, x, y, 8, 8, std::vector<uint8_t>(64, 0)};
}

Frame FromCanvas(const Canvas& c, uint8_t shape, uint8_t size, int16_t x, int16_t y) {
    return {shape, size, x, y, uint32_t(c.w), uint32_t(c.h), c.pixels};
}

// A heart 11 px wide centred in 16 x 16, its quarters filled bottom-left, top-left, bottom-right,
// top-right.
Frame Heart(uint32_t quarters) {
    Canvas c(16, 16);
    // The centre lies between pixels, so dx and dy are never 0 and each pixel falls in exactly one
    // quarter.
    constexpr double kCx = 7.5, kCy = 7.5;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // Two lobes above a point.
            const double dx = x - kCx, dy = y - kCy;
            const bool lobe = std::hypot(std::abs(dx) - 2.5, dy + 1.5) <= 3.0;
            const bool point = dy >= -1.5 && std::abs(dx) + dy <= 4.5;
            if (!lobe && !point) continue;
            // An edge pixel lies outside the lobes shrunk by 1, and also near the point's slanted
            // sides or outside the point. Without the second test, outline would cut through the
            // middle of the heart.
            const bool edge =
                std::hypot(std::abs(dx) - 2.5, dy + 1.5) > 2.0 && (std::abs(dx) + dy > 3.5 || !point);
            // Bottom-left is 0, top-left 1, bottom-right 2, top-right 3. With quarters at 3, only
            // the top-right stays clear.
            const uint32_t quarter = (dx < 0 ? 0u : 2u) + (dy < 0 ? 1u : 0u);
            c.Put(x, y, edge ? kOutline : quarter < quarters ? kHeart : kClear);
        }
    // The shine sits in the top-left quarter, the second to fill, so it needs at least 2.
    c.Put(5, 5, quarters >= 2 ? kShine : kClear);
    return FromCanvas(c, 0, 1, -8, -8);
}

// The item frame: a square outline around the icon's 12 x 12 inside.
Frame ItemBox() {
    Canvas c(16, 16);
    for (int32_t i = 1; i < 15; ++i) {
        c.Put(i, 1, kOutline), c.Put(i, 14, kOutline), c.Put(1, i, kOutline), c.Put(14, i, kOutline);
        c.Put(i, 2, kShine), c.Put(2, i, kShine);
    }
    return FromCanvas(c, 0, 1, -8, -8);
}

// The meter under the item frame: a 32 x 8 texture with the bar's fill of frame f.
Frame Meter(uint32_t frame) {
    Canvas c(32, 8);
    // Multiplying before dividing keeps the fraction: kFullMeterFrame gives kMeterWidth,
    // kEmptyMeterFrame 0. A frame past kEmptyMeterFrame would wrap the unsigned subtraction.
    const int32_t fill =
        int32_t((kEmptyMeterFrame - frame) * kMeterWidth / (kEmptyMeterFrame - kFullMeterFrame));
    for (int32_t x = 0; x < int32_t(kMeterWidth) + 2; ++x) c.Put(x, 0, kOutline), c.Put(x, 4, kOutline);
    for (int32_t y = 0; y <= 4; ++y) c.Put(0, y, kOutline), c.Put(int32_t(kMeterWidth) + 1, y, kOutline);
    for (int32_t x = 1; x <= fill; ++x)
        for (int32_t y = 1; y <= 3; ++y) c.Put(x, y, y == 1 ? kShine : kMagic);
    return FromCanvas(c, 1, 1, -8, 9);
}

void Diamond(Canvas& c, int32_t cx, int32_t cy, int32_t r, uint8_t rim, uint8_t body) {
    for (int32_t y = cy - r; y <= cy + r; ++y)
        for (int32_t x = cx - r; x <= cx + r; ++x) {
            // Distance counted in steps across and down gives the diamond; r 2 makes it 5 pixels
            // wide with a 1-pixel rim.
            const int32_t d = std::abs(x - cx) + std::abs(y - cy);
            if (d <= r) c.Put(x, y, d == r ? rim : body);
        }
}

Frame Icon(uint32_t frame, const IconInks& inks) {
    Canvas c(16, 16);
    if (frame <= 2) { // puffs: one to three clouds
        // The dark discs all come before the bodies, so overlapping clouds merge inside one rim.
        // Frame 2 puts them at (5, 9), (7.5, 7.5) and (10, 6).
        for (uint32_t i = 0; i <= frame; ++i) c.Disc(5.0 + 2.5 * i, 9.0 - 1.5 * i, 3.0, inks.outline);
        for (uint32_t i = 0; i <= frame; ++i) c.Disc(5.0 + 2.5 * i, 9.0 - 1.5 * i, 2.0, inks.body);
        c.Put(4, 8, inks.shine);
    } else if (frame <= 5) { // flames, taller with the spell's level
        // The tip is at row 9, 7 or 5 for frames 3, 4 and 5, while the base stays at row 12.
        const double top = 9.0 - 2.0 * double(frame - 3);
        for (int32_t y = int32_t(top); y <= 12; ++y) {
            const double half = 1.0 + (y - top) * 3.5 / (13.0 - top);
            for (int32_t x = int32_t(8 - half); x <= int32_t(7 + half); ++x) c.Put(x, y, inks.body);
        }
        c.Line(7, 10, 8, 12, inks.shine);
        c.Ring(7.5, 10.5, 3.2, inks.outline);
    } else if (frame <= 7) { // potion and vial: a round bottle with a neck
        c.Disc(7.5, 9.0, 3.5, inks.outline);
        // kHeart and kMagic are inks of the HUD's row, so IconRows has to give frames 6 and 7
        // kHud; in another row these indices would pick that row's colours.
        c.Disc(7.5, 9.0, 2.6, frame == 6 ? kHeart : kMagic);
        for (int32_t y = 3; y <= 5; ++y) c.Put(7, y, inks.outline), c.Put(8, y, inks.outline);
        c.Put(6, 8, inks.shine);
    } else { // pike balls: a spiked ball, more spikes each level
        c.Disc(7.5, 7.5, 3.0, inks.body);
        c.Ring(7.5, 7.5, 3.0, inks.outline);
        // 4, 6 or 8 spikes for frames 8, 9 and 10, spread evenly over a full turn.
        const uint32_t spikes = 4 + 2 * (frame - 8);
        for (uint32_t i = 0; i < spikes; ++i) {
            const double a = 6.2831853 * double(i) / double(spikes);
            c.Line(7.5 + 3.0 * std::cos(a), 7.5 + 3.0 * std::sin(a), 7.5 + 5.5 * std::cos(a),
                   7.5 + 5.5 * std::sin(a), inks.outline);
        }
        c.Put(6, 6, inks.shine);
    }
    return FromCanvas(c, 0, 1, -8, -8);
}

void SetColor(std::vector<uint16_t>& colors, uint32_t row, uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
    // A row is 16 entries, so row 13, ink 4 is entry 212. An entry past the end is dropped
    // silently.
    const size_t at = size_t(row) * 16 + ink;
    if (at < colors.size()) colors[at] = qzPaletteWriter::Color15(r, g, b);
}

// The bars: one frame of four 64 x 32 pieces side by side, above the origin.
std::vector<uint8_t> LetterboxSheet(uint8_t ink) {
    qzSpriteFrameSet set;
    for (int16_t i = 0; i < 4; ++i) {
        qzSpriteTexture piece;
        piece.shape = 1, piece.size = 3;
        // The pieces start at x 0, 64, 128 and 192 and together span the 256 pixels of the bounds.
        piece.x = int16_t(64 * i), piece.y = -int16_t(kBarHeight);
        piece.pixels.assign(64 * 32, ink);
        set.textures.push_back(std::move(piece));
    }
    set.bounds[0] = 0, set.bounds[1] = 256, set.bounds[2] = -int16_t(kBarHeight), set.bounds[3] = 0;
    qzSpriteSheetWriter writer(false);
    writer.Add(set);
    return writer.Write();
}

} // namespace

// frames must not exceed what make accepts: beyond its count, the functions here return a Frame
// without pixels.
std::vector<uint8_t> WriteSheet(Frame (*make)(uint32_t), uint32_t frames) {
    qzSpriteSheetWriter writer(false);
    for (uint32_t f = 0; f < frames; ++f) {
        Frame frame = make(f);
        qzSpriteTexture texture;
        texture.shape = frame.shape, texture.size = frame.size;
        texture.x = frame.x, texture.y = frame.y;
        texture.pixels = std::move(frame.pixels);
        writer.Add(OneTextureFrameSet(texture, int16_t(frame.width), int16_t(frame.height)));
    }
    return writer.Write();
}

IconInks RowInks(const std::vector<uint16_t>& colors, uint32_t row) {
    uint8_t inks[15];
    for (uint8_t i = 0; i < 15; ++i) inks[i] = uint8_t(i + 1);
    const auto at = [&](uint8_t ink) {
        // Entries past the end count as 0, black, as do inks left unset, and they sort to the dark
        // end.
        return size_t(row) * 16 + ink < colors.size() ? colors[row * 16 + ink] : 0;
    };
    // Stable, so equally bright inks keep their number order. The darkest becomes the outline, the
    // eighth of fifteen the body and the brightest the shine.
    std::stable_sort(std::begin(inks), std::end(inks),
                     [&](uint8_t a, uint8_t b) { return Brightness(at(a)) < Brightness(at(b)); });
    return {row, inks[0], inks[7], inks[14]};
}

const std::vector<IconInks>& IconRows() {
    // Declared before kPike and kPikeUp, which read it. MasterColors runs AddColors, so AddColors
    // must not call IconRows while this is still being initialised.
    static const std::vector<uint16_t> master = demo_heroine::MasterColors();
    static const IconInks kPuff{kIconRow, kIconDark, kIconCloud, kIconWhite},
        kFire{kIconRow, kIconDark, kIconFire, kIconWhite}, kHud{kHudRow, kOutline, kHeart, kShine},
        kPike = RowInks(master, 10), kPikeUp = RowInks(master, 5);
    // One entry for each icon frame, in order: three puffs, three flames, potion and vial, three
    // pike balls. IconFrame indexes it by frame number, so a new icon needs an entry here.
    static const std::vector<IconInks> rows = {kPuff, kPuff, kPuff, kFire,   kFire,  kFire,
                                               kHud,  kHud,  kPike, kPikeUp, kPikeUp};
    return rows;
}

Frame TopHudFrame(uint32_t frame) {
    if (frame >= kTopHudFrames) return {};
    if (frame == kGemFrame) {
        Canvas c(8, 8);
        Diamond(c, 2, 3, 2, kOutline, kMagic);
        c.Put(2, 2, kShine);
        return FromCanvas(c, 0, 0, -1, 0);
    }
    if (frame >= kFirstDigitFrame && frame < kFirstDigitFrame + 10) {
        Canvas c(8, 8);
        Glyph(c, 0, 1, frame - kFirstDigitFrame, kShine);
        return FromCanvas(c, 0, 0, -2, 0);
    }
    // kEmptyHeartFrame gives 0 quarters and each frame before it one more.
    if (frame >= kFullHeartFrame && frame <= kEmptyHeartFrame) return Heart(kEmptyHeartFrame - frame);
    if (frame == kBlankFrame) return ItemBox();
    // This test has no upper limit of its own; the check against kTopHudFrames at the top supplies
    // it.
    if (frame >= kFullMeterFrame) return Meter(frame);
    return Blank(0, 0);
}

Frame IconFrame(uint32_t frame) {
    if (frame >= kIconFrames) return {};
    return Icon(frame, IconRows()[frame]);
}

Frame InventoryFrame(uint32_t frame) {
    if (frame >= kInventoryFrames) return {};
    // A token: a disc of one of the item colours with the frame's number in dots under a light rim.
    Canvas c(16, 16);
    c.Disc(7.5, 7.5, 6.0, kOutline);
    c.Disc(7.5, 7.5, 5.0, kItemInks[frame % std::size(kItemInks)]);
    c.Arc(7.5, 7.5, 4.5, 3.6, 5.2, 1.0, kShine);
    // Bit 0 is the dot at column 4 and each later bit sits 2 further right: frame 5, binary 101,
    // has dots at columns 4 and 8. The colours repeat every seven frames, so the dots tell those
    // frames apart.
    for (uint32_t bit = 0; bit < 5; ++bit)
        if (frame >> bit & 1) c.Put(int32_t(4 + 2 * bit), 10, kShine);
    return FromCanvas(c, 0, 1, -8, -8);
}

Frame TimerFrame(uint32_t frame) {
    if (frame >= kTimerFrames) return {};
    Canvas c(8, 8);
    if (frame < 10) {
        // The digit fills columns 2 to 4 and rows 1 to 5, which leaves column 5 for the shadow,
        // one row lower.
        Glyph(c, 2, 1, frame, kWhite);
        for (int32_t y = 2; y <= 6; ++y) c.Put(5, y, kDark); // a shadow to the right
    } else if (frame == 10) {
        c.Put(3, 2, kWhite), c.Put(3, 5, kWhite);
    } else {
        c.Put(3, 5, kWhite);
    }
    return FromCanvas(c, 0, 0, -4, -4);
}

Frame NoticeFrame(uint32_t frame) {
    if (frame >= kNoticeFrames) return {};
    // Frame 0 is the notice at rest (nothing shows); frame 1 the plate that reads as "run" arrows.
    if (frame == 0) return Blank(-8, -8);
    Canvas c(32, 16);
    for (int32_t y = 1; y < 15; ++y)
        for (int32_t x = 1; x < 31; ++x) c.Put(x, y, y == 1 || y == 14 || x == 1 || x == 30 ? kDark : kAmber);
    for (int32_t i = 0; i < 3; ++i) {
        // The arrowheads start at columns 6, 14 and 22, each with its point 4 further right on row
        // 8.
        const int32_t left = 6 + 8 * i;
        c.Line(left, 4, left + 4, 8, kWhite), c.Line(left + 4, 8, left, 12, kWhite);
    }
    return FromCanvas(c, 1, 2, -34, -18);
}

// The darkest ink of row 0; master has to be finished first, since a colour added later could
// change the choice.
uint8_t BarInk(const std::vector<uint16_t>& master) {
    return RowInks(master, 0).outline;
}

// Runs as the last of MasterColors' makers, so it works only on the palette it is handed.
void AddColors(std::vector<uint16_t>& master) {
    // Puffs white, fire orange.
    SetColor(master, kIconRow, kIconDark, 40, 24, 16), SetColor(master, kIconRow, kIconCloud, 232, 236, 248);
    SetColor(master, kIconRow, kIconWhite, 255, 255, 255),
        SetColor(master, kIconRow, kIconFire, 248, 128, 32);
}

void AddSecondColors(std::vector<uint16_t>& colors) {
    SetColor(colors, 0, kDark, 16, 16, 24);
    SetColor(colors, 0, kWhite, 248, 248, 248);
    SetColor(colors, 0, kAmber, 224, 152, 32);
}

std::vector<uint16_t> CarouselColors() {
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    const std::vector<uint16_t> master = demo_heroine::MasterColors();
    // Copied from the finished master, so these four inks look the same in the carousel's row as
    // in the HUD's.
    for (uint8_t ink : {kMagic, kShine, kOutline, kHeart})
        colors[kCarouselRow * 16 + ink] = master[kHudRow * 16 + ink];
    constexpr uint8_t kItems[std::size(kItemInks)][3] = {{232, 184, 48}, {72, 184, 88},  {152, 96, 48},
                                                         {160, 88, 200}, {72, 200, 216}, {240, 128, 40},
                                                         {160, 160, 168}};
    // The two tables go together by position: the seventh colour, a grey, belongs to ink 8, which
    // token 6 is drawn with.
    for (size_t i = 0; i < std::size(kItemInks); ++i)
        SetColor(colors, kCarouselRow, kItemInks[i], kItems[i][0], kItems[i][1], kItems[i][2]);
    demo_panels::AddEmptySlotColors(colors);
    return colors;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    const std::vector<uint16_t> layer(qzPaletteWriter::kColorCount, 0);
    return {
        {"top_hud.anm", WriteSheet(&TopHudFrame, kTopHudFrames)},
        {"item_icon.anm", WriteSheet(&IconFrame, kIconFrames)},
        {"inventory.anm", WriteSheet(&InventoryFrame, kInventoryFrames)},
        {"hud_timer.an4", WriteSheet(&TimerFrame, kTimerFrames)},
        {"alwaysrunalert.an4", WriteSheet(&NoticeFrame, kNoticeFrames)},
        {"letterbox.anm", LetterboxSheet(BarInk(demo_heroine::MasterColors()))},
        {"hud_pal.scn", qzPaletteWriter::WriteScenePalettes(layer, CarouselColors())},
    };
}

} // namespace demo_hud
