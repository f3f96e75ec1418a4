/*
 * Passes the group's install call on to Chest, which registers its class.
 */
#include "game/level/Chests.h"

#include "game/level/Chest.h"

void Chests::Install() {
    Chest::Install();
}
