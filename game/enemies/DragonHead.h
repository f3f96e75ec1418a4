// A stone dragon head set in the wall: the heroine can stand on it, it breathes fireballs straight ahead
// in a fixed rhythm, and only the elephant's charge and stomp break it, into rubble and a gem.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;
class DragonHeadAi;
class Projectile;

class DragonHead : public EnemyBase {
public:
    static constexpr uint16_t kType = 25;
    static constexpr uint32_t kAnimationAsset = 36; // "dragonhead.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 10;
    static constexpr uint16_t kDepthBias = 9;
    static constexpr uint8_t kSolidBox = 1;
    static constexpr uint32_t kFireBreathAchievement = 22;
    static constexpr uint16_t kAchievementDamage = 3;
    enum HeadState : uint8_t { kState_Breath = 20, kState_Pause = 21 };

    static constexpr Fixed kIdleNear = 409600;   // 100 px
    static constexpr Fixed kBreathNear = 491520; // 120 px
    static constexpr uint32_t kBreathFrame = 8;
    static constexpr int32_t kFireAhead = 32, kFireBelow = 3; // px
    static constexpr Fixed kFireSpeed = 10240;
    static constexpr uint16_t kTrailImages = 3, kTrailInterval = 2;
    static constexpr uint32_t kTrailColour = 0xFF2222;
    static constexpr uint32_t kDebrisPieces = 20;
    static constexpr uint32_t kDebrisPalette = 336; // "master_global_palette_1.scn"
    static constexpr uint8_t kDebrisRow = 3;
    static constexpr int32_t kDropAhead = 10, kDropAbove = 10; // px
    static constexpr uint32_t kGemColours = 5;
    static constexpr int32_t kSound_Fireball = 52;
    static constexpr int32_t kSound_Rocks = 84;

    DragonHead(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
               LevelObjectSpawn* spawn);
    ~DragonHead() override;
    DragonHead(const DragonHead&) = delete;
    DragonHead& operator=(const DragonHead&) = delete;

    void EnterState() override;
    void TakeHit(AttackRecord& record) override;
    void DropItem() override;
    void RunState() override;
    void UpdateAnimation() override;

    // A fireball ahead of the mouth, filed on the layer's projectile list; none outside the breath
    // states or without a list.
    Projectile* BreatheFire();

    static const AnimSequenceDesc& BreathClip();
    static const AnimSequenceDesc& RestClip();
    static const AnimSequenceDesc& FireClip();
    static GameEntity* Construct(const EntityConstructArgs& args);

    DragonHeadAi* headAi;
    uint8_t dyingFrames = 0;
    bool solid = false;

private:
    void LeaveSolids();
};
