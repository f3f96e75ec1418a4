// The demo data's pickup art: the gems in three sizes and five colours, the hearts, the magic flasks,
// the time bonus's hourglasses and its rising digits, as 4-bit sheets drawn with the master sprite
// palette. Every picture's origin is the middle of its bottom row (where it rests on a floor), except
// the digits, which are centred; box 0 is the body against the tiles, box 1 the box the heroine takes
// it with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_pickups {

// A box as left, right, top, bottom around the origin, in pixels.
struct Box {
    int16_t left, right, top, bottom;
};

struct SheetInfo {
    const char* name;
    uint32_t frames;
    uint32_t width, height; // the texture, one a frame
    bool centred;           // origin in the middle instead of the bottom middle
};

// The gem sheets: five colour blocks of five frames, a still gem and then a glint crossing it.
constexpr uint32_t kGemColours = 5, kGemFramesPerColour = 5;
constexpr uint32_t kGemFrames = kGemColours * kGemFramesPerColour;
// The palette row of each colour block.
inline constexpr uint8_t kGemRows[kGemColours] = {5, 6, 6, 5, 6};
// The hearts: a large one turning, then a small one beating.
constexpr uint32_t kLargeHeartFirst = 0, kLargeHeartFrames = 8;
constexpr uint32_t kSmallHeartFirst = 8, kSmallHeartFrames = 4;
constexpr uint32_t kHeartRow = 5;
// The magic flasks, one frame a size as the refill shows them: the small one, then the large one.
constexpr uint32_t kSmallFlask = 0, kLargeFlask = 1, kFlaskFrames = 2;
constexpr uint32_t kMagicRow = 7;
// The time bonus: an hourglass whose sand runs; its digits, frame 0 "+20" and frame 1 "+10".
constexpr uint32_t kHourglassFrames = 4;
constexpr uint32_t kTimeRow = 15;
constexpr uint32_t kDigitsLarge = 0, kDigitsSmall = 1;
// The ink of kTimeRow the digits' glyphs (and the hourglass's plus) are drawn in; a dark edge rings them.
constexpr uint8_t kDigitsInk = 9;

// Every sheet, in a fixed order.
const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// The palette row a frame is drawn with.
uint32_t FrameRow(const SheetInfo& sheet, uint32_t frame);
// Box 0 (body) or 1 (collect) of a frame.
Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t box);
// width x height palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// Sets the pickups' colours into rows 6 (inks 4 to 15), 7 and 15 (inks 5 to 15) of a 256-colour sprite
// palette (15-bit). The gems and hearts of row 5 draw with the inks the effects give it.
void AddColors(std::vector<uint16_t>& master);

// (asset name, bytes): every sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_pickups
