#include "game/flow/GameInstallation.h"

#include <cstdio>

#include "engine/app/qzEngine.h"
#include "engine/app/qzGameCallbacks.h"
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
#include "game/ui/EndingPage.h"
#include "game/ui/MenuScreens.h"
#include "game/ui/SettingsScreens.h"
#include "game/ui/TitleScreen.h"

namespace {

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

void InstallGame() {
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
}

void InstallGameCallbacks(qzEngine& engine) {
    engine.init = &GameInit;
    engine.frame = &RunGameFrame;
    engine.shutdown = &ShutdownGame;
    engine.SetFixedStep(true, 1.0f / 60.0f);
}
