// The demo data's lab eyes: the four-way eye the combination lock, the door pairs and the hint eye use,
// the two-way switch eye, and the eye the heroine rides, each looking the way its frame stands for. They
// draw with palette row 6 of the master palette (the gems' inks); the hint eye draws the same sheet with
// row 6 of its own scene palette, where the iris is red.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_eyeballs {

struct Box {
    int16_t left, right, top, bottom;
};

struct SheetInfo {
    const char* name;
    uint32_t frames;
    uint8_t shape, size;    // the sheet writer's texture shape and size
    uint32_t width, height; // of that shape and size
    int16_t left, top;      // the texture's corner relative to the origin
};

constexpr uint8_t kRow = 6;
// The four-way frames look up, right, down and left; the switch's look left, then right.
constexpr uint32_t kLookUp = 0, kLookRight = 1, kLookDown = 2, kLookLeft = 3;
constexpr uint32_t kSwitchLeft = 0, kSwitchRight = 1;
// The inks: the gems' dark edge, green, violet and gold, and white, all in row 6.
constexpr uint8_t kEdge = 4, kGreenDark = 5, kGreen = 6, kGreenLight = 7, kVioletDark = 8, kViolet = 9,
                  kVioletLight = 10, kGoldDark = 11, kGold = 12, kGoldLight = 13, kWhite = 15;

const std::vector<SheetInfo>& Sheets();
const SheetInfo* FindSheet(const std::string& name);
// (dx, dy) of the pupil from the eye's middle for a frame, in pixels.
std::pair<int32_t, int32_t> Gaze(const SheetInfo& sheet, uint32_t frame);
// Box 0 (body) or 1 (the box attacks meet) of a frame.
Box FrameBox(const SheetInfo& sheet, uint32_t box);
// width x height palette indices of a frame, rows top first; empty for a frame outside the sheet.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);
// The hint eye's row 6 of "master_global_palette_2.scn" (which the scripted objects' maker writes): the
// eye's inks with a red iris.
void AddHintEyeColors(std::vector<uint16_t>& palette);

// (asset name, bytes): every sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_eyeballs
