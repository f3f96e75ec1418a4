/*
 * Brings up the profile, polls the game's hook and requests the start state, moving on by at most
 * one phase per UpdateState call, with m_phase keeping the place between frames.
 */
#include "engine/state/qzProfileActivationState.h"

#include "engine/platform/qzProfile.h"
#include "engine/state/qzStateManager.h"

namespace {

qzProfileActivationState::ProfileHook g_profileHook = nullptr;
int32_t g_startAfterDevInit = -1;

} // namespace

void qzProfileActivationState::SetProfileHook(ProfileHook hook) {
    g_profileHook = hook;
}

qzProfileActivationState::ProfileHook qzProfileActivationState::GetProfileHook() {
    return g_profileHook;
}

void qzProfileActivationState::UpdateState() {
    qzWorld::UpdateState();
    switch (m_phase) {
    case kPhase_Activating: {
        // Without a profile there is nothing to bring up.
        if (qzProfile* profile = qzProfileManager::Profile()) {
            if (!profile->active) {
                // Activation is only started here; ready is first read on the next update, and the
                // phase holds until it is set.
                profile->SetActive(true);
                return;
            }
            if (!profile->ready) return;
        }
        m_phase = kPhase_GameHook;
        // The answer to this first call is ignored; the first call with 0 comes a frame later.
        if (g_profileHook) g_profileHook(1);
        break;
    }
    case kPhase_GameHook:
        // A hook that is absent counts as finished, so the phase passes.
        if (!g_profileHook || g_profileHook(0)) m_phase = kPhase_WaitForTransition;
        break;
    case kPhase_WaitForTransition:
        // A request while a switch runs would be ignored and never made again.
        if (qzStateManager::IsSwitching()) return;
        qzStateManager::RequestState(StartStateAfterDevInit());
        m_phase = kPhase_Done;
        break;
    default:
        break;
    }
}

int32_t StartStateAfterDevInit() {
    return g_startAfterDevInit;
}

void SetStartStateAfterDevInit(int32_t index) {
    g_startAfterDevInit = index;
}
