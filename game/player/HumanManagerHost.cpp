/*
 * Answers the human form's questions from three sources: the form manager for magic, death and
 * transformation, the level behind the manager for camera, doors and the top HUD, and the global
 * GameData for drinks, costume and slot bits. Nothing is stored here beyond the manager reference,
 * so the level is looked up again at each call that needs it. Where the manager has no level,
 * those calls do nothing or return a neutral answer such as false or kNoEdge.
 */
#include "game/player/HumanManagerHost.h"

#include "engine/platform/AnalyticsQueue.h"
#include "game/core/GameBits.h"
#include "game/core/Wobble2D.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"
#include "game/world/PlayerFormManager.h"
#include "game/effects/SavePointSparkles.h"

HumanManagerHost::HumanManagerHost(PlayerFormManager& manager) : m_manager(manager) {}

// The dynamic_cast yields null both for a missing host and for a host that is not an EnvBase, so
// one null test in a caller covers both cases.
EnvBase* HumanManagerHost::Level() const {
    return dynamic_cast<EnvBase*>(m_manager.host);
}

uint8_t HumanManagerHost::MagicDrain() const {
    return m_manager.magicDrain;
}

void HumanManagerHost::SetMagicDrain(uint8_t framesPerPoint) {
    m_manager.SetMagicDrain(framesPerPoint);
}

uint16_t HumanManagerHost::Magic() const {
    return m_manager.magic;
}

void HumanManagerHost::SetMagic(uint16_t points) {
    m_manager.magic = points;
}

void HumanManagerHost::AddMagic(uint16_t points) {
    m_manager.AddMagic(points);
}

bool HumanManagerHost::WearsSummerCostume() const {
    return m_manager.WearsSummerCostume();
}

uint8_t HumanManagerHost::Potions() const {
    return GameData::Get().Potions();
}

uint8_t HumanManagerHost::Vials() const {
    return GameData::Get().Vials();
}

// Another kind, or a count already at zero, changes nothing; without the test before the
// subtraction, 0 - 1 would wrap to 255 in the uint8_t.
void HumanManagerHost::UseRecoveryItem(uint8_t kind) {
    GameData& data = GameData::Get();
    if (kind == 1 && data.Potions() > 0) data.SetPotions(uint8_t(data.Potions() - 1));
    if (kind == 2 && data.Vials() > 0) data.SetVials(uint8_t(data.Vials() - 1));
}

uint8_t HumanManagerHost::SavedPikeBallLevel() const {
    const GameData& data = GameData::Get();
    // One byte per slot, starting at kFormOffset. The mask drops the byte's other bits, which
    // PikeBall::SetLevel also leaves as they are.
    return data.Block()[GameData::kFormOffset + data.CurrentSlot()] & SlotBits::kPikeBallLevelMask;
}

uint8_t HumanManagerHost::FindHorizontalRoomEdge(const FixedVec2& at) {
    return m_manager.host ? m_manager.host->RoomEdgeAt(at) : kNoEdge;
}

void HumanManagerHost::ShowAreaTitle() {
    if (EnvBase* level = Level()) level->topHud.ShowAreaTitle();
}

void HumanManagerHost::ResetCameraFollow(Fixed speedGain) {
    EnvBase* level = Level();
    if (!level || !level->camera) return;
    LevelCamera& camera = *level->camera;
    // The old velocity and speed are cleared along with the flag, so no momentum from the last
    // move carries into the catch-up.
    camera.arrived = 0;
    camera.velocity = FixedVec2{};
    camera.speed = 0;
    camera.speedIncrement = speedGain;
}

void HumanManagerHost::InstallCameraShake(Wobble2D* shake) {
    EnvBase* level = Level();
    // Ownership leaves the caller on both branches, so the pointer must not be used after this
    // call.
    if (level && level->camera)
        level->camera->InstallShake(shake);
    else
        delete shake;
}

void HumanManagerHost::SetWorldFrozen(bool frozen) {
    if (m_manager.host) m_manager.host->SetFrozen(frozen);
}

bool HumanManagerHost::UseDoor(int16_t index) {
    EnvBase* level = Level();
    // The sign must be tested before the cast below: -1 as a uint32_t would become 4294967295.
    if (!level || index < 0) return false;
    // The level checks the index against the playfield's door list; a refused door sends her back out.
    return level->UseDoor(uint32_t(index), false, false);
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

bool HumanManagerHost::InUnderwaterZone() const {
    return m_manager.underwaterZone != 0;
}

uint8_t HumanManagerHost::FindVerticalRoomEdge(const FixedVec2& at) {
    EnvBase* level = Level();
    return level ? level->FindVerticalRoomEdge(at.x, at.y) : kNoEdge;
}

void HumanManagerHost::ClearMermaidRunMarker() {
    if (EnvBase* level = Level()) level->topHud.mermaidRun = 0;
}

void HumanManagerHost::SetConfirmByte(uint8_t scriptObjectId) {
    if (EnvBase* level = Level()) level->confirmBytes[scriptObjectId] = 1;
}

bool HumanManagerHost::TestList3Bit(uint32_t bit) const {
    // The range is tested before narrowing, because bit 256 would turn into 0 as a uint8_t and
    // test the wrong bit.
    return bit < 32 && GameData::Get().TestList3Bit(uint8_t(bit));
}

void HumanManagerHost::SetSlotCostume(uint8_t costume) {
    GameData::Get().SetCostumeWord(costume);
}

void HumanManagerHost::SendAnalytics(const char* category, const char* action, const char* label) {
    AnalyticsSendEvent(category, action, label, 0);
}
