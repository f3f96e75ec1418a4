// Writer of the widget fonts' glyph atlases: every glyph of codes 32 to 126 drawn from an outline font
// into its cell of the grid the game's metrics tables describe (GuiFontRegistry::GridMetrics), white
// with the glyph's coverage as alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/GuiFontRegistry.h"

// The atlas file (header and pixels); empty, with the reason in error, when the font cannot be read.
std::vector<uint8_t> WriteGlyphAtlas(const std::vector<uint8_t>& outlineFont, const GlyphGridLayout& layout,
                                     std::string* error);
