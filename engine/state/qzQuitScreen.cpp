/*
 * Holds the program on a quit state until no profile job is pending or the time limit has passed,
 * then asks for the quit once.
 */
#include "engine/state/qzQuitScreen.h"

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzQuitState.h"
#include "engine/platform/ProfileJobQueue.h"
#include "sys/os/os.h"

qzQuitScreen::qzQuitScreen() : m_entryTime(sys::QueryPerformanceCounter()) {}

qzQuitScreen::qzQuitScreen(const uint8_t* stateData)
    : qzWorld(stateData), m_entryTime(sys::QueryPerformanceCounter()) {}

void qzQuitScreen::UpdateState() {
    if (sys::AtomicLoad(QuitState().shutdownRunning) || m_quitRequested) return;
    if (ProfileJobQueue::HasPending()) {
        // With a frequency of 10000000 and 50000000 ticks passed, waited is 5.0 and the wait ends.
        // A frequency of zero gives 0.0, so pending jobs are then waited for without limit.
        const int64_t frequency = sys::QueryPerformanceFrequency();
        const double waited =
            frequency > 0 ? double(sys::QueryPerformanceCounter() - m_entryTime) / double(frequency) : 0.0;
        if (waited < kMaxWaitSeconds) return;
    }
    qzPrintf("qzQuitScreen::Quit\n");
    // Asked once: the request takes a few frames to reach the shutdown.
    m_quitRequested = 1;
    qzEngineServices::RequestQuit();
}
