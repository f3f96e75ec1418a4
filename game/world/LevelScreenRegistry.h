// Makers of a level's drawn screens, installed by the interface code above the world. Without a maker
// the level keeps the stand-in alone (it counts the calls and draws nothing).
#pragma once

#include <memory>

#include "game/world/LevelScreens.h"

class EnvBase;

struct LevelScreenRegistry {
    using TopHudMaker = std::unique_ptr<TopHudView> (*)(EnvBase& level);
    using LetterboxMaker = std::unique_ptr<LetterboxView> (*)(EnvBase& level);

    TopHudMaker topHud = nullptr;
    LetterboxMaker letterbox = nullptr;

    static LevelScreenRegistry& Get() {
        static LevelScreenRegistry registry;
        return registry;
    }
};
