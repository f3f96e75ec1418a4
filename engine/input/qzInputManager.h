// All input, collected once per frame on the engine thread: the controller slots with the shared
// keyboard table, the four players' input maps, the pointer and the head tracker. The first thread
// writes raw keyboard and mouse events into it (PressKey / ReleaseKey / the pointer's raw fields) from
// the SDL event loop.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <memory>

#include "engine/input/qzControllerManager.h"
#include "engine/input/qzHeadTracker.h"
#include "engine/input/qzInputMap.h"
#include "engine/input/qzPointerInput.h"
#include "sys/os/os.h"

class qzResourceManager;

// The Windows virtual-key code of an SDL scancode; 0 when the key has none.
uint8_t ScancodeToVirtualKey(SDL_Scancode scancode);

class qzInputManager {
public:
    static constexpr uint32_t kPlayerCount = 4;
    static constexpr uint32_t kKeyCount = qzControllerManager::kKeyCount;
    static constexpr uint32_t kMaxReleasedKeys = qzControllerManager::kMaxReleasedKeys;

    // In this order: the controller manager, the players' maps (each acquiring the controls file from
    // resources, the resource manager service when none is given), the pointer, the head tracker.
    explicit qzInputManager(qzResourceManager* resources = nullptr);
    ~qzInputManager();
    qzInputManager(const qzInputManager&) = delete;
    qzInputManager& operator=(const qzInputManager&) = delete;

    // ---- first thread ----
    // Key down; code 0 (no virtual key) is ignored.
    void PressKey(uint8_t virtualKey) { m_controllers->PressKey(virtualKey); }
    // Key up, going up at the next frame; when 63 releases are already waiting every key goes up
    // instead.
    void ReleaseKey(uint8_t virtualKey) { m_controllers->ReleaseKey(virtualKey); }
    // Every key up, no release waiting (focus lost).
    void ClearKeys() { m_controllers->ClearKeys(); }
    void ClearAllKeys() { ClearKeys(); }
    bool KeyboardDisabled() const { return sys::AtomicLoad(m_keyboardDisabled) != 0; }
    qzPointerInput& Pointer() { return *m_pointer; }

    // ---- engine thread ----
    void SetKeyboardDisabled(bool disabled) { sys::AtomicStore(m_keyboardDisabled, uint8_t(disabled)); }
    bool InputDisabled() const { return m_inputDisabled != 0; }
    void SetInputDisabled(bool disabled) { m_inputDisabled = disabled; }
    // The frame's input step: the controllers (which also let the released keys go up); then, unless
    // input is disabled, the players' maps, the pointer and the head tracker.
    void Update(float step);
    qzInputMap& Map(uint32_t player) { return *m_maps[player < kPlayerCount ? player : 0]; }
    // Player 0's controls have been parsed (the engine boot waits for it).
    bool ControlsParsed() const { return m_maps[0]->IsParsed(); }
    qzControllerManager& Controllers() { return *m_controllers; }
    qzHeadTracker& HeadTracker() { return *m_headTracker; }

    // Under the keyboard lock.
    uint8_t KeyState(uint8_t virtualKey) const { return m_controllers->KeyState(virtualKey); }
    uint32_t ReleasedKeyCount() const { return m_controllers->ReleasedKeyCount(); }

private:
    uint8_t m_inputDisabled = 0;
    uint8_t m_keyboardDisabled = 0;
    // Declared in construction order: the controller manager, which the maps read, is destroyed last.
    std::unique_ptr<qzControllerManager> m_controllers;
    std::unique_ptr<qzInputMap> m_maps[kPlayerCount];
    std::unique_ptr<qzPointerInput> m_pointer;
    std::unique_ptr<qzHeadTracker> m_headTracker;
};
