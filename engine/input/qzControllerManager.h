// Four controller slots over SDL game controllers, and the shared keyboard table that the first
// thread writes. Updated once per frame on the engine thread, before the input maps read it.
//
// Slot 0 is also the keyboard player: it always counts as connected.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

struct _SDL_GameController;
struct _SDL_Haptic;

// The words of the script-globals block that the controller update reads: stick dead zones and
// trigger range, in raw SDL axis units.
struct ScriptGlobals {
    float leftStickInner = 7849.0f;
    float leftStickOuter = 32767.0f;
    float rightStickInner = 8689.0f;
    float rightStickOuter = 32767.0f;
    float triggerThreshold = 1000.0f;
    float triggerMaximum = 32767.0f;

    static ScriptGlobals& Get();
};

class qzControllerManager {
public:
    static constexpr uint32_t kSlotCount = 4;
    static constexpr uint32_t kButtonCount = 18;
    static constexpr uint32_t kKeyCount = 256;
    static constexpr uint32_t kMaxReleasedKeys = 63;

    // Slot button indices.
    enum Button : uint32_t {
        kButton_DpadUp = 0,
        kButton_DpadRight = 1,
        kButton_DpadDown = 2,
        kButton_DpadLeft = 3,
        kButton_Y = 4,
        kButton_B = 5,
        kButton_A = 6,
        kButton_X = 7,
        kButton_LeftShoulder = 8,
        kButton_LeftTrigger = 9,
        kButton_LeftStick = 10,
        kButton_RightShoulder = 11,
        kButton_RightTrigger = 12,
        kButton_RightStick = 13,
        kButton_Start = 14,
        kButton_Back = 15,
    };

    qzControllerManager();
    // Logs "Controller %d connection lost!" for each slot and closes its controller and haptic.
    ~qzControllerManager();
    qzControllerManager(const qzControllerManager&) = delete;
    qzControllerManager& operator=(const qzControllerManager&) = delete;

    // ---- engine thread ----
    // Attaches and detaches controllers, reads buttons and sticks of every slot, drives the rumble,
    // applies the keyboard's releases and runs the motor timers. While the window has no focus no pad
    // is read and their rumble is stopped. Without SDL's game-controller support only the keyboard
    // player exists.
    void Update(float step);
    // The first free slot for a newly attached controller, or -1 when all four are taken.
    int32_t AssignSlot(_SDL_GameController* controller);

    bool Connected(uint32_t slot) const { return slot < kSlotCount && connected[slot] != 0; }
    // The slot's 18 button values, 0..1.
    const float* Buttons(uint32_t slot) const { return buttons[slot < kSlotCount ? slot : 0]; }
    const float* LeftStick(uint32_t slot) const { return leftStick[slot < kSlotCount ? slot : 0]; }
    const float* RightStick(uint32_t slot) const { return rightStick[slot < kSlotCount ? slot : 0]; }
    // Sets both motors of a slot: strengths clamped to 0..1, both run for seconds.
    void SetMotors(uint32_t slot, float strengthA, float strengthB, float seconds);

    // ---- keyboard: first thread writes, engine thread reads ----
    // Key down, under the keyboard lock (it also marks the key as pressed since the last Update).
    // Code 0 (no virtual key) is ignored.
    void PressKey(uint8_t virtualKey);
    // Key up: appended to the released-key list; when the list already holds 63 codes every key
    // state and the list are cleared instead. Update applies the list: a key pressed since the last
    // Update stays down for one frame first, so that a press shorter than a frame is still seen.
    void ReleaseKey(uint8_t virtualKey);
    // Every key up, the released-key list empty (focus lost).
    void ClearKeys();
    // Copies the keyboard table under the keyboard lock.
    void CopyKeys(uint8_t out[kKeyCount]) const;
    uint8_t KeyState(uint8_t virtualKey) const;
    uint32_t ReleasedKeyCount() const;
    sys::CriticalSection& KeyboardLock() const { return m_keyboardLock; }

    // ---- state, in the order the engine keeps it ----
    uint8_t connected[kSlotCount] = {};
    uint8_t connectedLastFrame[kSlotCount] = {};
    float buttons[kSlotCount][kButtonCount] = {};
    _SDL_GameController* controllers[kSlotCount] = {};
    _SDL_Haptic* haptics[kSlotCount] = {};
    float leftStick[kSlotCount][3] = {};
    float rightStick[kSlotCount][3] = {};
    float motorATime[kSlotCount] = {};
    float motorAStrength[kSlotCount] = {};
    float motorBTime[kSlotCount] = {};
    float motorBStrength[kSlotCount] = {};
    uint8_t hapticAvailable[kSlotCount] = {};
    // Raw joystick axes 3, 4 and 5 of a "PPJoy Virtual Joystick 1" device.
    float extraAxes[kSlotCount][3] = {};

private:
    // Per key, beside its down state.
    enum KeyMark : uint8_t {
        kKeyMark_Fresh = 1,        // pressed since the last Update
        kKeyMark_UpAfterFresh = 2, // released after that press
        kKeyMark_UpNextFrame = 4,  // kept down for one frame; goes up at the next Update
    };

    void CloseSlot(uint32_t slot);
    bool InSlot(const _SDL_GameController* controller) const;
    void ReadSlot(uint32_t slot);
    void DriveRumble(uint32_t slot);
    void StopRumble(uint32_t slot);
    void ApplyKeyReleases();

    mutable sys::CriticalSection m_keyboardLock;
    uint8_t m_keys[kKeyCount] = {};
    uint8_t m_released[kMaxReleasedKeys + 1] = {};
    uint8_t m_releasedCount = 0;
    uint8_t m_keyMarks[kKeyCount] = {};
};
