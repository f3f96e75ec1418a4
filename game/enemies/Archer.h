// An archer that stands its ground, turns to the heroine and shoots arrows level at her in volleys,
// sparing her when she crouches or stands well above or below it. Its arrows stick in wood and glance
// off anything else, spinning and fading out.
#pragma once

#include <cstdint>

#include "game/enemies/Projectile.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

class ArcherAi : public AiBehavior {
public:
    static constexpr uint32_t kCondition_Level = 10;
    static constexpr int32_t kLevelSlack = 8, kLevelRange = 16; // px: more than 24 px off is out

    using AiBehavior::AiBehavior;

    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
    uint8_t EvaluateCondition(uint32_t condition, uint16_t frames) override;
};

class ArcherArrow : public Projectile {
public:
    static constexpr uint32_t kStickTileId = 37;
    static constexpr uint8_t kFadeFrames = 120;
    static constexpr uint16_t kSpinStep = 4096;
    static constexpr Fixed kBounceSpeedY = -4096;
    static constexpr Fixed kBounceGravity = 204;
    static constexpr int32_t kSound_Reflect = 13;

    ArcherArrow(EntityEnvironment* environment, EntityLayer* layer, const AnimSequenceDesc* clip,
                uint8_t paletteRow);

    void UpdateState() override;
    uint32_t CollideWithTiles() override;
    bool HitPlayer() override;
    // Back the way it came at a quarter of its whole-pixel speed, rounded away from 0, hopping.
    void Bounce();
    static Fixed BounceSpeedX(Fixed vx);

    uint8_t stuck = 0;
    uint8_t fadeCount = 0; // 0 while flying
};

class Archer : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 32; // "archer.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 5;
    static constexpr uint16_t kType_Heavy = 19, kType_Light = 20;
    static constexpr uint8_t kLightRow = 6;
    static constexpr uint16_t kHealth = 3;
    static constexpr uint16_t kContactDamage = 2;
    enum State : uint8_t { kState_Draw = 20, kState_Aim = 21, kState_Shoot = 22, kState_QuickShoot = 23 };
    static constexpr uint32_t kFireFrame = 3;
    static constexpr int32_t kArrowAhead = 22, kArrowAbove = 26; // px
    static constexpr Fixed kArrowSpeed = 16384;
    static constexpr Fixed kFireMargin = 409600; // 100 px
    static constexpr Fixed kSoundMargin = 40960; // 10 px
    static constexpr int32_t kSound_Pull = 45;
    static constexpr int32_t kSound_Fire = 44;
    static constexpr int32_t kSound_Die = 43;

    Archer(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn);
    ~Archer() override;

    void EnterState() override;
    void RunState() override;
    void UpdateAnimation() override;

    // Only while shooting: one arrow level with its bow.
    ArcherArrow* FireArrow();
    uint16_t ArrowDamage() const { return objectType == kType_Light ? 1 : 3; }

    static GameEntity* Construct(const EntityConstructArgs& args);
    static const AnimSequenceDesc &kWait, &kDraw, &kAim, &kShoot, &kQuickShoot, &kDeath, &kHeavyArrow,
        &kLightArrow;
};
