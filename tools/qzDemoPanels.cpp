/*
 * Draws panel pictures in code and packs them into named files. Pictures in palette inks pass
 * through small frame functions into demo_hud::WriteSheet; pictures in 32-bit colours go to the
 * texture writer or, for the pause menu, become pages of an animation bank. The mode screens are
 * built as a chain, where a scene refers to its layer and the layer to its tile set by asset
 * number. Files gathers all of these into one list, while AddEmptySlotColors stands apart and
 * changes a palette its caller passes in. Drawing goes from back to front throughout, so the order
 * of the calls shapes the pictures.
 */
#include "tools/qzDemoPanels.h"

#include <cmath>
#include <tuple>

#include "engine/render/qzTexture.h"
#include "tools/qzAnimBankWriter.h"
#include "game/core/AssetNameTable.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoTexts.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTileSetWriter.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzTextureWriter.h"

namespace demo_panels {

namespace {

// Writes the colour as it is, alpha included, without blending. The height is worked out from the
// buffer's size, so width must be the true row length and not zero. Parts of the rectangle outside
// the picture are dropped, and a w or h of zero or less draws nothing.
void Fill(std::vector<uint32_t>& pixels, uint32_t width, int32_t left, int32_t top, int32_t w, int32_t h,
          uint32_t colour) {
    const int32_t height = int32_t(pixels.size() / width);
    for (int32_t y = top; y < top + h; ++y)
        for (int32_t x = left; x < left + w; ++x)
            if (x >= 0 && y >= 0 && x < int32_t(width) && y < height) pixels[size_t(y) * width + x] = colour;
}

// A framed plate of w x h: rim, then fill.
std::vector<uint32_t> Plate(uint32_t w, uint32_t h, uint32_t rim, uint32_t fill) {
    // Everything starts as rim and the fill then leaves two pixels of it on each side; a plate
    // only 4 pixels wide or high, or less, stays all rim.
    std::vector<uint32_t> pixels(size_t(w) * h, rim);
    Fill(pixels, w, 2, 2, int32_t(w) - 4, int32_t(h) - 4, fill);
    return pixels;
}


// Inks of the carousel's row of "hud_pal.scn" the slots draw with.
enum SlotInk : uint8_t {
    kGold = 1, kGreen = 2, kBrown = 3, kPurple = 4, kCyan = 5, kOrange = 6, kGrey = 8,
    // Taken from demo_hud instead of written as numbers, so that a renumbering there carries over
    // to these pictures.
    kMagic = demo_hud::kMagic, kShine = demo_hud::kShine, kOutline = demo_hud::kOutline, kRed = demo_hud::kHeart,
};

// The body's smaller disc leaves 1.2 pixels of the outline disc showing, so it has to come second.
// The centre may lie between pixels, but the neck and the shine are cut to whole ones: a cx of
// 15.5 starts the neck at 14.
void Bottle(qzPixelCanvas& c, double cx, double cy, uint8_t body) {
    c.Disc(cx, cy, 6.0, kOutline);
    c.Disc(cx, cy, 4.8, body);
    c.Fill(int32_t(cx) - 1, int32_t(cy) - 11, int32_t(cx) + 2, int32_t(cy) - 5, kOutline);
    c.Put(int32_t(cx) - 2, int32_t(cy) - 2, kShine);
}

// Spreads the spikes evenly over a full turn. They start at radius 6 and the ball's outline, drawn
// after them, reaches 7, so their inner ends are hidden.
void Spiked(qzPixelCanvas& c, uint32_t spikes) {
    for (uint32_t i = 0; i < spikes; ++i) {
        const double a = 6.2831853 * double(i) / double(spikes);
        c.Line(15.5 + 6.0 * std::cos(a), 15.5 + 6.0 * std::sin(a), 15.5 + 11.0 * std::cos(a),
               15.5 + 11.0 * std::sin(a), kOutline);
    }
    c.Disc(15.5, 15.5, 7.0, kOutline);
    c.Disc(15.5, 15.5, 5.8, kGrey);
    c.Put(13, 13, kShine);
}

// One item's picture, centred in the frame.
void DrawItem(qzPixelCanvas& c, uint8_t item) {
    switch (item) {
    case 4: case 5: case 6: // fire: one to three flames
        for (int32_t i = 0; i <= item - 4; ++i) {
            // Keeps the row centred on 15.5 with flames 7 pixels apart: item 4 has one at 15.5,
            // item 5 at 12 and 19, item 6 at 8.5, 15.5 and 22.5.
            const double x = 15.5 + 7.0 * (i - (item - 4) / 2.0);
            c.Disc(x, 17.0, 5.5, kOutline), c.Disc(x, 17.0, 4.3, kOrange), c.Disc(x, 18.0, 2.0, kGold);
            c.Line(x, 8.0, x, 12.0, kOrange);
        }
        break;
    // Item 7 gets 4 spikes, item 8 gets 6 and item 9 gets 8.
    case 7: case 8: case 9: Spiked(c, 4 + 2 * uint32_t(item - 7)); break;
    case 10: case 11: case 12: // puffs: one to three clouds
        for (int32_t i = 0; i <= item - 10; ++i) c.Disc(10.0 + 5.5 * i, 19.0 - 3.0 * i, 5.5, kOutline);
        // A second pass over the same centres: with every outline already down, none can cut
        // across a neighbour's fill, and overlapping puffs join into one cloud.
        for (int32_t i = 0; i <= item - 10; ++i) c.Disc(10.0 + 5.5 * i, 19.0 - 3.0 * i, 4.3, kCyan);
        break;
    case 1: Bottle(c, 15.5, 18.0, kRed); break;
    case 2: Bottle(c, 15.5, 18.0, kMagic); break;
    case 40: Bottle(c, 10.5, 18.0, kRed), Bottle(c, 21.0, 18.0, kRed); break;
    case 41: Bottle(c, 10.5, 18.0, kMagic), Bottle(c, 21.0, 18.0, kMagic); break;
    case 3: // the map: a sheet with land on it
        c.Fill(5, 7, 26, 24, kOutline), c.Fill(6, 8, 25, 23, kBrown);
        c.Fill(9, 11, 16, 19, kGreen), c.Fill(18, 14, 23, 20, kGreen);
        break;
    case 22: case 23: // cremes: a jar, the super one with a golden lid
        c.Fill(8, 11, 23, 25, kOutline), c.Fill(9, 12, 22, 24, kPurple);
        c.Fill(7, 7, 24, 10, item == 23 ? kGold : kOutline);
        break;
    case 20: // attract: a golden ring
        c.Disc(15.5, 15.5, 9.0, kOutline), c.Disc(15.5, 15.5, 7.8, kGold), c.Disc(15.5, 15.5, 4.5, kOutline);
        // Ink 0 goes in last and opens the middle of the disc into a ring.
        c.Disc(15.5, 15.5, 3.3, 0);
        break;
    default: // the magic fill: a glowing orb
        // An item number without a case of its own also ends here, so a new item shows the orb
        // until it gets a picture.
        c.Disc(15.5, 15.5, 8.0, kOutline), c.Disc(15.5, 15.5, 6.8, kMagic), c.Disc(13.0, 13.0, 2.0, kShine);
        break;
    }
}

demo_hud::Frame SlotFrame(uint32_t frame) {
    std::vector<uint8_t> pixels = SlotPixels(frame);
    // SlotPixels gives nothing for a frame past the end; the frame returned is then empty too,
    // instead of claiming a full slot's size with no pixels behind it.
    if (pixels.empty()) return {};
    return {0, 2, 0, 0, kSlotSize, kSlotSize, std::move(pixels)};
}

// Centred on the marker's place.
demo_hud::Frame MarkerFrame(std::vector<uint8_t> pixels) {
    constexpr int16_t kHalf = int16_t(kMarkerSize / 2);
    return {0, 1, -kHalf, -kHalf, kMarkerSize, kMarkerSize, std::move(pixels)};
}

// The number is ignored, but WriteSheet takes the address of a function from frame number to
// frame, so the one-frame sheets need the same signature as SlotFrame.
demo_hud::Frame MapMarkerFrame(uint32_t) {
    return MarkerFrame(MarkerPixels());
}

demo_hud::Frame SelectionFrame(uint32_t) {
    return MarkerFrame(SelectionPixels());
}

// The cursor's ink is a constant of its own; the build stops if it and the gold used here drift
// apart.
static_assert(kCursorInk == kGold);

demo_hud::Frame CursorFrame(uint32_t) {
    // CursorPixels draws on a fixed 64 x 64 canvas, so the size here must follow it, and the
    // offsets must stay minus half of that to keep the box centred.
    return {0, 3, -32, -32, 64, 64, CursorPixels()};
}

// A name the table lacks gives 0 instead of an error, so a mode scene's layer and tile set names
// have to be in the table for its files to refer to each other.
uint16_t AssetOf(const char* name) {
    const int32_t index = AssetNameTable::Find(name);
    return index < 0 ? 0 : uint16_t(index);
}

// Metatile 0 clear, 1 the rim: colour 1 with a light line along its middle.
std::vector<uint8_t> RimTileSet() {
    qzTileSetWriter writer(true);
    const uint32_t clear = writer.AddTile(std::vector<uint8_t>(64, 0));
    std::vector<uint8_t> rim(64, 1);
    // Row 3 and column 3 both turn light, making a cross, so one tile serves the level and the
    // upright edges alike.
    for (uint32_t i = 0; i < 8; ++i) rim[3 * 8 + i] = rim[i * 8 + 3] = 2;
    const uint32_t band = writer.AddTile(rim);
    // Metatiles are numbered in the order they are added, and RimLayer counts on clear being 0 and
    // the rim 1.
    writer.AddMetatile(clear, clear, clear, clear);
    writer.AddMetatile(band, band, band, band);
    return writer.Write();
}

// One block whose cells on the screen's edges show the rim.
std::vector<uint8_t> RimLayer(const char* tileSet) {
    qzLayerWriter writer(1, 1);
    writer.SetTileSetAsset(AssetOf(tileSet));
    qzLayerWriter::Block block{};
    // A block's row is 16 cells long, as the index below shows, so kRimWidth must be at least 16
    // or the columns would run into the next row.
    constexpr uint32_t kColumns = 256 / kRimWidth;
    for (uint32_t y = 0; y < kScreenRows; ++y)
        for (uint32_t x = 0; x < kColumns; ++x) {
            const bool edge = x == 0 || y == 0 || x == kColumns - 1 || y == kScreenRows - 1;
            block[y * 16 + x] = writer.Word(edge ? 1 : 0, 0);
        }
    writer.SetCell(0, 0, writer.AddBlock(block));
    return writer.Write();
}

std::vector<uint8_t> RimScene(const ModeScene& mode) {
    // Only colours 1 and 2 are set, the two that RimTileSet draws the rim with; the sprite palette
    // stays all zero.
    std::vector<uint16_t> layer(qzPaletteWriter::kColorCount, 0);
    layer[1] = mode.rim, layer[2] = mode.rimLight;
    const std::vector<uint16_t> sprite(qzPaletteWriter::kColorCount, 0);
    qzSceneWriter scene(qzPaletteWriter::WriteScenePalettes(layer, sprite));
    scene.AddLayer(AssetOf(mode.layer));
    return scene.Write();
}

} // namespace

const std::vector<ModeScene>& ModeScenes() {
    // Built on the first call and kept until the program ends, so the reference stays valid. Files
    // writes a scene, a layer and a tile set for each entry.
    static const std::vector<ModeScene> scenes = {
        {"hud_bg.scn", "hud_bg.lyr", "hud_bg.ts8", qzPaletteWriter::Color15(0x9A, 0xA6, 0xC0),
         qzPaletteWriter::Color15(0xE8, 0xEC, 0xF8)},
        {"mapscreen.scn", "mapscreen_opt.lyr", "mapscreen_opt.ts8", qzPaletteWriter::Color15(0x8C, 0x5C, 0x2C),
         qzPaletteWriter::Color15(0xD8, 0xC0, 0x7C)},
    };
    return scenes;
}

// Frames come in pairs, the plain picture and then the highlighted one: frame 5 shows
// kSlotItems[2], highlighted. So kSlotItems needs an entry for each pair counted in kSlotFrames.
std::vector<uint8_t> SlotPixels(uint32_t frame) {
    if (frame >= kSlotFrames) return {};
    qzPixelCanvas c(kSlotSize, kSlotSize);
    DrawItem(c, kSlotItems[frame / 2]);
    if (frame % 2) { // highlighted: a bright frame around the well
        // Drawn after the item, so the two-pixel frame covers whatever of the picture reaches the
        // edge.
        for (int32_t i = 0; i < int32_t(kSlotSize); ++i)
            for (int32_t edge : {0, 1, int32_t(kSlotSize) - 2, int32_t(kSlotSize) - 1})
                c.Put(i, edge, kShine), c.Put(edge, i, kShine);
    }
    return c.pixels;
}

// The centre at 7.5 lies between pixels 7 and 8, the middle of a canvas 16 pixels wide; the discs
// and the shine are placed for that size and do not follow kMarkerSize.
std::vector<uint8_t> MarkerPixels() {
    qzPixelCanvas c(kMarkerSize, kMarkerSize);
    c.Disc(7.5, 7.5, 6.0, kOutline);
    c.Disc(7.5, 7.5, 4.8, kRed);
    c.Put(6, 5, kShine);
    return c.pixels;
}

// Four discs, each smaller than the one before, leave a gold band from radius 3.5 to 6.3 with an
// outline on both sides and a hole of ink 0. Any other order would cover the ring.
std::vector<uint8_t> SelectionPixels() {
    qzPixelCanvas c(kMarkerSize, kMarkerSize);
    c.Disc(7.5, 7.5, 7.5, kOutline);
    c.Disc(7.5, 7.5, 6.3, kGold);
    c.Disc(7.5, 7.5, 3.5, kOutline);
    c.Disc(7.5, 7.5, 2.3, 0);
    return c.pixels;
}

std::vector<uint8_t> CursorPixels() {
    qzPixelCanvas c(64, 64);
    // The box is centred on the canvas and kTo is its last pixel, not one past it: a box of 48
    // would run from 8 to 55.
    constexpr int32_t kFrom = (64 - int32_t(kCursorBox)) / 2, kTo = kFrom + int32_t(kCursorBox) - 1;
    constexpr int32_t kArm = int32_t(kCursorBox) / 3, kLine = int32_t(kCursorLine);
    for (const int32_t cx : {kFrom, kTo})
        for (const int32_t cy : {kFrom, kTo}) {
            // Each corner's two arms reach inward from the box's corner.
            const int32_t sx = cx == kFrom ? 1 : -1, sy = cy == kFrom ? 1 : -1;
            // The step along the arm must stay the outer loop. Where the two arms cross, the gold
            // put down at along 0 is then painted over by the outline of the later steps, which
            // keeps the corner's outer edge dark.
            for (int32_t along = 0; along < kArm; ++along)
                for (int32_t across = 0; across < kLine; ++across) {
                    const uint8_t ink = across == 0 ? uint8_t(kOutline) : kCursorInk;
                    c.Put(cx + sx * along, cy + sy * across, ink);
                    c.Put(cx + sx * across, cy + sy * along, ink);
                }
        }
    return c.pixels;
}

// lit wins over down for the fill and alone decides the rim, so a button that is both looks lit.
std::vector<uint32_t> WarpButtonPixels(bool lit, bool down) {
    // Drawn at 0.2 across and 0.1 down: five picture pixels a panel pixel across, ten down.
    const uint32_t w = kWarpButtonWidth * 5, h = kWarpButtonHeight * 10;
    const uint32_t fill = lit ? kWarpLit : down ? kSteel : kWarpPlate;
    std::vector<uint32_t> pixels = Plate(w, h, lit ? kSand : kWellRim, fill);
    // A rim a panel pixel wide all round.
    Fill(pixels, w, 0, 0, int32_t(w), 10, lit ? kSand : kWellRim);
    Fill(pixels, w, 0, int32_t(h) - 10, int32_t(w), 10, lit ? kSand : kWellRim);
    // The sides take 5 pixels where top and bottom take 10, because the picture is shrunk twice as
    // much downwards; on the panel the rim comes out even.
    Fill(pixels, w, 0, 0, 5, int32_t(h), lit ? kSand : kWellRim);
    Fill(pixels, w, int32_t(w) - 5, 0, 5, int32_t(h), lit ? kSand : kWellRim);
    return pixels;
}

// Changes only row kEmptyRow of the caller's palette and leaves that row's colour 0 alone. A
// palette that ends before or within the row is filled as far as it goes.
void AddEmptySlotColors(std::vector<uint16_t>& colors) {
    // The wells' steel, darker for the darker inks, so the empty slot shows a faint outline.
    for (uint8_t ink = 1; ink < 16; ++ink) {
        const size_t at = size_t(kEmptyRow) * 16 + ink;
        if (at >= colors.size()) return;
        // Ink 1 gives 88 and ink 15 gives 116, so even the blue, 32 higher, stays within a byte at
        // 148.
        const uint8_t shade = uint8_t(ink == kOutline ? 60 : 86 + 2 * ink);
        colors[at] = qzPaletteWriter::Color15(shade, uint8_t(shade + 10), uint8_t(shade + 32));
    }
}

std::vector<uint32_t> InventoryPixels() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, kSteel);
    // The wells under the slots: two rows of six, 27 px apart from (48, 45).
    for (int32_t slot = 0; slot < 12; ++slot) {
        // Slot 7 is the second well of the lower row: x = 48 + 27 = 75, y = 45 + 27 = 72.
        const int32_t x = 48 + 27 * (slot % 6), y = 45 + 27 * (slot / 6);
        Fill(pixels, kWidth, x, y, kWellSize, kWellSize, kWellRim);
        Fill(pixels, kWidth, x + 2, y + 2, kWellSize - 4, kWellSize - 4, kWell);
    }
    // The key-item row's band.
    Fill(pixels, kWidth, 16, 112, 224, 28, kWell);
    return pixels;
}

