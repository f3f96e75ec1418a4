// The game's side of the engine's start-up states: the logo screen never leaves by itself, so once it
// has shown for a few seconds the game asks for the intro movie, which hands over to the main game
// state by itself. Each state that starts running is logged once. Engine thread only.
#pragma once

#include <cstdint>

class StartStates {
public:
    static constexpr float kLogoSeconds = 4.0f;
    static constexpr const char* kStateAfterLogo = "Intro";

    // Once per frame (the game's frame callback) with the frame step: logs a state that has started
    // since the last call, counts the time the logo screen has run and asks for the next state once.
    void Update(float step);

    float LogoTime() const { return m_logoTime; }
    bool LeftLogo() const { return m_leftLogo; }

    // The game's one start-up, run from its frame callback.
    static StartStates& Instance();

private:
    int32_t m_loggedState = -1;
    float m_logoTime = 0.0f;
    bool m_leftLogo = false;
};
