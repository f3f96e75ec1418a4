/*
 * Turns the raw state of one controller slot, and for slot 0 the keyboard, into per-frame presses,
 * holds and releases, and answers action queries through the bindings. Update does nothing until
 * ParseControls has filled the bindings from the file or the built-in table. It then reads the
 * devices, derives the edges against the previous frame, picks the mode and finally stores the raw
 * buttons for the next frame. While capture mode is on, the edges are still derived, but the first
 * one is recorded and presses are wiped before a query can see them.
 */
#include "engine/input/qzInputMap.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/input/qzControllerManager.h"
#include "engine/resource/qzResourceManager.h"

namespace {

// One hook shared by every map; null means that a capture calls nothing.
qzInputMap::ClearButtonMaskFn g_clearButtonMask = nullptr;

constexpr uint32_t kVkShift = 16; // then Control 17 and Alt 18
constexpr uint32_t kVkAlt = 18;
constexpr uint32_t kVkLeftShift = 160; // then right Shift, left and right Control, left and right Alt

// Shift, Control and Alt stand for their left and right keys.
bool KeyState(const uint8_t* table, uint32_t virtualKey) {
    if (virtualKey >= qzInputMap::kKeyCount) return false;
    if (table[virtualKey]) return true;
    if (virtualKey >= kVkShift && virtualKey <= kVkAlt) {
        // The side codes lie in pairs, so Control (17) gives 160 + 1 * 2 = 162 for the left key
        // and 163 for the right.
        const uint32_t left = kVkLeftShift + (virtualKey - kVkShift) * 2;
        return table[left] || table[left + 1];
    }
    return false;
}

// Return, the two Windows keys and the menu key are never taken by a capture.
bool Capturable(uint32_t virtualKey) {
    return virtualKey != 13 && (virtualKey < 91 || virtualKey > 93);
}

} // namespace

void qzInputMap::SetClearButtonMaskHook(ClearButtonMaskFn hook) {
    g_clearButtonMask = hook;
}

qzInputMap::qzInputMap(uint32_t slot, qzResourceManager* resources, qzControllerManager* controllers)
    : m_resources(resources), m_controllers(controllers), m_slot(static_cast<uint8_t>(slot)) {
    if (m_resources) m_controls = m_resources->Acquire(kControlsName);
}

qzInputMap::~qzInputMap() {
    if (m_controls && m_resources) m_resources->Release(m_controls);
}

uint32_t qzInputMap::PadButton(uint32_t action) const {
    return action < m_actionCount ? m_padButtons[action] : kUnmappedButton;
}

uint8_t qzInputMap::Key(uint32_t action) const {
    return action < m_actionCount ? m_keys[action] : 0;
}

// Accepts the whole array, while the getters answer only below m_actionCount. A binding set before
// the controls are parsed is overwritten by the parse.
void qzInputMap::SetPadButton(uint32_t action, uint32_t button) {
    if (action < kMaxActions) m_padButtons[action] = button < kUnmappedButton ? button : kUnmappedButton;
}

void qzInputMap::SetKey(uint32_t action, uint8_t virtualKey) {
    if (action < kMaxActions) m_keys[action] = virtualKey;
}

void qzInputMap::UseBuiltInDefaults(const char* why) {
    // Each map parses the same file, so only slot 0 logs the problem.
    if (m_slot == 0)
        qzPrintf("qzInputMap::ParseControls : %s %s, the built-in controls apply\n", kControlsName, why);
    for (uint32_t i = 0; i < kMaxActions; ++i) {
        m_padButtons[i] = kDefaultControls[i].padButton;
        m_keys[i] = kDefaultControls[i].key;
    }
    m_actionCount = kMaxActions;
    m_wordA = 0;
    m_wordB = 0;
    m_parsed = 1;
}