std::vector<uint32_t> ShopPixels(const std::vector<uint8_t>& outlineFont) {
    // Starts from the inventory's picture, so a change to the wells there shows in the shop as
    // well.
    std::vector<uint32_t> pixels = InventoryPixels();
    // The shop's name on a plate above the wells; the price's caption left of where the price shows.
    std::vector<uint32_t> title = Plate(kShopTitleWidth, kShopTitleHeight, kSand, kShopPlate);
    demo_texts::InkLabel(outlineFont, title, kShopTitleWidth, kShopTitleHeight, "SHOP", 30,
                         demo_texts::kLabelInk);
    std::vector<uint32_t> price = Plate(kShopPriceWidth, kShopPriceHeight, kWellRim, kShopPlate);
    demo_texts::InkLabel(outlineFont, price, kShopPriceWidth, kShopPriceHeight, "Price", 20,
                         demo_texts::kLabelInk);
    // Copies a finished plate over the backdrop, replacing what was there, and drops what would
    // pass the right or bottom edge. The labels are already on the plates, so they move along with
    // them.
    const auto put = [&](const std::vector<uint32_t>& part, uint32_t w, uint32_t h, uint32_t left,
                         uint32_t top) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (left + x < kWidth && top + y < kHeight)
                    pixels[size_t(top + y) * kWidth + left + x] = part[size_t(y) * w + x];
    };
    put(title, kShopTitleWidth, kShopTitleHeight, kShopTitleX, kShopTitleY);
    put(price, kShopPriceWidth, kShopPriceHeight, kShopPriceX, kShopPriceY);
    return pixels;
}

