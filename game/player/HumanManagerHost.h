// The human form's host in a level: the form manager that owns her and the level environment behind
// it answer what her states ask.
#pragma once

#include "game/player/HumanFormHost.h"

// Forward declarations are enough, since the class holds a reference and returns a pointer; the
// .cpp includes the full types.
class EnvBase;
class PlayerFormManager;

// Holds no copies of magic, drinks or level state, so an answer is as current as the manager and
// GameData at the moment of the call.
class HumanManagerHost : public HumanFormHost {
public:
    // Only binds the reference and reads nothing from the manager yet.
    explicit HumanManagerHost(PlayerFormManager& manager);

    uint8_t MagicDrain() const override;
    void SetMagicDrain(uint8_t framesPerPoint) override;
    uint16_t Magic() const override;
    void SetMagic(uint16_t points) override;
    void AddMagic(uint16_t points) override;
    bool WearsSummerCostume() const override;
    uint8_t Potions() const override;
    uint8_t Vials() const override;
    // Lowers the slot's count only; the drink's effect is not applied here.
    void UseRecoveryItem(uint8_t kind) override;
    uint8_t SavedPikeBallLevel() const override;
    uint8_t FindHorizontalRoomEdge(const FixedVec2& at) override;
    void ShowAreaTitle() override;
    void ResetCameraFollow(Fixed speedGain) override;
    void InstallCameraShake(Wobble2D* shake) override;
    void SetWorldFrozen(bool frozen) override;
    bool UseDoor(int16_t index) override;
    bool DoorEnteredFromLeft() const override;
    void StartDeath(bool respawn) override;
    void StartTransformation(uint8_t form) override;
    void RequestPlayfieldChange(bool next) override;
    void SpawnSavePointSparkles(const FixedVec2& at, uint16_t frames) override;
    bool InUnderwaterZone() const override;
    uint8_t FindVerticalRoomEdge(const FixedVec2& at) override;
    void ClearMermaidRunMarker() override;
    void SetConfirmByte(uint8_t scriptObjectId) override;
    bool TestList3Bit(uint32_t bit) const override;
    void SetSlotCostume(uint8_t costume) override;
    void SendAnalytics(const char* category, const char* action, const char* label) override;

private:
    // Can be null, so check the result before use.
    EnvBase* Level() const;

    // Not owned: the manager must outlive this host.
    PlayerFormManager& m_manager;
};
