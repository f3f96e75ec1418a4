// What the level flow tests share: the buttons they press and the heroine's pixel and floor.
#pragma once

#include "engine/app/qzGameCallbacks.h"
#include "engine/core/qzLog.h"
#include "engine/input/qzScriptedInput.h"
#include "game/core/Fixed.h"
#include "game/effects/Effects.h"
#include "game/ui/MenuEngine.h"
#include "game/world/PlayerFormManager.h"
#include "tests/support/GameLoopHarness.h"
#include "tools/qzDemoLevel.h"

namespace flow_test {

// The fake input the tick reads; a test sets its buttons before it ticks.
inline ButtonInput& g_input = qzTest::FakeButtons();

constexpr Fixed kPx = kFixedOne;
// Her feet standing on the demo level's floor: the last sub-pixel of the row above it.
constexpr Fixed kFloorFeet = FixedFromInt(demo_level::kFloorRow * 16 - 1) | 0xFFF;

// Takes back what the program's installation (InstallGame) set that a later test of the same process
// would meet: the log's destination, the save hooks, the forms, the effects, the menu screens (a
// title a later world would open) and the scripted run's handlers. The level classes stay, as every
// installer's tests leave them.
inline void ForgetProgramInstallation() {
    for (uint32_t type = 0; type < 256; ++type) MenuEngine::RegisterScreen(uint8_t(type), nullptr);
    qzSetPrintHook(nullptr);
    SetGameSaveHooks(GameSaveHooks{});
    PlayerFormManager::InstallFactory(nullptr);
    Effects::Uninstall();
    qzScriptedInput::Get().probeHandler = nullptr;
    qzScriptedInput::Get().hashHandler = nullptr;
}

} // namespace flow_test
