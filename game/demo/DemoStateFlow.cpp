#include "game/demo/DemoStateFlow.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzWorld.h"
#include "engine/state/qzStateManager.h"
#include "game/core/GameSoundPlayer.h"
#include "game/demo/DemoBackdrop.h"
#include "game/flow/TestWorld.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/world/GameTick.h"

namespace {

void AttachBloomPulse(qzWorld* world) {
    qzScriptedComponentRecord record = {};
    record.header.classId = qzClassId::qzScriptedComponent;
    std::strncpy(reinterpret_cast<char*>(record.scriptData), DemoStateFlow::kBloomPulseScript,
                 sizeof(record.scriptData) - 1);
    if (world && qzCreateObject(qzClassId::qzScriptedComponent, world, &record))
        qzPrintf("DemoStateFlow: \"%s\" pulses its bloom from \"%s\"\n", DemoStateFlow::kGameState,
                 DemoStateFlow::kBloomPulseScript);
    else
        qzPrintf("DemoStateFlow(ERROR) : no scripted component for \"%s\"\n",
                 DemoStateFlow::kBloomPulseScript);
}

// The main state makes the game's sound player; a world without one gets one here.
void StartMusic(qzWorld* world) {
    if (!world) return;
    if (!GameSoundPlayer::Current()) world->AddChild(new GameSoundPlayer());
    PlayMusic(DemoStateFlow::kMusic);
}

bool NoButtons(ButtonInput&) {
    return false;
}

} // namespace

void DemoStateFlow::UpdateQuitInLevel() {
    GameTick& tick = GameTick::Get();
    if (m_buttonsHeld && !m_quitBox.IsAsking()) {
        tick.SetInputSource(m_heldSource);
        m_buttonsHeld = false;
    }
    auto* level = dynamic_cast<WorldStateWrapper*>(tick.current.get());
    if (!level) {
        m_inLevel = false;
        return;
    }
    if (!m_inLevel) {
        m_inLevel = true;
        qzPrintf("DemoStateFlow: the level runs; Escape asks whether to quit\n");
    }
    if (m_quitBox.IsAsking() && !m_buttonsHeld) {
        m_quitBox.Close();
    } else if (!m_quitBox.IsAsking() && (tick.newlyPressed & kButton_Cancel)) {
        m_quitBox.Close();
        if (m_quitBox.Open()) {
            // The level took the same Escape as a pause request: the question replaces it, so that
            // "no" gives back the running level.
            level->World().toggleRequested = 0;
            m_heldSource = tick.GetInputSource();
            tick.SetInputSource(&NoButtons);
            m_buttonsHeld = true;
        }
    }
}

void DemoStateFlow::Shutdown() {
    m_quitBox.Close();
    if (m_buttonsHeld) GameTick::Get().SetInputSource(m_heldSource);
    m_buttonsHeld = false;
}

void DemoStateFlow::Update(float step) {
    m_quitBox.Update(step);
    UpdateQuitInLevel();
    // While the main state runs, its game tick follows the focus.
    if (!TestWorld::Current()) UpdateSoundFocus();
    // Only a state that has been created counts: during a switch the old one may still be live.
    if (qzStateManager::Countdown() != 0 || qzStateManager::LiveStateCount() == 0) return;
    const int32_t current = qzStateManager::CurrentState();
    const qzStateRecord record = qzStateManager::GetStateRecord(current);
    if (current != m_loggedState) {
        m_loggedState = current;
        qzPrintf("DemoStateFlow: state %d \"%s\" (kind %u) runs\n", current, record.name ? record.name : "",
                 unsigned(record.kind));
        if (record.kind == kStateKind_Test && record.name && std::strcmp(record.name, kGameState) == 0) {
            // The main state draws the handheld game: the logo screen's scene would go on under it,
            // seen small through the game's view.
            DemoBackdrop::Uninstall();
            AttachBloomPulse(qzStateManager::LiveState(0));
            // No question here: the title asks its own, and the message boxes share one answer word,
            // which a second open box would take first.
            StartMusic(qzStateManager::LiveState(0));
        }
    }
    if (record.kind != kStateKind_Blank || m_leftLogo) return;
    m_logoTime += step;
    // Summed frame steps fall a hair short of whole seconds.
    if (m_logoTime < kLogoSeconds - 0.001f) return;
    const int32_t next = qzStateManager::FindState(kStateAfterLogo);
    if (next < 0) {
        qzPrintf("DemoStateFlow: the state table has no \"%s\"; the logo stays\n", kStateAfterLogo);
        m_leftLogo = true;
        return;
    }
    // Refused only while another switch runs: then the next frame asks again.
    if (qzStateManager::RequestState(next)) {
        m_leftLogo = true;
        qzPrintf("DemoStateFlow: the logo has shown for %.1f s, on to \"%s\"\n", double(m_logoTime),
                 kStateAfterLogo);
    }
}

DemoStateFlow& DemoStateFlow::Instance() {
    static DemoStateFlow flow;
    return flow;
}
