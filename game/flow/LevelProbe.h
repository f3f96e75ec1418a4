// Scripted input's probe for runs of the real program: one log line with where the heroine and the
// level camera are, in whole pixels of the level, with the room, the fade, her state, the save slot's
// health, magic, her form, the selected item, the shots and effects on her layer, the slot's gems, the
// conversation's page state, the last conversation started and the scripts running.
#pragma once

#include <cstdint>

class EnvBase;
class ScriptManager;

class LevelProbe {
public:
    // Makes Log the scripted input's probe handler.
    static void Install();
    // The running level's line; a line saying there is none when no level runs.
    static void Log(uint32_t frame);
    // The level the game tick runs, or none.
    static EnvBase* CurrentLevel();
    // The scripts of that level's world, or none.
    static const ScriptManager* CurrentScripts();
};
