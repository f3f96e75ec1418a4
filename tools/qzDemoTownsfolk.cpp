/*
 * Draws the town's people and creatures in code and packs them, with two palettes, into asset
 * files. Files() walks the table in Sheets(); for each entry the sheet's name picks a figure, the
 * figure fixes the texture size and origin, and FramePixels() paints each frame on a canvas. The
 * drawing functions write ink numbers rather than colours, so PaletteColors() must give the
 * sheet's row a colour for each ink its figure uses. Figures with the same drawing are told apart
 * by their palette row alone.
 */
#include "tools/qzDemoTownsfolk.h"

#include <cstring>

#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_townsfolk {

namespace {

enum class Figure : uint8_t { kBoy, kGuard, kUncle, kChef, kPuppy, kGull, kFish, kVane, kPrompt };

struct Shape {
    uint8_t shape, size;
    int16_t x, y; // the texture's corner from the origin
};

// The match is on the exact file name. A name not listed here falls through to the plain person,
// as npc_boy, npc_vessa, npc_marrowin and gorvo do, so renaming a creature's sheet in Sheets()
// without changing it here turns it into a person without any error.
Figure FigureOf(const SheetInfo& sheet) {
    const std::string name = sheet.name;
    if (name == "npc_guard.anm") return Figure::kGuard;
    if (name == "uncle_quillo.anm") return Figure::kUncle;
    if (name == "npc_chef.anm") return Figure::kChef;
    if (name == "npc_puppy.anm") return Figure::kPuppy;
    if (name == "npc_gull.anm") return Figure::kGull;
    if (name == "npc_fishblue.anm") return Figure::kFish;
    if (name == "weathervane.an4") return Figure::kVane;
    if (name == "icon_up_button.anm") return Figure::kPrompt;
    return Figure::kBoy;
}

// The offsets put the origin at the middle of the bottom edge, so a figure stands on its position:
// a 16 x 32 person starts at (-8, -32) and its last pixel row lies at -1. The fish is the
// exception, centred on its origin.
Shape ShapeOf(Figure figure) {
    switch (figure) {
    case Figure::kPuppy:
    case Figure::kGull:
        return {1, 2, -16, -16}; // 32 x 16
    case Figure::kFish:
        return {1, 0, -8, -4}; // 16 x 8
    case Figure::kPrompt:
        return {0, 1, -8, -16}; // 16 x 16
    default:
        return {2, 2, -8, -32}; // 16 x 32
    }
}

// Both corners are inclusive, so columns 5 to 6 make a leg two pixels wide. If a second corner
// lies before the first, nothing is drawn.
void Fill(qzPixelCanvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t ink) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) c.Put(x, y, ink);
}

// A person facing right: legs apart by the step (0-3), a shirt, a round head.
void DrawPerson(qzPixelCanvas& c, uint32_t step, Figure figure) {
    // Steps 0 and 2 give 0, step 1 gives 1 and step 3 gives -1. At step 1 the legs take columns
    // 4-5 and 10-11, at step 3 columns 6-7 and 8-9, so four steps read as apart, neutral,
    // together, neutral.
    const int32_t swing = step % 2 == 0 ? 0 : (step == 1 ? 1 : -1);
    Fill(c, 5 - swing, 24, 6 - swing, 31, kTrousers);
    Fill(c, 9 + swing, 24, 10 + swing, 31, kTrousers);
    Fill(c, 3, 13, 12, 24, kOutline);
    Fill(c, 4, 14, 11, 23, kShirt);
    Fill(c, 4, 21, 11, 23, kShirtDark);
    // The head goes on after the torso and covers its top rows; hair and eye follow, or the skin
    // disc would paint over them. The eye sits right of the head's centre, which makes the figure
    // face right.
    c.Disc(8, 8, 5.5, kOutline);
    c.Disc(8, 8, 4.5, kSkin);
    Fill(c, 4, 3, 12, 5, kHair);
    c.Put(10, 8, kEye);
    // The extras below are painted over the finished person, so their order after the body
    // matters. The beard starts at row 10 and leaves the eye in row 8 visible.
    if (figure == Figure::kUncle) { // a full beard and a wide hat
        Fill(c, 5, 10, 11, 14, kHair);
        Fill(c, 1, 2, 14, 3, kShirtDark);
    }
    if (figure == Figure::kGuard) { // a helmet and a spear held upright
        Fill(c, 3, 1, 13, 4, kShirtDark);
        c.Line(14, 0, 14, 31, kOutline);
        // The tip goes over the shaft just drawn. It borrows the beak ink, which the guard's
        // palette row sets to a pale grey.
        c.Put(14, 0, kBeak), c.Put(14, 1, kBeak);
    }
    if (figure == Figure::kChef) { // a tall hat and an apron
        Fill(c, 4, 0, 12, 3, kShirt);
        Fill(c, 3, 3, 13, 4, kShirtDark);
        Fill(c, 5, 17, 10, 24, kShirtDark);
    }
}

