/*
 * Draws the small effect sprites (bubbles, dust, bursts, flames, debris) from formulas in the
 * frame number, and supplies their colours. Files turns each entry of the sheet table into a sheet
 * through MakeSheet, which gets its pixels from FramePixels, where the sheet's name selects the
 * drawing function. Pixels hold only an ink within a 16-colour row, so the same number means
 * different colours in different sheets. Files also writes the enemy and white palettes, while the
 * master palette's colours go through AddColors into a palette the caller owns.
 */
#include "tools/qzDemoEffects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoForms.h"
#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_effects {

namespace {

// Rows of the master palette are shared: each effect keeps to its own five inks.
enum Ink : uint8_t {
    // Row 5.
    kWaterRim = 1,
    kWaterLight = 2,
    kDrop = 3,
    kDropLight = 4,
    kDropDeep = 5,
    kTorchWood = kTorchInkFirst,
    kTorchBand = 7,
    kFlameRed = 8,
    kFlameOrange = 9,
    kFlameCore = kTorchInkLast,
    kBone = 11,
    kBoneShade = 12,
    kHeart = 13,
    kHeartLight = 14,
    kSparkWhite = 15,
    // Row 12.
    kMagicOuter = kMagicOuterInk,
    kMagicMid = kMagicMidInk,
    kMagicCore = 3,
    kSlashOuter = 6,
    kSlashMid = 7,
    kSlashCore = 8,
    kBurnRed = 11,
    kBurnYellow = 12,
    kBurnOrange = 13,
    kSmokeDark = 14,
    kSmokeLight = 15,
    // Row 3.
    kDustDark = 1,
    kDust = 2,
    kDustLight = 3,
    kRubbleDark = 6,
    kRubble = 7,
    kRubbleLight = 8,
    // Rows 11 and 15 (bursts), row 6 (the rock), row 12 of the enemy palette (bones).
    kHot = 1,
    kWarm = 2,
    kEmber = 3,
    kAsh = 4,
    kRockDark = 1,
    kRock = 2,
    kRockLight = 3,
    kBonePale = 1,
    kBoneEdge = 2,
};

constexpr uint32_t kLauncherInks = 5; // row 8's inks 1..5, the jug's shards take one each

// The two numbers after a name are its frame count and palette row. Several drawings are built
// around their count: the torch has tables of four entries, and the shards need 5 inks * 8 angles
// = 40 frames. Check the drawing function before changing one.
const std::vector<SheetInfo> kSheets = {
    {"air_bubbles.anm", 3, 5, kMasterPalette, 16, 16, Origin::kCentre},
    {"water_particle.anm", 3, 5, kMasterPalette, 8, 8, Origin::kCentre},
    {"landing_dust.anm", 3, 3, kMasterPalette, 16, 16, Origin::kCentre},
    {"magic_particle.anm", 4, 12, kMasterPalette, 16, 16, Origin::kCentre},
    {"popcorn_explosion.anm", 12, 11, kMasterPalette, 32, 32, Origin::kCentre},
    {"flame_impact.anm", 7, 15, kMasterPalette, 32, 32, Origin::kCentre},
    {"torch_flame.anm", 4, 5, kMasterPalette, 16, 32, Origin::kBottomMiddle},
    {"skull.anm", 2, 5, kMasterPalette, 16, 16, Origin::kCentre},
    {"jug_shard.anm", 40, 8, kMasterPalette, 8, 8, Origin::kCentre},
    {"bashblock_pieces.anm", 4, 3, kMasterPalette, 8, 8, Origin::kCentre},
    {"bone.anm", 2, 12, kEnemyPalette, 16, 16, Origin::kCentre},
    {"slash_impact.an4", 8, 12, kMasterPalette, 32, 32, Origin::kCentre},
    {"slash_impact2.an4", 6, 12, kMasterPalette, 32, 32, Origin::kCentre},
    {"flames.anm", 4, 12, kMasterPalette, 16, 16, Origin::kCentre},
    {"smoke.anm", 4, 12, kMasterPalette, 16, 16, Origin::kCentre},
    {"rock.anm", 1, 6, kMasterPalette, 16, 16, Origin::kBottomMiddle},
};

constexpr double kPi = 3.14159265358979323846;

using Canvas = qzPixelCanvas;

// The glint sits up and left of the centre by half the radius, so it moves outwards as the ring
// grows: at (6, 6) for radius 2 and (5, 5) for radius 4.
void DrawBubble(Canvas& c, uint32_t frame) {
    const double r = 2.0 + frame; // 4, 6 and 8 px across
    c.Ring(7.5, 7.5, r, kWaterRim);
    c.Put(int32_t(7.5 - r / 2), int32_t(7.5 - r / 2), kWaterLight);
}

void DrawDroplet(Canvas& c, uint32_t frame) {
    const double r = 1.0 + frame * 0.7;
    c.Disc(3.5, 4.0, r, kDrop);
    c.Put(3, 2 + int32_t(frame == 0), kDropLight);
    c.Put(4, int32_t(4.0 + r), kDropDeep);
}

// The radius goes 3, 5, 7. Thinning clears every second pixel of every second row, starting at x 0
// on row 0 and x 1 on row 2, so a quarter of the canvas is emptied in a staggered pattern. It has
// to follow the discs, which would fill the holes again.
void DrawDust(Canvas& c, uint32_t frame) {
    const double r = 3.0 + 2.0 * frame;
    c.Disc(7.5, 8.5, r, frame == 2 ? kDustLight : kDust);
    c.Disc(6.5, 7.5, r * 0.5, frame == 0 ? kDustDark : kDust);
    // The last puff thins out.
    if (frame == 2)
        for (int32_t y = 0; y < 16; y += 2)
            for (int32_t x = y % 4 / 2; x < 16; x += 2) c.Put(x, y, 0);
}

void DrawMagic(Canvas& c, uint32_t frame) {
    const int32_t arm = frame == 3 ? 4 : 2 + 2 * int32_t(frame); // 2, 4, 6, 4: grows then shrinks
    c.Line(7, 7 - arm, 7, 7 + arm, kMagicOuter);
    c.Line(7 - arm, 7, 7 + arm, 7, kMagicOuter);
    // Half as long as the outer cross and drawn over it, so the outer ink survives only at the
    // tips; the centre pixel goes on last.
    c.Line(7, 7 - arm / 2, 7, 7 + arm / 2, kMagicMid);
    c.Line(7 - arm / 2, 7, 7 + arm / 2, 7, kMagicMid);
    c.Put(7, 7, kMagicCore);
}

void DrawPopcorn(Canvas& c, uint32_t frame) {
    if (frame < 6) {
        // Radius 3 in frame 0 up to 14 in frame 5, which still fits around the centre of the
        // 32-pixel canvas.
        const double r = 3.0 + 2.2 * frame;
        c.Disc(15.5, 15.5, r, kEmber);
        c.Disc(15.5, 15.5, r * 0.7, kWarm);
        c.Disc(15.5, 15.5, r * 0.4, kHot);
        return;
    }
    // Breaking up: eight puffs fly apart, cooling to ash.
    const uint32_t k = frame - 6;
    // Over the last six frames the puffs move from 8 to 15 px out while their radius falls from 4
    // to 1.5, and the ring of them turns by 0.1 radian a frame.
    const double out = 8.0 + 1.4 * k, r = 4.0 - 0.5 * k;
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4 + k * 0.1;
        c.Disc(15.5 + out * std::cos(a), 15.5 + out * std::sin(a), r, k < 3 ? kEmber : kAsh);
        if (k < 2) c.Put(int32_t(15.5 + out * std::cos(a)), int32_t(15.5 + out * std::sin(a)), kWarm);
    }
}

