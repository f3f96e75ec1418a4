// One player's input map: which pad button and which key each of the game's 18 actions is bound to
// (read from the controls file "autoload:default_controls.acts"), and the per-frame press, hold and
// release timing of the pad buttons and keys of its controller slot. The slot-0 map also takes the
// keyboard (the keyboard player). A map plays in pad mode or keyboard mode and switches to whichever
// device was used last; the controls menu arms its capture to take the next key or button.
#pragma once

#include <cstdint>

struct qzResourceHandle;
class qzResourceManager;
class qzControllerManager;

// One action's bindings in a controls file.
struct qzControlsBinding {
    uint32_t padButton; // controller button index 0..17, 18 = unmapped
    uint8_t key;        // Windows virtual-key code, 0 = none
};

// The built-in controls: used when the controls file is missing or broken, and written by the tools
// as the demo data's controls file. Actions 0..12 are the game's bindable actions; 13..17 are unused.
inline constexpr qzControlsBinding kDefaultControls[18] = {
    {7, 88},  // 0 attack: X, key X
    {5, 8},   // 1 cancel: B, Backspace
    {8, 65},  // 2 dance: left shoulder, key A
    {11, 67}, // 3 dash: right shoulder, key C
    {2, 40},  // 4 down: d-pad down, Down
    {4, 32},  // 5 interact: Y, Space
    {15, 9},  // 6 inventory: back, Tab
    {6, 90},  // 7 jump: A, key Z
    {3, 37},  // 8 left: d-pad left, Left
    {12, 83}, // 9 magic: right trigger, key S
    {1, 39},  // 10 right: d-pad right, Right
    {14, 80}, // 11 pause/skip: start, key P
    {0, 38},  // 12 up: d-pad up, Up
    {18, 0},  {18, 0}, {18, 0}, {18, 0}, {18, 0},
};

class qzInputMap {
public:
    static constexpr const char* kControlsName = "autoload:default_controls.acts";
    static constexpr uint32_t kMaxActions = 18;
    static constexpr uint32_t kButtonCount = 18;
    static constexpr uint32_t kUnmappedButton = 18;
    static constexpr uint32_t kKeyCount = 256;

    enum Mode : uint32_t {
        kMode_Keyboard = 0,
        kMode_Pad = 1,
    };

    // Clears the game's button mask when a capture takes a key or button, so that the press does not
    // also act in the game. The game installs it; none by default.
    using ClearButtonMaskFn = void (*)();
    static void SetClearButtonMaskHook(ClearButtonMaskFn hook);

    // Acquires the controls file from resources (none: the built-in defaults apply at the first
    // update). The slot's buttons, sticks and keyboard are read from controllers (none: nothing is
    // ever down).
    qzInputMap(uint32_t slot, qzResourceManager* resources, qzControllerManager* controllers = nullptr);
    ~qzInputMap();
    qzInputMap(const qzInputMap&) = delete;
    qzInputMap& operator=(const qzInputMap&) = delete;

    // Once the controls file has loaded: copies the bindings out of it and marks the map parsed. A file
    // that loaded with no data, or a broken one, gives the built-in defaults (with a log line) and
    // counts as parsed too, so that nobody waits for a file that will never come.
    // Returns whether the map is parsed now.
    bool ParseControls();
    // The frame's update (step in seconds); nothing while disabled or until the controls are parsed.
    void Update(float step);

    // Non-zero on the frame the action was pressed: the button's value in pad mode, 1 in keyboard mode.
    float GetActionPressed(uint32_t action) const;
    // Seconds the action's button has been held in pad mode; 1 while its key is down in keyboard mode.
    float GetActionHeldTime(uint32_t action) const;
    // The key went down this frame. 16, 17 and 18 (Shift, Control, Alt) also answer for their left and
    // right keys.
    bool IsKeyDown(uint32_t virtualKey) const;
    // The key is down.
    bool IsKeyHeld(uint32_t virtualKey) const;
    // The key went up this frame.
    bool IsKeyReleased(uint32_t virtualKey) const;