// The chef stands still; at work his right arm holds a pan out, tossed up on every other frame.
void DrawChef(qzPixelCanvas& c, uint32_t frame) {
    DrawPerson(c, 0, Figure::kChef);
    if (frame < kChefWorkFrame) return;
    // The toss follows the parity of the sheet's frame number, not of the count since work began.
    // On odd frames the pan's body moves from rows 12-13 to rows 10-11, and the hand end of the
    // arm follows it.
    const int32_t toss = frame % 2 == 0 ? 0 : -2;
    c.Line(11, 16, 13, 14 + toss, kSkin);
    Fill(c, 12, 12 + toss, 15, 13 + toss, kBeak);
    Fill(c, 13, 11 + toss, 14, 11 + toss, kBeak);
}

void DrawPuppy(qzPixelCanvas& c, uint32_t frame) {
    const int32_t step = int32_t(frame % 2);
    // Only a leg's left edge moves; its right edge stays at x + 1. With step 1 the even columns
    // widen (10 becomes 9 to 11) and the odd ones narrow (13 becomes 14 alone), which reads as a
    // trot over two frames.
    for (int32_t x : {10, 13, 19, 22}) Fill(c, x + (x % 2 ? step : -step), 12, x + 1, 15, kShirtDark);
    c.Disc(15.5, 9.5, 4.5, kOutline);
    Fill(c, 9, 6, 22, 13, kOutline);
    Fill(c, 10, 7, 21, 12, kShirt);
    c.Disc(24.5, 6.5, 4.5, kOutline);
    c.Disc(24.5, 6.5, 3.5, kShirt);
    Fill(c, 22, 2, 23, 5, kShirtDark); // the ear
    c.Put(26, 5, kEye);
    c.Put(29, 7, kEye); // the nose
    c.Line(8, 7, 5, 3 + step, kShirtDark);
}

// Standing (frames 66 and 67, eyes closed in 67), or in the air with the wings raised by the frame.
void DrawGull(qzPixelCanvas& c, uint32_t frame) {
    c.Disc(15.5, 10.5, 4.5, kOutline);
    c.Disc(15.5, 10.5, 3.5, kShirt);
    c.Disc(20.5, 6.5, 3.0, kOutline);
    c.Disc(20.5, 6.5, 2.0, kShirt);
    Fill(c, 23, 6, 26, 7, kBeak);
    if (frame != 67) c.Put(21, 5, kEye);
    if (frame >= 66) {
        Fill(c, 14, 14, 14, 15, kBeak), Fill(c, 17, 14, 17, 15, kBeak);
        Fill(c, 12, 9, 17, 11, kShirtDark);
        return;
    }
    // Rows count downwards, so lift 0 holds the wing tips highest, at row 3, and lift 6 brings
    // them to row 9, level with the shoulders. The cycle then jumps back to the top.
    const int32_t lift = int32_t(frame % 4) * 2;
    c.Line(13, 9, 1, 3 + lift, kShirtDark);
    c.Line(13, 10, 1, 4 + lift, kShirtDark);
    c.Line(18, 9, 30, 3 + lift, kShirtDark);
    c.Line(18, 10, 30, 4 + lift, kShirtDark);
}

void DrawFish(qzPixelCanvas& c, uint32_t frame) {
    c.Disc(8.5, 3.5, 3.6, kOutline);
    Fill(c, 5, 2, 12, 5, kShirt);
    const int32_t flick = int32_t(frame % 2);
    // The tail shrinks from rows 1-6 to rows 2-5 on odd frames.
    Fill(c, 1, 1 + flick, 3, 6 - flick, kShirtDark);
    c.Put(11, 3, kEye);
}

