#include "game/player/PlayerForms.h"

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/player/HumanManagerHost.h"
#include "game/player/PlayerHumanForm.h"
#include "game/progress/GameData.h"

namespace {

PlayerHumanForm* Human(GameEntity& form) {
    return form.objectType == PlayerHumanForm::kObjectType ? static_cast<PlayerHumanForm*>(&form) : nullptr;
}
const PlayerHumanForm* Human(const GameEntity& form) {
    return form.objectType == PlayerHumanForm::kObjectType ? static_cast<const PlayerHumanForm*>(&form)
                                                           : nullptr;
}

uint32_t SlotWord(size_t offset, size_t stride, size_t bytes) {
    const GameData& data = GameData::Get();
    const uint8_t* p = data.Block() + offset + stride * data.CurrentSlot();
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

PlayerForms g_forms;

} // namespace

GameEntity* PlayerForms::Create(PlayerFormManager& manager, uint8_t form) {
    if (form != 0) return PlayerFormFactory::Create(manager, form);
    PlayerHumanSetup setup;
    setup.costume = manager.costume;
    setup.alwaysRun = (SlotWord(GameData::kGemWordOffset, 2, 2) & SlotBits::kAlwaysRun) ? 1 : 0;
    setup.position = FixedVec2{manager.storedX, manager.storedY};
    setup.health = PlayerSharedHealth;
    setup.maxHealth = manager.maxHealth;
    setup.squeezed = &manager.squeezed;
    auto* human = new PlayerHumanForm(manager.host->Environment(), manager.layer, setup);
    human->selectedItem = manager.selectedItem;
    human->ownedHost = std::make_unique<HumanManagerHost>(manager);
    human->host = human->ownedHost.get();
    // Her spells answer to the host: only now can a saved pike ball come back.
    human->RestoreSpells();
    return human;
}

void PlayerForms::EnterStartState(PlayerFormManager& manager, GameEntity& form) {
    if (PlayerHumanForm* human = Human(form)) {
        human->EnterStartState(manager.host->RoomEdgeAt(form.position));
        return;
    }
    PlayerFormFactory::EnterStartState(manager, form);
}

bool PlayerForms::IsControlEnabled(const GameEntity& form) const {
    if (const PlayerHumanForm* human = Human(form)) return human->controlEnabled != 0;
    return PlayerFormFactory::IsControlEnabled(form);
}

void PlayerForms::SetControlEnabled(GameEntity& form, bool enabled) {
    if (PlayerHumanForm* human = Human(form)) {
        human->SetControlEnabled(enabled);
        return;
    }
    PlayerFormFactory::SetControlEnabled(form, enabled);
}

uint8_t PlayerForms::Costume(const GameEntity& form) const {
    if (const PlayerHumanForm* human = Human(form)) return human->costume;
    return 0;
}

void PlayerForms::SetCostume(GameEntity& form, uint8_t costume) {
    // Her sheet follows at the costume swap; here she only wears the choice.
    if (PlayerHumanForm* human = Human(form)) human->costume = costume ? 1 : 0;
}

void PlayerForms::SetSelectedItem(GameEntity& form, uint8_t item) {
    if (PlayerHumanForm* human = Human(form)) human->selectedItem = item;
}

bool PlayerForms::WalkIntoDoor(GameEntity& form, uint32_t door) {
    PlayerHumanForm* human = Human(form);
    if (!human) return false;
    // Her walk-in state takes the door when it ends.
    human->doorIndex = int16_t(door);
    return true;
}

void PlayerForms::OnLayerChanged(GameEntity& form, EntityLayer* from, EntityLayer* to) {
    (void)from;
    if (PlayerHumanForm* human = Human(form)) human->MoveSpellsToLayer(to);
}

void PlayerForms::Install() {
    PlayerFormManager::InstallFactory(&g_forms);
}
