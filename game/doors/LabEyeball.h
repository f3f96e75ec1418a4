// What the lab's eyes share: the single-frame clip they show their setting with, the bank-0 level byte
// that keeps the setting while the level is loaded, and the hidden combination in GameData list 2.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

class LevelByteTable;

// Frame 0 for 6 ticks, then held: the eyes choose their frame themselves.
inline constexpr AnimFrameStep kLabEyeSteps[] = {{6, 0}, {kAnimStep_End, 0}};

class LabEyeball : public GameEntity {
public:
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint8_t kPaletteRow = 6;
    static constexpr uint8_t kStateFirst = 18;
    static constexpr int32_t kSoundFlip = 96; // "EFFECTS_FLIP_PLATFORM"
    // GameData list 2: bit 1 the combination is fixed, bits 2-9 the four 2-bit values, bit 10 solved.
    static constexpr uint8_t kCombinationList = 2, kFixedBit = 1, kSolvedBit = 10;
    static constexpr uint8_t kCombinationEyes = 4;

    LabEyeball(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
               uint32_t paletteAsset, const LevelObjectRecord& record, LevelObjectSpawn* spawn,
               const AnimSequenceDesc& sequence, uint32_t tileClasses);

    void EnterState() override;
    void UpdateState() override;

    // The four-way eye's clip, "eyeball.anm" on row 6.
    static const AnimSequenceDesc& EyeSequence();

    // The frame a state shows: the setting the state stands for.
    virtual uint32_t FrameOfState(uint8_t s) const { return uint8_t(s - kStateFirst); }

    // The level's bytes, none outside a level.
    LevelByteTable* LevelBytes() const;
    // The setting kept in bank 0 entry slot (entry - 1), or else initial, which the entry then keeps;
    // both within mask, so a stray byte cannot give a setting the eye has no frame for.
    void RestoreSetting(uint8_t initial, uint8_t mask);
    // Bank 0 entry slot = setting + 1.
    void StoreSetting();
    // Shows the setting: its state and its frame.
    void ShowSetting();

    // The hidden combination's value for eye (0-3): 2 x bit (2i + 2) + bit (2i + 3) of list 2.
    static uint8_t CombinationValue(uint8_t eye);
    // Writes both bits of eye's value, so the list holds exactly what the eye shows.
    static void SetCombinationValue(uint8_t eye, uint8_t value);
    static bool CombinationSolved();
    static bool CombinationFixed();

    uint8_t setting = 0;
    uint8_t slot = 0;
};

// The eyes' common set-up: no tile contacts, the tile classes they collide with, the depth bias, the
// clip (frame 0 for 6 ticks, then held) and no health.
void SetUpLabEyeEntity(GameEntity& entity, const AnimSequenceDesc& sequence, uint32_t tileClasses,
                       uint16_t depthBias);
