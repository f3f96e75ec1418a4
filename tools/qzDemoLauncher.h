// The demo data's launcher pad, "launcher.anm": six frames of a 32 x 16 pad whose arrows pulse, up and
// away from the viewer for the forward pad (frames 0-2) and down toward the viewer for the back pad
// (frames 3-5). Its origin is the middle of its top surface's bottom row; its colours are row 8 of the
// master sprite palette.
#pragma once

#include <cstdint>
#include <vector>

namespace demo_launcher {

constexpr uint32_t kWidth = 32, kHeight = 16;
constexpr uint32_t kFrames = 6;
constexpr uint32_t kPaletteRow = 8;
// Box 2, where her feet set it off, as left, right, top, bottom around the origin.
constexpr int16_t kPadBox[4] = {-12, 11, -4, 0};

enum Ink : uint8_t { kClear, kRim, kBase, kGlowDim, kGlow, kGlowBright };

// kWidth x kHeight palette indices of a frame, rows top first.
std::vector<uint8_t> FramePixels(uint32_t frame);
// The sheet's bytes.
std::vector<uint8_t> MakeSheet();
// Sets the pad's colours into row kPaletteRow of a 256-colour sprite palette (15-bit).
void AddColors(std::vector<uint16_t>& colors);

} // namespace demo_launcher
