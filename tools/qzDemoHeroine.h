// The stand-in heroine's sheet ("tavinka.anm"): a 4-bit sheet of two 16 x 32 frames (standing and
// mid-step) with the body box the stand-in form collides with.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t kStandInHeroineFrames = 2;
std::vector<uint8_t> MakeStandInHeroineSheet();
