// The game loop as the level tests drive it: the window focused, no suspend flag, a fresh tick on a
// fake input source with no input map, and an empty state stack and fade; and the same cleared again
// when the test ends.
#pragma once

#include "engine/core/qzEngineServices.h"
#include "engine/platform/GameSuspend.h"
#include "game/gfx/ScreenFade.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace qzTest {

// The buttons the fake input source hands the tick each frame; a test sets them before it ticks.
inline ButtonInput& FakeButtons() {
    static ButtonInput input;
    return input;
}

inline bool FakeButtonSource(ButtonInput& out) {
    out = FakeButtons();
    return true;
}

inline void StartGameLoop(GameTick::InputSource source = &FakeButtonSource) {
    FakeButtons() = {};
    SetWindowHasFocus(true);
    ClearEngineSuspendFlags();
    GameTick::Get().Reset();
    GameTick::Get().SetInputMap(nullptr);
    GameTick::Get().SetInputSource(source);
    GameStateStack::Get().Reset();
    ScreenFade::Get().Reset();
}

inline void StopGameLoop() {
    GameTick::Get().SetInputSource(nullptr);
    GameTick::Get().Reset();
    GameStateStack::Get().Reset();
    ScreenFade::Get().Reset();
}

} // namespace qzTest
