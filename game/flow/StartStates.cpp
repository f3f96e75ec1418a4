#include "game/flow/StartStates.h"

#include "engine/core/qzLog.h"
#include "engine/state/qzStateManager.h"

void StartStates::Update(float step) {
    // Only a state that has been created counts: during a switch the old one may still be live.
    if (qzStateManager::Countdown() != 0 || qzStateManager::LiveStateCount() == 0) return;
    const int32_t current = qzStateManager::CurrentState();
    const qzStateRecord record = qzStateManager::GetStateRecord(current);
    if (current != m_loggedState) {
        m_loggedState = current;
        qzPrintf("StartStates: state %d \"%s\" (kind %u) runs\n", current, record.name ? record.name : "",
                 unsigned(record.kind));
    }
    if (record.kind != kStateKind_Blank || m_leftLogo) return;
    m_logoTime += step;
    // Summed frame steps fall a hair short of whole seconds.
    if (m_logoTime < kLogoSeconds - 0.001f) return;
    const int32_t next = qzStateManager::FindState(kStateAfterLogo);
    if (next < 0) {
        qzPrintf("StartStates: the state table has no \"%s\"; the logo stays\n", kStateAfterLogo);
        m_leftLogo = true;
        return;
    }
    // Refused only while another switch runs: then the next frame asks again.
    if (qzStateManager::RequestState(next)) {
        m_leftLogo = true;
        qzPrintf("StartStates: the logo has shown for %.1f s, on to \"%s\"\n", double(m_logoTime),
                 kStateAfterLogo);
    }
}

StartStates& StartStates::Instance() {
    static StartStates states;
    return states;
}
