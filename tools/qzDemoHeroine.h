// The demo data's heroine: "tavinka.anm" and "summer_tavinka.anm" (4-bit sprite sheets with a frame set
// for every frame index her clips show, each a copy of one of a few drawings) and the palette scenes
// the two costumes are drawn with. She faces right; her origin is the middle of her feet.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_heroine {

enum Drawing : uint8_t { kStand, kStep, kCrouch, kJump, kFall, kWhip, kHurt, kDown, kDrawingCount };

constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 48;

// Palette indices of the drawings (sprite palette row 0).
enum Ink : uint8_t { kClear, kOutline, kSkin, kHair, kDress, kDressShade, kBoots, kEye, kBelt };

// Frame sets of a costume's sheet: one past the highest frame any of its clips shows.
uint32_t FrameCount(uint8_t costume);
// The drawing frame index shows (kStand for frames no clip shows).
Drawing DrawingOfFrame(uint8_t costume, uint32_t frame);
// kWidth x kHeight palette indices, rows top first.
std::vector<uint8_t> DrawingPixels(Drawing drawing);
// Sprite colours (15-bit, 256 entries): row 0 the costume's, the rest 0.
std::vector<uint16_t> CostumeColors(uint8_t costume);

// A maker's rows of the master sprite palette.
using ColourMaker = void (*)(std::vector<uint16_t>& master);
// The master palette: costume 0's colours, then every maker's rows in their order (the launcher, the
// effects, the spells, the animal forms, the pickups, the dialogue sprites, the items, the jugs, the chests,
// the blocks), stopping before `until` when it is one of them.
std::vector<uint16_t> MasterColors(ColourMaker until = nullptr);
// The sheet of a costume.
std::vector<uint8_t> MakeSheet(uint8_t costume);

// (asset name, bytes): the two sheets and the two palette scenes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_heroine
