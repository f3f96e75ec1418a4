// A block or boulder across the way that only the elephant's charge breaks. It stands on its layer's
// solid list, so everything is pushed out of it and can stand on it; once broken it stays broken in the
// save slot. Six blocks broken in one charge spree of ten seconds earn an achievement.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class BashBlock : public GameEntity {
public:
    static constexpr uint16_t kTypeBlock = 82, kTypeBoulder = 83;
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr const char* kBoulderPalette = "master_global_palette_1.scn";
    static constexpr uint8_t kDepthBias = 6;
    enum State : uint8_t { kState_Standing = 2, kState_Breaking = 18, kState_Broken = 19 };
    static constexpr int32_t kSoundCrush = 210; // "EFFECTS_STONE_CRUSH"
    static constexpr const char* kPieces = "bashblock_pieces.anm";
    static constexpr uint32_t kPieceCount = 10;
    static constexpr uint8_t kPieceRow = 3;
    static constexpr Fixed kPiecesAbove = 36864; // 9 px
    // The spree: six breaks within 600 frames of its first.
    static constexpr uint32_t kSpreeFrames = 600;
    static constexpr uint8_t kSpreeBreaks = 6;
    static constexpr uint32_t kSpreeAchievement = 21;

    BashBlock(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              LevelObjectSpawn* spawn);
    ~BashBlock() override;

    void EnterState() override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    // Only the elephant's charge counts.
    void TakeHit(AttackRecord& record) override;

    // One break of a spree of start (the game frame of its first break) and count (0: none running) at
    // game frame now. Frames are compared as elapsed since the start, so a frame counter that was reset
    // or wrapped starts a new spree instead of misfiring. The sixth break within the window earns the
    // achievement unless it is already earned.
    static void CountSpreeBreak(uint32_t& start, uint8_t& count, uint32_t now);
    // The clip of a type: its sheet, its palette row and frame 0.
    static const AnimSequenceDesc& SequenceOf(uint16_t type);

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t flagIndex = 0;
    uint8_t flagList = 0;
};
