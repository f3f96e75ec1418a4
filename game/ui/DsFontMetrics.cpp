/*
 * Gives the advance of a single code point by the same neighbour rules as MeasureText, with the
 * neighbours supplied by the caller and 0 standing for none.
 */
#include "game/ui/DsFontMetrics.h"

#include <algorithm>
#include <climits>

#include "game/ui/DsFont.h"

namespace {

bool IsMetricsBreakingNeighbour(uint32_t c) {
    return c == 0 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0;
}

} // namespace

int32_t DsFontMetrics::GlyphAdvance(uint32_t previous, uint32_t current, uint32_t next) const {
    // The cap keeps a huge file value from turning negative in the cast.
    if (current == 0x20 || current == 0xA0)
        return int32_t(std::min<uint32_t>(m_font.SpaceAdvance(), INT32_MAX));
    const DsGlyph glyph = m_font.FindGlyph(current);
    int32_t advance = glyph.width;
    if (!IsMetricsBreakingNeighbour(previous)) advance += glyph.leading;
    if (!IsMetricsBreakingNeighbour(next)) advance += glyph.trailing;
    return advance;
}
