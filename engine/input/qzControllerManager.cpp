/*
 * Turns SDL game controllers and key events into tables that hold still for one frame. Update
 * drops lost controllers and opens new ones, clears and refills the values of each slot, applies
 * the queued key releases and last runs down the motor timers. Rumble is driven from the motor
 * strengths while a slot is read, so a strength cleared by its timer takes effect at the next
 * Update. The key methods meet Update only in the key tables, under m_keyboardLock.
 */
#include "engine/input/qzControllerManager.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"

namespace {

constexpr const char* kExtraAxesDevice = "PPJoy Virtual Joystick 1";
// Every read of a slot with a strength above 0 plays the rumble afresh, so it lasts as long as the
// strength does; this length only bounds it when the updates cease.
constexpr uint32_t kRumbleLengthMs = 10000;

struct ButtonBinding {
    SDL_GameControllerButton sdlButton;
    uint32_t index;
};

// The two triggers are missing here because SDL reports them as axes; ReadSlot fills their button
// entries itself.
constexpr ButtonBinding kButtonTable[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, qzControllerManager::kButton_DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, qzControllerManager::kButton_DpadRight},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, qzControllerManager::kButton_DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, qzControllerManager::kButton_DpadLeft},
    {SDL_CONTROLLER_BUTTON_Y, qzControllerManager::kButton_Y},
    {SDL_CONTROLLER_BUTTON_B, qzControllerManager::kButton_B},
    {SDL_CONTROLLER_BUTTON_A, qzControllerManager::kButton_A},
    {SDL_CONTROLLER_BUTTON_X, qzControllerManager::kButton_X},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, qzControllerManager::kButton_LeftShoulder},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, qzControllerManager::kButton_LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, qzControllerManager::kButton_RightShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, qzControllerManager::kButton_RightStick},
    {SDL_CONTROLLER_BUTTON_START, qzControllerManager::kButton_Start},
    {SDL_CONTROLLER_BUTTON_BACK, qzControllerManager::kButton_Back},
};

// A stick from its two raw axes (y already pointing up): nothing inside the inner dead zone, then
// rising linearly to 1 at the outer limit, in the stick's direction.
void ReadStick(float x, float y, float inner, float outer, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    const float length = std::sqrt(x * x + y * y);
    // With the default left stick limits, x = 20308 and y = 0 give (20308 - 7849) / (32767 - 7849)
    // = 0.5. If inner, outer and length are all equal this is NaN, which the negated test below
    // also treats as a centred stick.
    const float value = (length - inner) / (outer - inner);
    // A zero-length stick has no direction even when the dead zone is set to nothing.
    if (!(value >= 0.0f) || length <= 0.0f) return;
    out[0] = x / length * value;
    out[1] = y / length * value;
}

// A trigger's value above its threshold, 0 below.
float ReadTrigger(float raw, float threshold, float maximum) {
    // With the default range a raw value of 11589 gives 10589 / 31767, one third; a raw value of
    // 1000 or less gives 0.
    const float value = (raw - threshold) / (maximum - threshold);
    return value > 0.0f ? value : 0.0f;
}

uint16_t MotorWord(float strength) {
    // The clamp keeps the product inside 16 bits. The cast cuts off the fraction: 0.5 becomes
    // 32767 and 1 becomes 65535.
    return static_cast<uint16_t>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
}

} // namespace

ScriptGlobals& ScriptGlobals::Get() {
    static ScriptGlobals globals;
    return globals;
}

qzControllerManager::qzControllerManager() : m_keyboardLock(kEngineLockSpinCount) {}

qzControllerManager::~qzControllerManager() {
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        qzPrintf("Controller %d connection lost!\n", static_cast<int>(slot));
        CloseSlot(slot);
    }
}

// ---- controllers ---------------------------------------------------------------------------------

void qzControllerManager::CloseSlot(uint32_t slot) {
    // The haptic was opened from the controller's joystick, so it is closed before the controller.
    // The null pointers then mark the slot as free for AssignSlot.
    if (haptics[slot]) {
        SDL_HapticStopAll(haptics[slot]);
        SDL_HapticClose(haptics[slot]);
    }
    if (controllers[slot]) SDL_GameControllerClose(controllers[slot]);
    haptics[slot] = nullptr;
    controllers[slot] = nullptr;
    hapticAvailable[slot] = 0;
}

