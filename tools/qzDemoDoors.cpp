/*
 * Paints the lab doorway and the forest key as palette indices and packs them into sprite sheets.
 * Files has MakeSheet build each entry of the sheet table, taking one canvas a frame from
 * FramePixels and the boxes from FrameBox. A doorway is painted from back to front, the frame and
 * dark opening first, then the grate, then the padlock, since later pixels replace earlier ones.
 * Colours travel separately: the caller hands the door palette to AddColors, and Files returns
 * only the sheets.
 */
#include "tools/qzDemoDoors.h"

#include <cmath>
#include <cstddef>

#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_doors {

namespace {

enum DoorInk : uint8_t {
    kOutline = 1,
    kSteelDark = 2,
    kSteel = 3,
    kSteelLight = 4,
    kRivet = 5,
    kDark = 6, // the passage behind the opening
    kBar = 7,
    kLockBody = 8,
    kLockShine = 9,
};

// The master palette's row 6 as the pickups colour it: their edge, greens and golds, and white.
enum KeyInk : uint8_t {
    kKeyEdge = 4,
    kLeafDark = 5,
    kLeaf = 6,
    kLeafLight = 7,
    kGoldDark = 11,
    kGold = 12,
    kGoldLight = 13,
    kKeyWhite = 15,
};

// FramePixels and FrameBox compare these names literally, so a renamed sheet must be renamed there
// too. FramePixels draws anything but the key as the doorway, so a new entry needs its own branch.
const std::vector<SheetInfo> kSheets = {
    {"lab_doorway.anm", kDoorwayFrames, 32, 64, false, kDoorPalette, kDoorwayRow},
    {"key_forest.an4", 1, 16, 16, true, kKeyPalette, kKeyRow},
};

using Canvas = qzPixelCanvas;

// The doorway in the 32 x 64 canvas: pillars at x 2-5 and 26-29, the lintel at y 16-21, the opening
// x 6-25 from y 22 down to the floor.
constexpr int32_t kLeft = 2, kRight = 29, kTop = 16, kOpenLeft = 6, kOpenRight = 25, kOpenTop = 22;

void FillRect(Canvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t ink) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) c.Put(x, y, ink);
}

// Starts from a solid block of outline ink and paints inside it, one pixel short of the left, top
// and right sides; what stays uncovered there is the outline.
void DrawFrame(Canvas& c) {
    const int32_t bottom = c.h - 1;
    FillRect(c, kLeft, kTop, kRight, bottom, kOutline);
    // Pillars lit from the left, the lintel's top edge catching the light, rivets along it.
    FillRect(c, kLeft + 1, kTop + 1, kOpenLeft - 1, bottom, kSteel);
    FillRect(c, kOpenRight + 1, kTop + 1, kRight - 1, bottom, kSteelDark);
    for (int32_t y = kTop + 1; y <= bottom; ++y) c.Put(kLeft + 1, y, kSteelLight);
    // Has to follow the pillars, because it repaints their rows y 17 to 21: the light down the
    // left pillar then begins under the lintel, at y 22.
    FillRect(c, kLeft + 1, kTop + 1, kRight - 1, kOpenTop - 1, kSteel);
    for (int32_t x = kLeft + 1; x < kRight; ++x) c.Put(x, kTop + 1, kSteelLight);
    for (int32_t x = kLeft + 3; x < kRight - 1; x += 5) c.Put(x, kTop + 3, kRivet);
    for (int32_t y = kOpenTop + 3; y < bottom; y += 8)
        c.Put(kLeft + 2, y, kRivet), c.Put(kRight - 2, y, kRivet);
    FillRect(c, kOpenLeft, kOpenTop, kOpenRight, bottom, kDark);
}

// The grate over the top rows of the opening: upright bars every third column, cross bars every sixth
// row and spikes on its lower edge.
void DrawGrate(Canvas& c, uint32_t rows) {
    if (rows == 0) return;
    const int32_t last = kOpenTop + int32_t(rows) - 1;
    for (int32_t y = kOpenTop; y <= last; ++y) {
        const bool cross = (y - kOpenTop) % 6 == 5;
        for (int32_t x = kOpenLeft; x <= kOpenRight; ++x) {
            const bool upright = (x - kOpenLeft) % 3 == 1;
            if (cross) c.Put(x, y, kBar);
            // Comes after the cross bar so the spikes show even where the lower edge falls on one:
            // when shut, the last row is offset 41, and 41 % 6 is 5, a cross row.
            if (upright) c.Put(x, y, y == last ? kSteelLight : kBar);
        }
    }
}

void DrawPadlock(Canvas& c) {
    const double cx = (kOpenLeft + kOpenRight) / 2.0 + 0.5, top = 40;
    c.Arc(cx, top, 3.5, 3.14159265358979323846, 6.28318530717958647692, 1.5, kSteelLight);
    FillRect(c, int32_t(cx) - 3, int32_t(top), int32_t(cx) + 2, int32_t(top) + 6, kLockBody);
    c.Put(int32_t(cx) - 2, int32_t(top) + 1, kLockShine);
    c.Put(int32_t(cx) - 1, int32_t(top) + 3, kOutline), c.Put(int32_t(cx) - 1, int32_t(top) + 4, kOutline);
}

