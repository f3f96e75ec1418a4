// The wait state: passes on to the next state of the table (its record's argument word) once the game
// is not paused. It does no world update of its own.
#pragma once

#include <cstdint>

#include "engine/object/qzWorld.h"

class qzComponent;

class qzWaitState : public qzWorld {
    QZ_OBJECT_CLASS(qzWaitState, qzWorld, qzClassId::qzWaitState)

public:
    // Gives the fade-out, hold and fade-in of the switch the wait state asks for; none is installed by
    // default, and then the state manager's default fades are used.
    using FadeProvider = void (*)(qzComponent** fadeOut, qzComponent** hold, qzComponent** fadeIn);
    static void SetFadeProvider(FadeProvider provider);
    static FadeProvider GetFadeProvider();

    qzWaitState() = default;
    explicit qzWaitState(const uint8_t* stateData) : qzWorld(stateData) {}

    // Phase 0: once the game is not paused, phase 1. Phase 1: each frame the game is not paused, asks
    // for the next state (the manager ignores the requests while the switch runs, and refuses a next
    // state that leads back round wait states alone, so a table whose wait states loop stops here).
    void UpdateState() override;

    uint32_t Phase() const { return m_phase; }

private:
    uint32_t m_phase = 0;
};
