// The quit screen: lets pending profile jobs (a save being written) finish, for at most five seconds,
// then asks the program to quit. It does no world update of its own.
#pragma once

#include <cstdint>

#include "engine/object/qzWorld.h"

class qzQuitScreen : public qzWorld {
    QZ_OBJECT_CLASS(qzQuitScreen, qzWorld, qzClassId::qzQuitScreen)

public:
    // The longest wait for pending profile jobs.
    static constexpr double kMaxWaitSeconds = 5.0;

    // Both read the performance counter: the entry time.
    qzQuitScreen();
    explicit qzQuitScreen(const uint8_t* stateData);

    // Nothing once shutdown runs or quit has been asked for; else, when no profile job is pending or
    // the wait is over, logs "qzQuitScreen::Quit" and asks the program to quit (through the engine's
    // quit callback when there is an engine).
    void UpdateState() override;

    int64_t EntryTime() const { return m_entryTime; }
    bool QuitRequested() const { return m_quitRequested != 0; }

private:
    int64_t m_entryTime;
    uint8_t m_quitRequested = 0;
};
