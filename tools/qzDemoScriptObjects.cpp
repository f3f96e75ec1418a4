#include "tools/qzDemoScriptObjects.h"

#include <algorithm>
#include <cmath>

#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoDoors.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEyeballs.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoPlacedArt.h"
#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_script_objects {

namespace {

enum Ink : uint8_t {
    // The relic's row.
    kGoldEdge = 1,
    kGoldDark = 2,
    kGold = 3,
    kGoldLight = 4,
    kGem = 5,
    kShine = 6,
    // The bubble's row of the enemy palette.
    kBubbleRim = 1,
    kBubbleGlint = 2,
    kBubbleShine = 3,
    kBubbleFill = 4,
};

const std::vector<SheetInfo> kSheets = {
    {"boss_clear_item.anm", kItemFrames, 16, kItemPalette, kItemRow},
    {"mergirl.anm", 1, 32, demo_effects::kEnemyPalette, kBubbleRow},
};

constexpr double kPi = 3.14159265358979323846;

// A five-pointed star squeezed across as it turns, filled and outlined.
void DrawRelic(qzPixelCanvas& c, uint32_t frame) {
    const double cx = 7.5, cy = 7.5;
    const double turn = std::cos(kPi * double(frame) / kItemFrames); // 1 face on, -1 the back
    const double squeeze = std::max(0.2, std::fabs(turn));
    auto inside = [&](double x, double y, double grow) {
        const double dx = (x - cx) / squeeze, dy = y - cy;
        const double r = std::hypot(dx, dy);
        const double a = std::atan2(dy, dx) + kPi / 2;
        // 0 on a point's axis, 1 half way to the next: the edge runs from 7 px at the points to 3.
        const double t = std::fmod(a * 5 / (2 * kPi) + 10, 1.0);
        const double between = std::min(t, 1 - t) * 2;
        return r <= 7 - 4 * between + grow;
    };
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
            if (!inside(x, y, 0.6)) continue;
            if (!inside(x, y, -0.6)) {
                c.Put(x, y, kGoldEdge);
                continue;
            }
            // Lit from the upper left on the face, darker on the back.
            const bool lit = (x - cx) * (turn >= 0 ? 1 : -1) + (y - cy) < 0;
            c.Put(x, y, turn >= 0 ? (lit ? kGoldLight : kGold) : (lit ? kGold : kGoldDark));
        }
    // The gem in its middle shows on the face only.
    if (turn > 0) c.Disc(cx, cy, 1.6 * squeeze + 0.4, kGem);
    c.Put(int32_t(cx - 2 * squeeze), 5, kShine);
}

// Curled up asleep inside the bubble: hair, face, arms round the tail, the fin over her head.
void DrawMergirl(qzPixelCanvas& c) {
    c.Disc(15.5, 15.5, 14.5, kBubbleFill);
    c.Ring(15.5, 15.5, 15, kBubbleRim);
    c.Arc(15.5, 15.5, 11.5, kPi * 0.9, kPi * 1.9, 3, kBubbleGlint);         // the curled tail
    c.Disc(11, 12, 4.5, kBubbleGlint);                                      // the hair
    c.Disc(12, 13.5, 3, kBubbleShine);                                      // the face
    c.Line(10, 18, 19, 21, kBubbleShine);                                   // the arms
    c.Line(23, 7, 26, 4, kBubbleGlint), c.Line(23, 7, 27, 8, kBubbleGlint); // the fin
    c.Disc(20, 8, 1.5, kBubbleShine);                                       // the bubble's glint
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= sheet.frames) return {};
    qzPixelCanvas c(sheet.side, sheet.side);
    if (std::string(sheet.name) == "boss_clear_item.anm")
        DrawRelic(c, frame);
    else
        DrawMergirl(c);
    return c.pixels;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    const int16_t half = int16_t(sheet.side / 2);
    // Square textures: size 1 is 16 x 16, size 2 32 x 32.
    const uint8_t size = sheet.side == 16 ? 1 : 2;
    // The relic's boxes cover its star, so that her touch takes it.
    const bool relic = std::string(sheet.name) == "boss_clear_item.anm";
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        if (!relic) {
            writer.AddSingle(0, size, FramePixels(sheet, frame), int16_t(-half), int16_t(-half));
            continue;
        }
        qzSpriteFrameSet set;
        set.textures.push_back({int16_t(-half), int16_t(-half), 0, size, FramePixels(sheet, frame)});
        for (int b = 0; b < 6; ++b)
            set.boxes[0][b] = set.boxes[2][b] = int16_t(-half + 1),
            set.boxes[1][b] = set.boxes[3][b] = int16_t(half - 1);
        set.bounds[0] = set.bounds[2] = int16_t(-half), set.bounds[1] = set.bounds[3] = half;
        writer.Add(set);
    }
    return writer.Write();
}

void AddRelicColors(std::vector<uint16_t>& colors) {
    if (colors.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&colors](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        colors[kItemRow * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kGoldEdge, 72, 40, 16), set(kGoldDark, 168, 104, 24), set(kGold, 232, 176, 40);
    set(kGoldLight, 255, 232, 128), set(kGem, 216, 40, 88), set(kShine, 255, 255, 255);
}

std::vector<uint16_t> SecondPaletteColors(PaletteMaker until) {
    constexpr PaletteMaker kMakers[] = {&AddRelicColors, &demo_doors::AddColors,
                                        &demo_eyeballs::AddHintEyeColors, &demo_blocks::AddItemColors,
                                        &demo_hud::AddSecondColors, &demo_placed_art::AddSecondColors};
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    for (PaletteMaker maker : kMakers) {
        if (maker == until) break;
        maker(colors);
    }
    return colors;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    const std::vector<uint16_t> layer(qzPaletteWriter::kColorCount, 0);
    files.emplace_back(kItemPalette, qzPaletteWriter::WriteScenePalettes(layer, SecondPaletteColors()));
    return files;
}

} // namespace demo_script_objects
