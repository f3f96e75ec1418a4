// The frame rule of one sprite sheet, read once for a whole group's particles: which cell a
// particle shows by its random start frame and its age (SpriteSheetFrame gives the same frame).
// Frame modes: 0 the start frame, 1 through the frames once over the lifetime, 2 looping at the
// frame rate, 3 once at the frame rate, holding the last; any other mode gives -1.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/core/qzRemainder.h"

class qzSheetFrameRule {
public:
    // cells and frameCount as the sheet stores them: 0 cells count as 1, a frame count of 0 uses
    // every cell.
    qzSheetFrameRule(uint32_t frameMode, uint32_t firstFrame, uint32_t cells, uint32_t frameCount,
                     uint32_t frameRate);

    // The frame of a particle with the random start frame r.
    int32_t Frame(uint32_t r, float lifetime, float remaining) const;

private:
    static uint32_t TruncToUnsigned(double v) {
        if (!(v > 0.0)) return 0;
        return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
    }

    uint32_t m_mode;
    uint32_t m_first;
    uint32_t m_frames;
    uint32_t m_rate;
    // A sheet of one cell shows frame 0 in every animated mode.
    bool m_still;
    qzRemainder m_byCells;
    qzRemainder m_byFrames;
};

// Inline: it runs once per particle and sheet.
inline int32_t qzSheetFrameRule::Frame(uint32_t r, float lifetime, float remaining) const {
    if (m_still) return 0;
    const float elapsed = lifetime - remaining;
    switch (m_mode) {
    case 0:
        return int32_t(r + m_first);
    case 1: {
        const double a = lifetime > 0.0f ? double(elapsed) / double(lifetime) : 0.0;
        return int32_t(m_byCells.Of(TruncToUnsigned(a * double(m_frames - r)) + m_first + r));
    }
    case 2:
        return int32_t(m_byCells.Of(m_byFrames.Of(TruncToUnsigned(double(elapsed) * m_rate)) + r + m_first));
    case 3:
        return int32_t(
            m_byCells.Of(std::min(TruncToUnsigned(double(elapsed) * m_rate), m_frames - 1) + r + m_first));
    default:
        return -1;
    }
}
