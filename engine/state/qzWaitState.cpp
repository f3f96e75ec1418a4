/*
 * Holds the wait state until the game is no longer suspended, then requests the state given by the
 * current record's argument, with fades from one provider that all instances share.
 */
#include "engine/state/qzWaitState.h"

#include "engine/platform/GameSuspend.h"
#include "engine/state/qzStateManager.h"

namespace {

qzWaitState::FadeProvider g_fadeProvider = nullptr;

} // namespace

void qzWaitState::SetFadeProvider(FadeProvider provider) {
    g_fadeProvider = provider;
}

qzWaitState::FadeProvider qzWaitState::GetFadeProvider() {
    return g_fadeProvider;
}

void qzWaitState::UpdateState() {
    if (m_phase == 0) {
        if (!IsGameSuspended()) m_phase = 1;
        // Returns even when the phase has just changed, so the request comes on the next update at
        // the earliest.
        return;
    }
    if (IsGameSuspended()) return;
    const int32_t next = int32_t(qzStateManager::GetStateRecord(qzStateManager::CurrentState()).argument);
    qzComponent* fadeOut = nullptr;
    qzComponent* hold = nullptr;
    qzComponent* fadeIn = nullptr;
    if (g_fadeProvider) g_fadeProvider(&fadeOut, &hold, &fadeIn);
    qzStateManager::RequestStateWithFades(next, fadeOut, hold, fadeIn);
}
