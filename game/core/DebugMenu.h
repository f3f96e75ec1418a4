// Stand-in for the developer menu until the menus are built: it counts its updates and draws nothing.
#pragma once

#include <cstdint>

#include "game/core/GameStateObject.h"

class DebugMenu : public GameStateObject {
public:
    DebugMenu() = default;
    bool Update() override {
        ++m_updates;
        return true;
    }
    uint32_t Updates() const { return m_updates; }

    // The menu's label of a state, as the state switch logs it.
    static const char* StateLabel(int32_t state);

private:
    uint32_t m_updates = 0;
};