bool qzControllerManager::InSlot(const _SDL_GameController* controller) const {
    return std::find(std::begin(controllers), std::end(controllers), controller) != std::end(controllers);
}

// On success the slot takes over the caller's reference and CloseSlot gives it back. On -1 the
// caller still holds it and has to close the controller.
int32_t qzControllerManager::AssignSlot(_SDL_GameController* controller) {
    if (!controller) return -1;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (controllers[slot]) continue;
        controllers[slot] = controller;
        qzPrintf("Controller Slot %d assigned!\n", static_cast<int>(slot));
        // A haptic device is optional: without one the slot still works, and DriveRumble turns to
        // the controller's own motors.
        SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(SDL_GameControllerGetJoystick(controller));
        if (haptic) {
            SDL_HapticRumbleInit(haptic);
            haptics[slot] = haptic;
            hapticAvailable[slot] = 1;
            qzPrintf("Haptic for controller %d found!\n", static_cast<int>(slot));
        }
        return static_cast<int32_t>(slot);
    }
    return -1;
}

// Picks the device in the same order as DriveRumble, so that it stops the one which was started.
void qzControllerManager::StopRumble(uint32_t slot) {
    if (hapticAvailable[slot] && haptics[slot])
        SDL_HapticRumbleStop(haptics[slot]);
    else if (controllers[slot] && SDL_GameControllerHasRumble(controllers[slot]))
        SDL_GameControllerRumble(controllers[slot], 0, 0, 0);
}

void qzControllerManager::DriveRumble(uint32_t slot) {
    if (hapticAvailable[slot] && haptics[slot]) {
        // One haptic strength for both motors: the second weighs twice as much as the first.
        const float strength = motorBStrength[slot] * (2.0f / 3.0f) + motorAStrength[slot] * (1.0f / 3.0f);
        // A at 1 and B at 0.5 give 1/3 + 1/3, about 0.67. The weights add up to 1, so strengths
        // clamped by SetMotors stay within the 0..1 that SDL expects.
        if (strength > 0.0f)
            SDL_HapticRumblePlay(haptics[slot], strength, kRumbleLengthMs);
        else
            SDL_HapticRumbleStop(haptics[slot]);
        return;
    }
    // No haptic device: the controller's own two motors, where it has them.
    SDL_GameController* controller = controllers[slot];
    if (!SDL_GameControllerHasRumble(controller)) return;
    // SDL takes the low-frequency motor first and the high-frequency one second, so A drives the
    // low and B the high.
    if (motorAStrength[slot] > 0.0f || motorBStrength[slot] > 0.0f)
        SDL_GameControllerRumble(controller, MotorWord(motorAStrength[slot]), MotorWord(motorBStrength[slot]),
                                 kRumbleLengthMs);
    else
        SDL_GameControllerRumble(controller, 0, 0, 0);
}

// Needs a controller in the slot and values already cleared by Update: it writes only the buttons
// and triggers that are down, so an old value would otherwise stay.
void qzControllerManager::ReadSlot(uint32_t slot) {
    SDL_GameController* controller = controllers[slot];
    const ScriptGlobals& globals = ScriptGlobals::Get();
    connected[slot] = 1;

    auto axis = [controller](SDL_GameControllerAxis which) {
        return static_cast<float>(SDL_GameControllerGetAxis(controller, which));
    };
    // SDL's y axes grow downwards, hence the minus sign.
    ReadStick(axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY), globals.leftStickInner,
              globals.leftStickOuter, leftStick[slot]);
    ReadStick(axis(SDL_CONTROLLER_AXIS_RIGHTX), -axis(SDL_CONTROLLER_AXIS_RIGHTY), globals.rightStickInner,
              globals.rightStickOuter, rightStick[slot]);

    const float left =
        ReadTrigger(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), globals.triggerThreshold, globals.triggerMaximum);
    const float right =
        ReadTrigger(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), globals.triggerThreshold, globals.triggerMaximum);
    if (left > 0.0f) buttons[slot][kButton_LeftTrigger] = left;
    if (right > 0.0f) buttons[slot][kButton_RightTrigger] = right;

    for (const ButtonBinding& binding : kButtonTable)
        if (SDL_GameControllerGetButton(controller, binding.sdlButton)) buttons[slot][binding.index] = 1.0f;

    DriveRumble(slot);

    const char* name = SDL_GameControllerName(controller);
    // SDL may return no name. The three axes are stored raw, without a dead zone or scaling.
    if (name && std::strcmp(name, kExtraAxesDevice) == 0) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
        for (int i = 0; i < 3; ++i)
            extraAxes[slot][i] = static_cast<float>(SDL_JoystickGetAxis(joystick, 3 + i));
    }
}