void DrawFlameSplash(Canvas& c, uint32_t frame) {
    const double reach = 4.0 + 2.0 * std::min<uint32_t>(frame, 4);
    // The frame is unsigned, so the test keeps the subtraction from wrapping in early frames. Fade
    // reaches 2 in the last frame, 6, leaving tips of radius 0.5; one more frame would make that
    // radius negative.
    const double fade = frame > 4 ? frame - 4 : 0;
    for (int i = 0; i < 6; ++i) {
        // Rows count downwards, so negative angles point up: the six tongues stand at 15, 45, 75,
        // 105, 135 and 165 degrees above the horizontal.
        const double a = -kPi * (i + 0.5) / 6; // a fan opening upwards
        const double x = 15.5 + reach * std::cos(a), y = 22.0 + reach * std::sin(a);
        c.Line(15.5, 22.0, x, y, kEmber);
        c.Disc(x, y, 2.5 - fade, frame < 3 ? kHot : kWarm);
    }
    c.Disc(15.5, 22.0, 3.0 - fade, kHot);
}

void DrawTorch(Canvas& c, uint32_t frame) {
    // A wooden holder on the lowest rows, the flame above it swaying and changing height frame by frame.
    c.Line(7, 31, 7, 24, kTorchWood);
    c.Line(8, 31, 8, 24, kTorchWood);
    c.Line(6, 24, 9, 24, kTorchBand);
    c.Line(6, 25, 9, 25, kTorchBand);
    // One entry for each of the sheet's four frames, indexed without a check; FramePixels turns
    // away frames beyond the sheet's count, so a higher count needs longer arrays.
    static const int32_t kSway[4] = {-2, 1, 2, -1};
    static const int32_t kHeight[4] = {14, 16, 13, 15};
    const double top = 23.0 - kHeight[frame];
    for (int32_t y = int32_t(top); y <= 23; ++y) {
        const double t = (y - top) / kHeight[frame]; // 0 at the tip, 1 at the holder
        // The sway is full at the tip and dies out at the holder, so the flame bends while its
        // foot stays put: frame 0 has its tip at x 5.5 and its foot at 7.5.
        const double mid = 7.5 + kSway[frame] * (1.0 - t);
        // Half a pixel at the tip, widest at 3.5 where t is 0.625, then drawn in to about 2.3 at
        // the holder.
        const double half = 0.5 + 3.0 * std::sin(t * kPi * 0.8);
        for (int32_t x = 0; x < 16; ++x) {
            const double d = std::fabs(x - mid);
            if (d > half) continue;
            // The red rim is tested first. Near the tip half is below 1, so every pixel there
            // passes that test and the point is all red.
            c.Put(x, y, d > half - 1.0 ? kFlameRed : d > half * 0.45 ? kFlameOrange : kFlameCore);
        }
    }
}