    bool IsParsed() const { return m_parsed != 0; }
    bool IsEnabled() const { return m_enabled != 0; }
    void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
    bool IsConnected() const { return m_connected != 0; }
    uint32_t Slot() const { return m_slot; }
    Mode GetMode() const { return m_mode; }
    void SetMode(Mode mode) { m_mode = mode; }

    // ---- bindings (the controls menu rewrites them) ----
    uint32_t ActionCount() const { return m_actionCount; }
    // kUnmappedButton, or 0 for the key, when the action is not bound.
    uint32_t PadButton(uint32_t action) const;
    uint8_t Key(uint32_t action) const;
    // The pad mapping and the key table, ActionCount() entries each.
    uint32_t* PadMapping() { return m_padButtons; }
    uint8_t* KeyTable() { return m_keys; }
    // A button past the table reads as unmapped.
    void SetPadButton(uint32_t action, uint32_t button);
    void SetKey(uint32_t action, uint8_t virtualKey);
    // The two trailing words of the controls file; the input code does not use them.
    uint32_t WordA() const { return m_wordA; }
    uint32_t WordB() const { return m_wordB; }

    // ---- key and button state of this frame ----
    // By virtual-key code: down, pressed this frame, released this frame (slot 0 only).
    uint8_t* KeysDown() { return m_keysDown; }
    uint8_t* KeysPressed() { return m_keysPressed; }
    const uint8_t* KeysReleased() const { return m_keysReleased; }
    // x, y (up positive), 0.
    const float* LeftStick() const { return m_leftStick; }
    const float* RightStick() const { return m_rightStick; }
    float ButtonPressed(uint32_t button) const { return button < kButtonCount ? m_pressed[button] : 0.0f; }
    float ButtonHeld(uint32_t button) const { return button < kButtonCount ? m_held[button] : 0.0f; }
    float ButtonLastHeld(uint32_t button) const { return button < kButtonCount ? m_lastHeld[button] : 0.0f; }
    float ButtonReleased(uint32_t button) const { return button < kButtonCount ? m_released[button] : 0.0f; }

    // ---- capture ----
    // Arms the capture: the next key (not Return or the Windows and menu keys) or button pressed is
    // taken once; while armed no key or button acts otherwise.
    void ArmCapture();
    void SetCaptureMode(bool on) { m_captureMode = on ? 1 : 0; }
    bool CaptureMode() const { return m_captureMode != 0; }
    bool Captured() const { return m_captured != 0; }
    // The captured virtual-key code or button index; -1 when armed and nothing is taken yet.
    int32_t CapturedCode() const { return m_capturedCode; }
    bool CapturedFromKeyboard() const { return m_capturedFromKeyboard != 0; }

private:
    void UseBuiltInDefaults(const char* why);
    void UpdateKeyboard();
    void UpdatePad(float step);
    void Capture(int32_t code, bool fromKeyboard);

    qzResourceManager* m_resources;
    qzControllerManager* m_controllers;
    uint8_t m_connected = 0;
    uint8_t m_enabled = 1;
    uint8_t m_slot;
    uint8_t m_parsed = 0;
    qzResourceHandle* m_controls = nullptr;
    Mode m_mode = kMode_Pad;
    uint32_t m_actionCount = 0;
    uint32_t m_padButtons[kMaxActions] = {};
    float m_previous[kButtonCount] = {};
    float m_pressed[kButtonCount] = {};
    float m_lastHeld[kButtonCount] = {};
    float m_held[kButtonCount] = {};
    float m_released[kButtonCount] = {};
    uint8_t m_keysDown[kKeyCount] = {};
    uint8_t m_keysPressed[kKeyCount] = {};
    uint8_t m_keysReleased[kKeyCount] = {};
    float m_leftStick[3] = {};
    float m_rightStick[3] = {};
    uint8_t m_captured = 0;
    uint8_t m_captureMode = 0;
    int32_t m_capturedCode = -1;
    uint8_t m_capturedFromKeyboard = 1;
    uint8_t m_keys[kMaxActions] = {};
    uint32_t m_wordA = 0;
    uint32_t m_wordB = 0;
};
