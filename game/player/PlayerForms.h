// The heroine's real forms for the form manager: the human form and the monkey, elephant and mermaid,
// each answering its states' questions through the manager that built it.
#pragma once

#include <cstdint>

#include "game/world/PlayerFormManager.h"

class PlayerForms : public PlayerFormFactory {
public:
    GameEntity* Create(PlayerFormManager& manager, uint8_t form) override;
    void EnterStartState(PlayerFormManager& manager, GameEntity& form) override;
    bool IsControlEnabled(const GameEntity& form) const override;
    void SetControlEnabled(GameEntity& form, bool enabled) override;
    uint8_t Costume(const GameEntity& form) const override;
    bool SetCostume(GameEntity& form, uint8_t costume) override;
    bool CanWearCostume(uint8_t costume) const override;
    void SetSelectedItem(GameEntity& form, uint8_t item) override;
    void StopSpells(GameEntity& form) override;
    bool WalkIntoDoor(GameEntity& form, uint32_t door) override;
    // Her pike ball and flames move with her.
    void OnLayerChanged(GameEntity& form, EntityLayer* from, EntityLayer* to) override;
    void OnChargeBlocked(GameEntity& form) override;

    // Makes every form manager build these forms.
    static void Install();
};
