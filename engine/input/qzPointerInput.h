// The mouse. The first thread writes the raw fields under the lock as SDL events arrive; once per
// frame the engine thread takes them over (Update) and works out what changed since the last frame.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

class qzPointerInput {
public:
    // Button bits of the button bytes.
    static constexpr uint8_t kButtonLeft = 0x1;
    static constexpr uint8_t kButtonMiddle = 0x2;
    static constexpr uint8_t kButtonRight = 0x4;

    // Sets the script global "sensitivity" to 1.
    qzPointerInput();
    qzPointerInput(const qzPointerInput&) = delete;
    qzPointerInput& operator=(const qzPointerInput&) = delete;

    // Guards every raw field below.
    sys::CriticalSection& Lock() { return m_lock; }

    // ---- raw fields, written by the first thread under Lock() ----
    float accumulatedMotion[3] = {}; // relative motion since the last frame (relative mode)
    float absolutePosition[3] = {};  // latest absolute position in window pixels
    uint8_t buttons = 0;             // kButton* bits, 1 while held
    int32_t accumulatedWheel = 0;    // vertical wheel steps since the last frame
    // Above 0 asks the first thread to switch relative mouse mode on; read under Lock().
    int32_t relativeRequest = 0;

    // ---- engine thread ----
    // Takes over the accumulated motion (scaled by the script global "sensitivity") and wheel,
    // leaving them empty for the first thread; copies the position, normalises it over the main
    // window's client area and works out the button edges.
    void Update();

    const float* Motion() const { return m_motion; }
    int32_t Wheel() const { return m_wheel; }
    const float* Position() const { return m_position; }
    const float* LastPosition() const { return m_lastPosition; }
    // x and y in -1..1 over the main window's client area: (-1, 1) top left, (1, -1) bottom right.
    // Kept as it was while there is no window or its client area is empty.
    const float* NormalisedPosition() const { return m_normalised; }
    uint8_t Pressed() const { return m_pressed; }
    uint8_t Held() const { return m_held; }
    uint8_t Released() const { return m_released; }

private:
    sys::CriticalSection m_lock;
    float m_motion[3] = {};
    int32_t m_wheel = 0;
    float m_lastPosition[3] = {};
    float m_position[3] = {};
    float m_normalised[2] = {};
    uint8_t m_previous = 0;
    uint8_t m_pressed = 0;
    uint8_t m_held = 0;
    uint8_t m_released = 0;
};