// A key lying across the canvas: a round bow holding a leaf on the left, the shaft to the right with two
// teeth hanging from its end.
void DrawForestKey(Canvas& c) {
    const double bx = 4.5, by = 7.5;
    // Each smaller disc covers the middle of the one before, leaving rings of edge and gold around
    // the leaf. The shaft starts at x 8, within the bow's reach of 4.5 + 4.2 = 8.7, so the two
    // join.
    c.Disc(bx, by, 4.2, kKeyEdge);
    c.Disc(bx, by, 3.2, kGold);
    c.Disc(bx, by, 1.9, kLeaf);
    c.Put(int32_t(bx) - 1, int32_t(by) - 1, kLeafLight), c.Put(int32_t(bx) + 1, int32_t(by) + 1, kLeafDark);
    c.Put(int32_t(bx) - 2, int32_t(by) - 2, kGoldLight);
    for (int32_t x = 8; x <= 15; ++x) {
        c.Put(x, 6, kKeyEdge), c.Put(x, 9, kKeyEdge);
        c.Put(x, 7, kGoldLight), c.Put(x, 8, kGoldDark);
    }
    for (int32_t y = 10; y <= 12; ++y) c.Put(14, y, kGold), c.Put(11, y, kGold);
    c.Put(14, 13, kKeyEdge), c.Put(11, 13, kKeyEdge), c.Put(15, 10, kKeyEdge), c.Put(12, 10, kKeyEdge);
    c.Put(9, 7, kKeyWhite);
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

// Spreads the 42 rows evenly over frames 1 to 13, rounded to the nearest: frame 1 gives 3.23, so 3
// rows, and frame 12 gives 38.77, so 39. The padlocked frame 14 takes the early return and keeps
// the grate down.
uint32_t GrateRows(uint32_t frame) {
    if (frame >= kShutFrame) return kOpeningHeight;
    return uint32_t(std::lround(double(kOpeningHeight) * frame / kShutFrame));
}

// Shifts canvas columns to an origin at the middle: half is 16, so the opening's x 6 to 25 becomes
// -10 to 9. The frame plays no part, so box 0 spans the full opening even when the grate is shut.
Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t box) {
    (void)frame;
    if (std::string(sheet.name) != "lab_doorway.anm") return Box{0, 0, 0, 0};
    const int16_t half = int16_t(sheet.width / 2);
    if (box == 0)
        return Box{int16_t(kOpenLeft - half), int16_t(kOpenRight - half), int16_t(-int16_t(kOpeningHeight)),
                   0};
    if (box == 2) return Box{-8, 7, -40, 0};
    return Box{0, 0, 0, 0};
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= sheet.frames) return {};
    Canvas c(sheet.width, sheet.height);
    if (std::string(sheet.name) == "key_forest.an4") {
        DrawForestKey(c);
        return c.pixels;
    }
    DrawFrame(c);
    DrawGrate(c, GrateRows(frame));
    if (frame == kLockedFrame) DrawPadlock(c);
    return c.pixels;
}

// Knows two texture sizes, told apart by being square or not; a third would need its own shape and
// size codes. The doorway's texture is placed at (-16, -64), the key's at (-8, -8).
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    const int16_t w = int16_t(sheet.width), h = int16_t(sheet.height);
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        qzSpriteTexture texture;
        if (sheet.width == sheet.height)
            texture.shape = 0, texture.size = 1; // 16 x 16
        else
            texture.shape = 2, texture.size = 3; // 32 x 64
        texture.x = int16_t(-w / 2);
        texture.y = sheet.centred ? int16_t(-h / 2) : int16_t(-h);
        texture.pixels = FramePixels(sheet, frame);
        qzSpriteFrameSet set = OneTextureFrameSet(texture, w, h);
        for (uint32_t b = 0; b < 6; ++b) SetFrameBox(set, b, FrameBox(sheet, frame, b));
        writer.Add(set);
    }
    return writer.Write();
}

// A palette shorter than the full colour count is left untouched, as the writes are unchecked. An
// ink's entry is row * 16 + ink, so kOutline lands at 17 and kLockShine at 25.
void AddColors(std::vector<uint16_t>& doorPalette) {
    if (doorPalette.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&doorPalette](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        doorPalette[kDoorwayRow * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kOutline, 16, 20, 32), set(kSteelDark, 64, 76, 96), set(kSteel, 112, 128, 152);
    set(kSteelLight, 184, 200, 224), set(kRivet, 232, 240, 248), set(kDark, 8, 8, 16);
    set(kBar, 88, 96, 112), set(kLockBody, 216, 160, 40), set(kLockShine, 255, 240, 176);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

} // namespace demo_doors
