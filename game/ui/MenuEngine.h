// One menu game state: it owns the current menu screen, builds it from its screen type, updates and
// draws it every tick, and holds a fixed-length transition between screens (32 ticks out, 32 in).
// Screens register their makers by type; a type without a maker builds no screen. Engine thread only.
#pragma once

#include <cstdint>
#include <string>

#include "game/core/GameStateObject.h"

class MenuScreen;

class MenuEngine : public GameStateObject {
public:
    enum State : int8_t {
        kState_None = 0,
        kState_TransitionIn = 1,
        kState_TransitionOut = 2,
        kState_AwaitDirection = 3,
        kState_AwaitCompletion = 4,
    };
    static constexpr uint8_t kNoType = 255;
    static constexpr uint8_t kEndingPageType = 13;
    static constexpr int32_t kTransitionStep = 2048;
    static constexpr int32_t kTransitionFull = 0x10000;

    // Makes the screen of a type; none when it cannot.
    using ScreenMaker = MenuScreen* (*)();

    // The screen is built on the first Update. Becomes the current engine.
    explicit MenuEngine(uint8_t screenType);
    // Deletes the screen and stops being the current engine.
    ~MenuEngine() override;
    MenuEngine(const MenuEngine&) = delete;
    MenuEngine& operator=(const MenuEngine&) = delete;

    // One tick: state entry, the state's step, then the screen's update (only with the window's focus
    // and the game not suspended) and its draw (always).
    bool Update() override;

    // Asks the current engine for the ending page; taken only in the transition-in or while awaiting a
    // direction with nothing requested yet.
    static void RequestEndingPage();

    // The process-wide slots: the live engine and its screen (none between screens).
    static MenuEngine* Current();
    static MenuScreen* CurrentScreen();

    // The type table. A maker of none takes the type out.
    static void RegisterScreen(uint8_t type, ScreenMaker maker);
    static ScreenMaker ScreenMakerOf(uint8_t type);
    // The state's name as the entry log says it.
    static const char* StateName(int8_t state);
    // The scripted-input mark set on the first frame of a screen of that type.
    static std::string ScriptMark(uint8_t type);

    int8_t GetState() const { return m_state; }
    int32_t FramesInState() const { return m_framesInState; }
    uint8_t RequestedType() const { return m_requestedType; }
    uint8_t ScreenType() const { return m_currentType; }
    uint8_t PreviousType() const { return m_previousType; }
    int32_t Transition() const { return m_transition; }
    MenuScreen* Screen() const { return m_screen; }

private:
    void EnterState();
    void UpdateState();
    void DeleteScreen();
    void SetScreenInput(bool enabled);

    int8_t m_state = kState_TransitionIn;
    int8_t m_previousState = kState_None;
    int32_t m_framesInState = 0;
    uint8_t m_requestedType = kNoType;
    uint8_t m_currentType = kNoType;
    uint8_t m_previousType = kNoType;
    int32_t m_transition = 0;
    MenuScreen* m_screen = nullptr; // owned
};
