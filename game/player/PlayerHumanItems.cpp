// The selected item or spell: the use table, the crouched use, stopping spells, and the flame emitter
// and pike ball she carries.
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/EntityList2D.h"
#include "game/player/CrushPuff.h"
#include "game/player/FlamethrowerFlames.h"
#include "game/player/PikeBall.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/StormPuff.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint8_t kMaxPuffs = 3;
constexpr int32_t kSoundPuffLaunch = 173, kSoundPuffVoice = 193;
// Frames per magic point of the pike ball at levels 1, 2 and 3.
constexpr uint8_t kPikeBallDrain[] = {60, 30, 20};

// Files a spell into the layer's effect list. A layer without lists would delete what it is given: the
// spell then stays with her, unlisted.
void JoinEffects(EntityLayer* layer, Entity2D* spell) {
    if (layer && layer->GetObjectList()) layer->AppendEffect(spell);
}

} // namespace

uint16_t PlayerHumanForm::MagicCost(uint16_t points) const {
    return Host().WearsSummerCostume() ? uint16_t(points / 2) : points;
}

bool PlayerHumanForm::CanUseSelectedItem() {
    const uint16_t magic = Host().Magic();
    switch (selectedItem) {
    case 1:
    case 2:
    case 40:
    case 41:
        return true;
    case 4:
        return magic > 7;
    case 5:
        return magic >= 16;
    case 6:
        return flames && magic > 5;
    case 7:
    case 8:
    case 9:
        return pikeBall && magic > 0;
    case 10:
        return magic > 10 && puffCount < kMaxPuffs;
    case 11:
        return magic > 12 && puffCount < kMaxPuffs;
    case 12:
        return magic > 20 && puffCount < kMaxPuffs;
    default:
        return false;
    }
}

void PlayerHumanForm::UseSelectedItem() {
    if (!CanUseSelectedItem()) return;
    const uint8_t item = selectedItem;
    const bool grounded = ((tileContacts | solidContacts) & kContact_Bottom) != 0;
    switch (item) {
    case 1:
    case 40:
        if (grounded && Host().Potions() > 0) Go(42);
        break;
    case 2:
    case 41:
        if (grounded && Host().Vials() > 0) Go(77);
        break;
    case 4:
    case 5:
        castItem = item;
        Go(37);
        break;
    case 6:
        Go(62);
        break;
    case 7:
    case 8:
    case 9:
        pikeBall->SetLevel(true, uint8_t(item - 6));
        Host().SetMagicDrain(kPikeBallDrain[item - 7]);
        break;
    case 10:
    case 11:
    case 12: {
        // A puff lives in the enemy list; without one it would belong to nobody.
        if (!layer || !layer->GetList(kEntityList_Enemies)) return;
        const uint16_t cost = item == 10 ? 10 : item == 11 ? 12 : 20;
        ++puffCount;
        Host().SetMagic(uint16_t(Host().Magic() - MagicCost(cost)));
        PlaySoundEffect(kSoundPuffLaunch);
        PlaySoundEffect(kSoundPuffVoice);
        // The puff places itself and lowers the count when it ends.
        if (item == 10)
            new StormPuff(environment, layer);
        else
            new CrushPuff(environment, layer, item == 12);
        break;
    }
    default:
        break;
    }
}

void PlayerHumanForm::UseSelectedItemCrouched() {
    switch (selectedItem) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        break;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 40:
    case 41:
        // These stand her up: not under a ceiling.
        if (IsCeilingAbove()) return;
        break;
    default:
        return;
    }
    variant = 7;
    UseSelectedItem();
}

void PlayerHumanForm::StopSpells() {
    if (pikeBall) pikeBall->SetLevel(false, 1);
    if (flames) flames->SetSpawnRate(0);
    Host().SetMagicDrain(0);
}

void PlayerHumanForm::RestoreSpells() {
    const uint8_t level = Host().SavedPikeBallLevel();
    if (level < 1 || level > 3) return;
    selectedItem = uint8_t(level + 6);
    UseSelectedItem();
}

void PlayerHumanForm::CreateFlamethrower() {
    delete flames;
    flames = new FlamethrowerFlames(environment, layer);
    flames->SetUpSpray(position, FacingLeft());
    JoinEffects(layer, flames);
}

void PlayerHumanForm::CreatePikeBall() {
    pikeBall = new PikeBall(environment, layer);
    JoinEffects(layer, pikeBall);
}

void PlayerHumanForm::ReleaseSpells() {
    // Flames in the air burn out on their own; the emitter then goes by itself, or with its list.
    if (flames && flames->ownerList)
        flames->BurnOut();
    else
        delete flames;
    flames = nullptr;
    if (pikeBall && pikeBall->ownerList) pikeBall->ownerList->Remove(pikeBall);
    delete pikeBall;
    pikeBall = nullptr;
}

void PlayerHumanForm::UpdateFlamethrowerPosition() {
    if (!flames) return;
    if (flames->IsSpraying() && Host().Magic() == 0) flames->SetSpawnRate(0);
    flames->FollowHeroine(position, FacingLeft());
}

void PlayerHumanForm::MoveSpellsToLayer(EntityLayer* to) {
    if (pikeBall) pikeBall->MoveToLayer(to);
    if (flames) flames->MoveToLayer(to);
}
