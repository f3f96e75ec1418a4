// Stand-in for the title screen until the menus are built: after a newly pressed Interact button, or
// on its own after a while (so that the demo runs unattended), it starts save slot 0 the way the file
// select does, a new game going to the first level.
#pragma once

#include <cstdint>

#include "game/core/MenuEngine.h"
#include "game/progress/GameData.h"

class TitleStandIn : public MenuEngine {
public:
    static constexpr uint32_t kAutoStartTicks = 120;
    static constexpr uint8_t kFirstLevel = 212; // the first scene of the first level
    static constexpr uint8_t kFirstLevelState = 21;

    TitleStandIn() : MenuEngine(3) {}
    void Update() override;

    // Makes slot 0 current, a new file unless it is in use, marks it started and points it at the first
    // level's state; a slot that names no level starts at the first level's scene. The location the
    // level state is started with.
    static GameLocation StartSlot0();

    // Makes this the game tick's title screen.
    static void Install();

    bool Started() const { return m_started; }

private:
    uint32_t m_ticks = 0;
    bool m_started = false;
};
