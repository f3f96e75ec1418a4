#include "game/core/AnimStepper.h"

#include <algorithm>
#include <cstdint>

#include "game/core/PanicLog.h"

void AnimStepper::Start(const AnimSequenceDesc* clip) {
    m_clip = clip;
    m_stepIndex = -1;
    m_countdown = 0;
    m_marker = 0;
    m_finished = false;
}

void AnimStepper::Continue(const AnimSequenceDesc* clip) {
    const bool wasFinished = m_finished;
    m_clip = clip;
    m_marker = 0;
    m_finished = false;
    // A shorter clip takes over at its last frame step at most, so the next advance reads no further
    // than its end code.
    const int32_t count = clip && clip->steps ? static_cast<int32_t>(clip->stepCount) : 0;
    if (m_stepIndex > count - 2) m_stepIndex = static_cast<int16_t>(std::max(count - 2, -1));
    // An ended clip has no countdown left: the new one advances at the next tick instead of standing still.
    if (wasFinished) m_countdown = 0;
}

void AnimStepper::Stop() {
    m_finished = true;
    m_countdown = -1;
}

bool AnimStepper::Advance() {
    bool reachedFrame = false;
    const uint32_t count = m_clip->steps ? m_clip->stepCount : 0;
    int32_t index = m_stepIndex + 1;
    // A list without a cycle of control steps reaches a frame or the end within count steps.
    for (uint32_t visited = 0;; ++visited) {
        if (index < 0 || static_cast<uint32_t>(index) >= count || visited >= count) {
            Panicf("animation \"%.32s\" has no playable step at %d (%u steps)", m_clip->fileName, index,
                   count);
            m_stepIndex = static_cast<int16_t>(index < 0 ? 0 : (index > INT16_MAX ? INT16_MAX : index));
            Stop();
            break;
        }
        const AnimFrameStep& step = m_clip->steps[index];
        if (step.code >= 0) {
            m_stepIndex = static_cast<int16_t>(index);
            m_countdown = step.code;
            m_frame = step.value;
            reachedFrame = true;
            break;
        }
        if (step.code == kAnimStep_End) {
            m_stepIndex = static_cast<int16_t>(index);
            Stop();
            break;
        }
        if (step.code == kAnimStep_Loop) {
            index = 0;
        } else if (step.code == kAnimStep_Jump) {
            index = step.value;
        } else if (step.code == kAnimStep_Marker) {
            m_marker = step.value;
            ++index;
        } else {
            Panicf("animation \"%.32s\" has the unknown step code %d at %d", m_clip->fileName, step.code,
                   index);
            m_stepIndex = static_cast<int16_t>(index);
            Stop();
            break;
        }
    }
    if (m_countdown > 0) --m_countdown;
    return reachedFrame;
}
