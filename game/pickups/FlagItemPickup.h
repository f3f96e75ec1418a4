// An item on show that the level reveals (type 114): hidden until story flag 14 is set, then a puff
// spell takes it, which writes 21 into the level byte of its item for the level's script. Once list-2
// flag 11 is set it never shows again.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class FlagItemPickup : public GameEntity {
public:
    static constexpr uint16_t kType = 114;
    static constexpr uint32_t kAnimationAsset = 157; // "eyeball.anm"
    static constexpr uint32_t kPaletteAsset = 329;   // "master_bttm_palette_1.scn"
    static constexpr uint8_t kStateHidden = 2, kStateShown = 18;
    static constexpr uint8_t kGoneList = 2, kGoneFlag = 11;
    static constexpr uint8_t kStoryList = 4, kStoryFlagShown = 14;
    static constexpr uint32_t kLevelByteBank = 1;
    static constexpr uint8_t kLevelByteTaken = 21;
    static constexpr uint32_t kPuffAttack = 3; // the puff spells

    FlagItemPickup(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn = nullptr);

    void EnterState() override;
    void UpdateState() override;
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;

    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t itemId;
};
