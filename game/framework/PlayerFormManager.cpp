/*
 * Tracks the player's form, place and control for the level. The forms and the control byte are
 * also globals, and a new manager starts in the global target form. StartTransformation only notes
 * the wanted form; the next Update switches the entity type and the live form.
 */
#include "game/framework/PlayerFormManager.h"

uint8_t PlayerTargetForm = 0;
// The live form starts as the target form.
uint8_t PlayerLiveForm = PlayerTargetForm;
uint8_t PlayerControlByte = 1;

namespace {
uint32_t TypeOfForm(uint8_t form) {
    // Masking to two bits keeps the type in 7..10; form 2 gives 9.
    return PlayerFormEntity::kTypeHuman + (form & 3);
}
} // namespace

PlayerFormManager::PlayerFormManager(void* environment, uint8_t playfieldLayer, int32_t x, int32_t y)
    : m_environment(environment) {
    m_form.objectType = TypeOfForm(PlayerTargetForm);
    m_form.layer = playfieldLayer;
    m_form.x = x;
    m_form.y = y;
    PlayerLiveForm = PlayerTargetForm;
}

void PlayerFormManager::Update() {
    ++updates;
    // A transformation takes effect at the next frame.
    if (transformationRunning) {
        m_form.objectType = TypeOfForm(targetForm);
        PlayerLiveForm = targetForm;
        transformationRunning = 0;
    }
}

void PlayerFormManager::BeginRoomTransition() {
    m_form.state = kStateRoomTransition;
    // Bit 1 follows the manager's own facing, and the other bits stay.
    m_form.facing = facing ? uint8_t(m_form.facing | 2) : uint8_t(m_form.facing & ~2);
}

void PlayerFormManager::PlacePlayer(int32_t x, int32_t y) {
    m_form.x = x;
    m_form.y = y;
    m_form.state = 0;
}

void PlayerFormManager::StartDeath(bool respawn) {
    deathStarted = 1;
    respawnOnDeath = respawn ? 1 : 0;
}

bool PlayerFormManager::StartTransformation(uint8_t form) {
    if (transformationRunning || form > 3) return false;
    transformationRunning = 1;
    targetForm = form;
    // Set at once, so a manager made before the next Update already starts in the new form.
    PlayerTargetForm = form;
    return true;
}

bool PlayerFormManager::IsControlEnabled() const {
    // The monkey and the elephant report enabled even after SetControlEnabled(false).
    const bool hasFlag = m_form.objectType == PlayerFormEntity::kTypeHuman ||
                         m_form.objectType == PlayerFormEntity::kTypeMermaid;
    return !hasFlag || m_form.controlByte != 0;
}

void PlayerFormManager::SetControlEnabled(bool enabled) {
    PlayerControlByte = enabled ? 1 : 0;
    m_form.controlByte = PlayerControlByte;
}