bool qzInputMap::ParseControls() {
    if (m_parsed) return true;
    if (!m_controls) {
        UseBuiltInDefaults("could not be requested");
        return true;
    }
    // Still loading: Update gives up for this frame and asks again on the next.
    if (!m_controls->IsLoaded()) return false;
    const uint8_t* data = m_controls->data;
    const uint32_t size = m_controls->size;
    if (!data || size == 0) {
        UseBuiltInDefaults("has no data");
        return true;
    }
    uint32_t count = 0;
    if (size >= 4) std::memcpy(&count, data, 4);
    // N, N pad buttons, N keys, two words.
    const uint64_t needed = 4 + uint64_t(count) * 5 + 8;
    // For 18 actions the file needs 4 + 90 + 8 = 102 bytes. The sum is 64-bit, so a huge count
    // cannot wrap round to a small size. Extra bytes at the end are accepted and ignored.
    if (size < 4 || count > kMaxActions || size < needed) {
        UseBuiltInDefaults("is broken");
        return true;
    }
    // A file without actions would leave every key and button doing nothing.
    if (count == 0) {
        UseBuiltInDefaults("is broken (it holds no actions)");
        return true;
    }
    // With 18 actions the keys start at byte 76 and the two words at 94 and 98. Those words are
    // not 4-byte aligned, hence memcpy rather than a pointer cast.
    std::memcpy(m_padButtons, data + 4, count * 4);
    std::memcpy(m_keys, data + 4 + count * 4, count);
    std::memcpy(&m_wordA, data + 4 + count * 5, 4);
    std::memcpy(&m_wordB, data + 8 + count * 5, 4);
    // A button past the slot's 18 would be read outside its tables: it counts as unmapped.
    for (uint32_t i = 0; i < count; ++i)
        if (m_padButtons[i] > kUnmappedButton) m_padButtons[i] = kUnmappedButton;
    m_actionCount = count;
    m_parsed = 1;
    return true;
}

// Clears the previous result, so Captured() turns true only for a press seen from now on.
void qzInputMap::ArmCapture() {
    m_captureMode = 1;
    m_captured = 0;
    m_capturedCode = -1;
}

// Leaves m_captureMode on: presses stay hidden after the capture until SetCaptureMode(false) is
// called.
void qzInputMap::Capture(int32_t code, bool fromKeyboard) {
    m_capturedCode = code;
    m_captured = 1;
    m_capturedFromKeyboard = fromKeyboard ? 1 : 0;
    if (g_clearButtonMask) g_clearButtonMask();
}

void qzInputMap::UpdateKeyboard() {
    uint8_t lastDown[kKeyCount];
    uint8_t lastPressed[kKeyCount];
    std::memcpy(lastDown, m_keysDown, kKeyCount);
    std::memcpy(lastPressed, m_keysPressed, kKeyCount);
    if (m_controllers) {
        // Taken once as a barrier: a release the first thread is posting lands before the copy.
        m_controllers->KeyboardLock().Enter();
        m_controllers->KeyboardLock().Leave();
        m_controllers->CopyKeys(m_keysDown);
    } else {
        std::memset(m_keysDown, 0, kKeyCount);
    }
    // A press is a key that is down now and was not down in the last copy, so a key kept down
    // counts once.
    std::memcpy(m_keysPressed, m_keysDown, kKeyCount);
    for (uint32_t key = 0; key < kKeyCount; ++key)
        if (lastDown[key]) m_keysPressed[key] = 0;
    for (uint32_t key = 0; key < kKeyCount; ++key) {
        const bool upNow = !IsKeyDown(key) && !IsKeyHeld(key);
        m_keysReleased[key] = upNow && (lastDown[key] || lastPressed[key]) ? 1 : 0;
    }
    if (!m_captureMode) return;
    if (!m_captured) {
        for (uint32_t key = 0; key < kKeyCount; ++key) {
            if (m_keysPressed[key] && Capturable(key)) {
                Capture(int32_t(key), true);
                break;
            }
        }
    }
    // Wiped only after the scan above has read it. m_keysDown is kept, so a key still held when
    // capture mode ends does not count as a new press.
    std::memset(m_keysPressed, 0, kKeyCount);
}

