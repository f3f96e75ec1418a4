/*
 * Builds the heroine's forms for the form manager and passes the manager's requests on to
 * whichever form is active. Install registers one shared factory; Create then fills a setup from
 * the manager and the save slot, constructs the chosen form and gives it a host that leads back to
 * the manager. Later calls receive a plain GameEntity and find its class by objectType. A request
 * that a form has no use for is ignored or gets a neutral answer, while start state and control
 * fall back to the base factory for entities of other classes.
 */
#include "game/player/PlayerForms.h"

#include <memory>
#include <type_traits>

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/player/HumanManagerHost.h"
#include "game/player/PlayerElephantForm.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/PlayerMermaidForm.h"
#include "game/player/PlayerMonkeyForm.h"
#include "game/progress/GameData.h"
#include "game/world/PlayerFormTables.h"

namespace {

// The static_cast rests on the objectType test alone, so no other class may use the human form's
// kObjectType.
PlayerHumanForm* Human(GameEntity& form) {
    return form.objectType == PlayerHumanForm::kObjectType ? static_cast<PlayerHumanForm*>(&form) : nullptr;
}
const PlayerHumanForm* Human(const GameEntity& form) {
    return form.objectType == PlayerHumanForm::kObjectType ? static_cast<const PlayerHumanForm*>(&form)
                                                           : nullptr;
}

// Reads a little-endian value of up to four bytes from the current slot's entry, where entries lie
// stride bytes apart. Going byte by byte works at odd offsets and on any byte order: the bytes
// 0x34, 0x12 give 0x1234.
uint32_t SlotWord(size_t offset, size_t stride, size_t bytes) {
    const GameData& data = GameData::Get();
    const uint8_t* p = data.Block() + offset + stride * data.CurrentSlot();
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// A form of the given class, or none.
template <class Form, class Entity> Form* As(Entity& form) {
    return form.objectType == std::remove_const_t<Form>::kObjectType ? static_cast<Form*>(&form) : nullptr;
}

// The form answers its states' questions through the manager that owns it.
template <class Form> Form* WithHost(Form* built, PlayerFormManager& manager) {
    // The form owns its host, and host is only a plain pointer to it, so replacing ownedHost means
    // setting host again. It is attached after the constructor, which therefore runs with host
    // still null.
    built->ownedHost = std::make_unique<HumanManagerHost>(manager);
    built->host = built->ownedHost.get();
    return built;
}

// InstallFactory is given this object's address, so it has static storage instead of living inside
// Install.
PlayerForms g_forms;

} // namespace

GameEntity* PlayerForms::Create(PlayerFormManager& manager, uint8_t form) {
    PlayerHumanSetup setup;
    setup.costume = manager.costume;
    setup.alwaysRun = (SlotWord(GameData::kGemWordOffset, 2, 2) & SlotBits::kAlwaysRun) ? 1 : 0;
    setup.position = FixedVec2{manager.storedX, manager.storedY};
    setup.health = PlayerSharedHealth;
    setup.maxHealth = manager.maxHealth;
    // Passed by address, unlike the values above, so the setup refers to the manager's own field
    // and the manager has to outlive any use of it.
    setup.squeezed = &manager.squeezed;
    EntityEnvironment* environment = manager.host->Environment();
    // Only the low two bits choose the form, so 5 selects the same one as 1. The human form is the
    // default because it needs more steps after construction than the other three.
    switch (form & 3) {
    case kForm_Monkey:
        return WithHost(new PlayerMonkeyForm(environment, manager.layer, setup), manager);
    case kForm_Elephant:
        return WithHost(new PlayerElephantForm(environment, manager.layer, setup), manager);
    case kForm_Mermaid:
        return WithHost(new PlayerMermaidForm(environment, manager.layer, setup), manager);
    default:
        break;
    }
    auto* human = WithHost(new PlayerHumanForm(environment, manager.layer, setup), manager);
    if (human->costume != setup.costume) {
        // She could not put the chosen costume on: the choice and the slot say what she wears.
        manager.costume = human->costume;
        human->host->SetSlotCostume(human->costume);
    }
    human->selectedItem = manager.selectedItem;
    // Her saved pike ball needs the host to cast again.
    human->RestoreSpells();
    return human;
}

void PlayerForms::EnterStartState(PlayerFormManager& manager, GameEntity& form) {
    // The edge is looked up at the form's present position, so she has to be placed before this
    // call.
    const uint8_t edge = manager.host->RoomEdgeAt(form.position);
    if (PlayerHumanForm* human = Human(form))
        human->EnterStartState(edge);
    else if (auto* monkey = As<PlayerMonkeyForm>(form))
        monkey->EnterStartState(edge);
    else if (auto* elephant = As<PlayerElephantForm>(form))
        elephant->EnterStartState(edge);
    else if (auto* mermaid = As<PlayerMermaidForm>(form))
        mermaid->EnterStartState(edge);
    else
        PlayerFormFactory::EnterStartState(manager, form);
}

bool PlayerForms::IsControlEnabled(const GameEntity& form) const {
    if (const PlayerHumanForm* human = Human(form)) return human->controlEnabled != 0;
    if (const auto* mermaid = As<const PlayerMermaidForm>(form)) return mermaid->controlEnabled != 0;
    // The monkey and the elephant have no control byte: always on.
    if (As<const PlayerMonkeyForm>(form) || As<const PlayerElephantForm>(form)) return true;
    return PlayerFormFactory::IsControlEnabled(form);
}

// The monkey and the elephant drop the request, in step with IsControlEnabled, which reports them
// as always on.
void PlayerForms::SetControlEnabled(GameEntity& form, bool enabled) {
    if (PlayerHumanForm* human = Human(form))
        human->SetControlEnabled(enabled);
    else if (auto* mermaid = As<PlayerMermaidForm>(form))
        mermaid->SetControlEnabled(enabled);
    else if (!As<PlayerMonkeyForm>(form) && !As<PlayerElephantForm>(form))
        PlayerFormFactory::SetControlEnabled(form, enabled);
}

uint8_t PlayerForms::Costume(const GameEntity& form) const {
    if (const PlayerHumanForm* human = Human(form)) return human->costume;
    return 0;
}

// Any nonzero costume counts as 1. A form other than the human one has nothing to change and
// reports success.
bool PlayerForms::SetCostume(GameEntity& form, uint8_t costume) {
    // The swap: her palette and sheet, the slot's costume word and its analytics event.
    PlayerHumanForm* human = Human(form);
    return !human || human->SetCostume(costume ? 1 : 0);
}

bool PlayerForms::CanWearCostume(uint8_t costume) const {
    return PlayerHumanForm::CanWear(costume ? 1 : 0);
}

void PlayerForms::SetSelectedItem(GameEntity& form, uint8_t item) {
    if (PlayerHumanForm* human = Human(form)) human->selectedItem = item;
}

void PlayerForms::StopSpells(GameEntity& form) {
    if (PlayerHumanForm* human = Human(form)) human->StopSpells();
}

// The return value tells the caller whether the form took the door: only the human form does, and
// the door index is narrowed to 16 bits for her.
bool PlayerForms::WalkIntoDoor(GameEntity& form, uint32_t door) {
    PlayerHumanForm* human = Human(form);
    if (!human) return false;
    // Her walk-in state takes the door when it ends.
    human->doorIndex = int16_t(door);
    return true;
}

// Only the human form has spells to carry over, and they need just the new layer.
void PlayerForms::OnLayerChanged(GameEntity& form, EntityLayer* from, EntityLayer* to) {
    (void)from;
    if (PlayerHumanForm* human = Human(form)) human->MoveSpellsToLayer(to);
}

void PlayerForms::OnChargeBlocked(GameEntity& form) {
    if (PlayerElephantForm* elephant = As<PlayerElephantForm>(form)) elephant->OnChargeBlocked();
}

void PlayerForms::Install() {
    PlayerFormManager::InstallFactory(&g_forms);
}
