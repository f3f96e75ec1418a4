// Draws the raw I420 frames the movie fixtures and the demo's intro are encoded from: a colour wash
// with a bright bar that moves a step each frame, so that every frame differs and motion is coded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// One frame: the Y plane (width x height), then U and V (each half width x half height, rounded up).
std::vector<uint8_t> DrawMovieFrame(uint32_t width, uint32_t height, uint32_t index);

// count frames, one after another, as `vpxenc --i420` reads them; false when a write fails.
bool WriteMovieFrames(std::FILE* out, uint32_t width, uint32_t height, uint32_t count);