void qzControllerManager::Update(float step) {
    // Without SDL's controller support (tests, or a start-up that could not have it) only the keyboard
    // player exists.
    const bool haveControllers = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
    if (haveControllers) {
        // Refreshes SDL's view of the devices, which the attachment checks and the reads below
        // rely on.
        SDL_GameControllerUpdate();
        // Lost controllers go first, so that their slots are free for new ones in the same frame.
        for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
            if (!controllers[slot] || SDL_GameControllerGetAttached(controllers[slot])) continue;
            qzPrintf("Controller %d connection lost!\n", static_cast<int>(slot));
            CloseSlot(slot);
        }

        const int count = std::min<int>(SDL_NumJoysticks(), kSlotCount);
        for (int index = 0; index < count; ++index) {
            if (!SDL_IsGameController(index)) continue;
            // Opening an open device hands out one more reference to the same controller.
            SDL_GameController* controller = SDL_GameControllerOpen(index);
            if (!controller) continue;
            // Only a newly assigned controller keeps the reference just opened. For one already in
            // a slot the close drops the extra reference and the slot keeps its own. InSlot has to
            // come before AssignSlot, or the same controller would take a second slot.
            if (!SDL_GameControllerGetAttached(controller) || InSlot(controller) ||
                AssignSlot(controller) < 0)
                SDL_GameControllerClose(controller);
        }
    }

    const bool focus = WindowHasFocus();
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        std::fill(std::begin(buttons[slot]), std::end(buttons[slot]), 0.0f);
        std::fill(std::begin(leftStick[slot]), std::end(leftStick[slot]), 0.0f);
        std::fill(std::begin(rightStick[slot]), std::end(rightStick[slot]), 0.0f);
        // Only ReadSlot sets this again, so without focus slots 1 to 3 count as not connected even
        // with a controller attached.
        connected[slot] = 0;
        if (!controllers[slot]) continue;
        if (focus)
            ReadSlot(slot);
        else
            // A long rumble would otherwise go on while the game does not look at the pad.
            StopRumble(slot);
    }

    // Has to follow the loop above, which clears the flag when slot 0 has no controller or the
    // window no focus.
    connected[0] = 1;
    ApplyKeyReleases();

    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (connectedLastFrame[slot] && !connected[slot]) {
            std::fill(std::begin(buttons[slot]), std::end(buttons[slot]), 0.0f);
            std::fill(std::begin(leftStick[slot]), std::end(leftStick[slot]), 0.0f);
            std::fill(std::begin(rightStick[slot]), std::end(rightStick[slot]), 0.0f);
        }
        connectedLastFrame[slot] = connected[slot];
    }

    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        // With 0.5 seconds and a step of 0.25, the first Update leaves 0.25 and the second reaches
        // 0 and clears the strength too. The two motors run down separately.
        if (motorATime[slot] > 0.0f) {
            motorATime[slot] -= step;
            if (motorATime[slot] <= 0.0f) motorATime[slot] = motorAStrength[slot] = 0.0f;
        }
        if (motorBTime[slot] > 0.0f) {
            motorBTime[slot] -= step;
            if (motorBTime[slot] <= 0.0f) motorBTime[slot] = motorBStrength[slot] = 0.0f;
        }
    }
}