// For the open jaw, frame 1 adds a chin row at y 13 and darkens x 6 to 9 of row 12, keeping bone
// at x 5 and 10 as the corners of the mouth.
void DrawSkull(Canvas& c, uint32_t frame) {
    c.Disc(7.5, 6.5, 5.0, kBone);
    c.Line(5, 11, 10, 11, kBone);
    c.Line(5, 12, 10, 12, kBone);
    c.Disc(5.5, 6.5, 1.2, kBoneShade);
    c.Disc(9.5, 6.5, 1.2, kBoneShade);
    c.Put(7, 9, kBoneShade);
    c.Put(8, 9, kBoneShade);
    // The jaw drops in the second frame.
    if (frame == 1) c.Line(5, 13, 10, 13, kBone), c.Line(6, 12, 9, 12, kBoneShade);
}

// Frames run in groups of eight, one ink a group and eight angles within it: frame 17 is in group
// 2, so it takes ink 3 at an angle of pi / 8.
void DrawShard(Canvas& c, uint32_t frame) {
    const uint8_t ink = uint8_t(frame / 8 % kLauncherInks + 1);
    const double a = (frame % 8) * kPi / 8; // half a turn over a group
    const double dx = 3.0 * std::cos(a), dy = 3.0 * std::sin(a);
    c.Line(3.5 - dx, 3.5 - dy, 3.5 + dx, 3.5 + dy, ink);
    c.Line(3.5 - dx * 0.3 - dy * 0.6, 3.5 - dy * 0.3 + dx * 0.6, 3.5 + dx * 0.5, 3.5 + dy * 0.5, ink);
}

