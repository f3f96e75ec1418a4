// A ".dsfont" font seen as glyph metrics, so the engine's measuring and word wrap run on it with the
// font's own rules (space advance, side adjustments left out next to spaces and line ends).
#pragma once

#include <cstdint>

#include "engine/text/GlyphMetrics.h"

class DsFont;

class DsFontMetrics : public GlyphMetrics {
public:
    // The font must outlive the view.
    explicit DsFontMetrics(const DsFont& font) : m_font(font) {}

    int32_t GlyphAdvance(uint32_t previous, uint32_t current, uint32_t next) const override;

private:
    const DsFont& m_font;
};