std::vector<uint32_t> BuyPixels(const std::vector<uint8_t>& outlineFont) {
    std::vector<uint32_t> pixels = Plate(kBuyWidth, kBuyHeight, kSand, kLand);
    demo_texts::InkLabel(outlineFont, pixels, kBuyWidth, kBuyHeight, "BUY", 84, demo_texts::kLabelInk);
    return pixels;
}

std::vector<uint32_t> QuestionBoxPixels() {
    std::vector<uint32_t> pixels = Plate(kQuestionWidth, kQuestionHeight, kWellRim, kShopPlate);
    Fill(pixels, kQuestionWidth, 12, 12, int32_t(kQuestionWidth) - 24, int32_t(kQuestionHeight) - 24,
         kShopPlate);
    return pixels;
}

std::vector<uint32_t> ArrowPixels() {
    // A gold ring round the focused answer, clear inside so the answer's word shows through.
    std::vector<uint32_t> pixels(size_t(kArrowSize) * kArrowSize, 0);
    // The true middle, half a pixel off the grid for an even size, which keeps the ring
    // symmetrical.
    const double c = (kArrowSize - 1) / 2.0;
    for (uint32_t y = 0; y < kArrowSize; ++y)
        for (uint32_t x = 0; x < kArrowSize; ++x) {
            const double d = std::hypot(x - c, y - c);
            // The ring is 10 pixels thick: the outer 3 are dark brown, the inner 7 sand. For a
            // size of 64 the middle is 31.5 and the ring covers distances from 21.5 to 31.5.
            if (d <= c && d > c - 10) pixels[size_t(y) * kArrowSize + x] = d > c - 3 ? 0xFF6C5020u : kSand;
        }
    return pixels;
}

