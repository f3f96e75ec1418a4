// All input, collected once per frame on the engine thread. The first thread writes raw keyboard and
// mouse events into it (PressKey / ReleaseKey / the pointer's raw fields) from the SDL event loop.
//
// Now: the keyboard table and released-key list, the pointer, the four players' input maps with their
// controls file, and the two disable flags. The controller slots, action timing, key edges and the
// head tracker come with the rest of the input system.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

#include "engine/core/qzInputMap.h"
#include "engine/core/qzPointerInput.h"
#include "sys/os/os.h"

class qzResourceManager;

// The Windows virtual-key code of an SDL scancode; 0 when the key has none.
uint8_t ScancodeToVirtualKey(SDL_Scancode scancode);

class qzInputManager {
public:
    static constexpr uint32_t kPlayerCount = 4;
    static constexpr uint32_t kKeyCount = 256;
    static constexpr uint32_t kMaxReleasedKeys = 63;

    // The maps acquire their controls file from resources (the resource manager service when none is
    // given).
    explicit qzInputManager(qzResourceManager* resources = nullptr);
    ~qzInputManager();
    qzInputManager(const qzInputManager&) = delete;
    qzInputManager& operator=(const qzInputManager&) = delete;

    // ---- first thread ----
    // Key down: a single byte store, no lock. Code 0 (no virtual key) is ignored.
    void PressKey(uint8_t virtualKey);
    // Key up, under the keyboard lock: appended to the released-key list; when the list already holds
    // 63 codes every key state and the list are cleared instead (the key is dropped).
    void ReleaseKey(uint8_t virtualKey);
    // Under the keyboard lock: every key up, the released-key list empty (focus lost).
    void ClearKeys();
    void ClearAllKeys() { ClearKeys(); }
    bool KeyboardDisabled() const { return sys::AtomicLoad(m_keyboardDisabled) != 0; }
    qzPointerInput& Pointer() { return m_pointer; }

    // ---- engine thread ----
    void SetKeyboardDisabled(bool disabled) { sys::AtomicStore(m_keyboardDisabled, uint8_t(disabled)); }
    bool InputDisabled() const { return m_inputDisabled != 0; }
    void SetInputDisabled(bool disabled) { m_inputDisabled = disabled; }
    // The frame's input step: the keys released since the last frame go up; then, unless input is
    // disabled, the players' maps and the pointer are updated.
    void Update(float step);
    qzInputMap& Map(uint32_t player) { return *m_maps[player < kPlayerCount ? player : 0]; }
    // Player 0's controls have been parsed (the engine boot waits for it).
    bool ControlsParsed() const { return m_maps[0]->IsParsed(); }

    // Under the keyboard lock.
    uint8_t KeyState(uint8_t virtualKey) const;
    uint32_t ReleasedKeyCount() const;

private:
    uint8_t m_inputDisabled = 0;
    uint8_t m_keyboardDisabled = 0;
    // The keyboard: written by the first thread, read by the engine thread.
    mutable sys::CriticalSection m_keyboardLock;
    uint8_t m_keys[kKeyCount] = {};
    uint8_t m_released[kMaxReleasedKeys + 1] = {};
    uint8_t m_releasedCount = 0;
    qzInputMap* m_maps[kPlayerCount] = {};
    qzPointerInput m_pointer;
};
