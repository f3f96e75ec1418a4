/*
 * Draws the dialogue's graphics in code and packs them as named files. The box and the markers
 * stay palette indices and go out as sprite sheets, while the GUI's frame, buttons, pointer and
 * portraits bring colours of their own and become 32-bit textures. Both kinds start as ink numbers
 * on a pixel canvas, where a later shape covers an earlier one. Files draws everything anew on
 * each call; AddColors is a separate step that fills the palette row the sheets' inks refer to.
 */
#include "tools/qzDemoDialogue.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"
#include "tools/qzTextureWriter.h"

namespace demo_dialogue {

namespace {

// The 96 rows are one band of 64 and one of 32. BoxPixels and BoxSheetFrame both rely on this
// size, so a change here needs a new split into textures.
constexpr uint32_t kSheetWidth = 256, kSheetHeight = 96;

// Frame 0: four 64 x 64 textures side by side over four 64 x 32 ones, the panel in their lower rows.
void BoxSheetFrame(qzSpriteFrameSet& set) {
    const std::vector<uint8_t> pixels = BoxPixels();
    // The panel's bottom row is inclusive, so the sheet ends one below it: a bottom of 79 would
    // put the sheet's top at -16.
    const int16_t sheetTop = int16_t(kPanel.bottom + 1 - int32_t(kSheetHeight));
    for (uint32_t band = 0; band < 2; ++band)
        for (uint32_t part = 0; part < 4; ++part) {
            const uint32_t top = band * 64, height = band ? 32 : 64;
            qzSpriteTexture texture;
            // Size 3 is 64 x 64 in the square shape 0 and 64 x 32 in the wide shape 1, so one size
            // code serves both bands.
            texture.shape = band ? 1 : 0, texture.size = 3;
            texture.x = int16_t(kPanel.left + int32_t(part) * 64);
            texture.y = int16_t(sheetTop + int32_t(top));
            texture.pixels.resize(64 * height);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < 64; ++x)
                    texture.pixels[y * 64 + x] = pixels[(top + y) * kSheetWidth + part * 64 + x];
            set.textures.push_back(texture);
        }
    // The bounds cover the whole 256 x 96 sheet, not just the panel, and their right and bottom
    // edges lie one past the last pixel.
    set.bounds[0] = kPanel.left, set.bounds[1] = int16_t(kPanel.left + kSheetWidth);
    set.bounds[2] = sheetTop, set.bounds[3] = int16_t(kPanel.bottom + 1);
    const int16_t box[4] = {kTextArea.left, kTextArea.right, kTextArea.top, kTextArea.bottom};
    for (int edge = 0; edge < 4; ++edge) set.boxes[edge][0] = box[edge];
}

// A small triangle pointing right: the answer marker.
qzSpriteFrameSet AnswerMarker() {
    qzPixelCanvas canvas(8, 8);
    // Every two columns lose a row at both ends: columns 0 and 1 are 8 tall, columns 4 and 5 are 4
    // tall and in the light ink.
    for (int32_t x = 0; x < 6; ++x)
        for (int32_t y = x / 2; y < 8 - x / 2; ++y) canvas.Put(x + 1, y, x < 4 ? kMarker : kMarkerLight);
    qzSpriteFrameSet set;
    qzSpriteTexture texture;
    texture.shape = 0, texture.size = 0, texture.x = 0, texture.y = kAnswerMarkerTop;
    texture.pixels = canvas.pixels;
    set.textures = {texture};
    set.bounds[0] = 0, set.bounds[1] = 8, set.bounds[2] = kAnswerMarkerTop;
    set.bounds[3] = int16_t(kAnswerMarkerTop + 8);
    return set;
}

// A chevron pointing down: the page-advance marker.
qzSpriteFrameSet AdvanceMarker() {
    qzPixelCanvas canvas(16, 8);
    // Each row gives up a pixel at both ends, from columns 1 to 14 at the top down to 7 and 8 in
    // the seventh row.
    for (int32_t i = 0; i < 7; ++i) {
        canvas.Line(1 + i, 1 + i, 14 - i, 1 + i, i < 2 ? kMarkerLight : kMarker);
    }
    qzSpriteFrameSet set;
    qzSpriteTexture texture;
    texture.shape = 1, texture.size = 0, texture.x = -8, texture.y = kAdvanceMarkerTop;
    texture.pixels = canvas.pixels;
    set.textures = {texture};
    set.bounds[0] = -8, set.bounds[1] = 8, set.bounds[2] = kAdvanceMarkerTop;
    set.bounds[3] = int16_t(kAdvanceMarkerTop + 8);
    return set;
}

// The order of the Add calls fixes the frame numbers: 0 the box, 1 the answer marker, 2 the
// advance marker.
std::vector<uint8_t> BoxSheet() {
    qzSpriteSheetWriter writer(false);
    qzSpriteFrameSet box;
    BoxSheetFrame(box);
    writer.Add(box);
    writer.Add(AnswerMarker());
    writer.Add(AdvanceMarker());
    return writer.Write();
}

// The record marker: four corner brackets round a 16 x 16 square.
std::vector<uint8_t> SelectionSheet() {
    qzPixelCanvas canvas(16, 16);
    // Each step adds a pixel to all eight arms, so they grow to 5 pixels and leave a gap of 6 on
    // every side.
    for (int32_t i = 0; i < 5; ++i) {
        for (auto [x, y] : {std::array<int32_t, 2>{i, 0},
                            {0, i},
                            {15 - i, 0},
                            {15, i},
                            {i, 15},
                            {0, 15 - i},
                            {15 - i, 15},
                            {15, 15 - i}})
            canvas.Put(x, y, kMarkerLight);
    }
    qzSpriteSheetWriter writer(false);
    writer.AddSingle(0, 1, canvas.pixels, -8, -8);
    return writer.Write();
}

// Pictures: palette indices over a few colours of their own, turned into A8R8G8B8 words.
struct Picture {
    qzPixelCanvas canvas;
    std::vector<uint32_t> colors; // index -> argb; index 0 clear
    // Inks index colors without a check, so a drawing may use no ink beyond the end of its colour
    // list.
    std::vector<uint8_t> Texture() const {
        std::vector<uint32_t> argb(canvas.pixels.size());
        for (size_t i = 0; i < argb.size(); ++i) argb[i] = colors[canvas.pixels[i]];
        return qzTextureWriter::WritePicture(QZ_ARGB, uint32_t(canvas.w), uint32_t(canvas.h), argb);
    }
    // Enlarged (nearest texel) to width x height at the canvas's own aspect; rows past its bottom
    // repeat its last row.
    std::vector<uint8_t> Enlarged(uint32_t width, uint32_t height) const {
        std::vector<uint32_t> argb(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y) {
            // Rows are scaled by the width ratio too, which keeps the proportions. With a 128 x
            // 128 canvas at width 256, row 300 maps to 150 and is held at 127; a smaller height
            // cuts off the bottom instead.
            const int32_t sy = std::min(int32_t(uint64_t(y) * uint32_t(canvas.w) / width), canvas.h - 1);
            for (uint32_t x = 0; x < width; ++x) {
                const int32_t sx = int32_t(uint64_t(x) * uint32_t(canvas.w) / width);
                argb[size_t(y) * width + x] = colors[canvas.pixels[size_t(sy) * canvas.w + sx]];
            }
        }
        return qzTextureWriter::WritePicture(QZ_ARGB, width, height, argb);
    }
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t ink) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) canvas.Put(x, y, ink);
    }
};