std::vector<uint32_t> GemPixels() {
    // A green gem: a diamond with a light facet.
    std::vector<uint32_t> pixels(size_t(kGemSize) * kGemSize, 0);
    const int32_t c = int32_t(kGemSize / 2);
    for (int32_t y = 0; y < int32_t(kGemSize); ++y)
        for (int32_t x = 0; x < int32_t(kGemSize); ++x) {
            // Steps across plus steps down from the middle, which makes equal distances a diamond.
            // With a size of 32, c is 16: up to 13 is body, 14 and 15 are the dark edge, and the
            // light facet is the part of the upper half nearer than 5.
            const int32_t d = std::abs(x - c) + std::abs(y - c);
            if (d < c - 2)
                pixels[size_t(y) * kGemSize + x] = d < c / 3 && y < c ? 0xFFB8F0B0u : 0xFF30B040u;
            else if (d < c)
                pixels[size_t(y) * kGemSize + x] = 0xFF104818u;
        }
    return pixels;
}

std::vector<uint32_t> MapPixels() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, kSea);
    // Two islands with beaches.
    Fill(pixels, kWidth, 24, 40, 120, 90, kSand);
    // Each island's land is its sand rectangle drawn in by 4 pixels on every side, 120 x 90
    // becoming 112 x 82, so the sand must be laid first.
    Fill(pixels, kWidth, 28, 44, 112, 82, kLand);
    Fill(pixels, kWidth, 160, 100, 72, 60, kSand);
    Fill(pixels, kWidth, 164, 104, 64, 52, kLand);
    return pixels;
}