// Size repeats every three frames and the lump shifts on odd ones, so all four frames differ:
// frame 3 has frame 0's radius of 1.5 but its lump is one pixel further right.
void DrawRubble(Canvas& c, uint32_t frame) {
    const double r = 1.5 + 0.5 * (frame % 3);
    c.Disc(3.5, 3.5, r + 0.5, kRubbleDark);
    c.Disc(3.0 + (frame & 1), 3.0, r - 0.5, kRubble);
    c.Put(2 + int32_t(frame & 1), 2, kRubbleLight);
}

// Lies flat in frame 0 and at 45 degrees in frame 1. Each end gets two knobs set off at right
// angles to the shaft by 0.3 * 5 = 1.5 px: flat, the right end's are at (12.5, 6) and (12.5, 9).
void DrawBone(Canvas& c, uint32_t frame) {
    const double a = frame == 0 ? 0.0 : kPi / 4;
    const double dx = 5.0 * std::cos(a), dy = 5.0 * std::sin(a);
    c.Line(7.5 - dx, 7.5 - dy, 7.5 + dx, 7.5 + dy, kBonePale);
    for (int s : {-1, 1}) {
        c.Disc(7.5 + s * dx - dy * 0.3, 7.5 + s * dy + dx * 0.3, 1.3, kBonePale);
        c.Disc(7.5 + s * dx + dy * 0.3, 7.5 + s * dy - dx * 0.3, 1.3, kBonePale);
    }
    c.Put(int32_t(7.5 + dx), int32_t(7.5 + dy), kBoneEdge);
}

// Both slash sheets share this drawing, and a count of 8 is what selects the thicker stroke, so
// changing that sheet's frame count changes its look too. The count must be at least 2, as t
// divides by frames - 1.
void DrawSlash(Canvas& c, uint32_t frame, uint32_t frames) {
    // A crescent that sweeps open, then thins out.
    const double t = double(frame) / (frames - 1);
    const double r = 6.0 + 8.0 * std::min(1.0, t * 1.6);
    const double thick = frames == 8 ? 3.5 - 2.5 * t : 2.5 - 1.8 * t;
    // The arc begins at -135 degrees and spans 72 degrees at first, opening to 180 by t = 0.5. The
    // radius keeps growing a little longer, reaching 14 at t = 0.625.
    const double a0 = -kPi * 0.75, a1 = a0 + kPi * (0.4 + 0.6 * std::min(1.0, t * 2));
    c.Arc(15.5, 15.5, r, a0, a1, thick + 1.0, kSlashOuter);
    c.Arc(15.5, 15.5, r, a0, a1, thick, kSlashMid);
    if (t < 0.6) c.Arc(15.5, 15.5, r - 0.5, a0 + 0.2, a1 - 0.2, 1.0, kSlashCore);
}

void DrawBurn(Canvas& c, uint32_t frame, bool smoke) {
    const double rise = 2.0 * frame;
    if (smoke) {
        c.Disc(7.5, 10.0 - rise, 2.5 + frame * 0.8, kSmokeDark);
        c.Disc(6.5, 9.0 - rise, 1.2 + frame * 0.5, kSmokeLight);
        return;
    }
    const double h = 6.0 - frame;
    for (int32_t y = 0; y < 16; ++y) {
        // Runs from 0 at the flame's tip to 1 at its foot. As it climbs it also shortens: frame 0
        // covers rows 7 to 14 and frame 3 rows 4 to 8.
        const double t = (y - (13.0 - h - rise)) / (h + 1.0);
        if (t < 0 || t > 1) continue;
        const double half = 0.5 + 3.0 * t;
        for (int32_t x = 0; x < 16; ++x) {
            const double d = std::fabs(x - 7.5);
            if (d <= half) c.Put(x, y, d > half - 1.0 ? kBurnRed : t > 0.6 ? kBurnYellow : kBurnOrange);
        }
    }
}

