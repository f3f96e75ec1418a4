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
    // A still sheet shows frame 0 whatever the particle.
    bool Still() const { return m_still; }
    // Frame for a sheet that is not still, in the mode kMode (0..3) the rule was made with: the
    // mode's branch alone, for loops that choose the mode once.
    template <uint32_t kMode> int32_t AnimatedFrame(uint32_t r, float lifetime, float remaining) const;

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
template <uint32_t kMode>
inline int32_t qzSheetFrameRule::AnimatedFrame(uint32_t r, float lifetime, float remaining) const {
    static_assert(kMode <= 3);
    [[maybe_unused]] const float elapsed = lifetime - remaining;
    if constexpr (kMode == 0) {
        return int32_t(r + m_first);
    } else if constexpr (kMode == 1) {
        const double a = lifetime > 0.0f ? double(elapsed) / double(lifetime) : 0.0;
        return int32_t(m_byCells.Of(TruncToUnsigned(a * double(m_frames - r)) + m_first + r));
    } else if constexpr (kMode == 2) {
        return int32_t(m_byCells.Of(m_byFrames.Of(TruncToUnsigned(double(elapsed) * m_rate)) + r + m_first));
    } else {
        return int32_t(
            m_byCells.Of(std::min(TruncToUnsigned(double(elapsed) * m_rate), m_frames - 1) + r + m_first));
    }
}

inline int32_t qzSheetFrameRule::Frame(uint32_t r, float lifetime, float remaining) const {
    if (m_still) return 0;
    switch (m_mode) {
    case 0:
        return AnimatedFrame<0>(r, lifetime, remaining);
    case 1:
        return AnimatedFrame<1>(r, lifetime, remaining);
    case 2:
        return AnimatedFrame<2>(r, lifetime, remaining);
    case 3:
        return AnimatedFrame<3>(r, lifetime, remaining);
    default:
        return -1;
    }
}
