/*
 * Drives one menu screen at a time through a state machine: entering the transition-in builds the
 * requested type, a later request starts the transition-out, and its end deletes the screen and
 * leads back to a transition-in. EnterState uses up m_requestedType, so any value but kNoType
 * after that is a waiting request. The current engine, its screen and the maker table are
 * process-wide, and a maker must be registered before the tick that builds its screen.
 */
#include "game/ui/MenuEngine.h"

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/input/qzScriptedInput.h"
#include "engine/platform/GameSuspend.h"
#include "game/ui/MenuScreen.h"

namespace {

MenuEngine* g_currentEngine = nullptr;
MenuScreen* g_currentScreen = nullptr;
// One slot for each uint8_t value, so a type needs no range check.
MenuEngine::ScreenMaker g_makers[256] = {};

} // namespace

MenuEngine::MenuEngine(uint8_t screenType) : m_requestedType(screenType), m_currentType(screenType) {
    g_currentEngine = this;
    g_currentScreen = nullptr;
}

MenuEngine::~MenuEngine() {
    DeleteScreen();
    // A newer engine may have taken the slot, and then keeps it.
    if (g_currentEngine == this) g_currentEngine = nullptr;
}

MenuEngine* MenuEngine::Current() {
    return g_currentEngine;
}

MenuScreen* MenuEngine::CurrentScreen() {
    return g_currentScreen;
}

void MenuEngine::RegisterScreen(uint8_t type, ScreenMaker maker) {
    g_makers[type] = maker;
}

MenuEngine::ScreenMaker MenuEngine::ScreenMakerOf(uint8_t type) {
    return g_makers[type];
}

std::string MenuEngine::ScriptMark(uint8_t type) {
    return "menu" + std::to_string(type);
}

const char* MenuEngine::StateName(int8_t state) {
    switch (state) {
    case kState_TransitionIn:
        return "kState_TransitionIn";
    case kState_TransitionOut:
        return "kState_TransitionOut";
    case kState_AwaitDirection:
        return "kState_AwaitDirection";
    case kState_AwaitCompletion:
        return "kState_AwaitCompletion";
    default:
        return "kState_None";
    }
}

bool MenuEngine::Update() {
    if (m_state != m_previousState) {
        // A state set by UpdateState gets its entry here on the next tick, before its first step.
        EnterState();
        m_previousState = m_state;
        m_framesInState = 0;
    }
    UpdateState();
    ++m_framesInState;
    if (m_screen) {
        if (WindowHasFocus() && !IsGameSuspended()) m_screen->Update();
        m_screen->Draw();
    }
    return true;
}

void MenuEngine::RequestEndingPage() {
    MenuEngine* engine = g_currentEngine;
    // Until the first Update the constructor's type still fills m_requestedType, so the ending
    // page is refused.
    if (!engine || engine->m_requestedType != kNoType) return;
    if (engine->m_state != kState_TransitionIn && engine->m_state != kState_AwaitDirection) return;
    engine->m_requestedType = kEndingPageType;
}

void MenuEngine::DeleteScreen() {
    MenuScreen* screen = m_screen;
    // Cleared before the delete, so code run by the screen's destructor does not find it through
    // the engine.
    m_screen = nullptr;
    if (g_currentScreen == screen) g_currentScreen = nullptr;
    delete screen;
}

void MenuEngine::SetScreenInput(bool enabled) {
    if (m_screen) m_screen->inputEnabled = enabled ? 1 : 0;
}

void MenuEngine::EnterState() {
    qzPrintf("MenuEngine::%s\n", StateName(m_state));
    if (m_state != kState_TransitionIn) return;
    DeleteScreen();
    m_previousType = m_currentType;
    m_currentType = m_requestedType;
    if (ScreenMaker maker = m_currentType == kNoType ? nullptr : g_makers[m_currentType]) {
        m_screen = maker();
        g_currentScreen = m_screen;
    }
    // A scripted run's frame 0 is the first menu screen's first frame.
    if (m_screen) {
        qzScriptedInput::Get().Start();
        // Later screens count from their own first frame ("menu4+70"), whatever the fades took.
        const std::string mark = ScriptMark(m_currentType);
        qzScriptedInput::Get().Mark(mark.c_str());
    }
    // Left set, the type just built would count as a new request and the screen would be replaced
    // by another of its type.
    m_requestedType = kNoType;
}

void MenuEngine::UpdateState() {
    switch (m_state) {
    case kState_TransitionIn:
        // The exact comparison relies on kTransitionStep dividing kTransitionFull: 65536 / 2048 is
        // 32 steps, and the tick after them changes state. A new engine starts at 0, so its first
        // screen gets input on its first tick.
        if (m_transition != 0) {
            m_transition -= kTransitionStep;
            break;
        }
        m_state = m_requestedType != kNoType ? kState_AwaitCompletion : kState_AwaitDirection;
        SetScreenInput(true);
        break;
    case kState_TransitionOut:
        SetScreenInput(false);
        if (m_transition != kTransitionFull) {
            m_transition += kTransitionStep;
            break;
        }
        m_state = kState_TransitionIn;
        // With the screen gone, nothing is updated or drawn for the rest of this tick; the next
        // one builds the successor.
        DeleteScreen();
        break;
    case kState_AwaitDirection:
        if (m_requestedType != kNoType) m_state = kState_TransitionOut;
        break;
    case kState_AwaitCompletion:
        // Only a screen that raises its completion flag is waited for: any other would hold the
        // request taken during its transition-in for ever.
        if (!m_screen || !m_screen->raisesCompleted || m_screen->completed) m_state = kState_TransitionOut;
        break;
    default:
        break;
    }
}
