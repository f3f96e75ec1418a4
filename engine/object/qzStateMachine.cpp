#include "engine/object/qzStateMachine.h"

#include "engine/core/qzLog.h"

namespace {

// States that keep asking for each other on entry would otherwise never let the frame end.
constexpr int kMaxEntriesPerChange = 64;

} // namespace

void qzStateMachine::Step(float dt) {
    if (m_first) {
        m_previous = -1;
        Enter();
        m_first = false;
    } else if (m_changePending) {
        ApplyChange();
        Enter();
    }

    m_previousTime = m_time;
    ++m_framesInState;
    m_time += dt;
    if (dt > 0.0f) ++m_framesWithStep;

    if (m_listener) m_listener->OnStateUpdate();
    if (m_changePending) {
        ApplyChange();
        Enter();
    }
}

void qzStateMachine::RequestState(int32_t state) {
    m_next = state;
    m_changePending = true;
}

void qzStateMachine::RestartTime(float time) {
    if (m_previousTime != -1.0f) m_previousTime = m_time;
    m_time = time;
}

void qzStateMachine::ApplyChange() {
    m_previous = m_current;
    m_current = m_next;
    m_time = 0.0f;
    m_previousTime = -1.0f;
    m_framesInState = 0;
    m_framesWithStep = 0;
    m_changePending = false;
}

void qzStateMachine::Enter() {
    // Only right after a change; a state that was entered and stepped once is not entered again.
    if (m_previousTime != -1.0f) return;
    // The very first state has nothing to leave.
    bool leaving = !m_first;
    for (int entries = 1;; ++entries) {
        const int32_t state = m_current;
        if (m_listener) {
            if (leaving) m_listener->OnStateExit();
            m_listener->OnStateEnter();
        }
        leaving = true;
        if (!m_changePending) break;
        if (entries == kMaxEntriesPerChange) {
            // The request is dropped so that the machine stays in a state it has entered.
            qzPrintf("qzStateMachine::Enter(ERROR) : state %d keeps changing on entry; it stays\n",
                     m_current);
            m_changePending = false;
            break;
        }
        ApplyChange();
        if (m_current == state) break;
    }
}