// Only stores the values; the motors follow when Update next reads the slot. With seconds at 0 or
// below no timer runs, and the strengths hold until the next call.
void qzControllerManager::SetMotors(uint32_t slot, float strengthA, float strengthB, float seconds) {
    if (slot >= kSlotCount) return;
    motorAStrength[slot] = std::clamp(strengthA, 0.0f, 1.0f);
    motorBStrength[slot] = std::clamp(strengthB, 0.0f, 1.0f);
    motorATime[slot] = seconds;
    motorBTime[slot] = seconds;
}

// ---- keyboard ------------------------------------------------------------------------------------

void qzControllerManager::PressKey(uint8_t virtualKey) {
    if (!virtualKey) return;
    sys::Lock lock(m_keyboardLock);
    m_keys[virtualKey] = 1;
    // Assigned rather than added, so a new press also wipes the marks of an earlier release and
    // the key stays down.
    m_keyMarks[virtualKey] = kKeyMark_Fresh;
}

void qzControllerManager::ReleaseKey(uint8_t virtualKey) {
    if (!virtualKey) return;
    sys::Lock lock(m_keyboardLock);
    // Dropping just the one release that does not fit would leave its key down, so all keys go up
    // instead.
    if (m_releasedCount >= kMaxReleasedKeys) {
        std::memset(m_keys, 0, sizeof(m_keys));
        std::memset(m_keyMarks, 0, sizeof(m_keyMarks));
        m_releasedCount = 0;
        return;
    }
    m_released[m_releasedCount++] = virtualKey;
    // A key held since an earlier frame has no fresh mark, so its release gets no mark and takes
    // effect at the next Update.
    if (m_keyMarks[virtualKey] & kKeyMark_Fresh) m_keyMarks[virtualKey] |= kKeyMark_UpAfterFresh;
}

void qzControllerManager::ClearKeys() {
    sys::Lock lock(m_keyboardLock);
    std::memset(m_keys, 0, sizeof(m_keys));
    std::memset(m_keyMarks, 0, sizeof(m_keyMarks));
    m_releasedCount = 0;
}

// The pass over held-back keys has to run before the released list: in the other order a key
// marked for the next frame would go up in this same call, and a short press would never be seen.
void qzControllerManager::ApplyKeyReleases() {
    sys::Lock lock(m_keyboardLock);
    // Keys held back last frame go up now, unless they were pressed again since.
    for (uint32_t key = 0; key < kKeyCount; ++key) {
        if (m_keyMarks[key] == kKeyMark_UpNextFrame) {
            m_keys[key] = 0;
            m_keyMarks[key] = 0;
        }
    }
    // A press and release between two updates bring the marks to 1 and then 3; here they become 4
    // and the key stays down until the next call. Press, release, press leaves the marks at 1, so
    // the key stays down.
    for (uint32_t i = 0; i < m_releasedCount; ++i) {
        const uint8_t key = m_released[i];
        const uint8_t marks = m_keyMarks[key];
        if (!(marks & kKeyMark_Fresh))
            m_keys[key] = 0;
        else if (marks & kKeyMark_UpAfterFresh)
            // Pressed and let go since the last frame: down for this frame, so that the press is seen.
            m_keyMarks[key] = kKeyMark_UpNextFrame;
        // Else let go and pressed again: still down.
    }
    m_releasedCount = 0;
    // Keeps only the mark for the next frame. If the fresh mark stayed on a held key, its later
    // release would be put off by a frame.
    for (uint8_t& marks : m_keyMarks) marks &= kKeyMark_UpNextFrame;
}

// Copies all 256 keys under one lock, so out shows a single moment, whereas separate KeyState
// calls can have a key event between them.
void qzControllerManager::CopyKeys(uint8_t out[kKeyCount]) const {
    sys::Lock lock(m_keyboardLock);
    std::memcpy(out, m_keys, sizeof(m_keys));
}

uint8_t qzControllerManager::KeyState(uint8_t virtualKey) const {
    // An 8-bit code cannot index past the 256 entries, so no range check is needed.
    sys::Lock lock(m_keyboardLock);
    return m_keys[virtualKey];
}

uint32_t qzControllerManager::ReleasedKeyCount() const {
    sys::Lock lock(m_keyboardLock);
    // Counts list entries, not distinct keys: a key released twice since the last Update counts
    // twice.
    return m_releasedCount;
}