// A pole with an arrow turning on it and a cockerel's crest.
void DrawVane(qzPixelCanvas& c) {
    Fill(c, 7, 8, 8, 31, kOutline);
    c.Line(1, 10, 14, 10, kShirt);
    c.Line(12, 8, 14, 10, kShirt), c.Line(12, 12, 14, 10, kShirt);
    c.Line(1, 8, 3, 10, kShirtDark), c.Line(1, 12, 3, 10, kShirtDark);
    c.Disc(7.5, 4.5, 3, kShirt);
    c.Put(9, 3, kEye);
}

// A key cap with an arrow up; lit in frame 1.
void DrawPrompt(qzPixelCanvas& c, uint32_t frame) {
    Fill(c, 1, 1, 14, 14, kOutline);
    Fill(c, 2, 2, 13, 13, frame % 2 ? kShirt : kShirtDark);
    // The arrowhead grows by a pixel on each side per row: columns 7-8 in row 4, columns 4-11 in
    // row 7.
    for (int32_t y = 4; y <= 7; ++y) Fill(c, 8 - (y - 3), y, 7 + (y - 3), y, kEye);
    Fill(c, 6, 8, 9, 11, kEye);
}

SheetInfo Sheet(const char* name, uint32_t frames, const char* palette, uint32_t row, int16_t left,
                int16_t right, int16_t top, int16_t bottom) {
    return {name, frames, palette, row, {left, right, top, bottom}};
}

// FramePixels() takes its canvas size from the same ShapeOf(), so the declared shape and the
// pixels agree as long as both go through it.
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    const Shape s = ShapeOf(FigureOf(sheet));
    return WriteOneTextureSheet(sheet.frames, s.shape, s.size, s.x, s.y, sheet.box,
                                [&sheet](uint32_t frame) { return FramePixels(sheet, frame); });
}

// Shirt, its shade, trousers; hair, skin.
struct RowColors {
    // The beak colour also serves the guard's spear tip and the chef's pan. Figures that never
    // draw an ink leave its colour at 0.
    uint16_t shirt, shirtDark, trousers, hair, skin, beak;
};

void PutRow(std::vector<uint16_t>& colors, uint32_t row, const RowColors& r) {
    // A row is 16 colours, so row 2 starts at entry 32. Inks not assigned below keep what the
    // table already held.
    uint16_t* c = &colors[row * 16];
    c[kOutline] = qzPaletteWriter::Color15(32, 24, 24);
    c[kSkin] = r.skin;
    c[kHair] = r.hair;
    c[kShirt] = r.shirt;
    c[kShirtDark] = r.shirtDark;
    c[kTrousers] = r.trousers;
    c[kEye] = qzPaletteWriter::Color15(16, 16, 24);
    c[kBeak] = r.beak;
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    // Built once, on the first call, and constant afterwards, so references to its entries stay
    // valid. A null palette means the sheet is coloured from the master palette, which is not
    // written here.
    static const std::vector<SheetInfo> kSheets = {
        Sheet("npc_boy.anm", 13, kNpcPalette1, kBoyRow, -6, 6, -30, 0),
        Sheet("npc_guard.anm", 11, kNpcPalette1, kGuardRow, -6, 6, -30, 0),
        Sheet("uncle_quillo.anm", 58, kNpcPalette2, kUncleRow, -6, 6, -30, 0),
        Sheet("npc_chef.anm", kChefFrames, kNpcPalette2, kChefRow, -6, 6, -32, 0),
        Sheet("npc_puppy.anm", 16, kNpcPalette2, kPuppyRow, -12, 12, -24, 0), // up into her lash
        Sheet("npc_gull.anm", 68, kNpcPalette2, kGullRow, -6, 6, -12, 0),
        Sheet("npc_vessa.anm", 36, kNpcPalette2, kVessaRow, -6, 6, -30, 0),
        Sheet("npc_marrowin.anm", 52, kNpcPalette2, kMarrowinRow, -6, 6, -30, 0),
        Sheet("gorvo.anm", 69, nullptr, 10, -6, 6, -30, 0), // the master palette's row 10
        Sheet("npc_fishblue.anm", 11, nullptr, 5, -6, 6, -3, 3),
        Sheet("weathervane.an4", 1, nullptr, 6, -7, 7, -31, 0),
        Sheet("icon_up_button.anm", 2, nullptr, 10, -7, 7, -15, 0),
    };
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(Sheets(), name);
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    // A frame past the sheet's end gives an empty result instead of a blank picture.
    if (frame >= sheet.frames) return {};
    const Figure figure = FigureOf(sheet);
    const Shape s = ShapeOf(figure);
    uint32_t w = 0, h = 0;
    qzSpriteSheetWriter::ShapeSize(s.shape, s.size, &w, &h);
    qzPixelCanvas c(w, h);
    switch (figure) {
    case Figure::kPuppy:
        DrawPuppy(c, frame);
        break;
    case Figure::kGull:
        DrawGull(c, frame);
        break;
    case Figure::kFish:
        DrawFish(c, frame);
        break;
    case Figure::kVane:
        DrawVane(c);
        break;
    case Figure::kPrompt:
        DrawPrompt(c, frame);
        break;
    case Figure::kChef:
        DrawChef(c, frame);
        break;
    default:
        // People have only four poses, so longer sheets repeat them: frame 57 of the uncle shows
        // step 1.
        DrawPerson(c, frame % 4, figure);
        break;
    }
    return c.pixels;
}

