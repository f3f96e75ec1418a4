#include "game/player/HumanManagerHost.h"

#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"
#include "game/effects/SavePointSparkles.h"

HumanManagerHost::HumanManagerHost(PlayerFormManager& manager) : m_manager(manager) {}

EnvBase* HumanManagerHost::Level() const {
    return dynamic_cast<EnvBase*>(m_manager.host);
}

uint8_t HumanManagerHost::MagicDrain() const {
    return m_manager.magicDrain;
}

uint8_t HumanManagerHost::FindHorizontalRoomEdge(const FixedVec2& at) {
    return m_manager.host ? m_manager.host->RoomEdgeAt(at) : kNoEdge;
}

void HumanManagerHost::ShowAreaTitle() {
    if (EnvBase* level = Level()) level->topHud.ShowAreaTitle();
}

void HumanManagerHost::SetWorldFrozen(bool frozen) {
    if (m_manager.host) m_manager.host->SetFrozen(frozen);
}

bool HumanManagerHost::UseDoor(int16_t index) {
    EnvBase* level = Level();
    if (!level || index < 0) return false;
    // The level checks the index against the playfield's door list.
    level->UseDoor(uint32_t(index), false, false);
    return true;
}

bool HumanManagerHost::DoorEnteredFromLeft() const {
    return m_manager.doorEnteredFromLeft != 0;
}

void HumanManagerHost::StartDeath(bool respawn) {
    m_manager.StartDeath(respawn);
}

void HumanManagerHost::StartTransformation(uint8_t form) {
    m_manager.StartTransformation(form);
}

void HumanManagerHost::RequestPlayfieldChange(bool next) {
    m_manager.RequestPlayfieldChange(next ? 1 : 0);
}

void HumanManagerHost::SpawnSavePointSparkles(const FixedVec2& at, uint16_t frames) {
    EntityEnvironment* environment = m_manager.host ? m_manager.host->Environment() : nullptr;
    if (!environment || !m_manager.layer) return;
    // The layer's effect list owns it; it ends itself once its sparkles have arrived.
    new SavePointSparkles(environment, m_manager.layer, at, frames);
}
