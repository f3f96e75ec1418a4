// Makers of a level's drawn screens, installed by the interface code above the world. Without a maker
// the level keeps the stand-in alone (it counts the calls and draws nothing).
#pragma once

#include <memory>

#include "game/world/LevelScreens.h"

class EnvBase;

struct LevelScreenRegistry {
    using TopHudMaker = std::unique_ptr<TopHudView> (*)(EnvBase& level);
    using LetterboxMaker = std::unique_ptr<LetterboxView> (*)(EnvBase& level);
    // The world's own stand-ins, whose flags the views keep up to date.
    using SubscreenMaker = std::unique_ptr<SubscreenView> (*)(EnvBase& level, Subscreen& owner);
    using PauseMenuMaker = std::unique_ptr<PauseMenuView> (*)(EnvBase& level, PauseMenu& owner);

    TopHudMaker topHud = nullptr;
    LetterboxMaker letterbox = nullptr;
    SubscreenMaker subscreen = nullptr;
    PauseMenuMaker pauseMenu = nullptr;

    static LevelScreenRegistry& Get() {
        static LevelScreenRegistry registry;
        return registry;
    }
};
