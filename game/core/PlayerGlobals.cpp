/*
 * Defines the three shared player values, which all start at zero.
 */
#include "game/core/PlayerGlobals.h"

uint16_t PlayerSharedHealth = 0;
uint8_t PlayerEntryCode = 0;
uint8_t BossFightRecoveryItemUsed = 0;
