// What the menu screens read of player 0 each frame: the actions pressed and held, and the frame time.
// Engine thread only.
#pragma once

#include "game/world/GameTick.h"

// This frame's actions: the tick's installed input source when there is one, else the input map
// (none: nothing pressed).
ButtonInput ReadPlayerActions();
// The engine's last frame time in seconds; a 60th of a second while no engine runs.
float MenuFrameSeconds();
