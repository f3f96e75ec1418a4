// Stand-in for the developer menu until the menus are built: it counts its updates and draws nothing.
#pragma once

#include <cstdint>

#include "game/core/HandheldState.h"

class DebugMenu : public HandheldState {
public:
    DebugMenu() = default;
    void Update() override { ++m_updates; }
    uint32_t Updates() const { return m_updates; }

    // The menu's label of a state, as the state switch logs it.
    static const char* StateLabel(int32_t state);

private:
    uint32_t m_updates = 0;
};