// The box frame the GUI slides in over the panel: a rounded border around the text lines (204 x 50
// units at scale 0.3), open in the middle so the panel's paper shows.
std::vector<uint8_t> FrameTexture() {
    constexpr int32_t kW = 680, kH = 168;
    Picture p{qzPixelCanvas(kW, kH), {0, 0xFF30241Cu, 0xFFB08850u}};
    const double r = 24;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            // The nearest point of a rectangle inset by r: the distance to it is even along the
            // straight sides and round at the corners, so one test draws both.
            const double cx = std::clamp(double(x), r, kW - 1 - r), cy = std::clamp(double(y), r, kH - 1 - r);
            const double d = std::hypot(x - cx, y - cy);
            // Keeps the distances 14 to 24. On a straight side pixels 0 to 6 are the dark outline
            // and 7 to 10 the lighter inner line; everything further in stays clear.
            if (d > r || d < r - 10) continue;
            p.canvas.Put(x, y, d > r - 7 ? 1 : 2);
        }
    return p.Texture();
}

std::vector<uint8_t> ArrowTexture(bool pressed) {
    Picture p{qzPixelCanvas(64, 64), {0, 0xFF30241Cu, pressed ? 0xFFC08040u : 0xFFF0B060u}};
    // Row y runs from 8 + y to 55 - y, so the triangle is 48 wide at the top and ends in two
    // outline pixels at y 23; the later rows are empty.
    for (int32_t y = 0; y < 28; ++y)
        for (int32_t x = 8 + y; x < 56 - y; ++x) p.canvas.Put(x, 18 + y, (x == 8 + y || x == 55 - y) ? 1 : 2);
    return p.Texture();
}

