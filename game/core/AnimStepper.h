// Plays an animation clip one game tick at a time: the step index, the tick countdown, the marker of
// this tick and the finished flag that an animated entity keeps.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"

class AnimStepper {
public:
    // No clip: countdown -1, step index 0, nothing happens until a clip is started.
    AnimStepper() = default;

    // Makes clip current and rewinds it: step index -1, countdown 0, marker 0, not finished. The first
    // Step shows its first frame.
    void Start(const AnimSequenceDesc* clip);
    // Makes clip current keeping the step index and countdown; clears the marker and finished flag. The
    // index is lowered to the clip's last frame step when it stood further on; an ended clip advances at
    // the next tick.
    void Continue(const AnimSequenceDesc* clip);

    // One tick. The marker is cleared; when the countdown is 0 the list advances over control steps to
    // the next frame step or the end. Returns true when a frame step was reached: Frame() is then the
    // frame to show. A clip that is broken (a jump or index outside the list, an unknown code, a loop
    // of control steps only) logs a panic line and stops as if it had ended.
    bool Step() {
        if (!m_clip) return false;
        m_marker = 0;
        // Inline: most ticks only count down, or stand at the end; the list is read when it runs out.
        if (m_countdown != 0) {
            if (m_countdown > 0) --m_countdown;
            return false;
        }
        return Advance();
    }

    const AnimSequenceDesc* Clip() const { return m_clip; }
    int16_t StepIndex() const { return m_stepIndex; }
    // -1 once the clip has ended.
    int16_t Countdown() const { return m_countdown; }
    int16_t Marker() const { return m_marker; }
    bool Finished() const { return m_finished; }
    // The frame of the last frame step reached, -1 before any.
    int16_t Frame() const { return m_frame; }

private:
    // The tick whose countdown ran out: over control steps to the next frame step or the end.
    bool Advance();
    void Stop();

    const AnimSequenceDesc* m_clip = nullptr;
    int16_t m_stepIndex = 0;
    int16_t m_countdown = -1;
    int16_t m_marker = 0;
    int16_t m_frame = -1;
    bool m_finished = false;
};
