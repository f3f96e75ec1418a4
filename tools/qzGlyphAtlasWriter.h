// Writer of the widget fonts' glyph atlases: every glyph of codes 32 to 126 drawn from an outline font
// into its cell of the grid the game's metrics tables describe (GuiFontRegistry::GridMetrics), white
// with the glyph's coverage as alpha. Rows are stored bottom row first, as the atlases keep them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/GuiFontRegistry.h"

// The atlas file (header and pixels); empty, with the reason in error, when the font cannot be read.
std::vector<uint8_t> WriteGlyphAtlas(const std::vector<uint8_t>& outlineFont, const GlyphGridLayout& layout,
                                     std::string* error);

// An atlas of width x height opaque white pixels: for layouts whose ink does not matter.
std::vector<uint8_t> WriteBlankGlyphAtlas(uint32_t width, uint32_t height);
