// A small state machine stepped once per frame: states are numbers, a change is requested by naming
// the next state and is carried out at the next step (or at once inside a step), and a listener is
// told when a state is entered, updated and left. Several requests before one step: the last wins.
//
// Entering a state may request another one; the machine keeps entering until a state holds. The
// listener reads the machine for what it needs: on exit, the state being left is the previous state.
// A machine without a listener only keeps its state and timers.
#pragma once

#include <cstdint>

// What a state machine tells its owner. World objects carry it as their second interface.
class qzStateListener {
public:
    // Deleting through the listener deletes the whole object.
    virtual ~qzStateListener() = default;
    virtual void OnStateEnter() {}
    virtual void OnStateUpdate() {}
    virtual void OnStateExit() {}
};

class qzStateMachine {
public:
    explicit qzStateMachine(qzStateListener* listener = nullptr) : m_listener(listener) {}

    // One frame of dt seconds: a pending change (or the very first state) is entered, the timers
    // advance, the listener updates, and a change it requested is entered at once.
    void Step(float dt);
    // Names the next state; it is entered at the next step.
    void RequestState(int32_t state);
    // Restarts the current state's time at time (the previous time stays -1 while the state has just
    // been entered).
    void RestartTime(float time);

    int32_t GetCurrentState() const { return m_current; }
    int32_t GetPreviousState() const { return m_previous; }
    int32_t GetNextState() const { return m_next; }
    void SetPreviousState(int32_t state) { m_previous = state; }
    bool IsChangePending() const { return m_changePending; }
    bool IsFirst() const { return m_first; }
    // Seconds in the current state, and the value before the last step (-1 just after entering).
    float GetTime() const { return m_time; }
    float GetPreviousTime() const { return m_previousTime; }
    uint32_t GetFramesInState() const { return m_framesInState; }
    uint32_t GetFramesWithStep() const { return m_framesWithStep; }
    // The state the animation events last asked for; 0 when none.
    uint8_t GetEventState() const { return m_eventState; }
    void SetEventState(uint8_t state) { m_eventState = state; }
    qzStateListener* GetListener() const { return m_listener; }
    void SetListener(qzStateListener* listener) { m_listener = listener; }

private:
    void ApplyChange();
    void Enter();

    qzStateListener* m_listener;
    bool m_first = true;
    int32_t m_current = -1;
    int32_t m_previous = -1;
    int32_t m_next = -1;
    bool m_changePending = false;
    uint8_t m_eventState = 0;
    float m_time = 0.0f;
    float m_previousTime = -1.0f;
    uint32_t m_framesInState = 0;
    uint32_t m_framesWithStep = 0;
};