void DrawRock(Canvas& c) {
    // A boulder resting on the bottom row.
    for (int32_t y = 6; y < 16; ++y) {
        // The upper half of an ellipse centred on y 15.5, 7 px to a side and 10 px high: about 2.2
        // px to a side at y 6 and almost 7 at y 15. The max keeps the root real should the loop
        // start above the ellipse's top.
        const double half = 7.0 * std::sqrt(std::max(0.0, 1.0 - std::pow((15.5 - y) / 10.0, 2)));
        for (int32_t x = 0; x < 16; ++x) {
            const double d = x - 7.5;
            if (std::fabs(d) > half) continue;
            c.Put(x, y,
                  std::fabs(d) > half - 1.0 || y == 15 ? kRockDark
                  : d < -1 && y < 10                   ? kRockLight
                                                       : kRock);
        }
    }
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

// The names here must match the sheet table exactly: a sheet that matches no branch gets its
// canvas back with nothing drawn on it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= sheet.frames) return {};
    Canvas c(sheet.width, sheet.height);
    const std::string name = sheet.name;
    if (name == "air_bubbles.anm")
        DrawBubble(c, frame);
    else if (name == "water_particle.anm")
        DrawDroplet(c, frame);
    else if (name == "landing_dust.anm")
        DrawDust(c, frame);
    else if (name == "magic_particle.anm")
        DrawMagic(c, frame);
    else if (name == "popcorn_explosion.anm")
        DrawPopcorn(c, frame);
    else if (name == "flame_impact.anm")
        DrawFlameSplash(c, frame);
    else if (name == "torch_flame.anm")
        DrawTorch(c, frame);
    else if (name == "skull.anm")
        DrawSkull(c, frame);
    else if (name == "jug_shard.anm")
        DrawShard(c, frame);
    else if (name == "bashblock_pieces.anm")
        DrawRubble(c, frame);
    else if (name == "bone.anm")
        DrawBone(c, frame);
    else if (name == "slash_impact.an4" || name == "slash_impact2.an4")
        DrawSlash(c, frame, sheet.frames);
    else if (name == "flames.anm" || name == "smoke.anm")
        DrawBurn(c, frame, name == "smoke.anm");
    else if (name == "rock.anm")
        DrawRock(c);
    return c.pixels;
}

// Shape and size follow from the sheet's dimensions and hold for all its frames. A centred 16 x 16
// texture is placed at (-8, -8), with bounds from -8 to 8; the torch has its top at -32 and its
// lower bound at 0, so it stands on its origin.
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    uint8_t shape = 0, size = 0;
    if (sheet.width == sheet.height)
        shape = 0, size = sheet.width == 8 ? 0 : sheet.width == 16 ? 1 : 2;
    else if (sheet.width > sheet.height)
        shape = 1, size = 2; // 32 x 16
    else
        shape = 2, size = 2; // 16 x 32
    const int16_t w = int16_t(sheet.width), h = int16_t(sheet.height);
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        qzSpriteFrameSet set;
        qzSpriteTexture texture;
        texture.shape = shape, texture.size = size;
        texture.x = int16_t(-w / 2);
        texture.y = sheet.origin == Origin::kCentre ? int16_t(-h / 2) : int16_t(-h);
        texture.pixels = FramePixels(sheet, frame);
        set.textures = {texture};
        set.bounds[0] = texture.x, set.bounds[1] = int16_t(texture.x + w);
        set.bounds[2] = texture.y, set.bounds[3] = int16_t(texture.y + h);
        writer.Add(set);
    }
    return writer.Write();
}

