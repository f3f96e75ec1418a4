// Her cast (37), flamethrower (62) and drink (42 potion, 77 vial) states.
#include "game/player/PlayerHumanForm.h"

bool PlayerHumanForm::EnterSpellState() {
    return false;
}

bool PlayerHumanForm::RunSpellState() {
    return false;
}
