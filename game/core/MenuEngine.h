// Stand-in for the menu screens until they are built: it keeps its screen type, counts its updates
// and draws nothing.
#pragma once

#include <cstdint>

#include "game/core/HandheldState.h"

class MenuEngine : public HandheldState {
public:
    explicit MenuEngine(uint32_t screenType) : m_screenType(screenType) {}
    void Update() override { ++m_updates; }

    uint32_t ScreenType() const { return m_screenType; }
    uint32_t Updates() const { return m_updates; }

private:
    uint32_t m_screenType;
    uint32_t m_updates = 0;
};
