// The demo data's spell art: the fireball, the pike ball's three levels and the puff cloud with its
// lightning, as 4-bit sheets drawn with the master sprite palette. The flame spray draws with the burn
// effect's "flames.anm" (demo_effects), so it is not made again here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_spells {

struct SheetInfo {
    const char* name;
    uint32_t frames;
    std::vector<uint8_t> rows; // the palette row of each frame; a single entry holds for every frame
    uint32_t width, height;    // the drawing
    int16_t left, top;         // the drawing's top-left corner relative to the sprite's origin
};

// The pike ball's first level takes row 10, the one row the spells colour themselves; everything else
// is drawn with inks that rows 5 and 12 already hold.
constexpr uint32_t kPikeBallRow = 10;

// The cloud: idle frames, then three lightning flashes of six frames each.
constexpr uint32_t kPuffIdleFrames = 4;
constexpr uint32_t kPuffFlashFrames = 6;
constexpr uint32_t kPuffFrames = kPuffIdleFrames + 3 * kPuffFlashFrames;
// Where the lightning strikes, relative to the cloud's origin (box 2 of the flash frames): left, right,
// top, bottom in pixels. A storm puff strikes once it has risen 50 px from 60 px under her feet: the
// bottom is then the floor she stood on.
constexpr int16_t kStrikeBox[4] = {-28, 28, -90, -10};
// The top of the cloud's drawing, relative to its origin.
constexpr int16_t kSheetTop = -128;

// Every sheet, in a fixed order.
const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// The palette row a frame is drawn with.
uint32_t FrameRow(const SheetInfo& sheet, uint32_t frame);
// width x height palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// Sets the spells' own colours into row kPikeBallRow of a 256-colour sprite palette (15-bit).
void AddColors(std::vector<uint16_t>& master);

// (asset name, bytes): every sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_spells