// Writes only the listed entries, because other art shares these rows: in row 15 the dialogue
// keeps inks 11 to 15 while the flame splash has 1 to 4. Row 8 isn't touched, so the jug's shards
// show whatever colours the palette already holds there. A palette that is too short is left as it
// was.
void AddColors(std::vector<uint16_t>& master) {
    if (master.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&master](uint32_t row, uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        master[row * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    // Row 3: dust browns, rubble greys.
    set(3, kDustDark, 112, 88, 64), set(3, kDust, 160, 128, 96), set(3, kDustLight, 208, 184, 152);
    set(3, kRubbleDark, 72, 64, 64), set(3, kRubble, 120, 112, 104), set(3, kRubbleLight, 176, 168, 160);
    // Row 5: water, the torch, the skull and the hearts (the pickups draw with them too).
    set(5, kWaterRim, 136, 200, 248), set(5, kWaterLight, 232, 248, 255), set(5, kDrop, 64, 144, 232);
    set(5, kDropLight, 176, 224, 255), set(5, kDropDeep, 32, 80, 176);
    set(5, kTorchWood, 88, 56, 32), set(5, kTorchBand, 144, 144, 152), set(5, kFlameRed, 224, 48, 24);
    set(5, kFlameOrange, 248, 144, 32), set(5, kFlameCore, 255, 240, 144);
    set(5, kBone, 232, 224, 200), set(5, kBoneShade, 72, 56, 64), set(5, kHeart, 232, 40, 72);
    set(5, kHeartLight, 255, 160, 184), set(5, kSparkWhite, 255, 255, 255);
    // Row 6: the rock.
    set(6, kRockDark, 64, 60, 56), set(6, kRock, 112, 104, 96), set(6, kRockLight, 160, 152, 144);
    // Row 11: the popcorn burst; row 15: the flame splash.
    for (uint32_t row : {11u, 15u}) {
        set(row, kHot, 255, 248, 176), set(row, kWarm, 255, 176, 48), set(row, kEmber, 216, 72, 24);
        set(row, kAsh, 96, 88, 88);
    }
    // Row 12: magic, the whip's sparks, the burn effect.
    set(kMagicRow, kMagicOuter, 232, 112, 248), set(kMagicRow, kMagicMid, 248, 184, 255),
        set(12, kMagicCore, 255, 255, 255);
    set(12, kSlashOuter, 96, 200, 255), set(12, kSlashMid, 184, 240, 255), set(12, kSlashCore, 255, 255, 255);
    set(12, kBurnRed, 216, 56, 24), set(12, kBurnYellow, 255, 224, 96), set(12, kBurnOrange, 248, 136, 32);
    set(12, kSmokeDark, 72, 72, 80), set(12, kSmokeLight, 136, 136, 144);
}

// A full-length palette, zero except for the bones' two inks at entries 193 and 194, so that Files
// can let the other modules add their rows to it.
std::vector<uint16_t> EnemyColors() {
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    colors[12 * 16 + kBonePale] = qzPaletteWriter::Color15(240, 232, 208);
    colors[12 * 16 + kBoneEdge] = qzPaletteWriter::Color15(152, 136, 112);
    return colors;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    const std::vector<uint16_t> layer(qzPaletteWriter::kColorCount, 0);
    // The enemy palette also holds the animal forms' bubble row, the bubble block's and the enemies'.
    std::vector<uint16_t> enemy = EnemyColors();
    // These calls all write into one palette and a later write to an entry wins, so the modules
    // must keep to separate inks, away from the bones' two in row 12.
    demo_forms::AddEnemyColors(enemy);
    demo_blocks::AddEnemyColors(enemy);
    demo_enemies::AddEnemyColors(enemy);
    files.emplace_back(kEnemyPalette, qzPaletteWriter::WriteScenePalettes(layer, enemy));
    // 0x7FFF sets all fifteen colour bits, full red, green and blue.
    std::vector<uint16_t> white(qzPaletteWriter::kColorCount, 0x7FFF);
    white[0] = 0; // clear
    files.emplace_back(kWhitePalette, qzPaletteWriter::WriteScenePalettes(layer, white));
    return files;
}

} // namespace demo_effects