// The name must not be null, so sheets on the master palette can't be looked up here. A name other
// than the two known ones gives a table of zeros.
std::vector<uint16_t> PaletteColors(const char* palette) {
    using P = qzPaletteWriter;
    std::vector<uint16_t> colors(P::kColorCount, 0);
    const uint16_t skin = P::Color15(240, 192, 152), brown = P::Color15(96, 56, 32);
    if (std::strcmp(palette, kNpcPalette1) == 0) {
        PutRow(colors, kBoyRow,
               {P::Color15(224, 40, 40), P::Color15(144, 24, 24), P::Color15(56, 64, 112), brown, skin, 0});
        // No sheet names this row; it recolours the boy's pixels with a green shirt.
        PutRow(colors, kBoyAltRow,
               {P::Color15(40, 200, 72), P::Color15(24, 120, 40), P::Color15(72, 48, 32), brown, skin, 0});
        PutRow(colors, kGuardRow,
               {P::Color15(120, 136, 168), P::Color15(64, 72, 96), P::Color15(48, 48, 64), brown, skin,
                P::Color15(224, 224, 232)});
    } else if (std::strcmp(palette, kNpcPalette2) == 0) {
        PutRow(colors, kPuppyRow, {P::Color15(216, 160, 88), P::Color15(136, 88, 40), 0, 0, 0, 0});
        PutRow(colors, kChefRow,
               {P::Color15(224, 228, 240), P::Color15(168, 172, 184), P::Color15(56, 56, 64), brown, skin,
                P::Color15(48, 112, 200)});
        PutRow(colors, kGullRow,
               {P::Color15(248, 248, 248), P::Color15(152, 160, 176), 0, 0, 0, P::Color15(248, 160, 32)});
        PutRow(colors, kUncleRow,
               {P::Color15(152, 48, 176), P::Color15(88, 24, 104), P::Color15(64, 48, 40),
                P::Color15(232, 232, 232), skin, 0});
        PutRow(colors, kVessaRow,
               {P::Color15(32, 160, 160), P::Color15(16, 96, 104), P::Color15(48, 40, 80),
                P::Color15(200, 64, 40), skin, 0});
        PutRow(colors, kMarrowinRow,
               {P::Color15(168, 64, 120), P::Color15(104, 32, 72), P::Color15(56, 48, 64),
                P::Color15(40, 32, 48), P::Color15(168, 200, 144), 0});
    }
    return colors;
}

uint16_t ShirtColor(const char* palette, uint32_t row) {
    const std::vector<uint16_t> colors = PaletteColors(palette);
    // The row check keeps the index inside 16 rows of 16; a higher row gives 0.
    return row < 16 ? colors[row * 16 + kShirt] : uint16_t(0);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : Sheets()) files.emplace_back(sheet.name, MakeSheet(sheet));
    // The scene palette file takes two colour tables. The first stays zero, since these palettes
    // carry colours for the sprites only.
    const std::vector<uint16_t> layer(qzPaletteWriter::kColorCount, 0);
    for (const char* palette : {kNpcPalette1, kNpcPalette2})
        files.emplace_back(palette, qzPaletteWriter::WriteScenePalettes(layer, PaletteColors(palette)));
    return files;
}

} // namespace demo_townsfolk
