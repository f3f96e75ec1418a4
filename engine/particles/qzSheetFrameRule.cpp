/*
 * Resolves a sheet's stored counts once into the divisors that per-particle frame lookups reuse.
 */
#include "engine/particles/qzSheetFrameRule.h"

#include <algorithm>

// m_byFrames is built from m_frames, so m_frames must stay declared before it.
qzSheetFrameRule::qzSheetFrameRule(uint32_t frameMode, uint32_t firstFrame, uint32_t cells,
                                   uint32_t frameCount, uint32_t frameRate)
    : m_mode(frameMode), m_first(firstFrame), m_frames(frameCount ? frameCount : std::max(cells, 1u)),
      m_rate(frameRate), m_still(std::max(cells, 1u) == 1 && frameMode >= 1 && frameMode <= 3),
      m_byCells(std::max(cells, 1u)), m_byFrames(m_frames) {}
