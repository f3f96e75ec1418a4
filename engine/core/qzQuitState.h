// The quit bookkeeping shared by the first thread, the launcher and whoever asks to quit.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

struct qzQuitState {
    uint8_t launcherRunning = 0;
    uint8_t shutdownRunning = 0;
    uint8_t restart = 0;
    // The engine thread's id while it runs (quit requests made there go through the window).
    uint32_t engineThreadId = 0xFFFFFFFFu;
    sys::Semaphore quitSemaphore{0, 100000};
};

// The process's one record, among the core's globals.
qzQuitState& QuitState();
