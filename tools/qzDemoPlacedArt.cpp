/*
 * Draws small animated sprites with plain shape code and packs each into sprite-sheet bytes,
 * together with the palette rows made for them. A fixed table ties each sheet to its drawing
 * routine, frame count, palette row, inks and box. MakeSheet has FramePixels draw every frame on a
 * fresh canvas, and Files does this for the whole table. The colours travel separately: AddColors
 * must fill the caller's palette for the sheets that have their own row, while the sheets on
 * kMasterPalette rely on colours set elsewhere. Nothing here changes after start-up except the
 * palettes that callers pass in.
 */
#include "tools/qzDemoPlacedArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "tools/qzDemoHeroine.h"
#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_placed_art {

namespace {

// Frames 0-15 unfold the legs from the body; 16-24 dance with them spread, tips bobbing in turn.
void DrawSpider(qzPixelCanvas& c, const Inks& k, uint32_t frame) {
    const double spread = frame < 16 ? frame / 15.0 : 1.0;
    // Frame 16 has phase 0 and full spread, the same pose as frame 15, so the dance takes over
    // from the unfolding without a jump.
    const int32_t phase = frame < 16 ? 0 : int32_t(frame - 16) % 2;
    for (int32_t leg = 0; leg < 4; ++leg)
        for (int32_t side : {-1, 1}) {
            // Outer legs reach further: fully spread, leg 0 gets 3 + 5 = 8 pixels and leg 3 gets 3
            // + 11 = 14. Folded, all have 3.
            const double reach = 3 + (5 + 2 * leg) * spread;
            // Neighbouring legs take turns: in phase 0 legs 1 and 3 are raised two pixels, in
            // phase 1 legs 0 and 2. The lift is scaled by spread below, so it grows in gradually
            // while the legs unfold.
            const int32_t bob = (leg + phase) % 2 == 0 ? 0 : -2;
            const double kneeX = 16 + side * (2 + reach / 2), kneeY = 4 + leg + (1 - spread) * 4;
            const double tipX = 16 + side * (2 + reach), tipY = 15 + bob * spread;
            c.Line(16 + side, 8 + leg / 2, kneeX, kneeY, k.outline);
            c.Line(kneeX, kneeY, tipX, tipY, k.outline);
        }
    // Body and head come after the legs to cover their inner ends. Each is a disc in the outline
    // ink with a smaller one on top, which leaves the rim.
    c.Disc(15.5, 9.5, 4.8, k.outline);
    c.Disc(15.5, 9.5, 3.8, k.body);
    c.Disc(14.5, 8.5, 1.5, k.light);
    c.Disc(20.5, 8.5, 2.6, k.outline);
    c.Disc(20.5, 8.5, 1.8, k.shade);
    c.Put(21, 7, k.accent), c.Put(22, 8, k.accent);
}

// A copper boiler on a base, a dial on its front and a spout; idle (0-1) the needle rests, waiting
// (2-5) a lamp blinks, heating (6-8) steam rises, pouring (9-15) a cup fills, done (16-17) it steams.
void DrawMachine(qzPixelCanvas& c, const Inks& k, uint32_t frame) {
    c.Fill(5, 26, 26, 31, k.outline);
    c.Fill(6, 27, 25, 30, k.shade);
    c.Fill(8, 8, 23, 25, k.outline);
    c.Fill(9, 9, 22, 24, k.body);
    c.Fill(9, 9, 10, 24, k.light);
    c.Fill(7, 5, 24, 8, k.outline);
    c.Fill(8, 6, 23, 7, k.light);
    c.Disc(16, 14, 3.5, k.outline);
    c.Disc(16, 14, 2.5, k.light);
    // Rows grow downwards, so a growing angle turns the needle clockwise: -2.4 points to the upper
    // left, frame 2 gives -1.7, almost straight up, and frame 9 gives 0.75, the lower right. The
    // min holds it there for the later frames.
    const double needle = frame < 2 ? -2.4 : -2.4 + std::min<uint32_t>(frame, 9) * 0.35;
    c.Line(16, 14, 16 + 2.5 * std::cos(needle), 14 + 2.5 * std::sin(needle), k.outline);
    c.Fill(14, 21, 17, 23, k.shade); // the spout
    if (frame >= 2 && frame <= 5 && frame % 2 == 0) c.Fill(20, 18, 21, 19, k.accent);
    if ((frame >= 6 && frame <= 8) || frame >= 16) {
        // The two puffs run one step apart: in frame 6 the left has risen 0 pixels and the right
        // 1, in frame 8 the left 2 and the right 0.
        const int32_t rise = int32_t(frame % 3);
        c.Disc(12, 3 - rise, 1.5, k.accent), c.Disc(19, 2 - (rise + 1) % 3, 1.5, k.accent);
    }
    if (frame >= 9) {
        // Integer division makes the steps: frames 9 and 10 give 0, 11 and 12 give 1, 13 and 14
        // give 2, 15 gives 3. The cup is only two rows deep, so the min below stops the liquid at
        // row 24 from frame 13 on.
        const int32_t fill = frame >= 16 ? 4 : int32_t(frame - 9) * 4 / 7;
        c.Fill(13, 24, 18, 25, k.outline);
        if (fill > 0) c.Fill(14, 26 - std::min(fill, 2), 17, 25, k.accent);
        if (frame <= 15) c.Line(15, 24, 15, 24 - (frame % 2), k.accent);
    }
}

// A mossy boulder on the floor (0); cracks open through it and it sinks (1-12) into rubble (13).
void DrawRock(qzPixelCanvas& c, const Inks& k, uint32_t frame) {
    if (frame >= 13) {
        for (const auto& [x, y, r] : {std::array<double, 3>{9, 28, 3.5}, {16, 27, 4.5}, {23, 28.5, 3}}) {
            c.Disc(x, y, r, k.outline);
            c.Disc(x, y, r - 1, k.body);
        }
        c.Disc(15, 26, 1.5, k.light);
        return;
    }
    const double sink = frame * 0.6, r = 11.5 - frame * 0.3;
    // The centre is derived from the radius so that the boulder rests on row 31 in frame 0 (r
    // 11.5, cy 19.5). By frame 12 r is 7.9 and cy about 25.3, so its top has dropped from row 8 to
    // about 17 while its bottom passes below the floor.
    const double cy = 31 - r + sink * 0.3;
    c.Disc(15.5, cy, r, k.outline);
    c.Disc(15.5, cy, r - 1, k.body);
    c.Disc(12, cy - r / 3, r / 3, k.light);
    c.Disc(20, cy + r / 3, r / 3, k.shade);
    for (int32_t x = 8; x < 24; x += 3) c.Put(x, int32_t(cy - r + 2 + (x % 2)), k.accent); // the moss
    if (frame > 0) {
        // The crack lengthens until frame 8 and then spans the whole radius, shrinking with it. In
        // frame 4 it is half of 10.3, about 5 pixels.
        const double len = std::min(1.0, frame / 8.0) * r;
        c.Line(15.5, cy - r + 1, 14, cy - r + 1 + len, k.outline);
        c.Line(14, cy - r + 1 + len, 18, cy + len / 2, k.outline);
        if (frame > 6) c.Line(15.5, cy, 15.5 - len, cy + 2, k.outline);
    }
}

// A flame-shaped wisp with two eyes, its tip swaying with the frame.
void DrawSpirit(qzPixelCanvas& c, const Inks& k, uint32_t frame) {
    const double sway = frame == 1 ? 2 : frame == 3 ? -2 : 0;
    for (int32_t y = 6; y <= 22; ++y) {
        // The sway fades with 1 - t, so the tip moves by the full two pixels while the base stays
        // put. At row 22 the half width reaches 5.5, the radius of the disc below, so the two join
        // smoothly.
        const double t = (y - 6) / 16.0, half = 5.5 * std::sqrt(t), mid = 7.5 + sway * (1 - t);
        for (int32_t x = 0; x < 16; ++x)
            if (std::fabs(x - mid) <= half) c.Put(x, y, k.body);
    }
    c.Disc(7.5, 23, 5.5, k.body);
    c.Disc(6.5, 22, 2.5, k.light);
    c.Outline(k.outline);
    c.Put(5, 20, k.accent), c.Put(10, 20, k.accent);
}

// A stone plinth: a base, a column and a slab; awake, an orb above it pulses with the frame.
void DrawAltar(qzPixelCanvas& c, const Inks& k, uint32_t frame, bool awake) {
    c.Fill(4, 26, 27, 31, k.shade);
    c.Fill(10, 14, 21, 25, k.body);
    c.Fill(10, 14, 12, 25, k.light);
    c.Fill(6, 11, 25, 13, k.light);
    if (awake) {
        // Over four frames the radius goes 3.5, 4.0, 4.5, 4.0, which loops evenly. At its largest
        // the orb reaches down to 10, just above the slab's top row 11.
        const double pulse = frame % 4 == 2 ? 4.5 : frame % 2 ? 4.0 : 3.5;
        c.Disc(15.5, 5.5, pulse, k.accent);
        c.Disc(14.5, 4.5, 1.2, k.light);
    } else {
        c.Fill(13, 8, 18, 10, k.shade);
    }
    c.Outline(k.outline);
}

// A diamond on a short post.
void DrawMarker(qzPixelCanvas& c, const Inks& k) {
    for (int32_t y = 0; y < 9; ++y) {
        const int32_t half = 4 - std::abs(y - 4);
        c.Fill(8 - half, y + 1, 7 + half, y + 1, y < 4 ? k.light : k.body);
    }
    c.Fill(7, 10, 8, 15, k.shade);
    c.Outline(k.outline);
}

// An egg standing on its broad end, speckled, with a glint.
void DrawEgg(qzPixelCanvas& c, const Inks& k) {
    for (int32_t y = 2; y <= 15; ++y) {
        // The constant lies just below pi, so at row 15, where t is 1, the sine stays slightly
        // positive. A value above pi would hand sqrt a negative number.
        const double t = (y - 2) / 13.0, half = 5.5 * std::sqrt(std::sin(3.14159265 * (0.15 + 0.85 * t)));
        for (int32_t x = 0; x < 16; ++x)
            if (std::fabs(x - 7.5) <= half) c.Put(x, y, k.body);
    }
    for (const auto& [x, y] : {std::array<int32_t, 2>{6, 6}, {9, 9}, {5, 11}, {10, 13}, {8, 4}})
        c.Put(x, y, k.shade);
    c.Put(5, 5, k.light), c.Put(5, 6, k.light);
    c.Outline(k.outline);
}

SheetInfo Sheet(const char* name, Drawing drawing, uint32_t frames, const char* palette, uint32_t row,
                bool ownRow, Inks inks, uint8_t shape, uint8_t size, int16_t left, int16_t right,
                int16_t top) {
    // The origin is the middle of the picture's bottom edge: a 32 x 32 texture is placed at -16,
    // -32. The size is made signed before it is negated, since negating the unsigned value would
    // wrap.
    uint32_t w = 0, h = 0;
    qzSpriteSheetWriter::ShapeSize(shape, size, &w, &h);
    return {name,
            drawing,
            frames,
            palette,
            row,
            ownRow,
            inks,
            shape,
            size,
            int16_t(-int32_t(w) / 2),
            int16_t(-int32_t(h)),
            {left, right, top, -1}};
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    return WriteOneTextureSheet(sheet.frames, sheet.shape, sheet.size, sheet.x, sheet.y, sheet.box,
                                [&sheet](uint32_t frame) { return FramePixels(sheet, frame); });
}

// An own row's five colours: outline, body, shade, light, accent.
struct OwnRow {
    const char* palette;
    uint32_t row;
    uint8_t rgb[5][3];
};
// The palette and row here must agree with the sheets marked as having their own row in SheetList.
// Both altar sheets share row 3 of kSecondPalette, so a change there recolours both.
constexpr OwnRow kOwnRows[] = {
    {kUncommonPalette, 9, {{24, 16, 32}, {88, 48, 120}, {48, 24, 72}, {168, 120, 208}, {240, 56, 56}}},
    {kUncommonPalette, 11, {{32, 36, 28}, {120, 136, 104}, {72, 84, 64}, {184, 192, 160}, {88, 168, 64}}},
    {kUncommonPalette, 12, {{40, 24, 16}, {192, 96, 48}, {112, 56, 32}, {240, 176, 112}, {240, 240, 232}}},
    {kSecondPalette, 3, {{24, 28, 48}, {104, 112, 152}, {56, 60, 96}, {176, 184, 224}, {64, 232, 224}}},
};

const std::vector<SheetInfo>& SheetList() {
    // The spirit: the costume's row 0 (outline, hair, eyes, skin, belt); the marker: row 6's rock greys.
    constexpr Inks kSpiritInks = {demo_heroine::kOutline, demo_heroine::kHair, demo_heroine::kEye,
                                  demo_heroine::kSkin, demo_heroine::kBelt};
    constexpr Inks kMarkerInks = {4, 2, 1, 3, 12};
    // The egg: row 5's bone (shell), its shade, the heart's red (speckles) and the spark's white.
    constexpr Inks kEggInks = {12, 11, 13, 15, 14};
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid. Frame counts and shapes must fit the drawing routines, which use fixed coordinates
    // and frame numbers: the rock's 14 frames, for example, end with 13, the rubble.
    static const std::vector<SheetInfo> kSheets = {
        Sheet("npc_marro_spider.anm", Drawing::kSpider, 25, kUncommonPalette, 9, true, kOwnInks, 1, 2, -12,
              11, -14),
        Sheet("quillo_rock.anm", Drawing::kRock, 14, kUncommonPalette, 11, true, kOwnInks, 0, 2, -11, 11,
              -22),
        Sheet("espresso_machine.anm", Drawing::kMachine, 18, kUncommonPalette, 12, true, kOwnInks, 0, 2, -11,
              10, -27),
        Sheet("warp_altar.an4", Drawing::kAltar, 4, kSecondPalette, 3, true, kOwnInks, 0, 2, -12, 11, -21),
        Sheet("warp_altar_sleep.anm", Drawing::kSleepingAltar, 1, kSecondPalette, 3, true, kOwnInks, 0, 2,
              -12, 11, -21),
        Sheet("dance_spirit.anm", Drawing::kSpirit, 4, kMasterPalette, 0, false, kSpiritInks, 2, 2, -6, 5,
              -26),
        Sheet("position_marker.an4", Drawing::kMarker, 1, kMasterPalette, 6, false, kMarkerInks, 0, 1, -5, 4,
              -15),
        Sheet("egg.an4", Drawing::kEgg, 1, kMasterPalette, 5, false, kEggInks, 0, 1, -6, 5, -14),
    };
    return kSheets;
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return SheetList();
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(Sheets(), name);
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    // The drawing routines don't check the frame themselves, so this is the one place that turns
    // away a number past the sheet's end.
    if (frame >= sheet.frames) return {};
    uint32_t w = 0, h = 0;
    qzSpriteSheetWriter::ShapeSize(sheet.shape, sheet.size, &w, &h);
    qzPixelCanvas c(w, h);
    const Inks& k = sheet.inks;
    switch (sheet.drawing) {
    case Drawing::kSpider:
        DrawSpider(c, k, frame);
        break;
    case Drawing::kMachine:
        DrawMachine(c, k, frame);
        break;
    case Drawing::kRock:
        DrawRock(c, k, frame);
        break;
    case Drawing::kSpirit:
        DrawSpirit(c, k, frame);
        break;
    case Drawing::kAltar:
        DrawAltar(c, k, frame, true);
        break;
    case Drawing::kSleepingAltar:
        DrawAltar(c, k, frame, false);
        break;
    case Drawing::kMarker:
        DrawMarker(c, k);
        break;
    case Drawing::kEgg:
        DrawEgg(c, k);
        break;
    }
    return c.pixels;
}

void AddColors(const char* palette, std::vector<uint16_t>& colors) {
    for (const OwnRow& own : kOwnRows) {
        // Palettes are matched by their text, not by pointer, so palette must not be null. A row
        // that doesn't fit is skipped by itself: with 192 colours, row 11 is still written and row
        // 12, which needs 208, is not.
        if (std::strcmp(own.palette, palette) != 0 || colors.size() < (own.row + 1) * 16) continue;
        // Only inks 1 to 5 are set; ink 0 and inks 6 to 15 keep what the caller had.
        for (uint8_t i = 0; i < 5; ++i)
            colors[own.row * 16 + 1 + i] =
                qzPaletteWriter::Color15(own.rgb[i][0], own.rgb[i][1], own.rgb[i][2]);
    }
}

void AddSecondColors(std::vector<uint16_t>& colors) {
    AddColors(kSecondPalette, colors);
}

uint16_t RowColor(const char* palette, uint32_t row, uint8_t ink) {
    // Starts from an all-zero palette, so a colour that kOwnRows doesn't define comes back as 0,
    // as does a row or ink above 15. For example, kUncommonPalette, row 9, ink 2 gives the
    // spider's body colour, 88, 48, 120 in 15-bit form.
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    AddColors(palette, colors);
    return row < 16 && ink < 16 ? colors[row * 16 + ink] : uint16_t(0);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : Sheets()) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

} // namespace demo_placed_art
