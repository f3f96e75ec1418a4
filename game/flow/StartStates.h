// The game's side of the engine's start-up states: the logo screen never leaves by itself, so once it
// has shown for a few seconds the game asks for the intro movie, which hands over to the main game
// state by itself. A key that starts the title, pressed on the logo or during the intro, moves on at
// once. Each state that starts running is logged once and marked for scripted input ("logo",
// "intro"). Engine thread only.
#pragma once

#include <cstdint>

class StartStates {
public:
    static constexpr float kLogoSeconds = 4.0f;
    static constexpr const char* kStateAfterLogo = "Intro";
    static constexpr const char* kLogoMark = "logo";
    static constexpr const char* kIntroMark = "intro";

    // Once per frame (the game's frame callback) with the frame step and what tells whether a key that
    // starts the title went down this frame (asked only on the logo and the intro): logs a state that
    // has started since the last call, counts the time the logo screen has run and asks for the next
    // state once.
    void Update(float step, bool (*skipKey)() = nullptr);

    // A key that starts the title went down this frame on player 0's keyboard.
    static bool SkipKeyPressed();

    float LogoTime() const { return m_logoTime; }
    bool LeftLogo() const { return m_leftLogo; }

    // The game's one start-up, run from its frame callback.
    static StartStates& Instance();

private:
    int32_t m_loggedState = -1;
    float m_logoTime = 0.0f;
    bool m_leftLogo = false;
    bool m_leftIntro = false;
    bool m_logoKey = false, m_introKey = false;
};