// A round button with a tick (yes) or a cross (no); up, down (pressed darker) and selected (a light
// ring) look different.
std::vector<uint8_t> AnswerButton(bool yes, int look, uint32_t side) {
    const uint32_t face =
        yes ? (look == 1 ? 0xFF2E7A34u : 0xFF48A850u) : (look == 1 ? 0xFF8A2A22u : 0xFFC8443Au);
    Picture p{qzPixelCanvas(side, side), {0, 0xFF201810u, face, 0xFFFFFFFFu, 0xFFFFE070u}};
    const double c = (side - 1) / 2.0, r = side / 2.0 - 1;
    p.canvas.Disc(c, c, r, look == 2 ? 4 : 1);
    // Covers all but the rim of the first disc: at side 112 radius 47 inside 55 leaves 8 pixels,
    // at side 64 radius 26 inside 31 leaves 5.
    p.canvas.Disc(c, c, r - side / 16.0 - 1, 2);
    const double s = r * 0.45;
    // Seven copies of each stroke, half a pixel apart, make it thick: the tick's are shifted
    // vertically, the cross's sideways.
    for (double t = -1.5; t <= 1.5; t += 0.5) {
        if (yes) {
            p.canvas.Line(c - s, c + t, c - s / 3, c + s * 0.6 + t, 3);
            p.canvas.Line(c - s / 3, c + s * 0.6 + t, c + s, c - s * 0.7 + t, 3);
        } else {
            p.canvas.Line(c - s + t, c - s, c + s + t, c + s, 3);
            p.canvas.Line(c + s + t, c - s, c - s + t, c + s, 3);
        }
    }
    return p.Texture();
}

// An arrow with its tip at pixel (2, 2), a straight left side and a right side that moves out 2
// pixels every 3 rows.
std::vector<uint8_t> PointerTexture() {
    Picture p{qzPixelCanvas(32, 32), {0, 0xFF101010u, 0xFFFFFFFFu}};
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x <= y * 2 / 3; ++x)
            p.canvas.Put(x + 2, y + 2, x == 0 || x == y * 2 / 3 || y == 23 ? 1 : 2);
    return p.Texture();
}

// Portraits, drawn in flat shapes with an outline, looking toward the middle of the screen.
enum PortraitInk : uint8_t {
    // The order matches each portrait's colour list, and the names are only slots: kWhite is brass
    // yellow in the harbour portrait and the hat's brown in the uncle's.
    kPClear,
    kOutline,
    kSkin,
    kSkinShade,
    kHair,
    kHairLight,
    kCloth,
    kClothDark,
    kEye,
    kWhite
};

