// The program's entry: start-up, the application with its window and engine threads, the game's
// callbacks, and the restart after a quit that asks for one.
#include "engine/app/CrashReportSetup.h"
#include "engine/app/EngineSettings.h"
#include "engine/app/qzApplication.h"
#include "engine/app/qzEngine.h"
#include "engine/app/qzPlatform.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzLog.h"
#include "game/flow/GameInstallation.h"
#include "sys/os/os.h"

// The analytics property this build reports to; a build may set its own.
#ifndef QZ_TRACKING_ID
#define QZ_TRACKING_ID "UA-31415926-1"
#endif

namespace {

constexpr const char* kApplicationName = "tavinka-gg";
constexpr const char* kTrackingId = QZ_TRACKING_ID;

// Before main: the crash-report library, when the system has one, learns who we are.
const CrashReportSetup g_crashReportSetup;

} // namespace

int main(int argc, char** argv) {
    InstallGame();
    // From the start: a quit signal that arrives during start-up is kept until the window is up.
    if (!WatchQuitSignals()) qzPrintf("main: SIGINT and SIGTERM end the program without its shutdown\n");
    if (!PlatformInit(argc, argv)) {
        StopWatchingQuitSignals();
        return 1;
    }

    auto* application = new qzApplication();
    EngineSettings::SetText(EngineSettings::kTrackingId, kTrackingId);
    EngineSettings::SetText(EngineSettings::kApplicationName, kApplicationName);

    InstallGameCallbacks(*qzEngine::Instance());

    CreateGameAllocators();
    EngineSettings::SetInt(EngineSettings::kGameSetting, 6);

    const bool ran = application->Run();
    delete application;
    // BSD sockets need no clean-up.

    RelaunchIfRequested(sys::ExecutablePath());
    StopWatchingQuitSignals();
    return ran ? 0 : 1;
}
