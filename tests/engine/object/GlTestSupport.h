// What the object tests on the real OpenGL device share: the back buffer's size and the scene's colour.
#pragma once

#include <cstdint>

inline constexpr uint32_t kWidth = 64, kHeight = 36;
inline constexpr uint32_t kScene = 0xFF204080u; // what the scene layer clears to
