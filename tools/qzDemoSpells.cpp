#include "tools/qzDemoSpells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_spells {

namespace {

enum Ink : uint8_t {
    // Row 5 is full with the effects' colours; the spells draw with the ones that suit them.
    kSkyRim = 1,
    kSkyLight = 2,
    kGrey = 7,
    kFireRed = 8,
    kFireOrange = 9,
    kFireCore = 10,
    kShadow = 12,
    kWhite = 15,
    // Row kPikeBallRow: the first level's steel.
    kSteelDark = 1,
    kSteel = 2,
    kSteelLight = 3,
    kSpike = 4,
};

const std::vector<SheetInfo> kSheets = {
    {"fireball.an4", 4, {5}, 16, 16, -8, -8},
    {"pball.anm", 3, {uint8_t(kPikeBallRow), 5, 5}, 16, 16, -8, -8},
    // The cloud hangs high above its origin; its lightning reaches down to the strike area, to the floor
    // under a storm puff that has risen.
    {"crushpuff.anm", kPuffFrames, {5}, 64, 128, -32, kSheetTop},
};

// Box 0 against the tiles, box 1 where it can be hit, box 2 its attack (left, right, top, bottom).
constexpr int16_t kFireballBody[4] = {-4, 4, -4, 4};
constexpr int16_t kFireballHit[4] = {-6, 6, -6, 6};
constexpr int16_t kPikeBallHit[4] = {-6, 6, -6, 6};
constexpr int16_t kCloudBody[4] = {-26, 26, -120, -94};

constexpr double kPi = 3.14159265358979323846;

using Canvas = qzPixelCanvas;

void DrawFireball(Canvas& c, uint32_t frame) {
    // Flying right (the sprite is mirrored for the left): a hot head and a flickering tail behind it.
    static const double kTail[4] = {5.0, 6.5, 5.5, 7.0};
    static const double kWave[4] = {0.0, 1.0, 0.0, -1.0};
    const double tail = kTail[frame];
    for (int i = 0; i <= 6; ++i) {
        const double t = i / 6.0;
        const double x = 9.5 - tail * t, y = 7.5 + kWave[frame] * t * t;
        c.Disc(x, y, 3.5 * (1.0 - t) + 0.6, t > 0.5 ? kFireRed : kFireOrange);
    }
    c.Disc(9.5, 7.5, 4.0, kFireOrange);
    c.Disc(10.0, 7.5, 2.5, kFireCore);
    c.Put(11, 6 + int32_t(frame & 1), kWhite);
}

void DrawPikeBall(Canvas& c, uint32_t frame) {
    // Each level a larger ball with more spikes.
    const uint32_t spikes = 4 + 2 * frame;
    const double r = 3.5 + 0.75 * frame, reach = r + 2.5;
    const uint8_t spike = frame == 0 ? kSpike : frame == 1 ? kWhite : kFireCore;
    const uint8_t rim = frame == 0 ? kSteelDark : frame == 1 ? kShadow : kFireRed;
    const uint8_t body = frame == 0 ? kSteel : frame == 1 ? kGrey : kFireOrange;
    const uint8_t light = frame == 0 ? kSteelLight : frame == 1 ? kSkyLight : kWhite;
    for (uint32_t i = 0; i < spikes; ++i) {
        const double a = 2 * kPi * i / spikes;
        c.Line(7.5 + r * std::cos(a), 7.5 + r * std::sin(a), 7.5 + reach * std::cos(a),
               7.5 + reach * std::sin(a), spike);
    }
    c.Disc(7.5, 7.5, r, rim);
    c.Disc(7.5, 7.5, r - 1.0, body);
    c.Disc(6.0, 6.0, 1.0, light);
}

// The cloud's rows in the canvas start this far down: the canvas's top lies above the cloud's.
constexpr double kCloudTop = 4.0;

// The lightning of flash k, from the cloud's underside down to the strike area's bottom row.
void DrawBolt(Canvas& c, uint32_t flash, uint8_t core, uint8_t edge) {
    static const int32_t kStartX[3] = {20, 42, 30};
    static const int32_t kZig[5] = {4, -5, 3, -4, 2};
    const double start = kCloudTop + 28.0, bottom = double(kStrikeBox[3] - kSheetTop);
    double x = kStartX[flash], y = start;
    for (int i = 0; i < 5; ++i) {
        const double nx = x + kZig[(i + flash) % 5], ny = std::min(bottom, y + (bottom - start) / 5);
        if (edge) c.Line(x + 1, y, nx + 1, ny, edge), c.Line(x - 1, y, nx - 1, ny, edge);
        c.Line(x, y, nx, ny, core);
        x = nx, y = ny;
    }
}

void DrawCloud(Canvas& c, uint32_t frame) {
    const bool storm = frame >= kPuffIdleFrames;
    // It swells a little while it waits.
    const double swell = storm ? 0.0 : (frame == 1 || frame == 2 ? 1.0 : 0.0);
    const uint8_t under = storm ? kShadow : kSkyRim;
    const uint8_t body = storm ? kGrey : kSkyLight;
    const double top = kCloudTop;
    c.Disc(31.5, top + 17.0, 11.0 + swell, under);
    c.Disc(17.0, top + 20.0, 8.0 + swell, under);
    c.Disc(46.0, top + 20.0, 8.0 + swell, under);
    c.Disc(31.5, top + 15.0, 10.0 + swell, body);
    c.Disc(18.0, top + 18.0, 6.5 + swell, body);
    c.Disc(45.0, top + 18.0, 6.5 + swell, body);
    c.Disc(27.0, top + 11.0, 3.0, storm ? kSkyLight : kWhite);
    if (!storm) return;
    const uint32_t flash = (frame - kPuffIdleFrames) / kPuffFlashFrames;
    const uint32_t step = (frame - kPuffIdleFrames) % kPuffFlashFrames;
    // A white bolt edged in yellow, then a thin fading one, then only the dark cloud.
    if (step < 3)
        DrawBolt(c, flash, kWhite, kFireCore);
    else if (step == 3)
        DrawBolt(c, flash, kFireCore, 0);
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

uint32_t FrameRow(const SheetInfo& sheet, uint32_t frame) {
    if (sheet.rows.empty()) return 0;
    return sheet.rows[sheet.rows.size() == 1 ? 0 : std::min<size_t>(frame, sheet.rows.size() - 1)];
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= sheet.frames) return {};
    Canvas c(sheet.width, sheet.height);
    const std::string name = sheet.name;
    if (name == "fireball.an4")
        DrawFireball(c, frame);
    else if (name == "pball.anm")
        DrawPikeBall(c, frame);
    else if (name == "crushpuff.anm")
        DrawCloud(c, frame);
    return c.pixels;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    const std::string name = sheet.name;
    const bool cloud = name == "crushpuff.anm";
    auto setBox = [](qzSpriteFrameSet& set, int b, const int16_t(&box)[4]) {
        for (int edge = 0; edge < 4; ++edge) set.boxes[edge][b] = box[edge];
    };
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        const std::vector<uint8_t> pixels = FramePixels(sheet, frame);
        qzSpriteFrameSet set;
        if (cloud) {
            // 64 x 32 bands: the cloud, and below it the lightning when there is any.
            for (uint32_t half = 0; half < sheet.height / 32; ++half) {
                qzSpriteTexture texture;
                texture.shape = 1, texture.size = 3;
                texture.x = sheet.left, texture.y = int16_t(sheet.top + 32 * int32_t(half));
                texture.pixels.assign(pixels.begin() + half * 32 * 64, pixels.begin() + (half + 1) * 32 * 64);
                if (std::all_of(texture.pixels.begin(), texture.pixels.end(),
                                [](uint8_t p) { return p == 0; }))
                    continue;
                set.textures.push_back(std::move(texture));
            }
            setBox(set, 0, kCloudBody);
            setBox(set, 1, kCloudBody);
            if (frame >= kPuffIdleFrames) {
                const int16_t strike[4] = {kStrikeBox[0], kStrikeBox[1], kStrikeBox[2], kStrikeBox[3]};
                setBox(set, 2, strike);
            }
        } else {
            qzSpriteTexture texture;
            texture.shape = 0, texture.size = 1; // 16 x 16
            texture.x = sheet.left, texture.y = sheet.top;
            texture.pixels = pixels;
            set.textures = {texture};
            const bool fireball = name == "fireball.an4";
            setBox(set, 0, fireball ? kFireballBody : kPikeBallHit);
            setBox(set, 2, fireball ? kFireballHit : kPikeBallHit);
        }
        set.bounds[0] = sheet.left, set.bounds[1] = int16_t(sheet.left + int32_t(sheet.width));
        set.bounds[2] = sheet.top, set.bounds[3] = int16_t(sheet.top + int32_t(sheet.height));
        writer.Add(set);
    }
    return writer.Write();
}

void AddColors(std::vector<uint16_t>& master) {
    if (master.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&master](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        master[kPikeBallRow * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kSteelDark, 48, 56, 72), set(kSteel, 112, 128, 152), set(kSteelLight, 216, 232, 248);
    set(kSpike, 176, 184, 200);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

} // namespace demo_spells