// The round face both old men share: a beard round the mouth (its disc at beardY, outlined or not),
// eyes under brows (one line or two) and a nose.
void BeardedFace(Picture& p, int32_t beardY, double beardRadius, bool outlinedBeard, int32_t mouthY,
                 bool bushyBrows) {
    qzPixelCanvas& c = p.canvas;
    c.Disc(64, 70, 30, kOutline);
    c.Disc(64, 70, 28, kSkin);
    if (outlinedBeard) c.Disc(64, beardY, beardRadius + 2, kOutline);
    c.Disc(64, beardY, beardRadius, kHair);
    // Opens the beard again around the mouth, so it has to come after the beard and before the
    // mouth.
    c.Disc(64, 84, 12, kSkin);
    c.Arc(64, mouthY, 8, 0.6, 2.5, 2, kOutline);
    for (int32_t x : {52, 76}) {
        c.Disc(x, 66, 3, kEye);
        c.Line(x - 6, 58, x + 6, 58, kHairLight);
        if (bushyBrows) c.Line(x - 6, 59, x + 6, 59, kHair);
    }
    c.Disc(64, 74, 4, kSkinShade);
}

std::vector<uint8_t> HeroinePortrait() {
    Picture p{qzPixelCanvas(kPortraitSide, kPortraitSide),
              {0, 0xFF281820u, 0xFFF2C8A8u, 0xFFD8A488u, 0xFF6A3C8Cu, 0xFF9462B8u, 0xFF2E8C7Au, 0xFF1E5C50u,
               0xFF203040u, 0xFFFFFFFFu}};
    qzPixelCanvas& c = p.canvas;
    // Shoulders in a teal tunic.
    c.Disc(64, 150, 52, kOutline);
    c.Disc(64, 150, 50, kCloth);
    c.Disc(64, 150, 30, kClothDark);
    c.Disc(64, 150, 28, kCloth);
    // Long hair behind the head.
    c.Disc(64, 58, 40, kOutline);
    c.Disc(64, 58, 38, kHair);
    p.Fill(28, 58, 100, 104, kHair);
    // Face.
    c.Disc(66, 64, 28, kOutline);
    c.Disc(66, 64, 26, kSkin);
    c.Disc(74, 74, 12, kSkinShade);
    // The same disc moved 2 pixels up and left covers the shade except for a crescent at the lower
    // right.
    c.Disc(72, 72, 12, kSkin);
    // Fringe and a light streak.
    c.Disc(58, 40, 22, kHair);
    c.Arc(64, 58, 34, 3.6, 4.6, 4, kHairLight);
    // Eyes, nose and a small smile.
    for (int32_t x : {58, 78}) {
        c.Disc(x, 62, 5, kWhite);
        c.Disc(x + 1, 63, 3, kEye);
    }
    c.Line(68, 66, 66, 74, kSkinShade);
    c.Arc(68, 72, 8, 0.6, 2.4, 2, kOutline);
    return p.Enlarged(kPortraitWidth, kPortraitHeight);
}

std::vector<uint8_t> HarbourPortrait() {
    Picture p{qzPixelCanvas(kPortraitSide, kPortraitSide),
              {0, 0xFF181818u, 0xFFE8B890u, 0xFFC89470u, 0xFFB8B8C0u, 0xFFE0E0E8u, 0xFF203468u, 0xFF121E40u,
               0xFF202020u, 0xFFF0D060u}};
    qzPixelCanvas& c = p.canvas;
    // A navy coat with brass buttons.
    c.Disc(64, 152, 54, kOutline);
    c.Disc(64, 152, 52, kCloth);
    for (int32_t y : {112, 124}) c.Disc(64, y, 3, kWhite);
    // Round face, a grey beard and bushy brows.
    BeardedFace(p, 88, 22, false, 82, true);
    // A peaked cap with a badge.
    p.Fill(30, 28, 98, 46, kOutline);
    p.Fill(32, 30, 96, 44, kClothDark);
    p.Fill(26, 44, 104, 50, kOutline);
    // The fill starts one row below the peak's outline, which leaves a dark line between cap and
    // peak.
    p.Fill(28, 45, 102, 48, kClothDark);
    c.Disc(64, 36, 4, kWhite);
    return p.Enlarged(kPortraitWidth, kPortraitHeight);
}

