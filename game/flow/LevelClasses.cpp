#include "game/flow/LevelClasses.h"

#include "game/effects/Effects.h"
#include "game/bestiary/Enemies.h"
#include "game/level/LevelObjects.h"
#include "game/script/Dialogue.h"
#include "game/script/ScriptMachine.h"
#include "game/script/ScriptedObjects.h"
#include "game/script/StoryNpcs.h"
#include "game/script/Townsfolk.h"
#include "game/ui/Letterbox.h"

void InstallLevelClasses() {
    // The shared effects the world reaches through makers, and the factory's effect classes.
    Effects::Install();
    // The level objects the levels' records name.
    LevelObjects::Install();
    Enemies::Install();
    // Every level's world runs its scripts through the script machine.
    ScriptMachine::Install();
    ScriptedObjects::Install();
    StoryNpcs::Install();
    Townsfolk::Install();
    Dialogue::Install();
    hud::Install();
}
