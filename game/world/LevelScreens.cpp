#include "game/world/LevelScreens.h"

// Defined beside their declaration: the screens of every layer above read them.
uint8_t GamePaused = 0;
uint8_t PauseMenuChoice = 0;
uint8_t PreviousPauseMenuChoice = 0;
