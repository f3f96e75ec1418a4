// A floating mine among the enemies. The heroine's touch or its fifth hit sets it off: it then crackles
// with popcorn for 32 updates, striking her on every sixth game frame while she is inside its blast box,
// and goes. A mine that falls more than 20 px behind the camera's left edge goes too, armed or not.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/TileBody.h"
#include "game/effects/HeldBurst.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

class PopcornExplosion;
struct EntityConstructArgs;

class Mine : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 49; // "grimlet.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 10;
    static constexpr uint16_t kDepthBias = 9;
    static constexpr uint16_t kHealth = 5;
    static constexpr uint32_t kStrikeEvery = 6;  // game frames
    static constexpr uint32_t kBlastFrames = 30; // the last frame count in the state that still blasts
    static constexpr Fixed kBurstRate = 1638;    // 0.4 puffs per frame
    static constexpr Fixed kKnockStrength = 12288;
    static constexpr Fixed kBehindCamera = 81920; // 20 px
    static constexpr int32_t kSoundStrike = 174;  // "EFFECTS_PLAYER_PUFFY_CLOUD_STRIKE"
    static constexpr int32_t kSoundHit = 212;     // "EFFECTS_STRIKE_ENEMY_01"
    static constexpr uint8_t kFlashFrames = 4;
    // The blast box about the mine, in pixels.
    static constexpr int16_t kBlastLeft = -28, kBlastRight = 28, kBlastTop = -15, kBlastBottom = 15;

    Mine(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
         LevelObjectSpawn* spawn);
    // Hands the burst over, so that its puffs still in the air finish on their own.
    ~Mine() override;
    Mine(const Mine&) = delete;
    Mine& operator=(const Mine&) = delete;

    // State 2: still, with the blast box on the mine.
    void EnterState() override;
    void UpdateState() override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    // Costs one health with a sound and a flash while any is left; the hit that leaves none sets it off.
    void TakeHit(AttackRecord& record) override;

    // Her box 1 on the mine's box 2 sets it off.
    void CheckTrigger();
    void UpdateAnimation();
    // Hands the blast to her while her box 1 is in the blast box, knocking her the way the mine faces.
    void StrikeInBlast();
    // The first call arms the blast's 32 updates; later ones change nothing.
    void Explode();

    static const AnimSequenceDesc& Sequence();
    // The factory's constructor (Mines::Install registers it).
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t exploding = 0;
    CollisionBox blastBox;
    HeldBurst<PopcornExplosion>* burst = nullptr; // cleared by the burst when the level deletes it first
    std::unique_ptr<AttackRecord> blastAttack;
};
