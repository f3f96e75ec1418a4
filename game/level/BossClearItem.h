// The magic seal a beaten boss leaves: inert until the level script arms it (state 1), then taken by the
// human form's touch. Taking it ends the boss music with a fanfare, ends her spells, heals her, raises
// the slot's seal count and marks its script object id in level byte bank 0, so the script goes on.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class BossClearItem : public ScriptedActor {
public:
    static constexpr uint16_t kType = 84;
    static constexpr uint32_t kAnimationAsset = 90; // "boss_clear_item.anm"
    static constexpr uint32_t kPaletteAsset = 338;  // "master_global_palette_2.scn"
    static constexpr uint8_t kPaletteRow = 2;
    static constexpr uint16_t kDepthBias = 3;
    enum SealState : uint8_t { kState_Inert = 0, kState_Armed = 1 };
    static constexpr int32_t kMusicFanfare = 235; // "MUSIC_SEQ_FINAL_PUZZLE_FANFARE_AFTERGLOW"
    static constexpr uint8_t kAreaMusicAfter = 19;
    static constexpr int32_t kSoundTaken = 95; // "EFFECTS_FILE_SELECT"
    static constexpr uint8_t kItemSeal = 39;   // "magicseal": its item bit and inventory item
    // A gated seal gives nothing once this flag (list 1, bit 0) is set.
    static constexpr uint8_t kGateList = 1, kGateBit = 0;
    static constexpr uint32_t kTakenBank = 0;
    static constexpr uint8_t kFormStateAfter = 2;

    BossClearItem(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record);

    // A conversation that freezes the world stops it entirely.
    void Update() override;
    void ApplyGravity() override;
    void UpdateAnimation() override;

    // The human form's box 0 meeting its box 1 on its layer takes it.
    void CheckTouch();

    static const AnimSequenceDesc& Clip();
    // Registers the seal and the warp altar with the entity factory.
    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t flagGated; // record byte 1

private:
    bool WorldFrozen() const;
    void GrantSeal(GameEntity& form);
};