void qzInputMap::UpdatePad(float step) {
    const float* buttons = m_controllers ? m_controllers->Buttons(m_slot) : nullptr;
    for (uint32_t i = 0; i < kButtonCount; ++i) {
        const float current = buttons ? buttons[i] : 0.0f;
        const float previous = m_previous[i];
        // The order matters: the release and the last hold time read m_held before it is
        // overwritten. With a step of 0.016, a button down for three frames holds 0, 0.016 and
        // 0.032, and its release then reports 0.032.
        m_pressed[i] = current > 0.0f && previous == 0.0f ? current : 0.0f;
        m_released[i] = current == 0.0f && previous > 0.0f ? m_held[i] : 0.0f;
        m_lastHeld[i] = m_held[i];
        m_held[i] = current > 0.0f && previous > 0.0f ? m_held[i] + step : 0.0f;
    }
    if (!m_captureMode) return;
    // The keyboard is scanned first, so a key wins over a button pressed in the same frame; among
    // buttons the lowest index wins.
    if (!m_captured) {
        for (uint32_t i = 0; i < kButtonCount; ++i) {
            if (m_pressed[i] != 0.0f) {
                Capture(int32_t(i), false);
                break;
            }
        }
    }
    std::memset(m_pressed, 0, sizeof m_pressed);
    std::memset(m_lastHeld, 0, sizeof m_lastHeld);
    std::memset(m_held, 0, sizeof m_held);
    std::memset(m_released, 0, sizeof m_released);
}

void qzInputMap::Update(float step) {
    if (!m_enabled) return;
    if (!ParseControls()) return;

    if (m_controllers) {
        std::memcpy(m_leftStick, m_controllers->LeftStick(m_slot), sizeof m_leftStick);
        std::memcpy(m_rightStick, m_controllers->RightStick(m_slot), sizeof m_rightStick);
        m_connected = m_controllers->Connected(m_slot) ? 1 : 0;
    }

    if (m_slot == 0) UpdateKeyboard();
    UpdatePad(step);

    // The map follows the device that was used last.
    if (m_mode == kMode_Keyboard) {
        // Compares squared lengths: the left stick must be pushed beyond 0.2. A push of (0.3, 0,
        // 0) gives 0.09 and switches; (0.1, 0.1, 0) gives 0.02 and does not.
        bool padUsed = m_leftStick[0] * m_leftStick[0] + m_leftStick[1] * m_leftStick[1] +
                           m_leftStick[2] * m_leftStick[2] >
                       0.04f;
        for (uint32_t i = 0; i < kButtonCount && !padUsed; ++i) padUsed = m_pressed[i] != 0.0f;
        if (padUsed) m_mode = kMode_Pad;
    } else {
        // UpdateKeyboard fills this table for slot 0 only.
        for (uint32_t key = 0; key < kKeyCount; ++key) {
            if (m_keysPressed[key]) {
                m_mode = kMode_Keyboard;
                break;
            }
        }
    }

    // Must follow UpdatePad, which compares against the old values. The raw buttons are stored
    // even during a capture, so a button still held afterwards is not taken for a new press.
    if (m_controllers)
        std::memcpy(m_previous, m_controllers->Buttons(m_slot), sizeof m_previous);
    else
        std::memset(m_previous, 0, sizeof m_previous);
}

// Only the current mode's device is asked. Update switches the mode before this is called, so the
// press that causes a switch is already reported on that frame.
float qzInputMap::GetActionPressed(uint32_t action) const {
    if (action >= m_actionCount) return 0.0f;
    if (m_mode == kMode_Pad) {
        const uint32_t button = m_padButtons[action];
        return button < kButtonCount ? m_pressed[button] : 0.0f;
    }
    return IsKeyDown(m_keys[action]) ? 1.0f : 0.0f;
}

// In pad mode this is still 0 on the frame of the press, as the time starts to count one frame
// later.
float qzInputMap::GetActionHeldTime(uint32_t action) const {
    if (action >= m_actionCount) return 0.0f;
    if (m_mode == kMode_Pad) {
        const uint32_t button = m_padButtons[action];
        return button < kButtonCount ? m_held[button] : 0.0f;
    }
    return IsKeyHeld(m_keys[action]) ? 1.0f : 0.0f;
}

bool qzInputMap::IsKeyDown(uint32_t virtualKey) const {
    return KeyState(m_keysPressed, virtualKey);
}

bool qzInputMap::IsKeyHeld(uint32_t virtualKey) const {
    return KeyState(m_keysDown, virtualKey);
}

// Looks up the exact code: 16, 17 and 18 do not stand for their left and right keys here.
bool qzInputMap::IsKeyReleased(uint32_t virtualKey) const {
    return virtualKey < kKeyCount && m_keysReleased[virtualKey] != 0;
}
