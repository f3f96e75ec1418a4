// The classes every level builds from its records and scripts, installed in one go: the shared effects
// and the factory's effect classes, the level objects, the enemies, the script machine with the scripted
// objects, the story people, the townsfolk, the dialogue, and the drawn HUD with its panels.
#pragma once

void InstallLevelClasses();
