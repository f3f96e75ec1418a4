// The demo's way through the engine states: the start-up wait state passes on to the logo screen by
// itself, but the logo screen never leaves on its own, so once it has shown for a few seconds the demo
// asks for the intro movie, which hands over to the main game state by itself; the main state's bloom
// then pulses from a scripted component and it plays the title music; in a level, Escape asks whether
// to quit the demo. Each state it sees running is logged. Engine thread only.
#pragma once

#include <cstdint>

#include "game/demo/DemoQuitBox.h"
#include "game/world/GameTick.h"

class DemoStateFlow {
public:
    static constexpr float kLogoSeconds = 4.0f;
    static constexpr const char* kStateAfterLogo = "Intro";
    // The state the intro hands over to, which the demo dresses.
    static constexpr const char* kGameState = "Client";
    static constexpr const char* kBloomPulseScript = "autoload:bloompulse.lua";
    static constexpr int32_t kMusic = 253; // MUSIC_SEQ_TITLE_SCREEN

    // Once per frame (the game's frame callback) with the frame step: logs a state that has started
    // since the last call, counts the time the logo screen has run and asks for the next state once;
    // the main game state, once it runs, gets a scripted component that pulses the bloom; the quit box
    // is updated every frame.
    void Update(float step);
    // At the game's shutdown: the quit box and the UI kit go, the game tick reads its input map again.
    void Shutdown();
    DemoQuitBox& QuitBox() { return m_quitBox; }

    float LogoTime() const { return m_logoTime; }
    bool LeftLogo() const { return m_leftLogo; }

    // The game's one flow, run from its frame callback.
    static DemoStateFlow& Instance();

private:
    // In a level the heroine takes the arrows and Space, which would also answer the box: a question
    // still open closes when the level starts, and Escape (cancel) asks, in place of the pause the
    // level would make of it, with the game's buttons held off until the answer.
    void UpdateQuitInLevel();

    bool m_buttonsHeld = false;
    // A level ran on the last frame: its start is logged once.
    bool m_inLevel = false;
    // The tick's own input reader, given back with the buttons.
    GameTick::InputSource m_heldSource = nullptr;
    int32_t m_loggedState = -1;
    float m_logoTime = 0.0f;
    bool m_leftLogo = false;
    DemoQuitBox m_quitBox;
};
