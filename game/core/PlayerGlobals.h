// Player values that outlive the level environment between rooms and levels. The form numbers and the
// control byte are declared with the form manager.
#pragma once

#include <cstdint>

// The heroine's health, mirrored from the save slot every frame; a new form entity starts with it.
extern uint16_t PlayerSharedHealth;
// The state code the next human form built reads to choose its start state; the menus clear it.
extern uint8_t PlayerEntryCode;
// Set whenever a potion or vial drink starts; the boss that watches for it clears it.
extern uint8_t BossFightRecoveryItemUsed;
