// A level world: owns the level environment and the screens over it, and decides each tick whether
// the level runs or a pause screen is open.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/EnvBase.h"
#include "game/world/LevelScreens.h"
#include "game/world/ScriptManager.h"

class WorldBase {
public:
    WorldBase();
    virtual ~WorldBase();
    WorldBase(const WorldBase&) = delete;
    WorldBase& operator=(const WorldBase&) = delete;

    // Once per tick: runs the world unless the game is suspended or unfocused, draws it always, then
    // steps the state switch.
    virtual void Update();
    virtual void UpdateWorld();
    virtual void DrawWorld();

    std::unique_ptr<EnvBase> env;
    Subscreen subscreen;
    PauseMenu pauseMenu;
    LevelWorldFlags flags; // frozen and pause mode, read by the level
    uint8_t startPlayfield = 0;
    uint32_t frameCount = 0;
    std::unique_ptr<ScriptManager> scripts;
};