const std::vector<const char*>& PauseAnimations() {
    // The names drive the drawing: Files picks the colours by the ending and PauseLabel the text
    // by the beginning, so a new button needs its stem in the labels too.
    static const std::vector<const char*> names = {
        "pause_bg",     "pause_text",    "resume_up",        "resume_down", "resume_selected",
        "options_up",   "options_down",  "options_selected", "main_up",     "main_down",
        "main_selected", "quit_up",      "quit_down",        "quit_selected"};
    return names;
}

// What a pause bar does, by its name's stem.
const char* PauseLabel(const std::string& name) {
    static const std::pair<const char*, const char*> labels[] = {
        {"pause_text", "PAUSED"}, {"resume", "Resume"}, {"options", "Options"},
        {"main", "To title"}, {"quit", "Quit game"}};
    // The first stem that fits wins, so a stem that begins like a longer one would have to stand
    // after it. A name that fits none, such as "pause_bg", gets null and no label.
    for (const auto& [stem, label] : labels)
        if (name.starts_with(stem)) return label;
    return nullptr;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    // The same files drawn with an empty outline font.
    return Files({});
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const std::vector<uint8_t>& outlineFont) {
    qzAnimBankSource bank;
    for (const char* name : PauseAnimations()) {
        const std::string n = name;
        std::vector<uint32_t> pixels;
        uint32_t w = 128, h = 32;
        if (n == "pause_bg") {
            w = 192, h = 160;
            // The top byte, 0xE0, is the alpha: the backdrop is about 88 percent opaque.
            pixels = Plate(w, h, kWellRim, 0xE0202838u);
        } else if (n == "pause_text") {
            w = 96, h = 24;
            pixels = Plate(w, h, kSand, kSteel);
        } else {
            const bool down = n.ends_with("_down"), selected = n.ends_with("_selected");
            // A name ending in "_up" is neither down nor selected and gets the plain well colours.
            pixels = Plate(w, h, selected ? kSand : kWellRim, down ? kSteel : selected ? kLand : kWell);
        }
        if (const char* label = PauseLabel(n))
            demo_texts::InkLabel(outlineFont, pixels, w, h, label, n == "pause_text" ? 20 : 22,
                                 demo_texts::kLabelInk);
        // Read before the page is added, so it is the index the new page will have; each animation
        // shows a page of its own.
        const uint32_t page = uint32_t(bank.pages.size());
        bank.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, w, h, pixels));
        qzAnimAnimationSource animation = qzAnimBankWriter::Animation(name, {page}, 1.0f);
        // The buttons' box: what the kit links their focus by and hit-tests a pointer against.
        animation.frames[0].named = {AnimNamedBox("world_collision", 0, 0, float(w), float(h))};
        bank.animations.push_back(animation);
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"inventory_metal_bg.tex",
         qzTextureWriter::WritePicture(QZ_ARGB, kWidth, kHeight, InventoryPixels())},
        {"map01_steam.tex", qzTextureWriter::WritePicture(QZ_ARGB, kWidth, kHeight, MapPixels())},
        {kShopBackdrop, qzTextureWriter::WritePicture(QZ_ARGB, kWidth, kHeight, ShopPixels(outlineFont))},
        {kBuyButton, qzTextureWriter::WritePicture(QZ_ARGB, kBuyWidth, kBuyHeight, BuyPixels(outlineFont))},
        {kQuestionBox,
         qzTextureWriter::WritePicture(QZ_DXT1, kQuestionWidth, kQuestionHeight, QuestionBoxPixels())},
        {kAnswerArrow, qzTextureWriter::WritePicture(QZ_ARGB, kArrowSize, kArrowSize, ArrowPixels())},
        {kBigGem, qzTextureWriter::WritePicture(QZ_ARGB, kGemSize, kGemSize, GemPixels())},
        {"pause_menu.anb", qzAnimBankWriter::Write(bank)},
        {"usable_items.anm", demo_hud::WriteSheet(&SlotFrame, kSlotFrames)},
        {kMarkerSheet, demo_hud::WriteSheet(&MapMarkerFrame, 1)},
        {kSelectionSheet, demo_hud::WriteSheet(&SelectionFrame, 1)},
        {kCursorSheet, demo_hud::WriteSheet(&CursorFrame, 1)},
    };
    // The size given here must equal the one WarpButtonPixels works out for itself, 5 and 10
    // picture pixels to a panel pixel.
    for (const auto& [name, lit, down] :
         {std::tuple{kWarpButtonUp, false, false}, std::tuple{kWarpButtonDown, false, true},
          std::tuple{kWarpButtonSelected, true, false}})
        files.emplace_back(name, qzTextureWriter::WritePicture(QZ_ARGB, kWarpButtonWidth * 5,
                                                               kWarpButtonHeight * 10, WarpButtonPixels(lit, down)));
    // The names come from the same entry that RimScene and RimLayer look up, so what they refer to
    // is written under the name they use.
    for (const ModeScene& mode : ModeScenes()) {
        files.emplace_back(mode.scene, RimScene(mode));
        files.emplace_back(mode.layer, RimLayer(mode.tileSet));
        files.emplace_back(mode.tileSet, RimTileSet());
    }
    return files;
}

} // namespace demo_panels
