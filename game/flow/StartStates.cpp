#include "game/flow/StartStates.h"

#include "engine/app/qzEngine.h"
#include "engine/core/qzLog.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzScriptedInput.h"
#include "engine/state/qzStateManager.h"
#include "game/flow/MovieWorld.h"
#include "game/ui/TitleScreen.h"

void StartStates::Update(float step, bool (*skipKey)()) {
    // Only a state that has been created counts: during a switch the old one may still be live.
    if (qzStateManager::Countdown() != 0 || qzStateManager::LiveStateCount() == 0) return;
    const int32_t current = qzStateManager::CurrentState();
    const qzStateRecord record = qzStateManager::GetStateRecord(current);
    if (current != m_loggedState) {
        m_loggedState = current;
        qzPrintf("StartStates: state %d \"%s\" (kind %u) runs\n", current, record.name ? record.name : "",
                 unsigned(record.kind));
        if (record.kind == kStateKind_Blank) qzScriptedInput::Get().Mark(kLogoMark);
        if (record.kind == kStateKind_Movie) qzScriptedInput::Get().Mark(kIntroMark);
    }
    if (record.kind == kStateKind_Movie) {
        // A refused request (another switch runs) is asked again next frame.
        m_introKey = m_introKey || (skipKey && skipKey());
        if (!m_introKey || m_leftIntro || qzStateManager::IsSwitching()) return;
        const int32_t next = qzStateManager::FindState(MovieWorld::kNextState);
        if (next >= 0 && qzStateManager::RequestState(next)) {
            m_leftIntro = true;
            qzPrintf("StartStates: a key ends the intro, on to \"%s\"\n", MovieWorld::kNextState);
        }
        return;
    }
    if (record.kind != kStateKind_Blank || m_leftLogo) return;
    m_logoTime += step;
    m_logoKey = m_logoKey || (skipKey && skipKey());
    // Summed frame steps fall a hair short of whole seconds.
    if (!m_logoKey && m_logoTime < kLogoSeconds - 0.001f) return;
    const int32_t next = qzStateManager::FindState(kStateAfterLogo);
    if (next < 0) {
        qzPrintf("StartStates: the state table has no \"%s\"; the logo stays\n", kStateAfterLogo);
        m_leftLogo = true;
        return;
    }
    // Refused only while another switch runs: then the next frame asks again.
    if (qzStateManager::RequestState(next)) {
        m_leftLogo = true;
        qzPrintf(m_logoKey ? "StartStates: a key ends the logo after %.1f s, on to \"%s\"\n"
                           : "StartStates: the logo has shown for %.1f s, on to \"%s\"\n",
                 double(m_logoTime), kStateAfterLogo);
    }
}

bool StartStates::SkipKeyPressed() {
    const qzEngine* engine = qzEngine::Instance();
    qzInputManager* input = engine ? engine->InputManager() : nullptr;
    if (!input) return false;
    const qzInputMap& map = input->Map(0);
    for (uint32_t key = 0; key < qzInputMap::kKeyCount; ++key)
        if (map.IsKeyDown(key) && TitleScreen::KeyStarts(key)) return true;
    return false;
}

StartStates& StartStates::Instance() {
    static StartStates states;
    return states;
}
