// The program's entry: start-up, the application with its window and engine threads, the game's
// callbacks, and the restart after a quit that asks for one.
#include <cstdio>

#include "engine/app/CrashReportSetup.h"
#include "engine/app/EngineSettings.h"
#include "engine/app/qzApplication.h"
#include "engine/app/qzEngine.h"
#include "engine/app/qzGameCallbacks.h"
#include "engine/app/qzPlatform.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzLog.h"
#include "game/flow/GameStateFactory.h"
#include "game/flow/LevelClasses.h"
#include "game/flow/LevelProbe.h"
#include "game/flow/StartStates.h"
#include "game/flow/StateHash.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "game/player/PlayerForms.h"
#include "game/progress/SaveGame.h"
#include "game/ui/MenuScreens.h"
#include "game/ui/TitleScreen.h"
#include "game/ui/SettingsScreens.h"
#include "game/ui/EndingPage.h"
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

void PrintToStderr(const char* text) {
    std::fputs(text, stderr);
}

// The game moves on from the logo screen, which never leaves by itself.
void RunGameFrame() {
    GameFrame();
    const qzEngine* engine = qzEngine::Instance();
    StartStates::Instance().Update(engine ? engine->GetFrameStep() : 0.0f);
}
// The program ends: the drawn and pinned texture sets go while the device still takes releases.
void ShutdownGame() {
    TextureSetKeepAlive::ReleaseAll();
    GfxReleaseList::Get().Clear();
    GameShutdown();
}

} // namespace

int main(int argc, char** argv) {
    qzSetPrintHook(&PrintToStderr);
    // Installed before main already; the call keeps the game's factories in the program.
    InstallGameStateFactories();
    SaveGame::InstallHooks();
    // Every level's form manager builds the heroine's real forms.
    PlayerForms::Install();
    TitleScreen::Install();
    MenuScreens::InstallTitleFlow();
    SettingsScreens::Install();
    EndScreens::Install();
    InstallLevelClasses();
    // A scripted run's probe logs where the heroine and the camera are.
    LevelProbe::Install();
    StateHash::Install();
    // From the start: a quit signal that arrives during start-up is kept until the window is up.
    if (!WatchQuitSignals()) qzPrintf("main: SIGINT and SIGTERM end the program without its shutdown\n");
    if (!PlatformInit(argc, argv)) {
        StopWatchingQuitSignals();
        return 1;
    }

    auto* application = new qzApplication();
    EngineSettings::SetText(EngineSettings::kTrackingId, kTrackingId);
    EngineSettings::SetText(EngineSettings::kApplicationName, kApplicationName);

    qzEngine* engine = qzEngine::Instance();
    engine->init = &GameInit;
    engine->frame = &RunGameFrame;
    engine->shutdown = &ShutdownGame;
    engine->SetFixedStep(true, 1.0f / 60.0f);

    CreateGameAllocators();
    EngineSettings::SetInt(EngineSettings::kGameSetting, 6);

    const bool ran = application->Run();
    delete application;
    // BSD sockets need no clean-up.

    RelaunchIfRequested(sys::ExecutablePath());
    StopWatchingQuitSignals();
    return ran ? 0 : 1;
}
