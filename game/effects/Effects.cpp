#include "game/effects/Effects.h"

void Effects::Install() {
    // Entity sparks.
    // Form manager.
    // Factory classes.
}

void Effects::Uninstall() {
    // Entity sparks.
    // Form manager.
    // Factory classes.
}