std::vector<uint8_t> UnclePortrait() {
    Picture p{qzPixelCanvas(kPortraitSide, kPortraitSide),
              {0, 0xFF201818u, 0xFFE8B890u, 0xFFC89470u, 0xFFE8E8E8u, 0xFFFFFFFFu, kUncleCoat, 0xFF581868u,
               0xFF202020u, 0xFF6A4A28u}};
    qzPixelCanvas& c = p.canvas;
    // A purple coat, a long white beard and a wide brown hat.
    c.Disc(64, 152, 54, kOutline);
    c.Disc(64, 152, 52, kCloth);
    c.Disc(64, 152, 30, kClothDark);
    BeardedFace(p, 96, 24, true, 84, false);
    p.Fill(20, 38, 108, 46, kOutline);
    p.Fill(22, 40, 106, 44, kWhite);
    p.Fill(38, 16, 90, 38, kOutline);
    // The crown's fill runs over the brim's top outline row; row 39 stays dark and parts crown
    // from brim.
    p.Fill(40, 18, 88, 38, kWhite);
    return p.Enlarged(kPortraitWidth, kPortraitHeight);
}

} // namespace

std::vector<uint8_t> BoxPixels() {
    qzPixelCanvas canvas(kSheetWidth, kSheetHeight);
    // The panel sits on the canvas's bottom rows, so it may be no taller than 96 and no wider than
    // 256. This must agree with the sheet top in BoxSheetFrame.
    const int32_t top = int32_t(kSheetHeight) - (kPanel.bottom - kPanel.top + 1);
    const int32_t right = kPanel.right - kPanel.left, bottom = int32_t(kSheetHeight) - 1;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = 0; x <= right; ++x) {
            const bool edge = x < 2 || x > right - 2 || y < top + 2 || y > bottom - 2;
            const bool corner = (x < 3 || x > right - 3) && (y < top + 3 || y > bottom - 3);
            // Leaves out only the outermost pixel of each corner, which rounds the panel a little.
            if (corner && (x == 0 || x == right) && (y == top || y == bottom)) continue;
            canvas.Put(x, y, edge ? kBorder : y > bottom - 6 ? kPaperShade : kPaper);
        }
    return canvas.pixels;
}

void AddColors(std::vector<uint16_t>& colors) {
    const size_t row = kPaletteRow * 16;
    // A palette too short to hold the whole row is left as it is; otherwise only these five inks
    // change.
    if (colors.size() < row + 16) return;
    colors[row + kBorder] = qzPaletteWriter::Color15(48, 36, 28);
    colors[row + kPaper] = qzPaletteWriter::Color15(244, 232, 208);
    colors[row + kPaperShade] = qzPaletteWriter::Color15(224, 208, 176);
    colors[row + kMarker] = qzPaletteWriter::Color15(192, 64, 40);
    colors[row + kMarkerLight] = qzPaletteWriter::Color15(248, 176, 72);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    // Both arrow files point down: dwn and up in their names are the pressed and released looks.
    // The answer buttons' looks 0, 1 and 2 are up, down and selected.
    return {
        {"dialog_box.anm", BoxSheet()},
        {"selection.anm", SelectionSheet()},
        {"textboxes_textbox_2x.tex", FrameTexture()},
        {"textboxes_arrow_btn_dwn_2x.tex", ArrowTexture(true)},
        {"textboxes_arrow_btn_up_2x.tex", ArrowTexture(false)},
        {"yes_up.tex", AnswerButton(true, 0, 112)},
        {"yes_down.tex", AnswerButton(true, 1, 112)},
        {"yes_selected.tex", AnswerButton(true, 2, 112)},
        {"no_up.tex", AnswerButton(false, 0, 64)},
        {"no_down.tex", AnswerButton(false, 1, 64)},
        {"no_selected.tex", AnswerButton(false, 2, 64)},
        {"mouse_cursor.tex", PointerTexture()},
        {kHeroinePortraitTexture, HeroinePortrait()},
        {kHarbourPortraitTexture, HarbourPortrait()},
        {kUnclePortraitTexture, UnclePortrait()},
    };
}

} // namespace demo_dialogue
