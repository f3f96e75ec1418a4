#include "engine/core/qzPointerInput.h"

#include <cstring>

#include "engine/core/qzMessageQueue.h"

qzPointerInput::qzPointerInput() : m_lock(kEngineLockSpinCount) {}

void qzPointerInput::Update() {
    uint8_t buttonsNow;
    {
        sys::Lock lock(m_lock);
        std::memcpy(m_motion, accumulatedMotion, sizeof m_motion);
        std::memset(accumulatedMotion, 0, sizeof accumulatedMotion);
        m_wheel = accumulatedWheel;
        accumulatedWheel = 0;
        std::memcpy(m_lastPosition, m_position, sizeof m_position);
        std::memcpy(m_position, absolutePosition, sizeof m_position);
        buttonsNow = buttons;
    }
    // The pointer sensitivity is a script global; until scripts run it stays 1, so the motion is used
    // as it came. The position normalised to the window comes with the rest of the input maps.
    m_pressed = buttonsNow & ~m_previous;
    m_held = buttonsNow & m_previous;
    m_released = m_previous & ~buttonsNow;
    m_previous = buttonsNow;
}
