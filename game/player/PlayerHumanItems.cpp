// The selected item or spell: the use table, the crouched use, stopping spells, and the flame emitter
// and pike ball she carries.
#include "game/player/FlamethrowerFlames.h"
#include "game/player/PikeBall.h"
#include "game/player/PlayerHumanForm.h"

uint16_t PlayerHumanForm::MagicCost(uint16_t points) const {
    return Host().WearsSummerCostume() ? uint16_t(points / 2) : points;
}

bool PlayerHumanForm::CanUseSelectedItem() {
    return false;
}

void PlayerHumanForm::UseSelectedItem() {}

void PlayerHumanForm::UseSelectedItemCrouched() {}

void PlayerHumanForm::StopSpells() {
    Host().SetMagicDrain(0);
}

void PlayerHumanForm::CreateFlamethrower() {}

void PlayerHumanForm::UpdateFlamethrowerPosition() {}

void PlayerHumanForm::MoveSpellsToLayer(EntityLayer* to) {
    (void)to;
}
