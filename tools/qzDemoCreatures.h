// The demo data's creatures as an animation bank (".anb") for lit sprite quads: the demo creature's
// step cycle in 32-bit pages, centred on the picture's centre, as two animations: "stand" in the green
// palette row and "walk" in the blue one, each frame lasting kDemoCreatureFrameTime.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr const char* kDemoCreatureStand = "stand";
inline constexpr const char* kDemoCreatureWalk = "walk";
// Eight frames of a 60 Hz display.
inline constexpr float kDemoCreatureFrameTime = 8.0f / 60.0f;

// The picture of a frame in a palette row (0 or 1) as A8R8G8B8 words, index 0 transparent.
std::vector<uint32_t> DemoCreaturePicture(uint32_t frame, uint32_t paletteRow);
// The bank; empty when the writer refuses a page.
std::vector<uint8_t> MakeDemoCreatureBank();
