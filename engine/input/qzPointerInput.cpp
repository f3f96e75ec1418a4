/*
 * Hands the mouse state gathered by the first thread over to the engine thread. Update copies the
 * raw fields under the lock, then works on its own copies, so the event loop is held up only for
 * the copying.
 */
#include "engine/input/qzPointerInput.h"

#include <SDL2/SDL_video.h>

#include <cstring>

#include "engine/core/ScriptGlobalStore.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzMessageQueue.h"

qzPointerInput::qzPointerInput() : m_lock(kEngineLockSpinCount) {
    SetScriptSensitivity(1.0);
}

void qzPointerInput::Update() {
    uint8_t buttonsNow;
    {
        sys::Lock lock(m_lock);
        // Copied and cleared under one lock, so motion arriving in between is not lost.
        std::memcpy(m_motion, accumulatedMotion, sizeof m_motion);
        std::memset(accumulatedMotion, 0, sizeof accumulatedMotion);
        m_wheel = accumulatedWheel;
        accumulatedWheel = 0;
        std::memcpy(m_lastPosition, m_position, sizeof m_position);
        std::memcpy(m_position, absolutePosition, sizeof m_position);
        buttonsNow = buttons;
    }
    const float sensitivity = GetScriptSensitivity();
    for (float& axis : m_motion) axis *= sensitivity;

    // If the left button was down and left and right are down now (0x1, then 0x5), pressed is 0x4,
    // held 0x1 and released 0.
    m_pressed = buttonsNow & ~m_previous;
    m_held = buttonsNow & m_previous;
    m_released = m_previous & ~buttonsNow;
    m_previous = buttonsNow;

    // A minimised window has no client area: dividing by it would make the position meaningless.
    int width = 0, height = 0;
    if (SDL_Window* window = qzEngineServices::MainWindow()) SDL_GetWindowSize(window, &width, &height);
    if (width > 0 && height > 0) {
        // In an 800 by 600 window, (200, 150) becomes (-0.5, 0.5); the negative factor turns y
        // upwards.
        m_normalised[0] = (m_position[0] / float(width) - 0.5f) * 2.0f;
        m_normalised[1] = (m_position[1] / float(height) - 0.5f) * -2.0f;
    }
}
